"""Checks the calendar cases that render_common_tests wrote (calendar.txt)
with Python's datetime: weekdays, days of the year and day shifts.

Gregorian cases (G) are datetime's own calendar. The every-fourth-year
cases (E) are datetime's dates moved by the leap days that rule adds: it
counts 29 February of every century year that is not divisible by 400, and
numbers 1 March 1900 to 28 February 2100 as the Gregorian calendar does, so
an E date lies as many days from the Gregorian date of the same name as such
extra 29 Februaries stand between 1 March 1900 and it."""
import datetime
import sys

def gregorian_leap(y):
    return y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)

def extra_days(y, m):
    """Days the every-fourth count stands ahead of datetime's for a date
    of that name (negative before 1 March 1900)."""
    n = 0
    for c in range(100, 4100, 100):
        if c % 400 == 0:
            continue
        if c >= 2100 and (c < y or (c == y and m > 2)):
            n += 1
        if c <= 1900 and (c > y or (c == y and m <= 2)):
            n -= 1
    return n

def ordinal(rule, y, m, d):
    """A day count in which consecutive days of the rule are consecutive."""
    if rule == "G":
        return datetime.date(y, m, d).toordinal()
    if m == 2 and d == 29 and not gregorian_leap(y):
        return ordinal(rule, y, 2, 28) + 1
    return datetime.date(y, m, d).toordinal() + extra_days(y, m)

def month_length(rule, y, m):
    if m != 2:
        return [31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]
    return 29 if (gregorian_leap(y) if rule == "G" else y % 4 == 0) else 28

def valid(rule, y, m, d):
    return 1 <= y <= 9999 and 1 <= m <= 12 and 1 <= d <= month_length(rule, y, m)

def weekday(rule, y, m, d):
    # 1 January of year 1 has ordinal 1 and was a Monday.
    return ordinal(rule, y, m, d) % 7

def day_of_year(rule, y, m, d):
    return ordinal(rule, y, m, d) - ordinal(rule, y, 1, 1) + 1

# The every-fourth count's own reference: its weekdays agree with
# datetime's over 1 March 1900 to 28 February 2100.
for y, m, d in [(1900, 3, 1), (2000, 2, 29), (2099, 12, 31), (2100, 2, 28)]:
    assert ordinal("E", y, m, d) == datetime.date(y, m, d).toordinal()

failures = 0
counts = {"W": 0, "S": 0}
rules = set()
with open(sys.argv[1], encoding="ascii") as f:
    for line in f:
        p = line.split()
        if not p:
            continue
        kind, rule = p[0], p[1]
        counts[kind] += 1
        rules.add(rule)
        v = list(map(int, p[2:]))
        if kind == "W":
            y, m, d, wd, yday = v
            ok = valid(rule, y, m, d) and wd == weekday(rule, y, m, d) and yday == day_of_year(rule, y, m, d)
        else:
            y, m, d, n, ty, tm, td, twd = v
            ok = (valid(rule, ty, tm, td) and ordinal(rule, ty, tm, td) - ordinal(rule, y, m, d) == n
                  and twd == weekday(rule, ty, tm, td))
        if not ok:
            failures += 1
            if failures <= 20:
                print("mismatch:", line.strip())
print("checked", counts, "rules", sorted(rules), "failures", failures)
if failures or not all(counts.values()) or rules != {"G", "E"}:
    sys.exit(1)
