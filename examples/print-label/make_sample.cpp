// Writes the sample label format that print-label opens: a 60 x 40 mm label
// for the 200-dpi LM-510 with a fixed text, format counter A, a Code 128 of
// the counter and a QR Code of the counter. It is built from the records of
// fmtfile.h and itembody.h with the suite's own format writer (FmtBytes), so
// that the file is the layout and not a copied binary.
//
// A program of the build machine, run while the suite builds:
//   make_sample <output file> <first counter value>
// Its text literals are Shift-JIS, as in the suite's Windows programs.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "filebytes.h"
#include "fmtfile.h"
#include "itembody.h"
#include "tqbarcode.h"

namespace {

const unsigned kShiftJisCharset = 128;   // the character set of the texts

// Positions and sizes are in tenths of a millimetre; the labeller prints 8
// dots a millimetre.
TextItemSt TextRecord(int x, int y, unsigned pointTenths, unsigned length)
{
    TextItemSt t = {};
    t.sX = (int16_t)x;
    t.sY = (int16_t)y;
    strcpy(t.szFaceName, "ＭＳ ゴシック");
    t.wSize = (uint16_t)pointTenths;
    t.wWidthPercent = t.wHeightPercent = 100;
    t.bCharset = (uint8_t)kShiftJisCharset;
    t.wLength = (uint16_t)length;
    return t;
}

// A body: the record, then the value text with its NUL at valueAt, padded
// to an even size.
template <typename T> std::string Body(const T &record, size_t valueAt, const std::string &value)
{
    std::string b((const char *)&record, sizeof record);
    b.resize(valueAt, '\0');
    b += value + std::string(1, '\0');
    if (b.size() % 2)
        b += '\0';
    return b;
}

// A body whose value is taken from another item: the record, then the
// item's number (from 1) as a u16 at valueAt.
template <typename T> std::string BodyFromItem(const T &record, size_t valueAt, unsigned item)
{
    std::string b((const char *)&record, sizeof record);
    b.resize(valueAt, '\0');
    PutU16(b, valueAt, item);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_sample <output file> <first counter value>\n");
        return 2;
    }
    const long first = strtol(argv[2], nullptr, 10);

    FmtHeaderSt h = {};
    h.cSign = FMT_SIGN_CHAR;
    h.cVersion = FMT_VER_3;
    h.wLabelWidth = 600;
    h.wLabelLength = 400;
    // Counter A: up by one a label from the first value, back to 1 after
    // 999999. The engine writes its value back here after each label.
    h.counters.lValue[0] = (int32_t)first;
    h.counters.lStep[0] = 1;
    h.counters.lMin[0] = 1;
    h.counters.lMax[0] = 999999;
    h.sEndItem = -1;
    h.bJoinMark = FMT_JOIN_MARK_CURRENT;
    h.wPrtType = PRT_TYPE_LM510_200;

    FmtBytes f;
    memcpy(&f.header[0], &h, sizeof h);
    auto item = [&](unsigned kindSrc, const std::string &body, unsigned flags, unsigned valueLength) {
        f.Item(kindSrc, body, flags);
        PutU16(f.items.back(), 4, valueLength);   // FmtItemSt.wValueLength
    };

    // Item 1: the fixed text "サンプルラベル" (sample label).
    const std::string caption = "サンプルラベル";
    item(ITEM_KIND_TEXT, Body(TextRecord(40, 30, 140, (unsigned)caption.size()), TEXT_AT_VALUE, caption),
         ITEM_FLAG_PRINT, (unsigned)caption.size());

    // Item 2: counter A as six digits at most, left-aligned.
    TextItemSt counter = TextRecord(40, 100, 120, 6);
    counter.dwFlags = 1u << TXF_ALIGN_SHIFT;
    item(ITEM_KIND_COUNTER, Body(counter, TEXT_AT_VALUE, ""), ITEM_FLAG_PRINT | COUNTER_FMT_A, 6);

    // Item 3: a Code 128 of item 2, its text below the bars; 0.25 mm bars,
    // 10 mm high.
    BarcodeItemSt bar = {};
    bar.dwFlags = BCF_TEXT_BELOW;
    bar.sX = 40;
    bar.sY = 180;
    bar.bBarcodeType = BT_CODE128;
    bar.wRatio = 25;
    bar.wNarrowWidth = 250;
    bar.wBarHeight = 100;
    bar.wDataLength = 6;
    item(ITEM_KIND_BARCODE | ITEM_SRC_ITEM, BodyFromItem(bar, FMT_VALUE_AT_CODE, 2), ITEM_FLAG_PRINT, 6);

    // Item 4: a QR Code of item 2, 0.5 mm cells, error correction level M.
    Code2DItemSt qr = {};
    qr.sX = 420;
    qr.sY = 100;
    qr.bErrorLevel = C2_ECC_M;
    qr.wCellWidth = 500;
    qr.wDataLength = 6;
    item(ITEM_KIND_QR | ITEM_SRC_ITEM, BodyFromItem(qr, FMT_VALUE_AT_CODE, 2), ITEM_FLAG_PRINT, 6);

    const std::string bytes = f.Bytes();
    FILE *out = fopen(argv[1], "wb");
    if (!out || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0) {
        fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
