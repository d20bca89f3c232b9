"""Checks the date cases that render_tq_tests wrote (datetime.txt) with
Python's datetime and cp932 codec: weekdays, days of the year and the day,
hour, month and year shifts over 1901-2099, where leap years by 4 match the
calendar; kanji numerals and expanded templates decoded from Shift-JIS.

With --labeller, the cases of render_lb_tests: shifts and weekdays in the
Gregorian calendar over years 1-3999, months and years stopping at
31 December 3999, no day of the year, the labeller's template, and the
texts its fields take (numerals, weekdays, marks, era)."""
import calendar
import datetime
import sys

KANJI = "〇一二三四五六七八九"
MONTHS = [calendar.month_name[i] for i in range(1, 13)]
WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
WEEKDAY_KANJI = "日月火水木金土"

def decode(hexed):
    return "" if hexed == "-" else bytes.fromhex(hexed).decode("cp932")

def tens(v, zero=False):
    x, y = divmod(v, 10)
    if x >= 2:
        return KANJI[x] + "十" + (KANJI[y] if y else "")
    if x == 1:
        return "十" + (KANJI[y] if y else "")
    return (KANJI[0] if zero else "") + KANJI[y]

def hundreds(v):
    h, rest = divmod(v, 100)
    t, u = divmod(rest, 10)
    s = ""
    if h:
        s += (KANJI[h] if h >= 2 else "") + "百"
    if t:
        s += (KANJI[t] if t >= 2 else "") + "十"
    if u:
        s += KANJI[u]
    return s

def weekday(d):
    return d.isoweekday() % 7

LABELLER = "--labeller" in sys.argv[1:]
PATH = [a for a in sys.argv[1:] if a != "--labeller"][0]
# What a shift that leaves the date alone leaves in the weekday field: the
# value the test passed.
KEPT_WEEKDAY = 9 if LABELLER else 0
LAST_DAY = (3999, 12, 31)


def limited_year(mode, n, y, m):
    """The year a month or year shift of the labeller reaches."""
    if mode == 1:
        return y + (m - 1 + n) // 12
    if mode == 2:
        return y + n
    return None


def expected_shift(mode, n, y, m, d, h):
    start = datetime.datetime(y, m, d, h)
    if mode == 3:
        r = start + datetime.timedelta(hours=n)
    elif mode == 1:
        k = m - 1 + n
        ny, nm = y + k // 12, k % 12 + 1
        nd = min(d, calendar.monthrange(ny, nm)[1])
        r = datetime.datetime(ny, nm, nd, h)
    elif mode == 2:
        nd = min(d, calendar.monthrange(y + n, m)[1])
        r = datetime.datetime(y + n, m, nd, h)
    else:
        r = start + datetime.timedelta(days=n)
    return r

def expected_expansion(y, m, d, h, base):
    t = datetime.date(y, m, d)
    afternoon = h > 11
    hh = h - 12 if afternoon else h
    if LABELLER:
        era = (y - base) % 100
        ordinal = "st" if d == 1 else "nd" if d == 2 else "rd" if d == 3 else "th"
        return "%04d年%02d月%02d日(%s) %s%s時%s分%s秒 令和%s年 %s %s %d%s" % (
            y, m, d, WEEKDAY_KANJI[weekday(t)], "午後" if afternoon else "午前", tens(hh),
            tens(30), tens(15), tens(era), WEEKDAYS[weekday(t)], MONTHS[m - 1], d, ordinal)
    era = (y - base) % 100 if y - base > 0 else 0
    yday = t.timetuple().tm_yday
    ordinal = "st" if d == 1 else "nd" if d == 2 else "rd" if d == 3 else "th"
    return ("%04d年%02d月%02d日(%s) %s%s時%s分%s秒 令和%s年 %s %s %d%s %d日目 %s" % (
        y, m, d, WEEKDAY_KANJI[weekday(t)], "午後" if afternoon else "午前", tens(hh),
        tens(30), tens(15), tens(era, True), WEEKDAYS[weekday(t)], MONTHS[m - 1], d, ordinal,
        yday, hundreds(yday)))

TEXTS = {"numerals": "〇一二三四五六七八九十", "weekdays": WEEKDAY_KANJI, "am": "午前", "pm": "午後"}

failures = 0
counts = {"S": 0, "K": 0, "E": 0}
if LABELLER:
    counts["T"] = 0
with open(PATH, encoding="ascii") as f:
    for line in f:
        p = line.split()
        if not p:
            continue
        counts[p[0]] += 1
        if p[0] == "S":
            mode, n, y, m, d, h, gy, gm, gd, gh, gwd, gjul = map(int, p[1:])
            got = (gy, gm, gd, gh, gwd, gjul)
            reached = limited_year(mode, n, y, m) if LABELLER and n else None
            if reached is not None and not 0 <= reached <= 3999:
                want = LAST_DAY + (h, KEPT_WEEKDAY, 0)
            elif reached == 0:
                counts["S"] -= 1   # year 0 is beyond Python's calendar
                continue
            else:
                r = expected_shift(mode, n, y, m, d, h)
                if (r.year, r.month, r.day) == (y, m, d):
                    # The date stays: the weekday and day of the year are
                    # left as the test passed them.
                    want = (y, m, d, r.hour, KEPT_WEEKDAY, 0)
                else:
                    want = (r.year, r.month, r.day, r.hour, weekday(r), 0 if LABELLER else r.timetuple().tm_yday)
        elif p[0] == "T":
            kind, got = p[1], decode(p[2])
            # The era name is the library's own; it only has to be text.
            want = TEXTS.get(kind, got if got else "an era name")
        elif p[0] == "K":
            v, form, got = int(p[1]), p[2], decode(p[3])
            want = hundreds(v) if form == "hundreds" else tens(v, form == "tens0")
        else:
            y, m, d, h, base = map(int, p[1:6])
            got, want = decode(p[6]), expected_expansion(y, m, d, h, base)
        if got != want:
            failures += 1
            if failures <= 20:
                print("mismatch:", line.strip(), "want", want, "got", got)
print("checked", counts, "failures", failures)
if failures or not all(counts.values()):
    sys.exit(1)
