#!/usr/bin/env python3
"""Outside check of a refreshed linked record file: the join statement the
test wrote runs through the sqlite3 command line on the same database, and
the record file, read by its layout (2272-byte header, 656-byte fields,
fixed records), must hold those rows in its sourced columns, in field order,
with the quantity and status columns filled in as the engine's rule says.

usage: check_extdata.py <test output folder>
"""
import os
import struct
import subprocess
import sys

HEADER, FIELD = 2272, 656
KIND_QUANTITY, KIND_STATUS = 10, 32


def text(b):
    return b.split(b"\0", 1)[0].decode("cp932")


def read_dbs(path):
    data = open(path, "rb").read()
    assert data[:2] == b"D3", f"{path}: not a record file"
    size, = struct.unpack_from("<i", data, 4)
    rsize, count = struct.unpack_from("<ii", data, 72)
    nfields, = struct.unpack_from("<H", data, 92)
    assert size == len(data) == HEADER + nfields * FIELD + count * rsize, f"{path}: sizes disagree"
    fields = []
    for i in range(nfields):
        at = HEADER + i * FIELD
        kind, _flags, length, offset = struct.unpack_from("<HHii", data, at)
        source = text(data[at + 76:at + 108])
        fields.append((kind, length, offset, source))
    base = HEADER + nfields * FIELD
    records = [data[base + r * rsize:base + (r + 1) * rsize] for r in range(count)]
    return fields, records


def status(v):
    v = int(v or 0) & 0xFFFF
    return str(v) if v % 10 == 1 and v // 10 else str(v % 10)


def main():
    folder = sys.argv[1]
    db, sql = open(os.path.join(folder, "extdata_join.txt"), encoding="cp932").read().splitlines()[:2]
    out = subprocess.run(["/usr/bin/sqlite3", "-batch", "-separator", "\t", db, sql],
                         check=True, capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in out.splitlines()]
    fields, records = read_dbs(os.path.join(folder, "extdata_refreshed.dbs"))
    assert len(records) == len(rows), f"{len(records)} records, sqlite3 gives {len(rows)} rows"
    for r, (rec, row) in enumerate(zip(records, rows)):
        values = iter(row)
        for kind, length, offset, source in fields:
            cell = text(rec[offset:offset + length])
            if source:
                want = next(values)
                if kind == KIND_STATUS:
                    want = status(want)
                assert cell == want, f"record {r}: {source} is {cell!r}, sqlite3 gives {want!r}"
            elif kind == KIND_QUANTITY:
                assert cell == "1", f"record {r}: quantity without a source is {cell!r}"
    print(f"{len(records)} records equal to sqlite3's rows of: {sql}")


if __name__ == "__main__":
    main()
