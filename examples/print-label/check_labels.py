"""Decodes the labels the simulated labeller printed for the print-label
example (folder/label0_1.bmp, label0_2.bmp, ...) with zbarimg and with
zxing-cpp: label n must carry the counter value first + n - 1 in its Code 128
and in its QR Code, and nothing else. Fails when a label is missing or
unreadable, or when the folder holds more labels than were asked for.

    check_labels.py <folder> <first counter value> <labels>"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import zxingcpp
from PIL import Image

folder, first, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# zbarimg's XML elements are matched by local name, whatever their namespace.
NS = "{*}"


def zbar(path):
    """[(type, data)] as zbarimg reads them."""
    run = subprocess.run(["zbarimg", "-q", "--xml", path], capture_output=True, timeout=60)
    if run.returncode not in (0, 4):
        raise RuntimeError("zbarimg exit %d: %s" % (run.returncode, run.stderr.decode(errors="replace")))
    return [(sym.get("type"), sym.find(NS + "data").text)
            for sym in ET.fromstring(run.stdout).iterfind(".//" + NS + "symbol")]


def zxing(path):
    """[(format, text)] as zxing-cpp reads them."""
    img = Image.open(path).convert("L")
    return [(r.format.name, r.text) for r in zxingcpp.read_barcodes(img)]


if not os.path.isdir(folder):
    sys.exit("missing folder " + folder)
fails = []
names = sorted(n for n in os.listdir(folder) if n.startswith("label"))
wanted = ["label0_%d.bmp" % n for n in range(1, count + 1)]
if sorted(wanted) != names:
    fails.append("labels printed: %r, wanted %r" % (names, wanted))
for n, name in enumerate(wanted):
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        continue
    value = str(first + n)
    before = len(fails)
    got = sorted(zbar(path))
    want = sorted([("CODE-128", value), ("QR-Code", value)])
    if got != want:
        fails.append("%s: zbarimg read %r, wanted %r" % (name, got, want))
    got = sorted(zxing(path))
    want = sorted([("Code128", value), ("QRCode", value)])
    if got != want:
        fails.append("%s: zxing-cpp read %r, wanted %r" % (name, got, want))
    if len(fails) == before:
        print("%s: %s read" % (name, value))

if fails:
    print("\n".join(fails))
    sys.exit(1)
print("%d labels read with their counter values" % count)
