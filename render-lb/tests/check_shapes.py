#!/usr/bin/python3
"""Checks the filled ellipses, pies and chords that the QvDrw tests drew.

shapes.txt in the folder lists each drawing: name, flags, the box (x, y,
width, height in dots), the two angles (tenths of a degree clockwise from
9 o'clock) and the radial points written back. Pillow's ImageDraw draws the
same shape into a white picture of the same size; every black dot of either
picture must lie within one dot of a black dot of the other.
"""
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

ELLIPSE, PIE = 0x04, 0x08


def grown(image):
    """Black grown by one dot in every direction."""
    return image.filter(ImageFilter.MinFilter(3))


def stray(ours, theirs):
    """Black dots of ours with no black dot of theirs within one dot."""
    diff = ImageChops.subtract(grown(theirs), ours)   # 255 where ours is black and theirs is not near
    return sum(1 for v in diff.getdata() if v > 128)


def main(folder):
    listing = os.path.join(folder, "shapes.txt")
    if not os.path.exists(listing):
        print("no shapes.txt in", folder)
        return 1
    failures = []
    count = 0
    for line in open(listing).read().split("\n"):
        if not line:
            continue
        name, flags, x, y, w, h, a1, a2 = line.split(" ")[:8]
        flags, x, y, w, h, a1, a2 = (int(v) for v in (flags, x, y, w, h, a1, a2))
        ours = Image.open(os.path.join(folder, name + ".bmp")).convert("L")
        theirs = Image.new("L", ours.size, 255)
        draw = ImageDraw.Draw(theirs)
        box = [min(x, x + w), min(y, y + h), max(x, x + w) - 1, max(y, y + h) - 1]
        # Pillow's angles run clockwise from 3 o'clock and, on an ellipse,
        # are those of its parametric form; ours are the rays' own angles.
        def pillow(tenths):
            ray = math.radians(tenths / 10 + 180)
            half_w, half_h = abs(w) / 2, abs(h) / 2
            t = math.degrees(math.atan2(half_w * math.sin(ray), half_h * math.cos(ray)))
            turns = math.floor((tenths / 10 + 180 - t) / 360 + 0.5)
            return t + 360 * turns
        start, end = pillow(min(a1, a2)), pillow(max(a1, a2))
        kind = flags & 0x0C
        if kind == ELLIPSE:
            draw.ellipse(box, fill=0, outline=0)
        elif kind == PIE:
            draw.pieslice(box, start, end, fill=0, outline=0)
        else:
            draw.chord(box, start, end, fill=0, outline=0)
        count += 1
        black = sum(1 for v in ours.getdata() if v < 128)
        a, b = stray(ours, theirs), stray(theirs, ours)
        if black == 0 or a or b:
            failures.append("%s: %d black dots, %d beyond Pillow's shape, %d of Pillow's missed"
                            % (name, black, a, b))
    for f in failures:
        print("FAIL", f)
    print("%d shapes compared, %d failures" % (count, len(failures)))
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
