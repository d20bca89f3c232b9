"""Opens in Pillow the files engine_tests' Bands suite wrote into its own
folder: the preview files of a 400 x 300-dot label, whose size must be the
label's dots times the zoom with the axes exchanged for quarter turns
(preview_<turns>_<zoom x 10>.bmp, listed in preview_sizes.txt), and the
print canvas of a 600-dot label shrunk by its blank bands to 450 dots and
restored (listed in canvas_sizes.txt). Fails when a list or a file is
missing or unreadable."""
import os
import re
import sys
from PIL import Image

folder = sys.argv[1]
fails = []
LABEL = (400, 300)


def listed(name):
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        fails.append("missing " + path)
        return []
    rows = [l.split() for l in open(path) if l.strip()]
    if not rows:
        fails.append("nothing listed in " + path)
    return rows


def size_of(name):
    try:
        with Image.open(os.path.join(folder, name)) as img:
            img.load()
            return img.size
    except Exception as e:   # a file Pillow cannot read fails the check
        fails.append("%s: %s" % (name, e))
        return None


for name, w, h in listed("preview_sizes.txt"):
    m = re.fullmatch(r"preview_(\d)_(\d+)\.bmp", name)
    if not m:
        fails.append("unexpected preview name " + name)
        continue
    turns, zoom = int(m.group(1)), int(m.group(2)) / 10.0
    x, y = LABEL if turns % 2 == 0 else LABEL[::-1]
    want = (int(x * zoom), int(y * zoom))
    if (int(w), int(h)) != want:
        fails.append("%s: listed %sx%s, the label gives %s" % (name, w, h, want))
    got = size_of(name)
    if got is not None and got != want:
        fails.append("%s: %s, wanted %s" % (name, got, want))

for name, w, h in listed("canvas_sizes.txt"):
    got = size_of(name)
    if got is not None and got != (int(w), int(h)):
        fails.append("%s: %s, wanted %sx%s" % (name, got, w, h))

if fails:
    print("\n".join(fails))
    sys.exit(1)
print("previews and shrunk canvases have their sizes")
