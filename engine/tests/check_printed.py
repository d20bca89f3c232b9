"""Decodes the images the stand-in labeller held at each print of
engine_tests' PrintedLabels job (folder/expected.txt names them with the
values their barcodes must carry) with zbarimg and with zxing-cpp: the
Code 128 of the counter, the Code 39 of the serial and the GS1-128 join of
both, label by label; the join must read as GS1 (zbar's GS1 modifier,
zxing-cpp's ]C1 identifier) with a group separator between its element
strings. Fails when the list or an image is missing or unreadable."""
import base64
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import zxingcpp
from PIL import Image

folder = sys.argv[1]
fails = []
# zbarimg's XML elements are matched by local name, whatever their namespace.
NS = "{*}"


def gs1_data(bracketed):
    """(10)A(21)B -> 10A<GS>21B: element strings with separators."""
    parts = re.findall(r"\((\d+)\)([^(]*)", bracketed)
    if not parts or "".join("(%s)%s" % p for p in parts) != bracketed:
        raise ValueError("not an element string list: " + bracketed)
    return "\x1d".join(ai + value for ai, value in parts)


def zbar(path):
    """[(type, data, gs1)] as zbarimg reads them."""
    run = subprocess.run(["zbarimg", "-q", "--xml", path], capture_output=True, timeout=60)
    if run.returncode not in (0, 4):
        raise RuntimeError("zbarimg exit %d: %s" % (run.returncode, run.stderr.decode(errors="replace")))
    out = []
    for sym in ET.fromstring(run.stdout).iterfind(".//" + NS + "symbol"):
        node = sym.find(NS + "data")
        text = node.text.strip() if node.get("format") == "base64" else node.text
        data = base64.b64decode(text).decode("latin-1") if node.get("format") == "base64" else text
        out.append((sym.get("type"), data, "GS1" in (sym.get("modifiers") or "")))
    return out


def zxing(path):
    """[(format, text, symbology identifier)] as zxing-cpp reads them."""
    img = Image.open(path).convert("L")
    return [(r.format.name, r.text, r.symbology_identifier) for r in zxingcpp.read_barcodes(img)]


listing = os.path.join(folder, "expected.txt")
if not os.path.isfile(listing):
    sys.exit("missing " + listing)
lines = [l.split() for l in open(listing) if l.strip()]
if not lines:
    sys.exit("no labels listed in " + listing)
for name, counter, serial, joined in lines:
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        fails.append("%s: missing" % name)
        continue
    gs1 = gs1_data(joined)
    got = sorted(zbar(path))
    want = sorted([("CODE-128", counter, False), ("CODE-39", serial, False), ("CODE-128", gs1, True)])
    if got != want:
        fails.append("%s: zbarimg read %r, wanted %r" % (name, got, want))
    got = sorted(zxing(path))
    want = sorted([("Code128", counter, "]C0"), ("Code39", serial, "]A0"), ("Code128", gs1, "]C1")])
    if got != want:
        fails.append("%s: zxing-cpp read %r, wanted %r" % (name, got, want))
    print("%s: %s %s %s read" % (name, counter, serial, joined))

if fails:
    print("\n".join(fails))
    sys.exit(1)
print("%d labels read as printed" % len(lines))
