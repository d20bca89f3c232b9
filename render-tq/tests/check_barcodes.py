#!/usr/bin/python3
"""Checks the 1-D barcodes that the TQDrw tests left in a folder.

bar_<name>_dir<d>.bmp holds the symbol drawn in direction d with a white
margin, bar_<name>_dir<d>.data what it must read as. Decodable symbologies
go through zbarimg and zxing-cpp; 2 of 5 (matrix form) and the postal
customer barcode, which no decoder here reads, are compared with what
zint's command line makes of the same data: the narrow/wide sequence of
2 of 5, the bar kinds of the postal code. A name ending in "text" is the
symbology of the rest of the name drawn with its human-readable text.
With --labeller the folder holds the labeller-side renderer's symbols,
which include the price and inner check digit codes (read as EAN-13) and
Code 128 in code set A, and no UPC-E.

GS1-128 data (.data) is the element string with its application
identifiers in parentheses and "^1" where the data puts an FNC1; the
decoders must read the identifiers and their data with a GS (0x1D) for
each such FNC1 and after the data of every identifier of variable length
that another one follows, and nothing else.
"""
import glob
import os
import re
import subprocess
import sys

import zxingcpp
from PIL import Image

ZXING_FORMATS = {
    "ean13": "EAN13", "ean8": "EAN8", "upca": "UPCA", "upce": "UPCE", "itf": "ITF",
    "code39": "Code39", "nw7": "Codabar", "code128": "Code128", "code128c": "Code128",
    "code128flagclear": "Code128", "gs1128": "Code128", "gs1128sep": "Code128", "gs1128lot": "Code128",
    "ean13price4": "EAN13", "ean13price5": "EAN13", "ean13inner": "EAN13", "code128seta": "Code128",
}
# The names each renderer's tests must leave, "text" included where they draw
# the symbology with its human-readable text.
PRINTER_NAMES = ["ean13", "ean8", "upca", "upce", "itf", "code39", "nw7", "code128", "code128c",
                 "code128flagclear", "gs1128", "gs1128sep", "gs1128lot", "matrix2of5", "postal"]
LABELLER_NAMES = ["ean13", "ean13text", "ean8", "ean8text", "upcatext", "ean13price4", "ean13price5",
                  "ean13inner", "itf", "code39text", "nw7", "code128", "code128text", "code128seta",
                  "gs1128text", "gs1128sep", "gs1128lot", "matrix2of5", "postal"]
# Direction d turned the upright symbol d quarter turns counter-clockwise.
UPRIGHT = {0: None, 1: Image.Transpose.ROTATE_270, 2: Image.Transpose.ROTATE_180,
           3: Image.Transpose.ROTATE_90}


# The application identifiers of a predefined length, by their first two
# digits (GS1 General Specifications): no separator follows their data.
PREDEFINED_AI = {"00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
                 "31", "32", "33", "34", "35", "36", "41"}
GS = "\x1d"


def gs1_reading(want):
    """What a GS1-128 element string reads as: each identifier without its
    parentheses and its data, "^1" read as GS, and GS after the data of a
    variable-length identifier that another one follows."""
    parts = re.findall(r"\((\d+)\)([^(]*)", want)
    if "".join("(%s)%s" % p for p in parts) != want:
        raise ValueError("not an element string: %r" % want)
    out = ""
    for i, (ai, data) in enumerate(parts):
        out += ai + data.replace("^1", GS)
        if i + 1 < len(parts) and ai[:2] not in PREDEFINED_AI and not out.endswith(GS):
            out += GS
    return out


def upce_as_upca(d):
    """The UPC-A number (as EAN-13) that an 8-digit UPC-E number stands for."""
    s, m, c = d[0], d[1:7], d[7]
    last = m[5]
    if last in "012":
        body = m[0:2] + last + "0000" + m[2:5]
    elif last == "3":
        body = m[0:3] + "00000" + m[3:5]
    elif last == "4":
        body = m[0:4] + "00000" + m[4]
    else:
        body = m[0:5] + "0000" + last
    return "0" + s + body + c


def zbar_ok(name, text, want):
    if name == "upca":
        return text in (want, "0" + want)
    if name == "upce":
        return text in (want, upce_as_upca(want))
    if name.startswith("gs1128"):
        return text == gs1_reading(want)
    return text == want


def zxing_ok(name, result, want):
    text = result.text
    if name == "nw7":
        return text in (want, want[1:-1])
    if name.startswith("gs1128"):
        # Read as GS1: FNC1 first, and the element string.
        return result.symbology_identifier == "]C1" and text == gs1_reading(want)
    return text == want


def runs(row):
    """Run lengths of a row of 0/1 values, from the first 1 to the last 1."""
    first = row.index(1)
    last = len(row) - 1 - row[::-1].index(1)
    out, cur, n = [], row[first], 0
    for v in row[first:last + 1]:
        if v == cur:
            n += 1
        else:
            out.append((cur, n))
            cur, n = v, 1
    out.append((cur, n))
    return out


def narrow_wide(rs):
    narrow = min(n for _, n in rs)
    return [(v, "W" if n > 1.5 * narrow else "n") for v, n in rs]


def zint_rows(symbology, data):
    out = subprocess.run(["zint", "-b", str(symbology), "--dump", "-d", data],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.split("\n"):
        line = line.strip().replace(" ", "")
        if not line:
            continue
        bits = bin(int(line, 16))[2:].zfill(len(line) * 4)
        rows.append([int(b) for b in bits])
    return rows


def upright_image(path, d):
    img = Image.open(path).convert("L")
    if UPRIGHT[d] is not None:
        img = img.transpose(UPRIGHT[d])
    return img


def dark_rows(img):
    w, h = img.size
    px = img.load()
    return [[1 if px[x, y] < 128 else 0 for x in range(w)] for y in range(h)]


def check_matrix2of5(path, d, want):
    rows = dark_rows(upright_image(path, d))
    inked = [r for r in rows if any(r)]
    mine = narrow_wide(runs(inked[len(inked) // 2]))
    theirs = narrow_wide(runs(zint_rows(2, want)[0]))
    return mine == theirs


def check_postal(path, d, want):
    rows = dark_rows(upright_image(path, d))
    inked = [i for i, r in enumerate(rows) if any(r)]
    top, bottom = inked[0], inked[-1] + 1
    h = bottom - top
    width = len(rows[0])
    cols = [x for x in range(width) if any(rows[y][x] for y in range(top, bottom))]
    # One entry a bar: inked in the upper, middle and lower thirds.
    bars, x = [], cols[0]
    while x <= cols[-1]:
        if any(rows[y][x] for y in range(top, bottom)):
            col = [rows[y][x] for y in range(top, bottom)]
            bars.append((col[h // 6] == 1, col[h // 2] == 1, col[h - 1 - h // 6] == 1))
            while x <= cols[-1] and any(rows[y][x] for y in range(top, bottom)):
                x += 1
        else:
            x += 1
    z = zint_rows(76, want)
    zbars = []
    for i in range(len(z[0])):
        if z[0][i] or z[1][i] or z[2][i]:
            zbars.append((z[0][i] == 1, z[1][i] == 1, z[2][i] == 1))
    return bars == zbars


def main(folder, names):
    failures = []
    files = sorted(glob.glob(os.path.join(folder, "bar_*_dir[0-3].bmp")))
    # Every symbology the tests draw, in its four directions.
    missing = ["bar_%s_dir%d.bmp" % (name, d)
               for name in names for d in range(4)
               if not os.path.exists(os.path.join(folder, "bar_%s_dir%d.bmp" % (name, d)))]
    if missing:
        print("missing in", folder, ":", " ".join(missing))
        return 1
    for path in files:
        base = os.path.basename(path)[4:-4]
        name, d = base.rsplit("_dir", 1)
        d = int(d)
        if name.endswith("text"):
            name = name[:-len("text")]
        want = open(path[:-4] + ".data", "rb").read().decode("ascii")
        if name == "matrix2of5":
            if not check_matrix2of5(path, d, want):
                failures.append("%s: narrow/wide sequence differs from zint's" % base)
            continue
        if name == "postal":
            if not check_postal(path, d, want):
                failures.append("%s: bar kinds differ from zint's" % base)
            continue
        shown = gs1_reading(want) if name.startswith("gs1128") else want
        z = subprocess.run(["zbarimg", "-q", "--raw", path], capture_output=True)
        text = z.stdout.decode("latin-1").rstrip("\n")
        if not zbar_ok(name, text, want):
            failures.append("%s: zbarimg read %r, want %r" % (base, text, shown))
        results = [r for r in zxingcpp.read_barcodes(Image.open(path).convert("L"))
                   if r.format.name == ZXING_FORMATS[name]]
        if len(results) != 1 or not zxing_ok(name, results[0], want):
            failures.append("%s: zxing-cpp read %r, want %r"
                            % (base, [r.text for r in results], shown))
    for f in failures:
        print("FAIL", f)
    print("%d barcodes checked, %d failures" % (len(files), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "--labeller":
        sys.exit(main(sys.argv[2], LABELLER_NAMES))
    sys.exit(main(sys.argv[1], PRINTER_NAMES))
