#!/usr/bin/env python3
"""TQDrw's SJisToJisFnUW over every lead and trail byte against Python's
shift_jis and euc_jp codecs, wherever they give a two-byte JIS X 0208 code,
apart from the codes that the printers' fonts place themselves. With
--labeller, QvDrw's SJisToJisFnUW, which places one code itself."""
import sys

FIXED = {0x0D0A, 0x2020, 0x81BE, 0x81BF, 0x81DA, 0x81DB, 0x81DF, 0x81E0, 0x81E3, 0x81E6, 0x81E7,
         0xEEE0, 0xEEE1, 0xEEE2, 0xEEE3, 0xEEE4}


def codec_jis(code):
    try:
        ch = bytes([code >> 8, code & 0xFF]).decode("shift_jis")
        euc = ch.encode("euc_jp")
    except UnicodeError:
        return None
    if len(ch) != 1 or len(euc) != 2 or not (0xA1 <= euc[0] <= 0xFE and 0xA1 <= euc[1] <= 0xFE):
        return None
    return (euc[0] - 0x80) << 8 | (euc[1] - 0x80)


def main(path):
    passed = failed = 0
    seen = 0
    for line in open(path):
        sjis, jis = (int(v, 16) for v in line.split())
        seen += 1
        if sjis in FIXED or 0xF000 <= sjis <= 0xF9FF:
            continue
        want = codec_jis(sjis)
        if want is None:
            continue
        if want == jis:
            passed += 1
        else:
            failed += 1
            if failed <= 20:
                print(f"{sjis:04X}: {jis:04X}, codecs say {want:04X}")
    if seen != (0xFC - 0x81 + 1) * (0xFC - 0x40 + 1):
        print(f"{seen} lines: not every lead and trail byte was written")
        failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[0] == "--labeller":
        FIXED = {0x2020}
        args = args[1:]
    sys.exit(main(args[0]))
