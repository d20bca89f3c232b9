#!/usr/bin/env python3
"""Decodes every line that render_lb_tests' splitter and word-wrap tests
wrote into the files named (Shift-JIS, hex, one line a row; "-" an empty
line) with Python's cp932 codec in strict mode: a line that ends in a lead
byte or starts with a trail byte of a cut character fails to decode."""
import sys

bad = 0
for path in sys.argv[1:]:
    rows = 0
    with open(path) as f:
        for n, row in enumerate(f, 1):
            row = row.strip()
            if not row:
                continue
            rows += 1
            data = b"" if row == "-" else bytes.fromhex(row)
            try:
                data.decode("cp932", errors="strict")
            except UnicodeDecodeError as e:
                bad += 1
                print(f"{path} line {n}: {row}: {e}")
    if rows == 0:
        print(f"{path}: no lines written")
        bad += 1
sys.exit(1 if bad else 0)
