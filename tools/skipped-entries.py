#!/usr/bin/env python3
"""Names the ctest entries of a run that were skipped, with the last lines
each printed (where it says why), from ctest's JUnit report. Exits 1 when
any entry was skipped, 0 otherwise."""
import sys
import xml.etree.ElementTree as ET


def main(path):
    skipped = []
    for case in ET.parse(path).getroot().iter("testcase"):
        if case.find("skipped") is None:
            continue
        out = case.findtext("system-out") or ""
        lines = [l for l in out.splitlines() if l.strip()]
        skipped.append((case.get("name"), lines[-5:]))
    if not skipped:
        return 0
    print(f"\ntools/test: {len(skipped)} entr{'y was' if len(skipped) == 1 else 'ies were'} "
          "skipped; every server the tests need is installed, so the run fails:")
    for name, tail in skipped:
        print(f"  {name}")
        for line in tail:
            print(f"      {line}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
