#!/usr/bin/python3
"""Makes the BMP files that the picture tests of TQDrw draw.

Files come from Pillow (1, 8 and 24 bits), from ImageMagick (4 bits, and
8 bits run-length encoded) and from this script itself (a gap between the
colour table and the rows, and rows stored top-down). Every picture is
small, has an odd width and carries colours on both sides of the grey
threshold of the black-and-white rule. Files whose name begins with "bad_"
must be refused; their expected error code follows in the name.
"""
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image


def scene(width, height):
    """An RGB picture: bands of greys around the threshold, colours, a
    diagonal and a frame, so that every turn and mirror shows."""
    im = Image.new("RGB", (width, height), (255, 255, 255))
    px = im.load()
    greys = [0, 100, 140, 143, 144, 145, 146, 150, 200, 255]
    colours = [(0, 0, 255), (255, 0, 0), (0, 255, 0), (200, 100, 50), (90, 200, 160)]
    for y in range(height):
        for x in range(width):
            if y == 0 or x == 0:
                px[x, y] = (0, 0, 0)
            elif x == y or x == 2 * y:
                px[x, y] = (30, 30, 30)
            elif y < height // 2:
                g = greys[(x // 3) % len(greys)]
                px[x, y] = (g, g, g)
            else:
                px[x, y] = colours[(x // 4 + y // 3) % len(colours)]
    return im


def write_bmp(path, width, height, bits, palette, rows, gap=0, top_down=False):
    """A BMP file written by hand: rows is a list of byte strings, top row
    first, each already padded to 4 bytes."""
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(table) + gap
    data = b"".join(rows if top_down else reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                         len(data), 2835, 2835, len(palette), 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset))
        f.write(header + table + b"\0" * gap + data)


def rows_8bit(im):
    """8-bit rows and palette of an image quantised to at most 256 colours."""
    p = im.convert("P", palette=Image.ADAPTIVE, colors=64)
    pal = p.getpalette()[:3 * 64]
    palette = [tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)]
    w, h = p.size
    stride = (w + 3) // 4 * 4
    rows = [bytes(p.getpixel((x, y)) for x in range(w)) + b"\0" * (stride - w) for y in range(h)]
    return palette, rows


def main(folder):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    big = scene(23, 13)

    big.save(os.path.join(folder, "pil24.bmp"))
    big.convert("P", palette=Image.ADAPTIVE, colors=200).save(os.path.join(folder, "pil8.bmp"))
    # 1 bit: Pillow's own black-and-white conversion, saved with a black
    # first colour.
    big.convert("L").point(lambda v: 255 if v > 144 else 0).convert("1").save(
        os.path.join(folder, "pil1.bmp"))
    scene(9, 17).save(os.path.join(folder, "pil24_tall.bmp"))

    def magick(args, name):
        # BMP3: an information header of 40 bytes.
        subprocess.run(["convert"] + args + ["BMP3:" + os.path.join(folder, name)], check=True)

    src = os.path.join(folder, "scene.png")
    big.save(src)
    magick([src, "-colors", "12", "-type", "Palette"], "im4.bmp")
    magick([src, "-colors", "40", "-type", "Palette", "-compress", "RLE"], "bad_9004_rle8.bmp")
    os.remove(src)

    palette, rows = rows_8bit(big)
    write_bmp(os.path.join(folder, "gap8.bmp"), 23, 13, 8, palette, rows, gap=38)
    write_bmp(os.path.join(folder, "bad_9003_topdown8.bmp"), 23, 13, 8, palette, rows, top_down=True)
    # A 1-bit file whose first colour is white: its values stand the other
    # way round.
    w, h = 21, 11
    stride = 4
    one_rows = []
    for y in range(h):
        bits = 0
        for x in range(w):
            on = (x + y) % 5 == 0 or y == 0
            bits |= (1 if on else 0) << (31 - x)
        one_rows.append(struct.pack(">I", bits))
    write_bmp(os.path.join(folder, "white_first1.bmp"), w, h, 1, [(255, 255, 255), (0, 0, 0)], one_rows)

    made = sorted(os.listdir(folder))
    print("made", len(made), "pictures:", " ".join(made))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
