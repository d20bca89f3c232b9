#!/usr/bin/python3
"""Checks the pictures, rotations and bitmap files that the TQDrw tests left
in their program folder, against Pillow.

pictures_out/<name>_d<D>_m<M>.bmp: the picture pictures_in/<name>.bmp drawn
in direction D with mirror flags M must equal Pillow's decoding of the file
made black and white (grey 0.30 R + 0.59 G + 0.11 B truncated, black at 144
or below), turned counter-clockwise by D quarter turns, then mirrored
left-right (flag 8) or top-bottom (flag 16). pictures_out/bad_<code>_*.code:
the refused files with the code they must leave.

rotate_out/<depth>_<angle>.bmp: <depth>_src.bmp turned by RotateFile. Quarter
turns must equal Pillow's transposes; other angles must match Pillow's
expanding rotation in size within two dots and in most pixels.

bitmap_out/<name>.bmp: WriteBitmapL files, which must open in Pillow and show
the pixels listed in <name>.txt.
"""
import glob
import os
import sys

from PIL import Image

TURNS = {1: Image.Transpose.ROTATE_90, 2: Image.Transpose.ROTATE_180, 3: Image.Transpose.ROTATE_270}


def black_and_white(path):
    im = Image.open(path).convert("RGB")
    out = Image.new("L", im.size, 255)
    src, dst = im.load(), out.load()
    for y in range(im.size[1]):
        for x in range(im.size[0]):
            r, g, b = src[x, y]
            dst[x, y] = 0 if (30 * r + 59 * g + 11 * b) // 100 <= 144 else 255
    return out


def drawn(path):
    im = Image.open(path).convert("L")
    return im.point(lambda v: 0 if v < 128 else 255)


def check_pictures(folder, failures):
    out = os.path.join(folder, "pictures_out")
    count = 0
    for path in sorted(glob.glob(os.path.join(out, "*_d?_m*.bmp"))):
        name = os.path.basename(path)
        base, rest = name.rsplit("_d", 1)
        direction, mirror = int(rest[0]), int(rest[3:-4])
        want = black_and_white(os.path.join(folder, "pictures_in", base + ".bmp"))
        if direction:
            want = want.transpose(TURNS[direction])
        if mirror & 8:
            want = want.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
        if mirror & 16:
            want = want.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
        got = drawn(path)
        if got.size != want.size or list(got.getdata()) != list(want.getdata()):
            failures.append("%s differs from Pillow's picture" % name)
        count += 1
    for path in sorted(glob.glob(os.path.join(out, "bad_*.code"))):
        name = os.path.basename(path)
        code = name.split("_")[1]
        got = open(path).read().split()
        if got != ["-1", code]:
            failures.append("%s: result and code %s, wanted -1 %s" % (name, got, code))
        count += 1
    return count


def check_rotations(folder, failures):
    count = 0
    for src in sorted(glob.glob(os.path.join(folder, "rotate_out", "*_src.bmp"))):
        base = src[:-len("_src.bmp")]
        source = Image.open(src).convert("RGB")
        for path in sorted(glob.glob(base + "_*.bmp")):
            if path == src:
                continue
            name = os.path.basename(path)
            angle = int(path[len(base) + 1:-4])
            got = Image.open(path).convert("RGB")
            count += 1
            if angle % 90 == 0:
                want = source.transpose(TURNS[angle // 90 % 4])
                if got.size != want.size or list(got.getdata()) != list(want.getdata()):
                    failures.append("%s differs from Pillow's transpose" % name)
                continue
            want = source.rotate(angle, expand=True, fillcolor=(255, 255, 255), resample=Image.BILINEAR)
            if abs(got.size[0] - want.size[0]) > 2 or abs(got.size[1] - want.size[1]) > 2:
                failures.append("%s: size %s, Pillow %s" % (name, got.size, want.size))
                continue
            w, h = min(got.size[0], want.size[0]), min(got.size[1], want.size[1])

            def middle(im):
                dx, dy = (im.size[0] - w) // 2, (im.size[1] - h) // 2
                return im.crop((dx, dy, dx + w, dy + h)).convert("L").load()

            a, b = middle(got), middle(want)
            alike = sum(1 for y in range(h) for x in range(w) if abs(a[x, y] - b[x, y]) < 64)
            if alike < 0.85 * w * h:
                failures.append("%s: only %.0f%% of the pixels match Pillow's rotation"
                                % (name, 100.0 * alike / (w * h)))
    return count


def check_bitmaps(folder, failures):
    count = 0
    for path in sorted(glob.glob(os.path.join(folder, "bitmap_out", "*.bmp"))):
        name = os.path.basename(path)
        im = Image.open(path).convert("RGB")
        lines = open(path[:-4] + ".txt").read().split("\n")
        w, h = map(int, lines[0].split())
        if im.size != (w, h):
            failures.append("%s: size %s, wanted %dx%d" % (name, im.size, w, h))
            continue
        px = im.load()
        for y, row in enumerate(lines[1:1 + h]):
            for x, ch in enumerate(row):
                want = (0, 0, 0) if ch == "#" else (255, 255, 255)
                if px[x, y] != want:
                    failures.append("%s: pixel %d,%d is %s" % (name, x, y, px[x, y]))
                    break
        count += 1
    return count


def main(folder):
    failures = []
    pictures = check_pictures(folder, failures)
    rotations = check_rotations(folder, failures)
    bitmaps = check_bitmaps(folder, failures)
    for f in failures:
        print("FAIL", f)
    print("%d pictures, %d rotations, %d bitmap files checked, %d failures"
          % (pictures, rotations, bitmaps, len(failures)))
    if not pictures or not rotations or not bitmaps:
        print("missing files in", folder)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
