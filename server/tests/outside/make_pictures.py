#!/usr/bin/python3
"""Makes the foreign BMPs that the server test converts into printer images:
1-, 8- and 24-bit pictures with Pillow, 4-bit and run-length compressed ones
with ImageMagick. Usage: make_pictures.py <outside folder>; the folder is
made anew with the pictures in its "in" folder."""
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image


def bmp_kind(path):
    with open(path, "rb") as f:
        head = f.read(54)
    bits, compression = struct.unpack_from("<HI", head, 28)
    return bits, compression


def main():
    root = sys.argv[1]
    shutil.rmtree(root, ignore_errors=True)
    folder = os.path.join(root, "in")
    os.makedirs(folder)
    os.makedirs(os.path.join(root, "out"))

    one = Image.new("1", (37, 23))
    for y in range(23):
        for x in range(37):
            one.putpixel((x, y), 255 if (x * 7 + y * 3) % 5 < 2 else 0)
    one.save(os.path.join(folder, "p1.bmp"))

    pal = Image.new("P", (41, 17))
    colours = []
    for i in range(256):
        colours += [(i * 37) % 256, (i * 11 + 140) % 256, (i * 5 + 130) % 256]
    # Greys on both sides of the threshold.
    colours[0:6] = [145, 145, 145, 144, 144, 144]
    pal.putpalette(colours)
    for y in range(17):
        for x in range(41):
            pal.putpixel((x, y), (x * 13 + y * 29) % 256)
    pal.save(os.path.join(folder, "p8.bmp"))

    rgb = Image.new("RGB", (29, 13))
    for y in range(13):
        for x in range(29):
            rgb.putpixel((x, y), ((x * 9) % 256, (y * 21 + 100) % 256, (x * y * 7 + 120) % 256))
    rgb.putpixel((0, 0), (145, 145, 145))
    rgb.putpixel((1, 0), (144, 144, 144))
    rgb.save(os.path.join(folder, "p24.bmp"))

    source = os.path.join(root, "source.png")
    rgb.resize((33, 9)).save(source)
    p4 = os.path.join(folder, "p4.bmp")
    subprocess.run(["convert", source, "-colors", "16", "-type", "Palette", "BMP3:" + p4], check=True)
    rle = os.path.join(folder, "rle8.bmp")
    subprocess.run(["convert", source, "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:" + rle],
                   check=True)
    os.remove(source)

    kinds = {name: bmp_kind(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}
    want = {"p1.bmp": (1, 0), "p4.bmp": (4, 0), "p8.bmp": (8, 0), "p24.bmp": (24, 0), "rle8.bmp": (8, 1)}
    if kinds != want:
        print("pictures of other kinds than asked for:", kinds)
        return 1
    print("made", ", ".join(sorted(kinds)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
