#!/usr/bin/env python3
"""Outside checks of the item value generators on the files engine_tests
wrote: minute roundings and shifted dates against Python's datetime, the
calculation roundings against Python's decimal, and TextCal against Python's
own arithmetic on random expressions."""
import calendar
import re
import sys
from datetime import datetime, timedelta
from decimal import Decimal, ROUND_DOWN, ROUND_HALF_UP, ROUND_UP

folder = sys.argv[1]
failures = []


def lines(name):
    with open(f"{folder}/{name}", encoding="ascii") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def fmt(t):
    return f"{t.year:04d}-{t.month:02d}-{t.day:02d} {t.hour:02d}:{t.minute:02d}:{t.second:02d}"


def rows(name):
    """The rows of a file, which must hold some: an empty one judges nothing."""
    found = lines(name)
    if not found:
        failures.append(f"{name}: no rows to check")
    return found


# Minute roundings: up to the step (carrying into hours and days) or down.
for line in rows("gen_dates.txt"):
    now, step, mode, shown = line.split("|")
    t = datetime.strptime(now, "%Y-%m-%d %H:%M:%S")
    step, mode = int(step), int(mode)
    if step and mode == 1:
        minutes = -(-t.minute // step) * step
        t = t.replace(minute=0, second=0) + timedelta(minutes=minutes)
    elif step and mode == 2:
        t = t.replace(minute=t.minute // step * step, second=0)
    if fmt(t) != shown:
        failures.append(f"date {line}: expected {fmt(t)}")


def add_months(t, months):
    total = t.year * 12 + t.month - 1 + months
    year, month = divmod(total, 12)
    if year < 0 or year > 3999:
        return None
    day = min(t.day, calendar.monthrange(year, month + 1)[1])
    return t.replace(year=year, month=month + 1, day=day)


# Shifted dates: days, months (day cut to the month's end), years, hours;
# months and years stop at 31 December 3999.
for line in rows("gen_shifts.txt"):
    base, unit, count, shown = line.split("|")
    t = datetime.strptime(base, "%Y-%m-%d")
    unit, count = int(unit), int(count)
    if unit == 0:
        t = t + timedelta(days=count)
    elif unit == 3:
        t = t + timedelta(hours=count)
    else:
        t = add_months(t, count * (12 if unit == 2 else 1)) or datetime(3999, 12, 31)
    if fmt(t) != shown:
        failures.append(f"shift {line}: expected {fmt(t)}")

# Roundings of a / b to d decimals: half away from zero, toward zero, away
# from zero.
modes = {0: ROUND_HALF_UP, 1: ROUND_DOWN, 2: ROUND_UP}
for line in rows("gen_roundings.txt"):
    a, b, d, mode, shown = line.split("|")
    x = Decimal(a) / Decimal(b)
    want = str(x.quantize(Decimal(1).scaleb(-int(d)), rounding=modes[int(mode)]))
    if want != shown:
        failures.append(f"rounding {line}: expected {want}")

# TextCal: the same value as Python computes, or no value where Python has
# none (a division by zero).
count = 0
for line in lines("textcal.txt"):
    expr, ok, value = line.split("|")
    if not re.fullmatch(r"[0-9.+\-*/() ]+", expr):
        failures.append(f"textcal {line}: unexpected characters")
        continue
    try:
        want = eval(expr, {"__builtins__": {}}, {})
        want_ok = 1
    except ZeroDivisionError:
        want, want_ok = 0.0, 0
    got = float(value)
    if int(ok) != want_ok or abs(got - want) > 1e-9 * max(1.0, abs(want)):
        failures.append(f"textcal {expr}: {ok} {value}, Python {want_ok} {want!r}")
    count += 1

for f in failures[:40]:
    print(f)
print(f"{count} expressions; {len(failures)} failures")
sys.exit(1 if failures or count < 100 else 0)
