#!/usr/bin/python3
"""Checks what the server test wrote into outside/out: every dot of each
printer image against the black-or-white rule applied by Pillow to the
source BMP's own pixels, each BMP written back from an image as 1-bit with
exactly the image's dots, the text export of a history read with csv in
cp932 against time stamps formatted by Python, and the PDF417 items of a
printer's upload as the labeller side drew them, decoded by zxing-cpp to
the bytes of their data. Usage: check_outside.py
<outside folder>. Each suite writes into a folder of its own under
outside/out, which it empties first."""
import csv
import datetime
import glob
import io
import os
import struct
import sys

import zxingcpp
from PIL import Image, ImageOps

failures = []
passed = 0

# The suites that write the files, and so the folders under outside/out.
PICTURES = "PrinterPictures"
HISTORY = "HistoryConversion"
LABELLER = "ConvertedForLabeller"


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)


def black(r, g, b):
    # The same weights in the same order, in double precision, truncated.
    return int(0.11 * b + 0.59 * g + 0.30 * r) <= 144


def read_image(path):
    with open(path, "rb") as f:
        data = f.read()
    bpr, size, width, height = struct.unpack_from("<4H", data, 0)
    return bpr, size, width, height, data[8:]


def dot(rows, bpr, x, y):
    return (rows[y * bpr + (x >> 3)] >> (7 - (x & 7))) & 1


def check_pictures(root):
    results = {}
    with open(os.path.join(root, "out", PICTURES, "pictures.txt")) as f:
        for line in f:
            name, result = line.split()
            results[name] = int(result)
    names = sorted(n[:-4] for n in os.listdir(os.path.join(root, "in")))
    check(sorted(results) == names, "a result for every picture: %s" % results)
    for name in names:
        image_path = os.path.join(root, "out", PICTURES, name + ".tqi")
        if name.startswith("rle"):
            check(results.get(name) == -1 and not os.path.exists(image_path), name + ": compressed BMP refused")
            continue
        check(results.get(name) == 0, name + ": converted")
        src = Image.open(os.path.join(root, "in", name + ".bmp")).convert("RGB")
        bpr, size, width, height, rows = read_image(image_path)
        check((width, height) == src.size, name + ": size")
        check(bpr == (width + 7) // 8 and size == bpr * height and len(rows) == size, name + ": header")
        wrong = [(x, y) for y in range(height) for x in range(width)
                 if dot(rows, bpr, x, y) != int(black(*src.getpixel((x, y))))]
        check(not wrong, "%s: dots off the rule at %s" % (name, wrong[:5]))

        back = Image.open(os.path.join(root, "out", PICTURES, name + ".back.bmp"))
        check(back.mode == "1" and back.size == (width, height), name + ": written back as 1 bit")
        wrong = [(x, y) for y in range(height) for x in range(width)
                 if (back.getpixel((x, y)) == 0) != bool(dot(rows, bpr, x, y))]
        check(not wrong, "%s: BMP dots differ from the image at %s" % (name, wrong[:5]))


def check_history(root):
    with open(os.path.join(root, "out", HISTORY, "history.txt"), "rb") as f:
        raw = f.read()
    check(raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""), "history: CR LF line ends")
    rows = list(csv.reader(io.StringIO(raw.decode("cp932"), newline="")))
    with open(os.path.join(root, "out", HISTORY, "history.expect"), "rb") as f:
        expect = [line.rsplit(",", 7) for line in f.read().decode("cp932").splitlines()]
    check(rows[0] == ["品番[8B]", "作業日  [8B]", "[8B]", "[30B]"], "history heading: %s" % rows[0])
    check(len(rows) == len(expect) + 1, "history: one line per record")
    for row, want in zip(rows[1:], expect):
        code, qty = want[0], want[1]
        yy, mo, dd, hh, mi, ss = (int(v) for v in want[2:])
        year = 2000 + yy if yy <= 70 else 1900 + yy
        stamp = datetime.datetime(year, mo, dd, hh, mi, ss).strftime("%Y/%m/%d %H:%M:%S")
        check(row == [code, "20261214", qty, stamp], "history record %s, want %s" % (row, [code, "20261214", qty, stamp]))


def check_labeller_pdf417(root):
    bmps = sorted(glob.glob(os.path.join(root, "out", LABELLER, "pdf_*.bmp")))
    check(len(bmps) >= 3, "the labeller's PDF417 symbols: %d found" % len(bmps))
    for bmp in bmps:
        name = os.path.basename(bmp)[:-4]
        with open(bmp[:-4] + ".data", "rb") as f:
            want = f.read()
        image = Image.open(bmp).convert("L")
        box = ImageOps.invert(image).getbbox()
        if box:
            image = ImageOps.expand(image.crop(box), border=20, fill=255)
        found = [bytes(r.bytes) for r in zxingcpp.read_barcodes(image)
                 if r.format == zxingcpp.BarcodeFormat.PDF417]
        check(found == [want], "%s: zxing-cpp read %r, want %r" % (name, found, want))


def main():
    root = sys.argv[1]
    check_pictures(root)
    check_history(root)
    check_labeller_pdf417(root)
    for f in failures:
        print("FAILED:", f)
    print("%d passed, %d failed" % (passed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
