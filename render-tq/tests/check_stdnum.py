"""Recomputes the check digits that render_tq_tests (and render_lb_tests)
wrote with Python's stdnum: lines of digits, the EAN check digit (method 1
on both sides) and the Luhn check digit (method 5 of the printer family,
method 3 of the labeller side)."""
import sys
from stdnum import ean, luhn

bad = 0
count = 0
with open(sys.argv[1], encoding="ascii") as f:
    for line in f:
        digits, m1, m5 = line.split()
        count += 1
        want1 = ean.calc_check_digit(digits)
        want5 = luhn.calc_check_digit(digits)
        if want1 != m1 or want5 != m5:
            bad += 1
            if bad <= 10:
                print(f"{digits}: method 1 {m1} (stdnum {want1}), method 5 {m5} (stdnum {want5})")
if count == 0:
    print("no cases were written")
    sys.exit(1)
print(f"{count} digit strings, {bad} disagreements")
sys.exit(1 if bad else 0)
