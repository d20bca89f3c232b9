#!/usr/bin/python3
"""Checks the JPEG and GIF pictures that QvDrw's tests decoded, against
Pillow's decoding of the same files in pictures_in/.

pictures_out/<file>.bmp: the decoder's picture. GIF pictures must equal
Pillow's exactly, transparent pixels white. JPEG pictures may differ from
Pillow's by the rounding of the inverse transform and colour conversion:
every channel of every pixel within JPEG_TOLERANCE.

pictures_out/<file>.mono_d1.bmp: the picture drawn black and white at
direction 1: Pillow's picture made black and white (grey 0.30 R + 0.59 G +
0.11 B truncated, black at 144 or below) and turned a quarter turn
counter-clockwise. For JPEG files a dot may differ only where Pillow's grey
lies within JPEG_TOLERANCE of the threshold.
"""
import glob
import os
import sys

from PIL import Image

JPEG_TOLERANCE = 4
THRESHOLD = 144


def pillow_rgb(path):
    im = Image.open(path)
    if "transparency" in im.info or im.mode in ("RGBA", "LA", "PA"):
        im = im.convert("RGBA")
        white = Image.new("RGBA", im.size, (255, 255, 255, 255))
        # Transparent pixels white, every other pixel its own colour.
        mask = im.getchannel("A").point(lambda a: 255 if a else 0)
        white.paste(im, (0, 0), mask)
        im = white
    return im.convert("RGB")


def grey(p):
    r, g, b = p
    return (30 * r + 59 * g + 11 * b) // 100


def main(folder):
    src, out = os.path.join(folder, "pictures_in"), os.path.join(folder, "pictures_out")
    failures, checked = [], 0
    for path in sorted(glob.glob(os.path.join(src, "*"))):
        name = os.path.basename(path)
        jpeg = name.endswith(".jpg")
        want = pillow_rgb(path)
        decoded = os.path.join(out, name + ".bmp")
        if not os.path.exists(decoded):
            failures.append("%s: no decoded picture" % name)
            continue
        got = Image.open(decoded).convert("RGB")
        if got.size != want.size:
            failures.append("%s: size %s, Pillow %s" % (name, got.size, want.size))
            continue
        worst = 0
        for a, b in zip(got.getdata(), want.getdata()):
            worst = max(worst, max(abs(a[i] - b[i]) for i in range(3)))
        if worst > (JPEG_TOLERANCE if jpeg else 0):
            failures.append("%s: a channel differs by %d from Pillow's" % (name, worst))
        checked += 1

        mono = os.path.join(out, name + ".mono_d1.bmp")
        if not os.path.exists(mono):
            failures.append("%s: no black-and-white drawing" % name)
            continue
        drawn = Image.open(mono).convert("L").point(lambda v: 0 if v < 128 else 255)
        turned = want.transpose(Image.Transpose.ROTATE_90)
        if drawn.size != turned.size:
            failures.append("%s: drawn %s, Pillow turned %s" % (name, drawn.size, turned.size))
            continue
        bad = 0
        for d, p in zip(drawn.getdata(), turned.getdata()):
            g = grey(p)
            if (d == 0) != (g <= THRESHOLD) and not (jpeg and abs(g - THRESHOLD) <= JPEG_TOLERANCE):
                bad += 1
        if bad:
            failures.append("%s: %d dots of the black-and-white drawing differ" % (name, bad))
        checked += 1
    for f in failures:
        print("FAIL", f)
    print("checked", checked, "pictures,", len(failures), "failures")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
