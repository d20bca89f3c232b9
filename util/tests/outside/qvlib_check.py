#!/usr/bin/python3
"""Outside check of the labeller build's digit arithmetic and Shift-JIS text
functions: `write DIR` makes the cases, the Windows program runs them, and
`check DIR` compares its answers with Python's integers and cp932 codec.

qvmod must give the remainder of decimal texts of any length and refuse
anything that is no digit text. For Shift-JIS texts made by the codec,
btom(n) counts the characters that start before byte n, nthctype_ex(n) says
whether byte n starts a double-byte character (1), ends one (2) or is a
single-byte character (0), and getwordlength(n) gives the length of the
character that starts at n."""
import os
import random
import sys


def make_cases(folder):
    rng = random.Random(37)
    lines = []
    for length in (1, 9, 10, 18, 19, 20, 40, 100, 400, 1000):
        for divisor in (7, 9, 10, 11, 97):
            digits = "".join(rng.choice("0123456789") for _ in range(length))
            lines.append(f"mod {digits} {divisor}")
    for bad in ("-", "12a4", "1.5", "+7", "9" * 30 + "x"):
        lines.append(f"mod {bad} 7")
    # Characters of every byte class: ASCII, half-width katakana, kanji and
    # kana whose second byte is a backslash or an ASCII letter, symbols.
    pool = "aZ09 \\~ｱｲﾝﾟ｡表能ソ予あア漢字、。「」ー①Ⅰ髙纊"
    pool = "".join(c for c in pool if _encodes(c))
    for _ in range(40):
        text = "".join(rng.choice(pool) for _ in range(rng.randint(1, 24)))
        lines.append("text " + text.encode("cp932").hex().upper())
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "qv_cases.txt"), "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    try:
        os.remove(os.path.join(folder, "qv_results.txt"))
    except FileNotFoundError:
        pass


def _encodes(c):
    try:
        c.encode("cp932")
        return True
    except UnicodeEncodeError:
        return False


def expected_classes(data):
    """Per byte: (characters started before it, type, length if a start)."""
    starts = {}
    i = 0
    while i < len(data):
        for size in (1, 2):
            try:
                data[i:i + size].decode("cp932")
                break
            except UnicodeDecodeError:
                continue
        else:
            raise ValueError(f"not cp932 at {i}: {data.hex()}")
        starts[i] = size
        i += size
    types = []
    for n in range(len(data)):
        if n in starts:
            types.append(1 if starts[n] == 2 else 0)
        else:
            types.append(2)
    return starts, types


def check(folder):
    """Every case written, answered in order: each answer names its case as
    it was written and gives a line for every byte position of a text; a
    case left out, answered twice or for other input, or a line too many is
    a failure like a wrong answer."""
    with open(os.path.join(folder, "qv_cases.txt"), encoding="ascii") as f:
        cases = [l.rstrip("\r\n") for l in f if l.strip()]
    with open(os.path.join(folder, "qv_results.txt"), encoding="ascii") as f:
        lines = [l.rstrip("\r\n") for l in f]
    failures = 0
    i = 0
    for k, case in enumerate(cases):
        parts = case.split()
        if i >= len(lines):
            print(f"no answer to {case[:60]} and the {len(cases) - k - 1} cases after it")
            return 1
        answer = lines[i].split()
        if answer[:len(parts)] != parts:
            print(f"answer {lines[i][:60]!r} to case {case[:60]!r}")
            return 1
        if parts[0] == "mod":
            digits, divisor = parts[1], int(parts[2])
            if len(answer) != 5:
                print(f"unreadable answer: {lines[i][:60]}")
                return 1
            try:
                result, errno = int(answer[3]), int(answer[4])
            except ValueError:
                print(f"unreadable answer: {lines[i][:60]}")
                return 1
            if digits.isdigit() and digits.isascii():
                want = int(digits) % divisor
                if result != want or errno != 0:
                    print(f"qvmod({digits[:30]}..., {divisor}) = {result} errno {errno}, want {want}")
                    failures += 1
            elif result != -1 or errno == 0:
                print(f"qvmod({digits}, {divisor}) = {result} errno {errno}, want a refusal")
                failures += 1
            i += 1
        elif parts[0] == "text":
            data = bytes.fromhex(parts[1])
            starts, types = expected_classes(data)
            positions = lines[i + 1:i + 2 + len(data)]
            if len(positions) != len(data) + 1:
                print(f"{len(positions)} of the {len(data) + 1} positions of {data.decode('cp932')!r} answered")
                return 1
            for n, line in enumerate(positions):
                try:
                    pos, counted, ctype, wlen = (int(x) for x in line.split())
                except ValueError:
                    print(f"unreadable answer for {data.decode('cp932')!r} at {n}: {line[:60]}")
                    return 1
                want_count = sum(1 for s in starts if s < n)
                want_type = types[n] if n < len(data) else -1
                want_len = starts.get(n, None) if n < len(data) else 0
                bad = pos != n or counted != want_count or ctype != want_type
                if want_len is not None and wlen != want_len:
                    bad = True
                if bad:
                    print(f"{data.decode('cp932')!r} at {n}: answered for {pos}, btom {counted} type {ctype} "
                          f"length {wlen}, want {want_count} {want_type} {want_len}")
                    failures += 1
            i += len(data) + 2
        else:
            print("unreadable case:", case)
            return 1
    if i != len(lines):
        print(f"{len(lines) - i} lines after the last case: {lines[i][:60]}")
        return 1
    print(f"{len(cases)} cases, {failures} failures")
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "check"):
        sys.exit("usage: qvlib_check.py write|check FOLDER")
    if sys.argv[1] == "write":
        make_cases(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2]))
