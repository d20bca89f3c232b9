"""Opens the pre-print dumps engine_tests copied into its folder (listed in
dumps.txt) with Pillow: each BMP has the dumped rectangle's size and its
pixels are the raw dump's bits (rows of whole 16-bit words, first pixel in
the high bit, 1 white)."""
import os
import sys
from PIL import Image

folder = sys.argv[1]
fails = []
dumps = 0
for line in open(os.path.join(folder, "dumps.txt"), encoding="ascii"):
    name, w, h = line.split()
    w, h = int(w), int(h)
    dumps += 1
    img = Image.open(os.path.join(folder, name + ".bmp"))
    if img.size != (w, h):
        fails.append("%s: %s, dumped %dx%d" % (name, img.size, w, h))
        continue
    raw = open(os.path.join(folder, name + ".bin"), "rb").read()
    stride = (w + 15) // 16 * 2
    if len(raw) != stride * h:
        fails.append("%s: %d raw bytes for %dx%d" % (name, len(raw), w, h))
        continue
    grey = img.convert("L")
    for y in range(h):
        for x in range(w):
            bit = (raw[y * stride + x // 8] >> (7 - x % 8)) & 1
            white = grey.getpixel((x, y)) > 127
            if bool(bit) != white:
                fails.append("%s: pixel %d,%d is %s, the raw bit %d" % (name, x, y, white, bit))
for f in fails[:20]:
    print(f)
if fails or not dumps:
    print("%d differences in %d dumps" % (len(fails), dumps))
    sys.exit(1)
print("%d dumps open in Pillow and match their raw bits" % dumps)
