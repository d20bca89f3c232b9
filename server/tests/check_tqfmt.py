#!/usr/bin/python3
"""Outside reading of the printer format files that the simulated TQ5 and
TQC2 printers received (outside/tqfmt beside the test program): the layout
of each form read with construct, independently of the server's headers.
File names: tq5_<kind>.bin or tqc2_<kind>.bin, kind the V1 machine letter."""
import os
import sys

from construct import (Array, Bytes, Const, Int8ul, Int16sl, Int16ul, Struct)

TQ5_HEADER = Struct(
    "count" / Int16ul,
    "data_size" / Int16ul,
    "width_mm" / Int16ul,
    "length_mm" / Int16ul,
    "side" / Int16ul,
    "offset_x" / Int16sl,
    "offset_y" / Int16sl,
    "db" / Array(3, Bytes(23)),
    "end_mark" / Int16sl,
    "flags" / Int8ul,
)
TQ5_ENTRY = Struct("kind" / Int8ul, "source" / Int8ul, "value_length" / Int8ul,
                   "size" / Int8ul, "offset" / Int16ul)

TQC2_HEADER = Struct(
    "sign" / Const(0xFFFF, Int16ul),
    "resolution" / Int8ul,
    "generation" / Int8ul,
    "header_size" / Const(198, Int16ul),
    "count" / Int16ul,
    "data_size" / Int16ul,
    "width_mm" / Int16ul,
    "length_mm" / Int16ul,
    "side" / Int16ul,
    "offset_x" / Int16sl,
    "offset_y" / Int16sl,
    "db" / Array(3, Bytes(23)),
    "end_mark" / Int16sl,
    "prt_value" / Int8ul,
    "carried92" / Bytes(20),
    "setting1010" / Int16sl,
    "setting1012" / Int8ul,
    "setting858" / Int8ul,
    "setting860" / Int8ul,
    "reserved117" / Int8ul,
    "print_flags" / Int8ul,
    "print_flags2" / Int8ul,
    "setting868" / Int8ul,
    "setting869" / Int8ul,
    "carried122" / Bytes(19),
    "carried141" / Bytes(26),
    "end_flag" / Int8ul,
    "setting862" / Int16sl,
    "reserved170" / Bytes(28),
)
TQC2_ENTRY = Struct("reserved" / Int8ul, "kind" / Int8ul, "source" / Int16ul,
                    "value_length" / Int16ul, "size" / Int16ul, "offset" / Int16ul)

# V1 machine letters and their printer types.
TYPES = {"1": 0, "0": 1, "2": 2, "3": 3, "4": 4, "6": 5, "A": 6, "B": 7}


def fail(name, why):
    print("%s: %s" % (name, why))
    return 1


def texts_of(name, entries, data, value_at):
    """Fixed text values (kinds 1 and 2) decoded as cp932."""
    out = []
    for e in entries:
        if e.kind & 0x1F in (1, 2) and e.source == 0:
            raw = data[e.offset + value_at:e.offset + value_at + e.value_length]
            out.append(raw.decode("cp932"))
    return out


def check_index(name, entries, data_size):
    at = 0
    for i, e in enumerate(entries):
        if e.offset != at:
            return "entry %d at %d, expected %d" % (i, e.offset, at)
        if e.size % 4:
            return "entry %d size %d not a multiple of 4" % (i, e.size)
        at += e.size
    if at != data_size:
        return "data size %d, bodies end at %d" % (data_size, at)
    return None


def check_tq5(name, b):
    h = TQ5_HEADER.parse(b)
    if h.count > 20000 or not h.flags & 0x10 or not h.flags & 0x20:
        return fail(name, "not a TQ5 header (flags %02X)" % h.flags)
    if (h.end_mark != -1) != bool(h.flags & 0x80):
        return fail(name, "end marker %d against flags %02X" % (h.end_mark, h.flags))
    data = b[86:86 + h.data_size]
    index_at = 86 + h.data_size
    if len(b) != index_at + 6 * h.count:
        return fail(name, "length %d, layout %d" % (len(b), index_at + 6 * h.count))
    entries = [TQ5_ENTRY.parse(b[index_at + 6 * i:]) for i in range(h.count)]
    why = check_index(name, entries, h.data_size)
    if why:
        return fail(name, why)
    for r in h.db:
        r.split(b"\0")[0].decode("cp932")
    if texts_of(name, entries, data, 20) != ["ABC"]:
        return fail(name, "texts %r" % texts_of(name, entries, data, 20))
    frame = [e for e in entries if e.kind == 0x24]
    if len(frame) != 1:
        return fail(name, "no frame")
    f = frame[0]
    width = Int16ul.parse(data[f.offset + 8:])
    if width == 0 or f.size != 20:
        return fail(name, "frame body width %d size %d" % (width, f.size))
    return 0


TQP_DATA = Struct(
    "setting858" / Int8ul,
    "setting860" / Int8ul,
    "setting862" / Int8ul,
    "print_flags" / Int8ul,
    "flags2" / Int8ul,
    "setting868" / Int8ul,
    "setting869" / Int8ul,
    "reserved" / Const(0, Int8ul),
)


def check_pp(name, b):
    """The settings block's data bytes that went down in the PP frame: the
    session test's format has designer print flags 0x1001."""
    if len(b) != 8:
        return fail(name, "settings block of %d bytes" % len(b))
    d = TQP_DATA.parse(b)
    if d.print_flags != 0x01 or d.flags2 != 0:
        return fail(name, "print flags %02X %02X" % (d.print_flags, d.flags2))
    return 0


def check_tqc2(name, b, kind):
    h = TQC2_HEADER.parse(b)
    t = TYPES[kind]
    if h.resolution != (2 if t in (1, 4, 7) else 1):
        return fail(name, "resolution class %d for type %d" % (h.resolution, t))
    if h.generation != (1 if t <= 2 else 2 if t <= 5 else 3):
        return fail(name, "generation %d for type %d" % (h.generation, t))
    if (h.end_mark != -1) != (h.end_flag == 0x80):
        return fail(name, "end marker %d against flag %02X" % (h.end_mark, h.end_flag))
    data = b[198:198 + h.data_size]
    index_at = 198 + h.data_size
    if len(b) != index_at + 10 * h.count:
        return fail(name, "length %d, layout %d" % (len(b), index_at + 10 * h.count))
    entries = [TQC2_ENTRY.parse(b[index_at + 10 * i:]) for i in range(h.count)]
    why = check_index(name, entries, h.data_size)
    if why:
        return fail(name, why)
    if any(e.reserved for e in entries):
        return fail(name, "index byte 0 not 0")
    if texts_of(name, entries, data, 32) != ["ABC"]:
        return fail(name, "texts %r" % texts_of(name, entries, data, 32))
    frame = [e for e in entries if e.kind == 0x24]
    if len(frame) != 1 or frame[0].size != 32:
        return fail(name, "frame entry")
    for r in h.db:
        r.split(b"\0")[0].decode("cp932")
    if h.print_flags2 & 1 != 1:
        return fail(name, "print flag 0x1000 not carried")
    return 0


def main(folder):
    names = sorted(os.listdir(folder))
    if not names:
        print("no files in " + folder)
        return 1
    failures = 0
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            b = f.read()
        stem, ext = name.rsplit(".", 1)
        form, kind = stem.split("_", 1)
        if ext == "pp":
            failures += check_pp(name, b)
        elif form == "tq5":
            failures += check_tq5(name, b)
        else:
            failures += check_tqc2(name, b, kind)
    print("%d files, %d failures" % (len(names), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
