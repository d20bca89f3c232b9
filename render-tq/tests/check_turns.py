#!/usr/bin/env python3
"""Quarter turns of a glyph by TQDrw's RotateFontFnV against PIL's
transpose of the same glyph. turns.txt: the source ('src' width height hex,
rows of ceil(width / 8) bytes, 1 = black) and each turn ('turn' t setbits
hex, rows padded to 16 bits; set bits: 1 = black, else 0 = black)."""
import sys

from PIL import Image

TRANSPOSE = {0: None, 1: Image.Transpose.ROTATE_90, 2: Image.Transpose.ROTATE_180, 3: Image.Transpose.ROTATE_270}


def image_of(data, width, height, line_bytes, black_bit):
    img = Image.new("1", (width, height), 1)
    for y in range(height):
        for x in range(width):
            bit = (data[y * line_bytes + x // 8] >> (7 - x % 8)) & 1
            if bit == black_bit:
                img.putpixel((x, y), 0)
    return img


def main(path):
    lines = [line.split() for line in open(path) if line.strip()]
    _, w, h, hexbits = lines[0]
    w, h = int(w), int(h)
    src = image_of(bytes.fromhex(hexbits), w, h, (w + 7) // 8, 1)
    passed = failed = 0
    for _, turn, set_bits, hexbits in lines[1:]:
        turn, set_bits = int(turn), int(set_bits)
        want = src if TRANSPOSE[turn] is None else src.transpose(TRANSPOSE[turn])
        ow, oh = want.size
        got = image_of(bytes.fromhex(hexbits), ow, oh, (ow + 15) // 16 * 2, 1 if set_bits else 0)
        # The padding of every line keeps the fill.
        data = bytes.fromhex(hexbits)
        line_bytes = (ow + 15) // 16 * 2
        fill = 0 if set_bits else 1
        padding_ok = all(
            ((data[y * line_bytes + x // 8] >> (7 - x % 8)) & 1) == fill
            for y in range(oh)
            for x in range(ow, line_bytes * 8)
        )
        if list(got.getdata()) == list(want.getdata()) and padding_ok:
            passed += 1
        else:
            failed += 1
            print(f"turn {turn} set-bits {set_bits}: differs from PIL (padding ok: {padding_ok})")
    if passed + failed != 8:
        print(f"expected 8 turns, got {passed + failed}")
        failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
