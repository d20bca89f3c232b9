#!/usr/bin/env python3
"""Names the ctest entries of a run that did not run, from ctest's JUnit
report: those it skipped (a skip code, a fixture that failed) and those
disabled. With each go the reasons its skipped tests gave (GoogleTest prints
each after a line ending in ": Skipped"), or else the last lines it printed.
Exits 1 when any entry did not run, 0 otherwise."""
import re
import sys
import xml.etree.ElementTree as ET

SKIP_LINE = re.compile(r":\s*Skipped\s*$")


def reasons(lines):
    """The distinct messages that follow GoogleTest's skip lines."""
    found = []
    for i, line in enumerate(lines):
        if not SKIP_LINE.search(line):
            continue
        for text in lines[i + 1:]:
            if text.startswith("["):
                break
            if text not in found:
                found.append(text)
    return found


def main(path):
    skipped = []
    for case in ET.parse(path).getroot().iter("testcase"):
        if case.find("skipped") is None and case.get("status") not in ("notrun", "disabled"):
            continue
        out = case.findtext("system-out") or ""
        lines = [l.rstrip() for l in out.splitlines() if l.strip()]
        skipped.append((case.get("name"), reasons(lines) or lines[-5:]))
    if not skipped:
        return 0
    print(f"\ntools/test: {len(skipped)} entr{'y' if len(skipped) == 1 else 'ies'} did not run; "
          "every server the tests need is installed, so the run fails:")
    for name, tail in skipped:
        print(f"  {name}")
        for line in tail:
            print(f"      {line}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
