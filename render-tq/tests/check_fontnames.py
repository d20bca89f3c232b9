"""Decodes the kanji font lists that render_tq_tests wrote (Shift-JIS) with
Python's cp932 codec and compares them with the catalogue's names."""
import sys

STD = ["標準２４×２４", "標準１６×１６", "標準３２×３２", "標準１５×１５", "標準１８×２１",
       "標準２３×２３", "標準３５×３６", "標準２７×３２", "標準２６×５４", "標準５３×５４"]
EXT = ["外部フォント%s" % d for d in "１２３４５６７８"]
FOUND = "(20X22)EXT TEXT"   # external fonts 1 and 5 exist in the test's folders

def ext(n):
    return EXT[n - 1] + (FOUND if n in (1, 5) else "(なし)")

tq5a = [STD[1], STD[0], STD[2], ext(1), ext(2), ext(3), ext(4), ext(5), ext(6), ext(7), ext(8),
        STD[3], STD[4], STD[5], STD[6]]
tq5b = [STD[3], STD[4], STD[5], STD[0], STD[6], ext(1), ext(2), ext(3), ext(4), ext(5), ext(6),
        ext(7), ext(8)]
tqc2 = [STD[3], STD[4], STD[5], STD[0], STD[6]] + [ext(n) for n in range(1, 9)]
tq3k = ["アウトライン ゴシック", "アウトライン 明朝", STD[3], STD[4], STD[5], STD[0], STD[6],
        STD[7], STD[8], STD[9]] + [ext(n) for n in range(1, 9)]
want = {"0": tq5a, "1": tq5a, "2": tq5b, "3": tqc2, "4": tqc2, "6": tqc2, "7": tqc2,
        "8": tq3k, "9": tq3k, "unknown": ["未知フォント"]}

got = {}
with open(sys.argv[1], "rb") as f:
    for raw in f.read().split(b"\n"):
        if not raw:
            continue
        kind, index, name = raw.split(b"\t")
        got.setdefault(kind.decode("ascii"), []).append(name.decode("cp932"))

bad = 0
for kind, names in want.items():
    if got.get(kind) != names:
        bad += 1
        print(f"type {kind}:\n  got  {got.get(kind)}\n  want {names}")
print(f"{len(got)} lists checked, {bad} differ")
sys.exit(1 if bad or len(got) != len(want) else 0)
