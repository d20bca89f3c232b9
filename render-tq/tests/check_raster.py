#!/usr/bin/env python3
"""Items drawn by the kanji rasteriser against PIL: every glyph cut from an
item of a turned direction and turned back equals the same glyph of the
direction-0 item; glyphs enlarged by whole factors equal PIL's
nearest-neighbour resize of the fixture glyph; an outline-font item shares
most ink with the same character rendered by PIL from the IPA font."""
import subprocess
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont, ImageChops

CELL = 24
# The item "亜亞" in a 48 x 24 box, turned anticlockwise by the direction.
BACK = {1: Image.Transpose.ROTATE_270, 2: Image.Transpose.ROTATE_180, 3: Image.Transpose.ROTATE_90}


def mono(img):
    return img.convert("L").point(lambda v: 0 if v < 128 else 255)


def same(a, b):
    return ImageChops.difference(a, b).getbbox() is None


def ink(img):
    px = img.load()
    w, h = img.size
    return {(x, y) for y in range(h) for x in range(w) if px[x, y] < 128}


def near(dots, other):
    grown = {(x + dx, y + dy) for x, y in other for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    return len(dots & grown) / len(dots)


def shifted(dots):
    mx = min(x for x, _ in dots)
    my = min(y for _, y in dots)
    return {(x - mx, y - my) for x, y in dots}


def main(folder):
    folder = Path(folder)
    failed = 0
    base = mono(Image.open(folder / "raster_dir0.bmp")).crop((0, 0, 2 * CELL, CELL))
    glyphs0 = [base.crop((k * CELL, 0, (k + 1) * CELL, CELL)) for k in range(2)]
    for d in (1, 2, 3):
        w, h = (CELL, 2 * CELL) if d % 2 else (2 * CELL, CELL)
        item = mono(Image.open(folder / f"raster_dir{d}.bmp")).crop((0, 0, w, h)).transpose(BACK[d])
        for k in range(2):
            got = item.crop((k * CELL, 0, (k + 1) * CELL, CELL))
            ok = same(got, glyphs0[k])
            print(f"dir {d} glyph {k}: {'ok' if ok else 'FAILED'}")
            failed += not ok

    src = mono(Image.open(folder / "raster_glyph.pbm"))
    for name, fx, fy in (("raster_x2.bmp", 2, 2), ("raster_x3w2h.bmp", 3, 2)):
        want = src.resize((CELL * fx, CELL * fy), Image.Resampling.NEAREST)
        got = mono(Image.open(folder / name)).crop((0, 0, CELL * fx, CELL * fy))
        ok = same(got, want)
        print(f"{name}: {'ok' if ok else 'FAILED'}")
        failed += not ok

    font_file = subprocess.run(["fc-match", "-f", "%{file}", "IPAGothic"], check=True, capture_output=True,
                               text=True).stdout.strip()
    ref_img = Image.new("L", (32, 32), 255)
    ImageDraw.Draw(ref_img).text((0, 0), "亜", font=ImageFont.truetype(font_file, 32), fill=0)
    drawn = ink(mono(Image.open(folder / "raster_outline.bmp")).crop((0, 0, 32, 32)))
    ref = ink(ref_img)
    if not drawn or not ref:
        print(f"outline: no ink (drawn {len(drawn)}, reference {len(ref)})")
        failed += 1
    else:
        a, b = shifted(drawn), shifted(ref)
        shared = min(near(a, b), near(b, a))
        ok = shared >= 0.8
        print(f"outline: ink shared within a dot {shared:.2f} {'ok' if ok else 'FAILED'}")
        failed += not ok
    print("all ok" if not failed else f"{failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
