#!/usr/bin/env python3
"""Outline kanji drawn by TQDrw with the two Windows outline faces (mapped
onto the IPA fonts) against the same character rendered by PIL from the IPA
font file at the same size: the ink boxes agree within two dots and most
ink is shared."""
import subprocess
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

FAMILIES = {"gothic": "IPAGothic", "mincho": "IPAMincho"}


def font_file(family):
    out = subprocess.run(["fc-match", "-f", "%{file}", family], check=True, capture_output=True, text=True)
    return out.stdout.strip()


def ink(img):
    """Set of (x, y) of black pixels of a mode-'1' or 'L' image."""
    px = img.load()
    w, h = img.size
    return {(x, y) for y in range(h) for x in range(w) if px[x, y] < 128}


def box(dots):
    xs = [x for x, _ in dots]
    ys = [y for _, y in dots]
    return min(xs), min(ys), max(xs), max(ys)


def near(dots, other):
    """Share of dots that have a dot of other within one dot (rendering
    differs at stroke edges by a dot)."""
    grown = {(x + dx, y + dy) for x, y in other for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    return len(dots & grown) / len(dots)


def main(folder):
    folder = Path(folder)
    lines = (folder / "outline.txt").read_text().split()
    pairs = list(zip(lines[0::2], lines[1::2]))
    if len(pairs) != 4:
        print(f"expected four outline glyphs, got {pairs}")
        return 1
    failed = 0
    for name, cell in pairs:
        cell = int(cell)
        drawn = ink(Image.open(folder / f"outline_{name}").convert("L"))
        family = FAMILIES[name.split("_")[0]]
        ref_img = Image.new("L", (cell, cell), 255)
        font = ImageFont.truetype(font_file(family), cell)
        ImageDraw.Draw(ref_img).text((0, 0), "亜", font=font, fill=0)
        ref = ink(ref_img)
        if not drawn or not ref:
            print(f"{name}: no ink (drawn {len(drawn)}, reference {len(ref)})")
            failed += 1
            continue
        b1, b2 = box(drawn), box(ref)
        shared = min(near(drawn, ref), near(ref, drawn))
        ok = all(abs(p - q) <= 2 for p, q in zip(b1, b2)) and shared >= 0.9
        print(f"{name}: box {b1} reference {b2}, ink shared within a dot {shared:.2f} {'ok' if ok else 'FAILED'}")
        failed += not ok
    print(f"{4 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
