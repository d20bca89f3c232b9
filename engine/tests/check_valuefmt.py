"""Checks what engine_tests wrote about value formatting against Python:

- valuefmt_dates.txt: the day walk against datetime (every day of 1969 to
  2038 in turn), each day's text (decoded with the cp932 codec) against the
  notation rebuilt here, the date read back from it, and the validity of
  dates (1970 to 2037, the calendar's month lengths);
- valuefmt_numbers.txt: hexadecimal digits against int(x, 16) and floor,
  base 36 against int(x, 36), grouped numbers against format(n, ",");
- valuefmt_widths.txt: half- and full-width forms against the codec and
  Unicode's compatibility forms."""
import datetime
import math
import re
import struct
import sys
import unicodedata

FAILS = []


def fail(msg):
    FAILS.append(msg)


KANJI = "〇一二三四五六七八九"


def digit_numerals(v):
    return "".join(KANJI[int(c)] for c in str(v))


def tens_numerals(v):
    s = ""
    if v >= 20:
        s += KANJI[v // 10]
    if v >= 10:
        s += "十"
    if v % 10 or v < 10:
        s += KANJI[v % 10]
    return s


def expected_text(date, order, sep, western, kanji, shown):
    y, m, d = shown, date.month, date.day
    if sep == 5:
        if kanji:
            ys = digit_numerals(y) if western else tens_numerals(y)
            return ys + "年" + tens_numerals(m) + "月" + tens_numerals(d) + "日"
        return "%d年%d月%d日" % (y, m, d)
    if sep == 0:
        ys, ms, ds = ("%04d" % y if y >= 100 else "%02d" % y), "%02d" % m, "%02d" % d
        return "".join({0: (ys, ms, ds), 1: (ms, ds, ys), 2: (ds, ms, ys)}[order])
    parts = {0: (y, m, d), 1: (m, d, y), 2: (d, m, y)}[order]
    return ["", "/", "-", ".", " "][sep].join(str(p) for p in parts)


def read_year(western, shown):
    if not western:
        return shown + 1988
    if shown < 70:
        return shown + 2000
    if shown < 100:
        return shown + 1900
    return shown


def check_dates(path):
    start = datetime.date(1969, 1, 1)
    days = validity = 0
    for line in open(path, encoding="ascii"):
        f = line.split()
        if f[0] == "D":
            i, y, m, d, valid = map(int, f[1:6])
            text = "" if f[6] == "-" else bytes.fromhex(f[6]).decode("cp932")
            order, sep, western, kanji, r, ry, rm, rd = map(int, f[7:15])
            date = start + datetime.timedelta(days=i)
            days += 1
            if (y, m, d) != (date.year, date.month, date.day):
                fail("day %d walked to %d-%d-%d, datetime says %s" % (i, y, m, d, date))
                continue
            if valid != (1970 <= y <= 2037):
                fail("%s valid=%d" % (date, valid))
            shown = [s for s in ([y, y % 100] if western else [y - 1988])
                     if expected_text(date, order, sep, western, kanji, s) == text]
            if not shown:
                fail("%s written as %r (order %d, kind %d)" % (date, text, order, sep))
            elif r != 0:
                fail("%r (order %d kind %d) not read: %d" % (text, order, sep, r))
            elif (ry, rm, rd) != (read_year(western, shown[0]), m, d):
                fail("%r (order %d kind %d) read as %d-%d-%d" % (text, order, sep, ry, rm, rd))
        elif f[0] == "V":
            y, m, d, valid = map(int, f[1:5])
            try:
                exists = bool(datetime.date(y, m, d))
            except ValueError:
                exists = False
            validity += 1
            if valid != (exists and 1970 <= y <= 2037):
                fail("validity of %d-%d-%d: %d" % (y, m, d, valid))
    if days != (datetime.date(2038, 12, 31) - start).days + 1:
        fail("the walk covered %d days" % days)
    if not validity:
        fail("no validity lines")


def check_numbers(path):
    counts = {}
    for line in open(path, encoding="ascii"):
        f = line.split()
        counts[f[0]] = counts.get(f[0], 0) + 1
        if f[0] == "D":
            x = struct.unpack("<d", bytes.fromhex(f[1])[::-1])[0]
            out = "" if f[2] == "-" else f[2]
            if x < 0:
                if out:
                    fail("hex of %r: %s" % (x, out))
                continue
            if out != out.upper() or int(out, 16) != math.floor(x):
                fail("hex of %r: %s, floor is %x" % (x, out, math.floor(x)))
        elif f[0] == "H":
            v = struct.unpack("<d", bytes.fromhex(f[2])[::-1])[0]
            digits = re.match(r"[0-9a-fA-F]*", f[1]).group(0)
            if v != float(int(digits, 16) if digits else 0):
                fail("value of %s: %r" % (f[1], v))
        elif f[0] == "B":
            v, out = int(f[1]), f[2]
            if out != out.upper() or int(out, 36) != v:
                fail("base 36 of %d: %s" % (v, out))
        elif f[0] == "F":
            digits = re.match(r"[0-9a-zA-Z]*", f[1]).group(0)
            if int(f[2]) != (int(digits, 36) if digits else 0) % 2 ** 32:
                fail("value of %s in base 36: %s" % (f[1], f[2]))
        elif f[0] == "T":
            n, out = int(f[1]), bytes.fromhex(f[2]).decode("ascii")
            want = format(n, ",")
            if out != want.ljust(30):
                fail("grouped %d: %r, format gives %r" % (n, out, want))
        elif f[0] == "U":
            grouped = bytes.fromhex(f[1]).decode("ascii")
            if f[2] != grouped.strip().replace(",", ""):
                fail("ungrouped %r: %s" % (grouped, f[2]))
    for kind in "DHBFTU":
        if not counts.get(kind):
            fail("no %s lines" % kind)


# Single bytes whose full-width form is not their compatibility form: the
# yen sign (0x5C reads as a backslash in cp932), the overline of 0x7E, and
# the quotes, which the system writes as typographic quotes.
FULL_EXCEPTIONS = {0x5C: "￥", 0x7E: "￣", 0x22: "”", 0x27: "’", 0x60: "‘"}


# Letters without a half-width form of their own take the nearest one.
NEAREST = {"ゎ": "わ", "ゐ": "い", "ゑ": "え", "ヮ": "ワ", "ヰ": "イ", "ヱ": "エ", "ヵ": "カ", "ヶ": "ケ"}


def kana_key(text):
    """A text's compatibility form with the voicing marks dropped and
    hiragana as katakana: the half-width forms are katakana without voiced
    letters, so が goes to ｶ and ゛ to ﾞ."""
    t = unicodedata.normalize("NFD", unicodedata.normalize("NFKC", text))
    t = "".join(c for c in t if c not in "\u3099\u309a" and not c.isspace())
    return "".join(chr(ord(c) + 0x60) if "\u3041" <= c <= "\u3096" else c for c in t)


def check_widths(path):
    halves = fulls = 0
    for line in open(path, encoding="ascii"):
        kind, src, dst = line.split()
        if kind == "Z":
            s = bytes.fromhex(src).decode("cp932", "replace")
            d = bytes.fromhex(dst).rstrip(b"\0").decode("cp932", "replace")
            if d == s:
                continue
            halves += 1
            if kana_key(NEAREST.get(s, s)) != kana_key(d) and FULL_EXCEPTIONS.get(ord(d) if len(d) == 1 else -1) != s:
                fail("half width of %s (%r): %r" % (src, s, d))
        elif kind == "H":
            c = int(src, 16)
            s = bytes.fromhex(src).decode("cp932")
            d = bytes.fromhex(dst).decode("cp932", "replace")
            full = d.rstrip(" ")
            if c == 0x20:
                continue
            fulls += 1
            if c in FULL_EXCEPTIONS:
                if full != FULL_EXCEPTIONS[c]:
                    fail("full width of %s: %r" % (src, d))
            elif len(full) != 1 or unicodedata.east_asian_width(full) not in "FW":
                fail("full width of %s: %r" % (src, d))
            elif kana_key(full) != kana_key(s):
                fail("full width of %s (%r): %r" % (src, s, d))
    if halves < 100 or fulls < 150:
        fail("too few conversions: %d to half width, %d to full width" % (halves, fulls))


def main():
    for path in sys.argv[1:]:
        name = path.replace("\\", "/").rsplit("/", 1)[-1]
        {"valuefmt_dates.txt": check_dates, "valuefmt_numbers.txt": check_numbers,
         "valuefmt_widths.txt": check_widths}[name](path)
    for msg in FAILS[:40]:
        print(msg)
    if FAILS:
        print("%d failures" % len(FAILS))
        sys.exit(1)
    print("value formatting agrees with Python")


main()
