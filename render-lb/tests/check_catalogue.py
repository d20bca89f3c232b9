#!/usr/bin/env python3
"""Decodes the font name table and the kanji lists that render_lb_tests
wrote (Shift-JIS, hex) with Python's cp932 codec and compares them with the
catalogue's names."""
import sys

STD = {n: "標準" + n for n in ["２４×２４", "１６×１６", "３２×３２", "１５×１５", "１８×２１", "２３×２３", "３５×３６"]}
EXT = ["外部フォント" + d for d in "１２３４５６７８"]
GOTHIC = ["ゴシック" + n for n in ["１５×１５", "１８×２１", "２３×２３", "３５×３６"]]

TYPE1 = [STD["２４×２４"], STD["１６×１６"], EXT[0], EXT[4], STD["３２×３２"], EXT[1], EXT[2], EXT[3],
         EXT[5], EXT[6], EXT[7]] + GOTHIC
TYPE50 = [STD["２４×２４"], STD["１６×１６"], EXT[0], EXT[1], STD["３２×３２"]] + EXT[2:] + \
         [STD["１５×１５"], STD["１８×２１"], STD["２３×２３"], STD["３５×３６"]]
TYPE51 = [STD["１５×１５"], STD["１８×２１"], STD["２３×２３"], STD["３５×３６"], STD["２４×２４"]] + EXT
ROMAN1 = ["Sans-Narrow-Bold  8", "Sans-Narrow-Bold 10", "Sans-Narrow-Bold 12", "Sans-Narrow-Bold 14",
          "Sans-Narrow-Bold 18", "Sans-Narrow-Bold 24", "Sans-Narrow-Bold 30", "OCRB-Standard  8",
          "OCRB-Standard 10", "OCRB-Standard 12", "OCRB-Standard 14", "Arial-Regular  6", "Arial-Regular  8",
          "Arial-Regular 10"]
ROMAN2 = ["Sans-Narrow-Bold 5.5", "Sans-Narrow-Bold 6.5", "Sans-Narrow-Bold 8", "Sans-Narrow-Bold 9.5",
          "Sans-Narrow-Bold 12", "Sans-Narrow-Bold 16", "Sans-Narrow-Bold 20", "OCRB-Standard 5.5",
          "OCRB-Standard 6.5", "OCRB-Standard 8", "OCRB-Standard 9.5", "Arial-Regular 4", "Arial-Regular 5.5",
          "Arial-Regular 6.5"]
ROWS = TYPE1 + TYPE50 + TYPE51 + [""] * 5 + ROMAN1 + ROMAN2


def listed(rows, order):
    return [rows[i] for i in order]


want = {
    "row": ROWS,
    "kanji1": TYPE1, "kanji3": TYPE1,
    "kanji50": listed(TYPE50, [11, 12, 13, 0, 14, 2, 3, 5, 6, 7, 8, 9, 10]),
    "kanji51": listed(TYPE51, [0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12]),
    "kanji52": listed(TYPE51, [0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12]),
    "unknown": ["未知フォント"],
}

got = {}
for line in open(sys.argv[1], encoding="ascii"):
    kind, index, hexed = line.split()
    name = "" if hexed == "-" else bytes.fromhex(hexed).decode("cp932")
    got.setdefault(kind, []).append(name)

bad = 0
for kind, names in want.items():
    if got.get(kind) != names:
        bad += 1
        print(f"{kind}:\n  got  {got.get(kind)}\n  want {names}")
if len(ROWS) != 76:
    bad += 1
    print(f"the expected table has {len(ROWS)} rows")
print(f"{len(got)} lists checked, {bad} differ")
sys.exit(1 if bad or set(got) != set(want) else 0)
