#!/usr/bin/python3
"""Makes the JPEG and GIF files that QvDrw's picture tests decode.

Pillow writes JPEG files baseline at 4:4:4, 4:2:2 and 4:2:0, grey,
progressive and CMYK (with its Adobe marker); jpegtran adds restart
markers to one. GIF files come plain, interlaced, and with a transparent
colour. Every picture has sides that are no multiple of 8 or 16, so that
the last blocks are partial.
"""
import os
import shutil
import subprocess
import sys

from PIL import Image, ImageDraw


def scene(width, height):
    """Soft gradients under a few hard shapes: every turn shows, and the
    grey values cross the black-and-white threshold."""
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = (x * 255 // (width - 1), y * 255 // (height - 1), 160 - (x + y) % 97)
    d = ImageDraw.Draw(im)
    d.rectangle([2, 2, width // 3, height // 4], fill=(0, 0, 0))
    d.ellipse([width // 2, height // 2, width - 3, height - 3], fill=(250, 250, 250))
    d.line([0, height - 1, width - 1, 0], fill=(20, 40, 200), width=2)
    return im


def main(folder):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    im = scene(61, 37)
    out = lambda name: os.path.join(folder, name)
    im.save(out("base444.jpg"), quality=92, subsampling=0)
    im.save(out("base422.jpg"), quality=92, subsampling=1)
    im.save(out("base420.jpg"), quality=92, subsampling=2)
    im.convert("L").save(out("grey.jpg"), quality=90)
    im.save(out("progressive.jpg"), quality=90, subsampling=2, progressive=True)
    im.save(out("progressive444.jpg"), quality=95, subsampling=0, progressive=True)
    im.convert("CMYK").save(out("cmyk.jpg"), quality=95)
    subprocess.run(["jpegtran", "-restart", "3B", "-outfile", out("restart420.jpg"), out("base420.jpg")],
                   check=True)
    subprocess.run(["jpegtran", "-restart", "1", "-progressive", "-outfile", out("restartprog.jpg"),
                    out("base444.jpg")], check=True)

    pal = im.convert("P", palette=Image.ADAPTIVE, colors=64)
    pal.save(out("plain.gif"), interlace=False)
    pal.save(out("interlaced.gif"), interlace=True)
    # Index 0 transparent: the pixels of that colour decode white.
    pal.save(out("transparent.gif"), transparency=0, interlace=False)
    # A two-colour picture: the smallest code size.
    im.convert("1").save(out("twocolour.gif"))
    made = sorted(os.listdir(folder))
    print("made", len(made), "pictures:", " ".join(made))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
