#!/usr/bin/python3
"""Checks the GS1 DataBar symbols that the TQDrw tests left in rss_out.

Expanded pictures of the maker with a .zint file (zint's symbology and
columns, then the element string with its identifiers in brackets) are
compared with zint module for module.
maker_<form>_<module>.bmp are pictures written by Rss.dll, upright and
without a margin (the truncated form too, compared with zint's
omnidirectional rows, which it shares); item_<form>_<density>_dir<d>.bmp are items drawn through
DrawBarcodeFnSW in direction d on a white canvas. Each .data file of the
fixed forms holds the item number (GTIN-14, check digit included) the
symbol must read as; for the expanded form it holds the element string
(GS between fields) and a .hri file the item's data, which zxing-cpp
gives back with the identifiers in parentheses. zbarimg reads every form but the limited
one; zxing-cpp reads the omnidirectional and expanded ones. The maker's
pictures are also compared module for module with what zint's command line
makes of the same 13 digits, distinct rows in order; so are the drawn
limited items, from their first dark module to their last.
The drawn expanded items are compared module for module with zint's
symbol of the same element string as well, from their first dark module
to their last. A decoder's reading of an expanded symbol must be the item's
element string; written with other separators (GS for the parentheses of
the identifiers) it passes only when the decoder reads zint's symbol of the
same data the same way, both readings non-empty (printed as a note).
Two element strings that a decoder here misreads in zint's symbols as
well are listed in BLIND: that decoder is not asked, and the module
comparison with zint judges the symbol alone (printed as a note).
Every form the tests draw must be there: a missing picture fails. With
--labeller the folder holds the labeller-side renderer's items: every form,
the truncated one too, in four directions at 8 dots/mm.
"""
import glob
import os
import subprocess
import sys
import tempfile

import zxingcpp
from PIL import Image, ImageOps

NOTES = []  # decoders' readings of zint's symbols, printed at the end
ZINT = {"omni": 29, "truncated": 29, "stacked": 79, "stackedomni": 80, "limited": 30}
# Forms no decoder here reads: compared with zint only.
UNREAD = {"limited"}
# Direction d turned the upright symbol d quarter turns counter-clockwise.
UPRIGHT = {0: None, 1: Image.Transpose.ROTATE_270, 2: Image.Transpose.ROTATE_180,
           3: Image.Transpose.ROTATE_90}


def gtin_check(digits13):
    total = sum(int(c) * (3 if i % 2 == 0 else 1) for i, c in enumerate(reversed(digits13)))
    return str((10 - total % 10) % 10)


def zbar_read(img):
    with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as f:
        name = f.name
    try:
        img.save(name)
        out = subprocess.run(["zbarimg", "-q", "--raw", name], capture_output=True).stdout
        return [line for line in out.decode("latin-1").split("\n") if line]
    finally:
        os.remove(name)


def zxing_read(img):
    """Texts zxing-cpp reads, in a process of its own: the library aborts on
    some pictures instead of raising."""
    with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as f:
        name = f.name
    try:
        img.save(name)
        run = subprocess.run([sys.executable, __file__, "--zxing", name], capture_output=True, text=True)
        if run.returncode != 0:
            return ["<zxing-cpp stopped: %s>" % run.stderr.strip()[-200:]]
        return [line for line in run.stdout.split("\n") if line]
    finally:
        os.remove(name)


def zxing_child(name):
    img = Image.open(name)
    formats = zxingcpp.BarcodeFormat.DataBar | zxingcpp.BarcodeFormat.DataBarExpanded
    for r in zxingcpp.read_barcodes(img, formats=formats, try_rotate=False):
        print(r.text)
    return 0


FORMS = ("omni", "stacked", "stackedomni", "limited", "expanded")
# Expanded element strings a decoder misreads in zint's symbols too, by
# decoder: zbarimg takes the GS after ISO/IEC 646 characters for the end of
# that mode; zxing-cpp reads no symbol holding only a compressed item number.
BLIND = {
    "zbarimg": {"(90)lower-case!?_%(21)X/1"},
    "zxing-cpp": {"(01)04912345678904"},
}


def missing_files(folder, labeller):
    """The pictures the tests always write, by name, that are not there."""
    if labeller:
        # The labeller-side renderer's items: every form, the truncated one
        # too, in four directions at 8 dots/mm.
        want = ["item_%s_80_dir%d.bmp" % (f, d) for f in FORMS + ("truncated",) for d in range(4)]
        return [n for n in want if not os.path.exists(os.path.join(folder, n))]
    want = ["item_%s_%d_dir%d.bmp" % (f, density, d)
            for f in FORMS for density in (80, 120) for d in range(4)]
    want += ["maker_%s_%d.bmp" % (f, m) for f in FORMS + ("truncated",) if f != "expanded" for m in (2, 3)]
    missing = [n for n in want if not os.path.exists(os.path.join(folder, n))]
    for pattern in ("maker_expandedstacked_*.zint", "maker_expandedmethod_*.zint"):
        if not glob.glob(os.path.join(folder, pattern)):
            missing.append(pattern)
    # The element-string items (named by their kind, not by a density).
    if not [n for n in glob.glob(os.path.join(folder, "item_expanded_*_dir0.bmp"))
            if not os.path.basename(n).split("_")[2].isdigit()]:
        missing.append("item_expanded_<kind>_dir0.bmp")
    return missing


def element_string(text):
    """An element string with its separators dropped: the identifiers'
    parentheses and the GS that ends a variable-length value."""
    return text.replace("(", "").replace(")", "").replace("\x1d", "")


def reading_ok(texts, want, hri, read):
    """Whether a decoder's reading of an expanded symbol is its element
    string: exactly, or with other separators where the decoder reads
    zint's symbol of the same data the same way."""
    if texts == [want]:
        return True
    if len(texts) != 1 or not texts[0] or element_string(texts[0]) != element_string(hri):
        return False
    theirs = zint_reading(hri, read)
    return theirs == texts


def zint_reading(hri, read):
    """What a decoder reads from zint's own expanded symbol of the same
    element string. Where the decoder misreads that too (zbarimg takes a GS
    in alphanumeric or ISO/IEC 646 mode for the end of the data's modes,
    zxing-cpp reads no symbol holding only a compressed item number), the
    same reading of ours shows the decoder's fault, not the symbol's."""
    with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as f:
        name = f.name
    try:
        subprocess.run(["zint", "-b", "31", "--gs1", "--gs1parens", "--scale=2", "-o", name, "-d", hri],
                       capture_output=True, check=True)
        img = Image.open(name).convert("L")
        middle = img.size[1] // 2
        img = ImageOps.expand(img.crop((0, max(middle - 30, 0), img.size[0], middle + 30)), border=20, fill=255)
        texts = read(img)
        NOTES.append("reading taken from zint's symbol of %s: %r" % (hri, texts))
        return texts
    finally:
        os.remove(name)


def zint_rows(symbology, data, options=()):
    out = subprocess.run(["zint", "-b", str(symbology)] + list(options) + ["--dump", "-d", data],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.split("\n"):
        line = line.strip().replace(" ", "")
        if line:
            rows.append(bin(int(line, 16))[2:].zfill(len(line) * 4))
    return rows


def picture_rows(img, module):
    """Distinct rows of the picture, in order, read at one sample a module."""
    w, h = img.size
    px = img.load()
    rows = []
    for y in range(h):
        row = "".join("1" if px[x, y] < 128 else "0" for x in range(0, w, module))
        if not rows or rows[-1] != row:
            rows.append(row)
    return rows


def ink_rows(img, module):
    """Distinct rows of a drawn item from its first dark module to its last,
    one sample a module."""
    left, top, right, bottom = ImageOps.invert(img).getbbox()
    return picture_rows(img.crop((left, top, right, bottom)), module)


def trimmed(rows):
    """zint's rows from the first dark module of any row to the last."""
    first = min(r.index("1") for r in rows if "1" in r)
    last = max(r.rindex("1") for r in rows if "1" in r)
    return distinct([r[first:last + 1] for r in rows])


def distinct(rows):
    out = []
    for r in rows:
        if not out or out[-1] != r:
            out.append(r)
    return out


def main(folder, labeller=False):
    failures, checked = [], 0
    missing = missing_files(folder, labeller)
    if missing:
        failures.append("missing in %s: %s" % (folder, " ".join(missing)))
    for path in sorted(glob.glob(os.path.join(folder, "*.zint"))):
        # Expanded pictures of the maker (2 dots a module) against zint's
        # rows for the symbology and columns on the file's first line.
        name = os.path.basename(path)[:-5]
        args, data = open(path, "rb").read().decode("latin-1").split("\n", 1)
        args = args.split()
        command = ["zint", "-b", args[0], "--gs1", "--dump", "-d", data]
        if len(args) > 1:
            command[3:3] = ["--cols=" + args[1]]
        out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
        theirs = [bin(int(line.replace(" ", ""), 16))[2:].zfill(len(line.replace(" ", "")) * 4)
                  for line in out.split("\n") if line.strip()]
        mine = picture_rows(Image.open(path[:-5] + ".bmp").convert("L"), 2)
        theirs = distinct([r[:len(mine[0])] for r in theirs])
        checked += 1
        if mine != theirs:
            failures.append("%s: modules differ from zint\n  %s\n  %s" %
                            (name, "\n  ".join(mine), "\n  ".join(theirs)))
    for path in sorted(glob.glob(os.path.join(folder, "*.bmp"))):
        data_path = path[:-4] + ".data"
        if not os.path.exists(data_path):
            continue
        name = os.path.basename(path)[:-4]
        parts = name.split("_")
        kind, form = parts[0], parts[1]
        want = open(data_path, "rb").read().decode("latin-1")
        expanded = form == "expanded"
        if expanded:
            hri = open(path[:-4] + ".hri", "rb").read().decode("latin-1")
        elif gtin_check(want[:13]) != want[13]:
            failures.append("%s: the expected item number %s has a wrong check digit" % (name, want))
            continue
        img = Image.open(path).convert("L")
        if kind == "item":
            d = int(parts[3][3:])
            if UPRIGHT[d] is not None:
                img = img.transpose(UPRIGHT[d])
            if form in UNREAD or expanded:
                # Modules of 0.25 mm: 3 dots at 12 dots/mm, 2 at 8 (the
                # element-string items are drawn at 8).
                module = 3 if parts[2] == "120" else 2
                theirs = trimmed(zint_rows(31, hri, ("--gs1", "--gs1parens")) if expanded
                                 else zint_rows(ZINT[form], want[:13]))
                mine = ink_rows(img, module)
                checked += 1
                if mine != theirs:
                    failures.append("%s: modules differ from zint\n  %s\n  %s" %
                                    (name, "\n  ".join(mine), "\n  ".join(theirs)))
                if form in UNREAD:
                    continue
        else:
            module = int(parts[2])
            mine = picture_rows(img, module)
            theirs = distinct([r[:len(mine[0])] for r in zint_rows(ZINT[form], want[:13])])
            if mine != theirs:
                failures.append("%s: modules differ from zint\n  %s\n  %s" %
                                (name, "\n  ".join(mine), "\n  ".join(theirs)))
            img = ImageOps.expand(img, border=20, fill=255)
            if form in UNREAD:
                checked += 1
                continue
        checked += 1
        blind = {d for d, strings in BLIND.items() if expanded and hri in strings}
        for d in sorted(blind):
            NOTES.append("%s not asked: %s, judged by zint's modules" % (d, hri))
        zbar_want = want if expanded else "01" + want
        if "zbarimg" not in blind:
            texts = zbar_read(img)
            if not (reading_ok(texts, zbar_want, hri, zbar_read) if expanded else texts == [zbar_want]):
                failures.append("%s: zbarimg read %r, want %r" % (name, texts, zbar_want))
        if form in ("omni", "truncated", "expanded") and "zxing-cpp" not in blind:
            # zxing-cpp aborts on symbols taller than about a hundred
            # scanned lines; it reads a band across the middle of the bars.
            left, top, right, bottom = ImageOps.invert(img).getbbox()
            middle = (top + bottom) // 2
            band = img.crop((left - 20, max(middle - 30, 0), right + 20, middle + 30))
            texts = zxing_read(band)
            zxing_want = hri if expanded else want
            if not (reading_ok(texts, zxing_want, hri, zxing_read) if expanded else texts == [zxing_want]):
                failures.append("%s: zxing-cpp read %r, want %r" % (name, texts, zxing_want))
    for n in sorted(set(NOTES)):
        print("note:", n)
    for f in failures:
        print(f)
    print("%d symbols checked, %d failures" % (checked, len(failures)))
    if checked == 0:
        print("no symbols found in", folder)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "--zxing":
        sys.exit(zxing_child(sys.argv[2]))
    if sys.argv[1] == "--labeller":
        sys.exit(main(sys.argv[2], labeller=True))
    sys.exit(main(sys.argv[1]))
