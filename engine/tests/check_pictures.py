"""The embedded pictures as engine_tests found them after loading their
format: byte for byte the files Pillow made, and still pictures to Pillow."""
import os
import sys
from PIL import Image

folder = sys.argv[1]
fails = []
for n in (1, 2):
    made = os.path.join(folder, "pictures_in", "embed_%d.bmp" % n)
    loaded = os.path.join(folder, "embed_%d_loaded.bmp" % n)
    a = open(made, "rb").read()
    b = open(loaded, "rb").read()
    if a != b:
        fails.append("picture %d: %d bytes made, %d after loading" % (n, len(a), len(b)))
        continue
    with Image.open(loaded) as img:
        with Image.open(made) as want:
            if img.size != want.size or img.tobytes() != want.tobytes():
                fails.append("picture %d does not open as made" % n)
for f in fails:
    print(f)
sys.exit(1 if fails else 0)
