#!/usr/bin/python3
"""Checks the dump of the GS1 Application Identifier table that the server's
test program wrote: every title, label decodes as cp932, every title ends in
its AI in parentheses, and zint's GS1-128 encoder accepts a full-length
element string built from each record's components and refuses one
character more.

Usage: gs1_check.py DIR   (DIR holds gs1ai.bin)"""
import os
import struct
import subprocess
import sys

RECORD = 540
COUNT = 126
ZINT = "/usr/bin/zint"

DIGITS = "0123456789"
ALNUM = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"

# Key length of the AIs whose data carries a GS1 check digit.
KEY_LENGTH = {"00": 18, "01": 14, "02": 14, "402": 17, "8003": 14, "8006": 14, "8018": 18}
KEY_LENGTH.update({str(ai): 13 for ai in range(410, 416)})

# Components whose contents GS1 restricts: dates, country and currency codes
# and the like, given whole (at full length) by AI and component.
FIXED_CONTENT = {
    ("11", 0): "250101", ("12", 0): "250101", ("13", 0): "250101",
    ("15", 0): "250101", ("17", 0): "250101",
    ("8008", 0): "25010112", ("8008", 1): "3030",
    ("8001", 2): "01201",
    ("3910", 0): "392", ("3930", 0): "392",
    ("421", 0): "392", ("422", 0): "392", ("424", 0): "392", ("426", 0): "392",
    ("423", 0): "392", ("423", 1): "392392392392",
    ("425", 0): "392", ("425", 1): "392392392392",
}
FIXED_CONTENT.update({(str(7030 + k), 0): "392" for k in range(10)})

# Rows whose length the format fixes apart from what GS1 allows today:
# the data length GS1 gives, checked instead, and the difference reported.
APART = {"3910": 22}
APART.update({str(ai): None for ai in range(91, 100)})  # GS1 allows more


def check_digit(digits):
    total = 0
    for i, c in enumerate(reversed(digits)):
        total += int(c) * (3 if i % 2 == 0 else 1)
    return str((10 - total % 10) % 10)


def iban(length):
    bban = (ALNUM * 2)[:length - 4]
    moved = bban + "GB00"
    number = int("".join(str(int(c, 36)) for c in moved))
    return "GB%02d" % (98 - number % 97) + bban


def component(ai, k, chars, ctype):
    if (ai, k) in FIXED_CONTENT:
        return FIXED_CONTENT[(ai, k)][:chars]
    pool = ALNUM if ctype == 10 else DIGITS
    return (pool * 4)[:chars]


def element_string(ai, comps, total):
    if ai == "8007":
        return "[8007]" + iban(comps[0][0])
    parts = [component(ai, k, n, t) for k, (n, t) in enumerate(comps)]
    data = "".join(parts)
    if ai in KEY_LENGTH:
        key = KEY_LENGTH[ai]
        missing = total - len(ai) - sum(n for n, _ in comps)
        body = data[:key - 1]
        data = body + check_digit(body) + data[key - 1 + (0 if missing else 1):]
    return "[%s]%s" % (ai, data)


def one_more(element, comps):
    return element + (ALNUM if comps[-1][1] == 10 else DIGITS)[1]


def zint(data):
    r = subprocess.run([ZINT, "-b", "16", "--gs1", "--dump", "-d", data],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    message = r.stderr.strip()
    return r.returncode == 0 and "Warning" not in message, message


def main():
    # The suite that dumps the table writes into a folder of its own.
    path = os.path.join(sys.argv[1], "Gs1AiTable", "gs1ai.bin")
    blob = open(path, "rb").read()
    assert len(blob) == RECORD * COUNT, "dump of %d bytes" % len(blob)

    # zint is seen refusing what it must refuse before its word is taken.
    for bad in ("[01]12345678901234", "[01]1234567890123", "[11]251301"):
        ok, message = zint(bad)
        assert not ok, "zint accepted the bad string " + bad
        print("zint refuses %s: %s" % (bad, message.splitlines()[-1] if message else "(no message)"))

    failures, unknown, apart = [], [], []
    for i in range(COUNT):
        rec = blob[i * RECORD:(i + 1) * RECORD]
        number, = struct.unpack_from("<I", rec, 0)
        title = rec[4:132].split(b"\0")[0].decode("cp932")
        count, total, r138, flags, r142 = struct.unpack_from("<IHHHH", rec, 132)
        comps = []
        for k in range(3):
            slot = rec[144 + 132 * k:144 + 132 * (k + 1)]
            label = slot[:128].split(b"\0")[0].decode("cp932")
            chars, ctype = struct.unpack_from("<HH", slot, 128)
            if k < count:
                assert label and chars and ctype in (1, 2, 10), (title, k)
                comps.append((chars, ctype))
            else:
                assert slot == bytes(132), (title, k)
        assert r138 == 0 and r142 == 0, title
        assert title.endswith(")") and "(" in title, title
        ai = title[title.rindex("(") + 1:-1].replace("n", "0").replace("*", "0")
        assert int(ai) == number, (title, number)
        assert (flags & 0x10 != 0) == any(t != 1 for _, t in comps), title

        if ai in APART and APART[ai] is not None:
            # Check GS1's own length for a row the format makes longer.
            gs1_total = APART[ai]
            wide = comps[:-1] + [(comps[-1][0] - (total - gs1_total), comps[-1][1])]
            element = element_string(ai, wide, gs1_total)
        else:
            element = element_string(ai, comps, total)
        if ai not in APART:
            assert len(element) - 2 == total, (ai, element, total)

        ok, message = zint(element)
        if not ok and "Invalid AI" in message:
            unknown.append(ai)
            continue
        if not ok:
            failures.append("%s full length %s refused: %s" % (ai, element, message))
        past_ok, _ = zint(one_more(element, comps))
        if past_ok:
            if ai in APART:
                apart.append("%s: zint allows more than the table's %d" % (ai, total))
            else:
                failures.append("%s one past the maximum accepted: %s" % (ai, one_more(element, comps)))
        elif ai in APART and APART[ai] is not None:
            apart.append("%s: the table allows %d, GS1 %d" % (ai, total, APART[ai]))

    print("%d records checked" % COUNT)
    if unknown:
        print("AIs the installed zint does not know: " + ", ".join(unknown))
    for line in apart:
        print("row apart from today's GS1 lengths: " + line)
    for line in failures:
        print("FAIL " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
