#!/usr/bin/env python3
"""Reads the settings file the driver's tests kept after a version reply
that carried CR, LF and brackets, with configparser over the cp932 codec:
one section, and in it exactly the keys the set-up writes or leaves."""
import configparser
import sys


def main():
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(sys.argv[1], encoding="cp932") as f:
        parser.read_file(f)
    sections = parser.sections()
    want_sections = ["Print Condition"]
    if sections != want_sections:
        print(f"sections {sections}, want {want_sections}")
        return 1
    keys = sorted(parser["Print Condition"].keys())
    want = sorted(["Tcpip", "Version0"])
    if keys != want:
        print(f"keys {keys}, want {want}")
        return 1
    if parser["Print Condition"]["Version0"] != "old":
        print(f"Version0 {parser['Print Condition']['Version0']!r}, want 'old'")
        return 1
    print("settings file: keys", keys)
    return 0


if __name__ == "__main__":
    sys.exit(main())
