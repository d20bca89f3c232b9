#!/usr/bin/python3
"""Checks the 2-D symbols that the TQDrw tests left in a folder.

Every <name>.bmp must decode to the bytes of <name>.data: QR Code symbols
with zbarimg and with zxing-cpp (compared as text, Shift-JIS read as code
page 932), PDF417 symbols (names beginning "pdf_") with zxing-cpp, whose
bytes must equal the data byte for byte. Every
<name>.matrix must equal, module for module, the matrix that segno makes of
the same bytes with the same version, level and mask.
"""
import glob
import os
import subprocess
import sys

import segno
import zxingcpp
from PIL import Image


def main(folder):
    failures = []
    # bar_*: the 1-D barcodes, checked by check_barcodes.py.
    bmps = sorted(b for b in glob.glob(os.path.join(folder, "*.bmp"))
                  if not os.path.basename(b).startswith("bar_"))
    matrices = sorted(glob.glob(os.path.join(folder, "*.matrix")))
    pdf = [b for b in bmps if os.path.basename(b).startswith("pdf_")]
    if not matrices or not pdf or len(pdf) == len(bmps):
        print("QR Code symbols, PDF417 symbols or matrices missing in", folder)
        return 1
    for bmp in bmps:
        name = os.path.basename(bmp)[:-4]
        raw = open(bmp[:-4] + ".data", "rb").read()
        want = raw.decode("cp932")
        if name.startswith("pdf_"):
            results = zxingcpp.read_barcodes(Image.open(bmp).convert("L"))
            found = [r for r in results if r.format == zxingcpp.BarcodeFormat.PDF417]
            if [bytes(r.bytes) for r in found] != [raw]:
                failures.append("%s: zxing-cpp read %r" % (name, [bytes(r.bytes)[:60] for r in found]))
            continue
        z = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", "-Sqrcode.enable", bmp],
                           capture_output=True)
        got = z.stdout.decode("utf-8", "replace").rstrip("\n")
        if got != want:
            failures.append("%s: zbarimg read %r" % (name, got[:60]))
        results = zxingcpp.read_barcodes(Image.open(bmp).convert("L"))
        texts = [r.text for r in results if r.format == zxingcpp.BarcodeFormat.QRCode]
        if texts != [want]:
            failures.append("%s: zxing-cpp read %r" % (name, [t[:60] for t in texts]))
    for path in matrices:
        name = os.path.basename(path)
        lines = open(path).read().split("\n")
        level, mask, version, data = lines[0].split(" ")
        data = bytes.fromhex(data)
        rows = [l for l in lines[1:] if l]
        q = segno.make_qr(data, mode="byte", error=level.lower(), mask=int(mask),
                          version=int(version), boost_error=False)
        theirs = ["".join("1" if m else "0" for m in row) for row in q.matrix]
        if rows != theirs:
            failures.append("%s: matrix differs from segno's" % name)
    for f in failures:
        print("FAIL", f)
    print("%d symbols decoded, %d matrices compared, %d failures"
          % (len(bmps), len(matrices), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
