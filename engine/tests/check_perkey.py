"""Judges the engine's queries per key (perkey_queries.txt, written by
engine_tests) with Python's sqlite3 on the same SQLite database. For each
copy the engine filled, this check makes its own query from the key alone:
the copy's source columns from its table, where the source of the key's
field equals the key (bound as a parameter, never written into the text).
The rows it answers (at most the query's limit) must be the copy's records,
every value as the record holds it, Shift-JIS cut on a character boundary
at the field's width and padded with NULs; and the engine's own statement,
with the values it binds, must choose the same rows."""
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


def text(raw):
    return raw.split(b"\0", 1)[0].decode("cp932")


def quoted(name):
    return '"' + name.replace('"', '""') + '"'


def own_query(data, field):
    """The statement this check expects, from the copy's header and fields."""
    (nf,) = struct.unpack_from("<H", data, 92)
    sources = [text(data[HEADER + FIELD * i + 76 : HEADER + FIELD * i + 108]) for i in range(nf)]
    table = text(data[448:480])
    if not 0 <= field < nf or not table or not all(sources):
        return None
    owner, dot, name = table.partition(".")
    where = quoted(owner) + "." + quoted(name) if dot else quoted(table)
    columns = ", ".join(quoted(s) for s in sources)
    return f"SELECT {columns} FROM {where} WHERE {quoted(sources[field])} = ?"


with open(os.path.join(folder, "perkey_queries.txt"), encoding="ascii") as f:
    lines = [line.rstrip("\n") for line in f if line.strip()]
for line in lines:
    db, copy, limit, field, hexkey, hexsql, hexvalues = line.split("\t")
    key = bytes.fromhex(hexkey.replace(" ", "")).decode("cp932")
    sql = bytes.fromhex(hexsql.replace(" ", "")).decode("cp932")
    values = [bytes.fromhex(v.replace(" ", "")).decode("cp932") for v in hexvalues.split(";") if v]
    with open(os.path.join(folder, copy), "rb") as f:
        data = f.read()
    mine = own_query(data, int(field))
    if mine is None:
        fails.append(f"{copy}: no table, key field or source columns to query by")
        continue
    connection = sqlite3.connect(db)
    rows = connection.execute(mine, (key,)).fetchall()[: int(limit)]
    engine_rows = connection.execute(sql, values).fetchall()[: int(limit)]
    connection.close()
    if engine_rows != rows:
        fails.append(f"{copy}: the engine's statement chose {engine_rows!r}, the key {key!r} chooses {rows!r}")
    size, count = struct.unpack_from("<ii", data, 72)
    (nf,) = struct.unpack_from("<H", data, 92)
    fields = [struct.unpack_from("<ii", data, HEADER + FIELD * i + 4) for i in range(nf)]
    if count != len(rows):
        fails.append(f"{copy}: {count} records, the key {key!r} chooses {len(rows)} rows")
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
