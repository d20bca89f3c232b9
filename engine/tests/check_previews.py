"""Opens in Pillow the previews engine_tests wrote after each zoom step and
quarter turn of one labeller (files NN_stepS_angleA.bmp) and checks each
against the label it shows: 320 x 640 dots (400 x 800 tenths of a
millimetre) with a filled square of 80 dots in its top left corner, in a
preview box of 800 x 200 tenths of a millimetre.

The zoom fitted to the box is the smaller of box width / the label's extent
across and box height / its extent down (width and length, exchanged for a
quarter turn), so that the fitted preview fills the box one way; steps 1, 2
and 3 show 1, 1.5 and 2 times it. The preview is the
label's width x length in dots times the zoom (length x width when turned).
A turn of 90 degrees takes the point (x, y) to (y, width - x): the mark
goes to the bottom left, at 180 to the bottom right, at 270 to the top
right."""
import os
import sys
from PIL import Image

WIDTH_UNITS, LENGTH_UNITS = 400, 800
WIDTH_DOTS, LENGTH_DOTS = 320, 640
MARK_DOTS = 80
BOX_W, BOX_H = 800, 200
FACTORS = {1: 1.0, 2: 1.5, 3: 2.0}
CORNERS = {0: "top left", 90: "bottom left", 180: "bottom right", 270: "top right"}
EXPECTED = [
    (1, 0), (2, 0), (3, 0), (1, 0), (1, 90), (1, 180),
    (2, 180), (2, 270), (3, 270), (3, 0),
]

folder = sys.argv[1]
fails = []


def zoom_of(step, angle):
    turned = angle in (90, 270)
    along_x, along_y = (LENGTH_UNITS, WIDTH_UNITS) if turned else (WIDTH_UNITS, LENGTH_UNITS)
    fit = min(BOX_W / along_x, BOX_H / along_y)
    return min(fit * FACTORS[step], 2.0)


def check(name, step, angle):
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        fails.append("%s: missing" % name)
        return
    img = Image.open(path).convert("L")
    zoom = zoom_of(step, angle)
    turned = angle in (90, 270)
    w, h = (LENGTH_DOTS, WIDTH_DOTS) if turned else (WIDTH_DOTS, LENGTH_DOTS)
    want = (int(w * zoom), int(h * zoom))
    if img.size != want:
        fails.append("%s: %s, wanted %s" % (name, img.size, want))
        return
    black = img.point(lambda v: 255 if v < 128 else 0)
    bbox = black.getbbox()
    if bbox is None:
        fails.append("%s: no mark" % name)
        return
    left, top, right, bottom = bbox
    side = MARK_DOTS * zoom
    for what, got in (("width", right - left), ("height", bottom - top)):
        if abs(got - side) > 2:
            fails.append("%s: mark %s %d, wanted about %.1f" % (name, what, got, side))
    corner = CORNERS[angle]
    near_left, near_top = left <= 1, top <= 1
    near_right, near_bottom = right >= want[0] - 1, bottom >= want[1] - 1
    at = {
        "top left": near_left and near_top,
        "bottom left": near_left and near_bottom,
        "bottom right": near_right and near_bottom,
        "top right": near_right and near_top,
    }
    if not at[corner]:
        fails.append("%s: mark at %s, wanted in the %s corner" % (name, bbox, corner))


for k, (step, angle) in enumerate(EXPECTED, 1):
    check("%02d_step%d_angle%d.bmp" % (k, step, angle), step, angle)

if fails:
    print("\n".join(fails))
    sys.exit(1)
print("previews: sizes and the corner mark as turned")
