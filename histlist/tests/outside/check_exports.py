#!/usr/bin/env python3
"""Every text export of the list read back with Python's csv module and the
cp932 codec: the cells must be exactly the values the test expects (the
manifest the test wrote beside the exports, in cp932)."""
import csv
import os
import sys

manifest = sys.argv[1]
folder = os.path.dirname(manifest)
exports = []
with open(manifest, encoding="cp932", newline="") as f:
    for line in f.read().split("\n"):
        if line.startswith("FILE\t"):
            _, name, delim, quote = line.split("\t")
            exports.append((name, chr(int(delim, 16)), chr(int(quote, 16)), []))
        elif line.startswith("ROW\t"):
            exports[-1][3].append(line[4:].split("\x1f"))
if not exports:
    sys.exit("no exports listed in " + manifest)
failed = False
for name, delim, quote, want in exports:
    with open(os.path.join(folder, name), encoding="cp932", newline="") as f:
        if quote == "\0":
            rows = list(csv.reader(f, delimiter=delim, quoting=csv.QUOTE_NONE, strict=True))
        else:
            rows = list(csv.reader(f, delimiter=delim, quotechar=quote, doublequote=True, strict=True))
    if rows != want:
        failed = True
        print("%s: rows differ" % name)
        for got, exp in zip(rows + [None] * len(want), want + [None] * len(rows)):
            if got != exp:
                print("  got %r\n want %r" % (got, exp))
    else:
        print("%s: %d rows as written" % (name, len(rows)))
sys.exit(1 if failed else 0)
