#!/usr/bin/env python3
"""Text items drawn by render_lb_tests at directions 1 to 3 against the
direction-0 drawing of the same item turned by PIL's transpose. Each file
turn-<h|v>-<d>.bmp holds one item (horizontal or vertical writing); the
drawings are cut to their ink and compared dot by dot: the same size, and
no more dots differing than the rasteriser's rounding of turned outlines
gives (a hundredth of the ink)."""
import sys
import os

from PIL import Image, ImageChops

TURN = {1: Image.Transpose.ROTATE_90, 2: Image.Transpose.ROTATE_180, 3: Image.Transpose.ROTATE_270}


def inked(path):
    img = Image.open(path).convert("L")
    box = ImageChops.invert(img).getbbox()
    if box is None:
        raise SystemExit(f"{path}: no ink")
    return img.crop(box)


folder = sys.argv[1]
bad = 0
for kind in "hv":
    base = inked(os.path.join(folder, f"turn-{kind}-0.bmp"))
    ink = sum(1 for p in base.getdata() if p < 128)
    for d in (1, 2, 3):
        got = inked(os.path.join(folder, f"turn-{kind}-{d}.bmp"))
        want = base.transpose(TURN[d])
        if want.size != got.size:
            print(f"{kind} direction {d}: size {got.size}, turned direction 0 {want.size}")
            bad += 1
            continue
        differ = sum(1 for p in ImageChops.difference(want, got).getdata() if p)
        if differ * 100 > ink:
            print(f"{kind} direction {d}: {differ} of {ink} dots differ")
            bad += 1
sys.exit(1 if bad else 0)
