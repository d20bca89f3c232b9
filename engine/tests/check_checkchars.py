#!/usr/bin/env python3
"""Outside checks of the check characters engine_tests wrote: python-stdnum's
Luhn and EAN check digits for methods 0 and 1, Python's integers for the
modulus 11, 7 and 9 methods, and for methods 3 and 4 the check character
zint draws into a Codabar or Code 39 symbol as zbarimg reads it back."""
import os
import subprocess
import sys
import tempfile

from stdnum import ean, luhn

path = sys.argv[1]
failures = []
symbols = 0


def mod11(digits):
    s = sum((2 + k % 6) * int(c) for k, c in enumerate(digits))
    r = s % 11
    check = 0 if r == 0 else 11 - r
    return "-" if check == 10 else str(check)


expected = {
    "0": luhn.calc_check_digit,
    "1": ean.calc_check_digit,
    "2": mod11,
    "5": lambda d: str(int(d) % 7),
    "6": lambda d: str(7 - int(d) % 7),
    "7": lambda d: str(int(d) % 9),
    "8": lambda d: str(9 - int(d) % 9),
}


def decode(barcode, data):
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "s.png")
        subprocess.run(["zint", "-b", barcode, "--vers=1", "-o", png, "-d", data], check=True,
                       capture_output=True)
        out = subprocess.run(["zbarimg", "-q", "--raw", png], capture_output=True, text=True)
        return out.stdout.rstrip("\n")


with open(path, encoding="ascii") as f:
    for line in f:
        line = line.rstrip("\n")
        if not line:
            continue
        method, rest = line.split(" ", 1)
        if method in expected:
            digits, check = rest.split(" ")
            want = expected[method](digits)
            if want != check:
                failures.append(f"method {method} of {digits}: engine {check}, outside {want}")
        elif method == "3":
            data, check = rest.split(" ")
            got = decode("18", "A" + data + "B")
            core = got[1:-1] if got[:1] in "ABCD" and got[-1:] in "ABCD" else got
            symbols += 1
            if core != data + check:
                failures.append(f"Codabar {data}: engine {check}, zint and zbarimg {got!r}")
        elif method == "4":
            data, check = rest[1:].split("] ")
            check = " " if check == "SP" else check
            got = decode("8", data)
            symbols += 1
            if got != data + check:
                failures.append(f"Code 39 {data!r}: engine {check!r}, zint and zbarimg {got!r}")

for f in failures[:40]:
    print(f)
print(f"{symbols} symbols; {len(failures)} failures")
sys.exit(1 if failures or symbols == 0 else 0)
