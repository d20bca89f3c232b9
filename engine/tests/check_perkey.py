"""Runs the statements of the engine's queries per key (perkey_queries.txt,
written by engine_tests) with Python's sqlite3 on the same SQLite database
and compares the rows it answers with the records of the copies the engine
filled: the same number of rows (at most the query's limit), and every
value as the record holds it, Shift-JIS cut on a character boundary at the
field's width and padded with NULs."""
import os
import sqlite3
import struct
import sys

HEADER, FIELD = 2272, 656
folder = sys.argv[1]
fails = []
checked = 0


def fixed(value, width):
    text = "" if value is None else str(value)
    out = b""
    for ch in text:
        b = ch.encode("cp932")
        if len(out) + len(b) > width:
            break
        out += b
    return out + b"\0" * (width - len(out))


with open(os.path.join(folder, "perkey_queries.txt"), encoding="ascii") as f:
    lines = [line.rstrip("\n") for line in f if line.strip()]
for line in lines:
    db, copy, limit, hexsql = line.split("\t")
    sql = bytes.fromhex(hexsql.replace(" ", "")).decode("cp932")
    rows = sqlite3.connect(db).execute(sql).fetchall()[: int(limit)]
    with open(os.path.join(folder, copy), "rb") as f:
        data = f.read()
    size, count = struct.unpack_from("<ii", data, 72)
    (nf,) = struct.unpack_from("<H", data, 92)
    fields = [struct.unpack_from("<ii", data, HEADER + FIELD * i + 4) for i in range(nf)]
    if count != len(rows):
        fails.append(f"{copy}: {count} records, sqlite3 answers {len(rows)} rows to {sql}")
        continue
    base = HEADER + FIELD * nf
    for r, row in enumerate(rows):
        record = data[base + r * size : base + (r + 1) * size]
        for (length, offset), value in zip(fields, row):
            if record[offset : offset + length] != fixed(value, length):
                fails.append(f"{copy} row {r}: {record[offset:offset + length]!r} for {value!r}")
    checked += 1

if not lines:
    fails.append("no statements were kept")
for f in fails:
    print("FAIL", f)
print(f"{checked} copies checked against sqlite3")
sys.exit(1 if fails else 0)
