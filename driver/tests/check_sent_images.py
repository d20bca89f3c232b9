#!/usr/bin/env python3
"""Each bitmap request the simulated labeller received (a P4 image, a set bit
black) against the rectangle of the BMP it was drawn from, as Pillow reads
both: every pixel the same."""
import os
import sys

from PIL import Image


def main(folder):
    manifest = os.path.join(folder, "images.txt")
    with open(manifest) as f:
        lines = [l.split() for l in f if l.strip()]
    if not lines:
        print("no images listed")
        return 1
    failures = 0
    for pbm, bmp, left, top, right, bottom in lines:
        left, top, right, bottom = int(left), int(top), int(right), int(bottom)
        sent = Image.open(os.path.join(folder, pbm)).convert("1")
        source = Image.open(os.path.join(folder, bmp)).convert("1")
        want = source.crop((left, top, right + 1, bottom + 1))
        width = min(sent.width, want.width)
        if sent.height != want.height or sent.width < want.width:
            print(f"{pbm}: {sent.size} for a rectangle of {want.size}")
            failures += 1
            continue
        diff = [(x, y) for y in range(want.height) for x in range(width)
                if sent.getpixel((x, y)) != want.getpixel((x, y))]
        if diff:
            print(f"{pbm}: {len(diff)} pixels differ from {bmp}, first at {diff[0]}")
            failures += 1
        else:
            print(f"{pbm}: {width}x{want.height} as {bmp} ({left},{top})-({right},{bottom})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
