"""Checks what engine_tests wrote about history files (the folder history/):
the date parts of the names, the keep-period cut-offs and the offset clock
against Python's datetime, and every ".hdt" file with a reader of the record
layout of its own: signature, counts, the recorded size against the
length, the column table, and the texts of every row (time stamps that
datetime reads, sequence numbers 1, 2, ..., the quantities the test
expected in "<file>.qty", untouched status columns)."""
import datetime
import os
import struct
import sys

HEADER, FIELD = 2272, 656
WEEKDAYS = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]
folder = sys.argv[1]
fails = []
checked = {"names": 0, "cutoffs": 0, "offsets": 0, "files": 0, "rows": 0}


def when(day, time):
    return datetime.datetime.strptime(day + " " + time, "%Y-%m-%d %H:%M")


def lines(name):
    # The program writes its names in its code page, 932.
    with open(os.path.join(folder, name), encoding="cp932") as f:
        return [line.split() for line in f if line.strip()]


for _, day, time, flags, path in lines("names.txt"):
    checked["names"] += 1
    t, flags = when(day, time), int(flags)
    parts = ""
    if flags & 0x08:
        parts += "%04d" % t.year
    if flags & 0x10:
        parts += "%02d" % t.month
    if flags & 0x20:
        parts += "%02d" % t.day
    if flags & 0x02:
        parts += WEEKDAYS[t.weekday()]
    stem = path.split("\\")[-1][:-4]
    if not path.endswith(".hdt") or not stem.endswith(parts):
        fails.append("name %s on %s (flags %#x): date parts should be %r" % (path, day, flags, parts))

for _, day, time, years, months, days, text in lines("cutoffs.txt"):
    checked["cutoffs"] += 1
    t, years, months, days = when(day, time), int(years), int(months), int(days)
    if days:
        want = (t - datetime.timedelta(days=days)).strftime("%Y%m%d")
    else:
        # Whole months and years keep the day, even where the month is shorter.
        index = t.year * 12 + (t.month - 1) - years * 12 - months
        want = "%04d%02d%02d" % (index // 12, index % 12 + 1, t.day)
    if text != want:
        fails.append("cut-off of %s less %d/%d/%d: %s, Python %s" % (day, years, months, days, text, want))

for _, offset, day, time, day2, time2 in lines("offsets.txt"):
    checked["offsets"] += 1
    sign = 1 if offset[0] == "+" else -1
    shift = datetime.timedelta(hours=int(offset[1:3]), minutes=int(offset[4:6]))
    want = when(day, time) + sign * shift
    if when(day2, time2) != want:
        fails.append("%s at %s %s: %s %s, Python %s" % (offset, day, time, day2, time2, want))

for name in sorted(os.listdir(folder)):
    if not name.endswith(".hdt"):
        continue
    checked["files"] += 1
    with open(os.path.join(folder, name), "rb") as f:
        data = f.read()
    if len(data) < HEADER or data[:2] != b"D3":
        fails.append("%s: not a record file" % name)
        continue
    file_size, = struct.unpack_from("<i", data, 4)
    record_size, count = struct.unpack_from("<ii", data, 72)
    fields, = struct.unpack_from("<H", data, 92)
    mark, = struct.unpack_from("<i", data, 152)
    expected = HEADER + FIELD * fields + count * record_size
    if not (file_size == len(data) == expected):
        fails.append("%s: %d bytes, header says %d, counts give %d" % (name, len(data), file_size, expected))
        continue
    if mark != count:
        fails.append("%s: sequence mark %d after %d rows" % (name, mark, count))
    columns = []
    for k in range(fields):
        kind, _, length, offset = struct.unpack_from("<HHii", data, HEADER + FIELD * k)
        if offset < 0 or length < 0 or offset + length > record_size:
            fails.append("%s: column %d lies outside the record" % (name, k))
        columns.append((kind, length, offset))
    quantities = None
    if os.path.exists(os.path.join(folder, name + ".qty")):
        with open(os.path.join(folder, name + ".qty"), encoding="ascii") as f:
            quantities = [int(q) for q in f.read().split()]
        if len(quantities) != count:
            fails.append("%s: %d rows, %d expected" % (name, count, len(quantities)))
    start = HEADER + FIELD * fields
    for r in range(count):
        checked["rows"] += 1
        record = data[start + r * record_size:start + (r + 1) * record_size]
        for kind, length, offset in columns:
            raw = record[offset:offset + length]
            text = raw.split(b"\0")[0].decode("cp932")
            if kind == 19:
                try:
                    datetime.datetime.strptime(text, "%d-%m-%Y %H:%M:%S")
                except ValueError:
                    fails.append("%s row %d: time stamp %r" % (name, r + 1, text))
            elif kind == 20 and text != "%6d" % (r + 1):
                fails.append("%s row %d: sequence %r" % (name, r + 1, text))
            elif kind == 10 and quantities and r < len(quantities) and text != "%6d" % quantities[r]:
                fails.append("%s row %d: quantity %r, expected %d" % (name, r + 1, text, quantities[r]))
            elif kind in (32, 35, 36, 37) and raw.strip(b"\0"):
                fails.append("%s row %d: column of kind %d written" % (name, r + 1, kind))

for f in fails[:40]:
    print(f)
print(", ".join("%d %s" % (n, what) for what, n in checked.items()))
if fails or not all(checked.values()):
    sys.exit(1)
