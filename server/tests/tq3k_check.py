#!/usr/bin/python3
"""Outside check of the printer format files that the server test program
received or wrote (folder given as the argument, one sub-folder for each
suite that writes them): TQ3K files *.tqf, and TQ5 (*.tq5, with the
settings block of their PP frame in *.pp) and TQC2 (*.tc2) files named
<form>_<V1 machine letter>. Every file the suites write is required by
name.

The layout is declared here on its own with python3-construct, from the
format's tables: an optional 16-byte prefix, the 352-byte header, the item
data area and the 10-byte index. Each file must parse whole, with the
constants in place, body offsets chained, body sizes in multiples of four,
reserved and padding bytes zero, references drive-prefixed and
NUL-terminated in their 23 bytes, and every text decodable as cp932."""
import glob
import os
import re
import sys

from construct import (Array, Bytes, Const, ConstructError, Int8ul, Int16sl, Int16ul, Int32ul, OneOf,
                       Struct, Terminated, this)

Prefix = Struct(
    "magic" / Const(b"TQF"),
    "version" / Const(4, Int8ul),
    "tqp_offset" / Const(0, Int32ul),
    "model" / OneOf(Int8ul, [8, 9]),
    "reserved" / Const(bytes(7)),
)

Header = Struct(
    "sign" / Const(0xFFFF, Int16ul),
    "sub_version" / OneOf(Int8ul, [0, 2]),
    "generation" / Const(4, Int8ul),
    "header_size" / Const(352, Int16ul),
    "item_count" / Int16ul,
    "data_size" / Int16ul,
    "width_mm" / Int16ul,
    "length_mm" / Int16ul,
    "side_mm" / Int16ul,
    "offset_x" / Int16sl,
    "offset_y" / Int16sl,
    "db_refs" / Array(3, Bytes(23)),
    "end_item" / Int16sl,
    "prt_value" / Int8ul,
    "carried92" / Bytes(23),
    "setting858" / Int8ul,
    "setting860" / Int8ul,
    "reserved117" / Const(b"\0"),
    "print_flags" / Int8ul,
    "print_flags2" / OneOf(Int8ul, [0, 1]),
    "setting868" / Int8ul,
    "setting869" / Int8ul,
    "carried122" / Bytes(19),
    "reserved141" / Const(bytes(30)),
    "carried171" / Bytes(153),
    "end_mark" / OneOf(Int8ul, [0, 0x80]),
    "reserved325" / Const(b"\0"),
    "setting862" / Int16sl,
    "reserved328" / Const(bytes(24)),
)

Entry = Struct(
    "reserved" / Const(0, Int8ul),
    "kind" / Int8ul,
    "source" / Int16ul,
    "value_length" / Int16ul,
    "body_size" / Int16ul,
    "body_offset" / Int16ul,
)

FormatFile = Struct(
    "header" / Header,
    "data" / Bytes(this.header.data_size),
    "index" / Array(this.header.item_count, Entry),
    Terminated,
)

TextHead = Struct(
    "font" / Int8ul, "direction" / OneOf(Int8ul, [0, 1, 2, 3]), "options" / Int8ul, "reserved3" / Const(b"\0"),
    "char_width" / Int16ul, "char_height" / Int16ul, "x" / Int16sl, "y" / Int16sl,
    "char_pitch" / Int16sl, "line_pitch" / Int16sl, "length" / Int16ul,
    "block_width" / Int16sl, "block_height" / Int16sl,
    "cut_mode" / OneOf(Int8ul, [0, 1, 2, 3, 4]), "ext_option" / OneOf(Int8ul, [0, 1, 2, 3]),
    "ext_options" / Int16ul, "layout" / Int16ul, "reserved28" / Const(bytes(4)),
)

# Kind bytes as written: the code, the print bit where the kind takes one.
PRINTABLE = {0x01, 0x82, 0x03, 0x07, 0x88, 0x09, 0x8A, 0x0B, 0x8C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12,
             0x14, 0x95, 0x17, 0x18}
FIXED_BYTES = {0x00, 0x24, 0x85, 0x06, 0x13, 0x36, 0x19, 0xFF}
TEXT_CLASS = {0x01, 0x82, 0x07, 0x88, 0x09, 0x8A, 0x0B, 0x8C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x95}
SLOT_SOURCES = range(0x10, 0x15)


class Bad(Exception):
    pass


def need(cond, what):
    if not cond:
        raise Bad(what)


def text(raw, what):
    try:
        return raw.decode("cp932")
    except UnicodeDecodeError as e:
        raise Bad("%s is not cp932: %r (%s)" % (what, raw, e))


def nul_text(body, at, room, what):
    """The NUL-terminated text at `at` within `room` bytes; its end."""
    end = body.find(b"\0", at, at + room)
    need(end >= 0, "%s has no NUL within %d bytes" % (what, room))
    text(body[at:end], what)
    return end


def zero(body, start, end, what):
    need(body[start:end] == bytes(end - start), "%s: bytes %d to %d are not zero" % (what, start, end))


def reference(field, what):
    end = nul_text(field, 0, 23, what)
    need(re.match(rb"^[0-9]:", field[:end]) is not None, "%s is not drive-prefixed: %r" % (what, field[:end]))
    zero(field, end, 23, what + " padding")


def value_area(body, e, at, length, what):
    """The value of a body by its source; the bytes used."""
    cls = e.source & 0xF0
    if cls == 0x00:
        need(at + length <= len(body), what + ": fixed value beyond the body")
        text(body[at:at + length], what + " value")
        return at + length
    if cls == 0x10:
        need(e.source in SLOT_SOURCES, what + ": slot code")
        nul_text(body, at, 21, what + " column")
        return at + 21
    if cls == 0x20:
        return at + 12
    need(e.source == 0x30, what + ": source %#x" % e.source)
    return at


def check_body(i, e, body, header):
    what = "item %d (kind %#04x)" % (i, e.kind)
    kind = e.kind
    code = kind & 0x1F
    need(kind in FIXED_BYTES or kind in PRINTABLE or (kind & ~0x20) in PRINTABLE, what + ": kind byte")
    if kind in (0x00, 0xFF):
        need(e.body_size == 0 and e.value_length == 0, what + ": empty entry with a body")
        need(e.source in ((0, 0x20) if kind == 0 else (0,)), what + ": source")
        return
    if e.body_size == 0:
        return        # a value taken from another item: no body
    used = len(body)
    if kind & ~0x20 in TEXT_CLASS:
        head = TextHead.parse(body[:32])
        if code in (1, 2):
            used = value_area(body, e, 48, head.length, what)
        elif code in (7, 9, 10):
            need(len(body) == 48, what + ": date size")
            used = 39 if code == 7 else 34
        elif code == 8:
            need(len(body) == 60, what + ": kanji date size")
            text(body[37:41].rstrip(b"\0"), what + " era")
            used = 41
        elif code in (11, 12):
            need(len(body) == 72, what + ": shifted date size")
            used = 71 if code == 12 else 72
        elif code == 13:
            sizes = {0: 4, 1: 20, 2: 2, 3: 0}
            for k in (0, 1):
                need(body[36 + k] == sizes.get(body[33 + k], 4), what + ": quantity operand size")
            used = 48 + body[36] + body[37]
            at = 48
            for k in (0, 1):
                if body[33 + k] == 1:
                    text(body[at:at + 20].split(b"\0")[0], what + " field name")
                at += body[36 + k]
        elif code == 15:
            need(e.source in range(0x30, 0x35), what + ": counter source")
            used = 46 if e.source == 0x31 else 32
        elif code == 18:
            used = len(body)
        elif code in (20, 21):
            need(e.source == 0x20, what + ": look-up source")
            reference(body[48:71], what + " database reference")
            used = 71
        else:
            used = 48
    elif code == 3:
        need(body[0] <= 11 and body[3] <= 3, what + ": symbology or direction")
        if body[0] in (8, 10, 11):
            need(e.source == 0x20, what + ": GS1 source")
            length = int.from_bytes(body[32:34], "little")
            need(32 + length <= len(body), what + ": GS1 value beyond the body")
            for k in range(4):
                present, off = body[34 + 3 * k], int.from_bytes(body[35 + 3 * k:37 + 3 * k], "little")
                if present:
                    need(14 <= off < length, what + ": GS1 part offset")
                    ai = body[32 + off:body.index(b"\0", 32 + off)]
                    need(ai.isdigit(), what + ": GS1 part number %r" % ai)
            used = 32 + length
        else:
            used = value_area(body, e, 32, e.value_length, what)
            hri = body[28]
            if body[0] == 6 and hri:
                need(hri >= used, what + ": Code 128 text inside the value")
                if e.source == 0 and b"\0" not in body[hri:]:
                    # Behind fixed data the body may end with the text.
                    text(body[hri:], what + " Code 128 text")
                    used = len(body)
                else:
                    used = nul_text(body, hri, len(body) - hri, what + " Code 128 text") + 1
    elif code in (4, 6, 22):
        need(len(body) == 32 and e.value_length == 0, what + ": shape size")
        need(e.source in ((0, 0x40) if code != 6 else (0,)), what + ": shape source")
        used = 12
    elif code == 5:
        need(e.value_length == 24, what + ": picture value length")
        if e.source == 0:
            reference(body[32:55], what + " picture reference")
            used = 55
        else:
            used = value_area(body, e, 32, 0, what)
    elif code in (23, 24):
        if code == 24:
            need(body[0] == 25, what + ": QR mark")
        if e.source == 0x20:
            used = 104 if code == 24 else 50
        else:
            used = value_area(body, e, 32, e.value_length, what)
    elif code == 19:
        need(len(body) == 24 and e.source == 0x30, what + ": link")
        number = int.from_bytes(body[0:2], "little")
        need(number <= header.item_count, what + ": link number")
        used = nul_text(body, 2, 22, what + " link name") + 1
    elif code == 25:
        length = int.from_bytes(body[0:2], "little")
        need(length == e.value_length and e.source == 0x30, what + ": conditional text length")
        for k, at in ((44, 4), (45, 24)):
            if body[k] == 1:
                nul_text(body, at, 21, what + " operand")
        need(body[52 + length] == 0, what + ": result text not ended")
        text(body[52:52 + length], what + " result")
        used = 53 + length
    need(len(body) % 4 == 0, what + ": body size %d" % len(body))
    need(used <= len(body), what + ": content beyond the body")
    zero(body, used, len(body), what + " padding")


def check(path):
    raw = open(path, "rb").read()
    main = raw
    if raw[:3] == b"TQF":
        prefix = Prefix.parse(raw[:16])
        main = raw[16:]
    else:
        prefix = None
    f = FormatFile.parse(main)
    h = f.header
    if prefix is not None:
        need(prefix.model == (8 if h.sub_version == 2 else 9), "prefix model against header byte 2")
    for k, field in enumerate(h.db_refs):
        reference(field, "database reference %d" % (k + 1))
    offset = 0
    ends = [i for i, e in enumerate(f.index) if e.kind == 0xFF]
    need((h.end_mark == 0x80) == bool(ends), "end mark byte")
    if ends:
        need(h.end_item == ends[-1], "end-marker index")
    for i, e in enumerate(f.index):
        need(e.body_offset == offset, "item %d: body offset %d, chained %d" % (i, e.body_offset, offset))
        need(e.body_size % 4 == 0, "item %d: body size %d" % (i, e.body_size))
        check_body(i, e, f.data[e.body_offset:e.body_offset + e.body_size], h)
        offset += e.body_size
    need(offset == h.data_size, "data size %d against %d" % (h.data_size, offset))
    return len(f.index)


# ---- the TQ5 and TQC2 forms ----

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
    raise Bad("%s: %s" % (name, why))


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



def check_other(path):
    """A TQ5, TQC2 or settings-block file; raises Bad."""
    name = os.path.basename(path)
    b = open(path, "rb").read()
    stem, ext = name.rsplit(".", 1)
    kind = stem.split("_", 1)[1]
    if ext == "pp":
        check_pp(name, b)
    elif ext == "tq5":
        check_tq5(name, b)
    else:
        check_tqc2(name, b, kind)


# The files each suite of the test program writes, in a folder of its own
# that it empties first; every one of them must be there.
REQUIRED = {
    "Sessions": ["tq5_%s.tq5" % k for k in "102Z"] + ["tq5_%s.pp" % k for k in "102Z"] +
                ["tqc2_%s.tc2" % k for k in "346AB"],
    "Tq3KSessions": ["session_C.tqf", "session_D.tqf"],
    "Tq3KOutsideCheck": ["every_kind.tqf", "every_kind_7.tqf"],
}
FORMS = (".tqf", ".tq5", ".tc2", ".pp")


def main():
    root = sys.argv[1]
    failed = passed = 0
    for suite, names in sorted(REQUIRED.items()):
        folder = os.path.join(root, suite)
        found = sorted(n for n in os.listdir(folder) if n.endswith(FORMS)) if os.path.isdir(folder) else []
        for name in sorted(set(names) - set(found)):
            failed += 1
            print("FAIL %s/%s: not written" % (suite, name))
        for name in found:
            path = os.path.join(folder, name)
            try:
                if name.endswith(".tqf"):
                    note = " (%d items)" % check(path)
                else:
                    check_other(path)
                    note = ""
                passed += 1
                print("ok   %s/%s%s" % (suite, name, note))
            except (Bad, ConstructError, UnicodeDecodeError, IndexError, KeyError, ValueError) as e:
                failed += 1
                print("FAIL %s/%s: %s" % (suite, name, e))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
