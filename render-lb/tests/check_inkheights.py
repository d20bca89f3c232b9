#!/usr/bin/env python3
"""The ink height of a line of IPAGothic as render_lb_tests drew it against
PIL's rendering of the same font file at the item's pixel height. The file
is the one fc-match gives for IPAGothic, and only when IPAGothic is among
its families: a font that merely answers for the name is refused, not
measured. inkheights.txt: "dots-per-mm size pixel-height ink-height" a
line. The pixel height is a cell height (ascent and descent of the font's
Windows metrics, as a positive GDI height asks), so PIL renders the em that
cell holds: pixel height x units per em / (winAscent + winDescent)."""
import struct
import subprocess
import sys

from PIL import ImageFont

TEXT = "Hxg"


def table(data, tag):
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        entry = data[12 + 16 * i: 28 + 16 * i]
        if entry[:4] == tag:
            offset, length = struct.unpack(">II", entry[8:16])
            return data[offset: offset + length]
    raise SystemExit(f"no {tag!r} table")


FAMILY = "IPAGothic"
families, path = subprocess.run(["fc-match", "-f", "%{family}\n%{file}", FAMILY], capture_output=True, text=True,
                                check=True).stdout.split("\n", 1)
path = path.strip()
if FAMILY not in families.split(","):
    raise SystemExit(f"{FAMILY} resolves to {families} ({path}), a font of another family")
data = open(path, "rb").read()
units_per_em = struct.unpack(">H", table(data, b"head")[18:20])[0]
win_ascent, win_descent = struct.unpack(">HH", table(data, b"OS/2")[74:78])

bad = 0
rows = 0
for line in open(sys.argv[1]):
    if not line.strip():
        continue
    rows += 1
    dpm, size, pixels, ink = (int(v) for v in line.split())
    em = round(pixels * units_per_em / (win_ascent + win_descent))
    box = ImageFont.truetype(path, em).getbbox(TEXT)
    want = box[3] - box[1]
    if abs(want - ink) > 2:
        print(f"{dpm} dots/mm size {size}: ink {ink} dots, PIL {want} at em {em} (pixel height {pixels})")
        bad += 1
if rows == 0:
    raise SystemExit("no lines")
sys.exit(1 if bad else 0)
