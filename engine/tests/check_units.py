"""Checks the unit conversions engine_tests wrote (units.txt): tenths of a
millimetre to dots is v x density x 0.01, dots to tenths v / density x 100,
each in doubles, rounded half away from zero and kept in 16 bits; Python
rounds the same products here."""
import math
import sys


def short(n):
    return (n + 0x8000) % 0x10000 - 0x8000


def away(x, negative):
    return math.trunc(x - 0.5 if negative else x + 0.5)


fails = []
lines = 0
for line in open(sys.argv[1], encoding="ascii"):
    v, density, to_dot, to_unit = map(int, line.split())
    lines += 1
    want_dot = short(away(float(v) * float(density) * 0.01, v < 0))
    want_unit = short(away(float(v) / float(density) * 100, v < 0)) if density else 0
    if to_dot != want_dot or to_unit != want_unit:
        fails.append("%d at %d: %d dots, %d units; Python: %d, %d" % (v, density, to_dot, to_unit,
                                                                      want_dot, want_unit))
for f in fails[:30]:
    print(f)
if fails or not lines:
    print("%d of %d lines differ" % (len(fails), lines))
    sys.exit(1)
print("unit conversions agree with Python")
