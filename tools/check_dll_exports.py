#!/usr/bin/env python3
"""Reads a DLL's export table with pefile and compares it with the .def file
it was linked from: every name of the .def is exported, nothing else is, and
no exported name carries a calling-convention decoration (@N, a leading
underscore on a stdcall name)."""
import re
import sys

import pefile

from deflist import def_names


def main():
    if len(sys.argv) != 3:
        print("usage: check_dll_exports.py <dll> <def>", file=sys.stderr)
        return 2
    dll, deffile = sys.argv[1:]
    pe = pefile.PE(dll, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    exported = sorted(s.name.decode("ascii") for s in pe.DIRECTORY_ENTRY_EXPORT.symbols if s.name)
    wanted = sorted(exported for exported, _ in def_names(deffile))
    failures = []
    decorated = [n for n in exported if re.search(r"@\d+$", n) or re.match(r"_[A-Za-z]\w*@", n)]
    if decorated:
        failures.append("decorated names: " + ", ".join(decorated))
    missing = sorted(set(wanted) - set(exported))
    if missing:
        failures.append("not exported: " + ", ".join(missing))
    extra = sorted(set(exported) - set(wanted))
    if extra:
        failures.append("exported but not listed: " + ", ".join(extra))
    for f in failures:
        print(f"{dll}: {f}")
    if not failures:
        print(f"{dll}: {len(exported)} exports, all undecorated and listed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
