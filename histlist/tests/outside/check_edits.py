#!/usr/bin/env python3
"""The list's cell edits as the sqlite3 command line sees the table: the
edited rows hold the typed texts exactly (a text longer than its field cut
before the character that does not fit), every other row and the table
itself are as they were made."""
import subprocess
import sys

db = sys.argv[1]
out = subprocess.run(["/usr/bin/sqlite3", "-batch", "-separator", "\x1f", db,
                      "SELECT Prt_Index, Lot FROM Printed ORDER BY Prt_Index;"],
                     check=True, capture_output=True, text=True, encoding="utf-8").stdout
rows = [line.split("\x1f") for line in out.splitlines()]
want = [[str(i), "lot%d" % i] for i in range(1, 13)]
want[1][1] = "it''s \"ok\""
want[3][1] = "x'); DROP TABLE"
want[5][1] = "ABCDEFGHIJKLMNO"
if rows != want:
    print("rows differ:")
    for got, exp in zip(rows + [None] * 12, want):
        if got != exp:
            print("  got %r want %r" % (got, exp))
    sys.exit(1)
changed = sum(1 for i, r in enumerate(rows) if r[1] != "lot%d" % (i + 1))
print("Printed: %d rows, %d changed by the list's edits" % (len(rows), changed))
