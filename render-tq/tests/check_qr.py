#!/usr/bin/python3
"""Checks the 2-D symbols that the TQDrw and QvDrw tests left in a folder.

Every <name>.bmp must decode to the bytes of <name>.data: QR Code symbols
with zbarimg and with zxing-cpp (compared as text, Shift-JIS read as code
page 932; data that is no such text byte for byte), PDF417 symbols (names
beginning "pdf_") with zxing-cpp, whose bytes must equal the data byte for
byte. Every <name>.matrix must equal, module for module, the matrix that
segno makes of the same bytes with the same version, level and mask.

With --datamatrix (the labeller side's folder) Data Matrix symbols (names
beginning "dm_") must be there and decode to their data's bytes with
zxing-cpp and with dmtxread (zbar reads none); the 144 x 144 symbol
("dm_144") with zxing-cpp only, as dmtxread lays the correction codewords
of that one size the other way round than the other readers and zint.
Every <name>.dmzint (first line: size number and digits, then the module
rows) must equal zint's --dump of the same digits at the same size.
"""
import glob
import os
import subprocess
import sys

import segno
import zxingcpp
from PIL import Image, ImageOps


def zxing_read(bmp):
    """zxing-cpp's results for the symbol cut out with 20 white dots around
    (its detector misses small symbols in a large white label)."""
    image = Image.open(bmp).convert("L")
    box = ImageOps.invert(image).getbbox()
    if box:
        image = ImageOps.expand(image.crop(box), border=20, fill=255)
    return zxingcpp.read_barcodes(image)


def as_text(raw):
    try:
        return raw.decode("cp932")
    except UnicodeDecodeError:
        return None


def check_datamatrix(bmp, name, raw, failures):
    results = zxing_read(bmp)
    found = [bytes(r.bytes) for r in results if r.format == zxingcpp.BarcodeFormat.DataMatrix]
    if found != [raw]:
        failures.append("%s: zxing-cpp read %r" % (name, [f[:60] for f in found]))
    if name.startswith("dm_144"):
        return
    d = subprocess.run(["dmtxread", "-N1", "-m", "20000", bmp], capture_output=True)
    if d.stdout != raw:
        failures.append("%s: dmtxread read %r" % (name, d.stdout[:60]))


def check_zint(path, failures):
    lines = [l for l in open(path).read().split("\n") if l]
    size, digits = lines[0].split(" ")
    rows = lines[1:]
    z = subprocess.run(["zint", "-b", "71", "--vers=" + size, "-d", digits, "--dump"],
                       capture_output=True, text=True)
    theirs = []
    for line in z.stdout.split("\n"):
        if line.strip():
            bits = "".join(bin(int(h, 16))[2:].zfill(4) for h in line.replace(" ", ""))
            theirs.append(bits[:len(rows[0])])
    if z.returncode != 0 or rows != theirs:
        failures.append("%s: modules differ from zint's (%s)" % (os.path.basename(path), z.stderr.strip()))


def main(folder, datamatrix=False):
    failures = []
    # bar_*: the 1-D barcodes, checked by check_barcodes.py.
    bmps = sorted(b for b in glob.glob(os.path.join(folder, "*.bmp"))
                  if not os.path.basename(b).startswith("bar_"))
    matrices = sorted(glob.glob(os.path.join(folder, "*.matrix")))
    zints = sorted(glob.glob(os.path.join(folder, "*.dmzint")))
    pdf = [b for b in bmps if os.path.basename(b).startswith("pdf_")]
    dm = [b for b in bmps if os.path.basename(b).startswith("dm_")]
    if not matrices or not pdf or len(pdf) + len(dm) == len(bmps):
        print("QR Code symbols, PDF417 symbols or matrices missing in", folder)
        return 1
    if datamatrix and (not dm or not zints):
        print("Data Matrix symbols or zint comparisons missing in", folder)
        return 1
    for bmp in bmps:
        name = os.path.basename(bmp)[:-4]
        raw = open(bmp[:-4] + ".data", "rb").read()
        want = as_text(raw)
        if name.startswith("dm_"):
            check_datamatrix(bmp, name, raw, failures)
            continue
        if want is None:
            # Bytes that are no Shift-JIS text: compared byte for byte.
            z = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", "-Sqrcode.enable",
                                "-Sbinary", bmp], capture_output=True)
            if not name.startswith("pdf_") and z.stdout.rstrip(b"\n") != raw:
                failures.append("%s: zbarimg read %r" % (name, z.stdout[:60]))
            results = zxing_read(bmp)
            found = [bytes(r.bytes) for r in results if r.format in
                     (zxingcpp.BarcodeFormat.QRCode, zxingcpp.BarcodeFormat.PDF417)]
            if found != [raw]:
                failures.append("%s: zxing-cpp read %r" % (name, [f[:60] for f in found]))
            continue
        if name.startswith("pdf_"):
            results = zxing_read(bmp)
            found = [r for r in results if r.format == zxingcpp.BarcodeFormat.PDF417]
            if [bytes(r.bytes) for r in found] != [raw]:
                failures.append("%s: zxing-cpp read %r" % (name, [bytes(r.bytes)[:60] for r in found]))
            continue
        z = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", "-Sqrcode.enable", bmp],
                           capture_output=True)
        got = z.stdout.decode("utf-8", "replace").rstrip("\n")
        if got != want:
            failures.append("%s: zbarimg read %r" % (name, got[:60]))
        results = zxing_read(bmp)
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
    for path in zints:
        check_zint(path, failures)
    for f in failures:
        print("FAIL", f)
    print("%d symbols decoded, %d matrices and %d zint dumps compared, %d failures"
          % (len(bmps), len(matrices), len(zints), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--datamatrix"]
    sys.exit(main(args[0], "--datamatrix" in sys.argv[1:]))
