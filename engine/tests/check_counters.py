#!/usr/bin/env python3
"""Outside check of the counters engine_tests wrote back: Python's struct
reads the format header's counters and the database record's counter
column."""
import struct
import sys

folder = sys.argv[1]
failures = []
checked = {"fmt": 0, "dbs": 0}
with open(f"{folder}/counters_out.txt", encoding="ascii") as f:
    for line in f:
        parts = line.split()
        if not parts:
            continue
        with open(f"{folder}/{parts[1]}", "rb") as g:
            data = g.read()
        checked["fmt" if parts[0] == "fmt" else "dbs"] += 1
        if parts[0] == "fmt":
            want = [int(v) for v in parts[2:]]
            got = list(struct.unpack_from("<8i", data, 40))
            if data[:2] != b"F3" or got != want:
                failures.append(f"format header {got}, expected {want}")
        else:
            row, value = int(parts[2]), parts[3].encode()
            size, count = struct.unpack_from("<ii", data, 72)
            fields = struct.unpack_from("<H", data, 92)[0]
            column = struct.unpack_from("<H", data, 96)[0]
            length, offset = struct.unpack_from("<ii", data, 2272 + (column - 1) * 656 + 4)
            at = 2272 + fields * 656 + row * size + offset
            got = data[at:at + length]
            want = (value + b"\0")[:length]
            if not got.startswith(want):
                failures.append(f"row {row} column {column}: {got!r}, expected {want!r}")
            others = [data[2272 + fields * 656 + r * size:][:size] for r in range(count) if r != row]
            if any(o[offset:offset + length] != b"...." for o in others):
                failures.append("another row's counter changed")
# Nothing to judge is no pass: the test program writes both kinds of row.
for kind, n in checked.items():
    if not n:
        failures.append(f"no {kind} row to check")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
