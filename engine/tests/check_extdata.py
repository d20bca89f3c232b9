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


class Failed(Exception):
    pass


def require(condition, message):
    if not condition:
        raise Failed(message)


def text(b):
    return b.split(b"\0", 1)[0].decode("cp932")


def read_dbs(path):
    data = open(path, "rb").read()
    require(data[:2] == b"D3", f"{path}: not a record file")
    size, = struct.unpack_from("<i", data, 4)
    rsize, count = struct.unpack_from("<ii", data, 72)
    nfields, = struct.unpack_from("<H", data, 92)
    require(size == len(data) == HEADER + nfields * FIELD + count * rsize, f"{path}: sizes disagree")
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
    run = subprocess.run(["/usr/bin/sqlite3", "-batch", "-separator", "\t", db, sql],
                         capture_output=True, text=True)
    require(run.returncode == 0, f"sqlite3 refused {sql}: {run.stderr.strip()}")
    rows = [line.split("\t") for line in run.stdout.splitlines()]
    require(rows, f"sqlite3 gives no rows of {sql}: nothing to judge")
    fields, records = read_dbs(os.path.join(folder, "extdata_refreshed.dbs"))
    require(len(records) == len(rows), f"{len(records)} records, sqlite3 gives {len(rows)} rows")
    sourced = sum(1 for field in fields if field[3])
    for r, (rec, row) in enumerate(zip(records, rows)):
        require(len(row) == sourced, f"row {r}: sqlite3 gives {len(row)} values for {sourced} sourced columns")
        values = iter(row)
        for kind, length, offset, source in fields:
            cell = text(rec[offset:offset + length])
            if source:
                want = next(values)
                if kind == KIND_STATUS:
                    want = status(want)
                require(cell == want, f"record {r}: {source} is {cell!r}, sqlite3 gives {want!r}")
            elif kind == KIND_QUANTITY:
                require(cell == "1", f"record {r}: quantity without a source is {cell!r}")
    print(f"{len(records)} records equal to sqlite3's rows of: {sql}")


if __name__ == "__main__":
    try:
        main()
    except (Failed, OSError, ValueError) as failure:
        print(f"FAIL {failure}")
        sys.exit(1)
