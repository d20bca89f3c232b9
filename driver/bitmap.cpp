// Label bitmaps to a labeller (request 0021), whole or as rectangles, and
// the print request 0025 that may follow them.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>
#include <vector>

#define PRVTR_API extern "C"

#define BMP_HEADER_SIZE 29          // frame header and the five fields
#define BMP_MODE_WHOLE  0
#define BMP_MODE_RECT   1
#define DENSITY_200     80          // dots per 10 mm
#define DENSITY_300     120

namespace {

// The bitmap's rows as GetBitmapBits gives them (1 = white): top row first,
// each in whole 16-bit words, whatever kind of bitmap it is (a DIB
// section's own rows, which its BITMAP counts, are of 32-bit words).
struct BitsSt {
    int width, height, stride;
    const uint8_t *bytes;
};

// Each labeller's buffer of fetched bits, kept from label to label (it is
// used under the labeller's lock).
std::vector<uint8_t> s_fetched[PR_LABELLERS];

// The whole label's rows must fit the send buffer.
BOOL WholeFits(int width, int height)
{
    return BMP_HEADER_SIZE + (long long)((width + 7) / 8) * height <= PRVTR_SEND_SIZE;
}

// n bytes of from, each inverted, into to (which may be from), four at a
// time.
void Invert(uint8_t *to, const uint8_t *from, size_t n)
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t v;
        memcpy(&v, from + i, 4);
        v = ~v;
        memcpy(to + i, &v, 4);
    }
    for (; i < n; i++) to[i] = (uint8_t)~from[i];
}

// The bitmap's bits; a whole label too large to send is refused before
// they are fetched. A whole label whose rows have no padding is fetched
// straight into the request (*inPlace), where its rows go.
BOOL ReadBits(PrvtrSt *p, HBITMAP bitmap, BOOL whole, BitsSt *bits, BOOL *inPlace)
{
    BITMAP bm = {};
    if (GetObjectType(bitmap) != OBJ_BITMAP || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmPlanes != 1 ||
        bm.bmBitsPixel != 1) {
        OutputDebugStringA("Color Bitmap is passed into PRVTR_SendBitmapCommandBL.\n");
        return FALSE;
    }
    if (whole && !WholeFits(bm.bmWidth, bm.bmHeight)) {
        PrvtrLog("[PRVTR]bitmap of %ldx%ld dots does not fit the send buffer.\r\n", (long)bm.bmWidth,
                 (long)bm.bmHeight);
        return FALSE;
    }
    bits->width = bm.bmWidth;
    bits->height = bm.bmHeight;
    bits->stride = (bm.bmWidth + 15) / 16 * 2;
    const long size = (long)bits->stride * bm.bmHeight;
    *inPlace = whole && bits->stride == (bm.bmWidth + 7) / 8;
    uint8_t *to = p->cmd.sendBuf + BMP_HEADER_SIZE;
    if (!*inPlace) {
        std::vector<uint8_t> &fetched = s_fetched[p->index];
        try {
            if (size > 0 && fetched.size() < (size_t)size) fetched.resize((size_t)size);
        } catch (...) {
            PrvtrLog("[PRVTR]no memory for the %ld bytes of a %ldx%ld bitmap.\r\n", size, (long)bm.bmWidth,
                     (long)bm.bmHeight);
            return FALSE;
        }
        to = fetched.data();
    }
    bits->bytes = to;
    if (size <= 0 || GetBitmapBits(bitmap, size, to) != size) {
        OutputDebugStringA("Get wrong bitmap bits!\n");
        return FALSE;
    }
    return TRUE;
}

// A rectangle that is sent at all.
BOOL Skipped(const PrRectSt &r) { return r.lRight == r.lLeft + 1 || r.lBottom == r.lTop + 1; }

long RectDataSize(const PrRectSt &r) { return (long)((r.lRight - r.lLeft + 8) / 8) * (r.lBottom - r.lTop + 1); }

BOOL RectFits(const PrRectSt &r, const BitsSt &bits)
{
    return r.lLeft >= 0 && r.lTop >= 0 && r.lRight >= r.lLeft && r.lBottom >= r.lTop && r.lRight < bits.width &&
           r.lBottom < bits.height && BMP_HEADER_SIZE + RectDataSize(r) <= PRVTR_SEND_SIZE;
}

void PutHeader(PrvtrSt *p, long dataSize, long x1, long y1, long x2, long y2, int mode)
{
    ChannelSt *ch = &p->cmd;
    PrvtrBuildFrame(p, ch, dataSize + 21, "0021");
    char *f = (char *)ch->sendBuf + 12;
    PrvtrPutNumber(f + 0, 4, x1);
    PrvtrPutNumber(f + 4, 4, y1);
    PrvtrPutNumber(f + 8, 4, x2);
    PrvtrPutNumber(f + 12, 4, y2);
    f[16] = (char)('0' + mode);
}

BOOL SendAndCheck(PrvtrSt *p)
{
    return PrvtrSendRequest(p) && PrvtrRecvReply(p, "0021") && PrvtrCheckReply(&p->cmd, "0021");
}

// The label's width in dots from the stored header, rounded half up.
long LabelWidthDots(PrvtrSt *p)
{
    const long density = p->dpi300 ? DENSITY_300 : DENSITY_200;
    return (PrvtrHeader(p)->wLabelWidth * density + 50) / 100;
}

// The whole label: its rows inverted, as wide as the bitmap; rows fetched
// into the request are inverted where they lie.
BOOL SendWhole(PrvtrSt *p, const BitsSt &bits, BOOL inPlace)
{
    const int rowBytes = (bits.width + 7) / 8;
    const long size = (long)rowBytes * bits.height;
    PutHeader(p, size, 0, 0, LabelWidthDots(p) - 1, bits.height - 1, BMP_MODE_WHOLE);
    uint8_t *out = p->cmd.sendBuf + BMP_HEADER_SIZE;
    if (inPlace) {
        Invert(out, out, (size_t)size);
    } else {
        for (int y = 0; y < bits.height; y++, out += rowBytes)
            Invert(out, bits.bytes + (size_t)y * bits.stride, (size_t)rowBytes);
    }
    return SendAndCheck(p);
}

// A rectangle: each row from its left pixel on, that pixel the top bit,
// inverted, the bits past its right pixel cleared.
BOOL SendRect(PrvtrSt *p, const BitsSt &bits, const PrRectSt &r)
{
    const int rowBytes = (r.lRight - r.lLeft + 8) / 8;
    const int first = r.lLeft / 8, shift = r.lLeft % 8;
    const int lastBits = (r.lRight - r.lLeft + 1) - 8 * (rowBytes - 1);
    const uint8_t lastMask = (uint8_t)(0xFF << (8 - lastBits));
    // The byte after a row's last one, when the row reaches it.
    const BOOL beyond = first + rowBytes < bits.stride;
    PutHeader(p, RectDataSize(r), r.lLeft, r.lTop, r.lRight, r.lBottom, BMP_MODE_RECT);
    uint8_t *out = p->cmd.sendBuf + BMP_HEADER_SIZE;
    for (int y = r.lTop; y <= r.lBottom; y++, out += rowBytes) {
        const uint8_t *row = bits.bytes + (size_t)y * bits.stride + first;
        if (shift == 0) {
            Invert(out, row, (size_t)rowBytes);
        } else {
            // Four bytes at a time: the pixels of row[j..j+3] and the top of
            // row[j+4], read as one big-endian number, shifted up, inverted
            // and written back in the same byte order.
            int j = 0;
            for (; j + 4 < rowBytes; j += 4) {
                uint32_t v;
                memcpy(&v, row + j, 4);
                v = ~((__builtin_bswap32(v) << shift) | (row[j + 4] >> (8 - shift)));
                v = __builtin_bswap32(v);
                memcpy(out + j, &v, 4);
            }
            for (; j < rowBytes - 1; j++) out[j] = (uint8_t)~((row[j] << shift) | (row[j + 1] >> (8 - shift)));
            unsigned v = (unsigned)row[rowBytes - 1] << shift;
            if (beyond) v |= row[rowBytes] >> (8 - shift);
            out[rowBytes - 1] = (uint8_t)~v;
        }
        out[rowBytes - 1] &= lastMask;
    }
    return SendAndCheck(p);
}

}  // namespace

BOOL PrvtrSendBitmap(PrvtrSt *p, HBITMAP bitmap, const PrRectListSt *rects)
{
    BitsSt bits;
    BOOL inPlace = FALSE;
    if (!ReadBits(p, bitmap, rects == nullptr, &bits, &inPlace)) return FALSE;
    if (!rects) return SendWhole(p, bits, inPlace);
    if (rects->lCount < 0 || (rects->lCount > 0 && !rects->pRects)) return FALSE;
    // Every rectangle is checked before the first goes out.
    for (int i = 0; i < rects->lCount; i++) {
        if (!RectFits(rects->pRects[i], bits)) {
            const PrRectSt &r = rects->pRects[i];
            PrvtrLog("[PRVTR]rectangle %d (%ld,%ld)-(%ld,%ld) is outside the %dx%d bitmap.\r\n", i, (long)r.lLeft,
                     (long)r.lTop, (long)r.lRight, (long)r.lBottom, bits.width, bits.height);
            return FALSE;
        }
    }
    for (int i = 0; i < rects->lCount; i++)
        if (!Skipped(rects->pRects[i]) && !SendRect(p, bits, rects->pRects[i])) return FALSE;
    return TRUE;
}

void PrvtrPrintChars(char out[4], int type, BOOL a, char c, char d, BOOL b, BOOL cassettePrint)
{
    out[0] = (char)('0' + (type >= 0 && type <= 3 ? type : 0));
    out[1] = a ? '0' : '1';
    out[2] = b ? '0' : (c == '1' || c == '4') ? '2' : '1';
    out[3] = cassettePrint && (d == '0' || d == '2') ? d : '1';
}

BOOL PrvtrRequestPrint(PrvtrSt *p, int type, BOOL a, char c, char d, BOOL b)
{
    char payload[4];
    PrvtrPrintChars(payload, type, a, c, d, b, p->cassettePrint);
    return PrvtrTransact(p, "0025", payload, sizeof payload);
}

PRVTR_API int WINAPI QvPrSendBmpData(int labeller, HBITMAP bitmap, int, PrRectListSt *rects, int print)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !bitmap) return 0;
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    BOOL ok = PrvtrSendBitmap(p, bitmap, rects);
    if (ok && print) ok = PrvtrPrintRow(p, PRINT_AFTER_BITMAP, nullptr);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ok ? 1 : 0;
} catch (...) {
    return ExportFailed(0);
}
