"""Opens the canvases and stripe bitmaps engine_tests wrote with the shared
DIB code's BMP writer in Pillow: their sizes, one bit a pixel, and black
exactly where the test drew (the print canvas) or where the stripes go: 15
rectangles of width (2 x width) / 16 and height 25 (or 2 x (height -
pre-print) / 16 on short labels), the first at the bottom left of the area
above the pre-print rows, each next half a stripe further right and higher."""
import os
import sys
from PIL import Image

folder = sys.argv[1]
fails = []


def load(name, size):
    img = Image.open(os.path.join(folder, name))
    if img.mode != "1":
        fails.append("%s: mode %s, not 1 bit a pixel" % (name, img.mode))
    if img.size != size:
        fails.append("%s: %s, wanted %s" % (name, img.size, size))
    return img


def compare(name, img, black):
    w, h = img.size
    px = img.load()
    wrong = 0
    for y in range(h):
        for x in range(w):
            if (px[x, y] == 0) != black(x, y):
                wrong += 1
                if wrong <= 3:
                    fails.append("%s: pixel (%d, %d)" % (name, x, y))
    if wrong > 3:
        fails.append("%s: %d pixels wrong" % (name, wrong))


def stripes(width, height, pre):
    b = width * 2 // 16
    a = 25 if height - pre > 200 else 2 * (height - pre) // 16
    rects = []
    x, y = 0.0, float(height - pre - a)
    for _ in range(15):
        rects.append((int(x), int(y), int(x) + int(b + 0.5), int(y) + int(a + 0.5)))
        x += b / 2.0
        y -= a / 2.0
    return rects


def in_rects(rects):
    return lambda x, y: any(l <= x < r and t <= y < b for l, t, r, b in rects)


canvas = load("canvas_print.bmp", (816, 300))
compare("canvas_print.bmp", canvas, in_rects([(10, 20, 40, 50)]))

big = load("stripe_1000x1600.bmp", (1000, 1600))
compare("stripe_1000x1600.bmp", big, in_rects(stripes(1000, 1600, 0)))

# Drawn over a black canvas: white above the pre-print rows but for the
# stripes, the pre-print rows kept black.
small = load("stripe_320x150_p40.bmp", (320, 150))
rects = stripes(320, 150, 40)
compare("stripe_320x150_p40.bmp", small, lambda x, y: y >= 110 or in_rects(rects)(x, y))

for f in fails:
    print(f)
sys.exit(1 if fails else 0)
