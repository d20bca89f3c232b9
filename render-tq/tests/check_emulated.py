#!/usr/bin/env python3
"""Turned text items against PIL's transpose. emulated_out holds, per item
turned after rasterising, NAME_0.bmp (the unturned item) and NAME_D.bmp
(the same item at direction D, 1 to 3 quarter turns anticlockwise);
line_out holds glyph_D.bmp, the ink of one kanji glyph cut from a line at
direction D, which turned back must equal glyph_0.bmp."""
import os
import sys

from PIL import Image, ImageChops

TRANSPOSE = {1: Image.Transpose.ROTATE_90, 2: Image.Transpose.ROTATE_180, 3: Image.Transpose.ROTATE_270}
BACK = {1: Image.Transpose.ROTATE_270, 2: Image.Transpose.ROTATE_180, 3: Image.Transpose.ROTATE_90}


def same(a, b):
    return a.size == b.size and ImageChops.difference(a, b).getbbox() is None


def main(root):
    passed = failed = 0
    folder = os.path.join(root, "emulated_out")
    names = sorted(os.listdir(folder))
    # Each item unturned and turned.
    stems = sorted({n.rpartition("_")[0] for n in names})
    missing = [s for s in stems if s + "_0.bmp" not in names or len([n for n in names if n.startswith(s + "_")]) < 2]
    if not stems or missing:
        print("items missing in %s: %s" % (folder, " ".join(missing) or "all"))
        return 1
    for name in names:
        stem, _, rest = name.rpartition("_")
        turn = int(rest.split(".")[0])
        if turn == 0:
            continue
        flat = Image.open(os.path.join(folder, stem + "_0.bmp")).convert("1")
        turned = Image.open(os.path.join(folder, name)).convert("1")
        if same(flat.transpose(TRANSPOSE[turn]), turned):
            passed += 1
        else:
            failed += 1
            print("item %s: direction %d is not the unturned item turned" % (stem, turn))
    folder = os.path.join(root, "line_out")
    glyph0 = Image.open(os.path.join(folder, "glyph_0.bmp")).convert("1")
    for turn in (1, 2, 3):
        glyph = Image.open(os.path.join(folder, "glyph_%d.bmp" % turn)).convert("1")
        if same(glyph.transpose(BACK[turn]), glyph0):
            passed += 1
        else:
            failed += 1
            print("glyph of a direction %d line turned back differs from direction 0" % turn)
    print("%d passed, %d failed" % (passed, failed))
    if passed == 0:
        print("no turned items found")
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
