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

// The bitmap's rows as GetBitmapBits gives them (1 = white).
struct BitsSt {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    uint8_t At(int row, int col) const { return col < stride ? bytes[(size_t)row * stride + col] : 0; }
};

// The whole label's rows must fit the send buffer.
BOOL WholeFits(int width, int height)
{
    return BMP_HEADER_SIZE + (long long)((width + 7) / 8) * height <= PRVTR_SEND_SIZE;
}

// The bitmap's bits; a whole label too large to send is refused before
// they are fetched.
BOOL ReadBits(HBITMAP bitmap, BOOL whole, BitsSt *bits)
{
    BITMAP bm = {};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmPlanes != 1 || bm.bmBitsPixel != 1) {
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
    bits->stride = bm.bmWidthBytes;
    const long size = (long)bm.bmWidthBytes * bm.bmHeight;
    bits->bytes.assign((size_t)size, 0);
    if (size <= 0 || GetBitmapBits(bitmap, size, bits->bytes.data()) != size) {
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

BOOL SendWhole(PrvtrSt *p, const BitsSt &bits)
{
    const int rowBytes = (bits.width + 7) / 8;
    const long size = (long)rowBytes * bits.height;
    PutHeader(p, size, 0, 0, LabelWidthDots(p) - 1, bits.height - 1, BMP_MODE_WHOLE);
    uint8_t *out = p->cmd.sendBuf + BMP_HEADER_SIZE;
    for (int y = 0; y < bits.height; y++)
        for (int j = 0; j < rowBytes; j++) *out++ = (uint8_t)~bits.At(y, j);
    return SendAndCheck(p);
}

BOOL SendRect(PrvtrSt *p, const BitsSt &bits, const PrRectSt &r)
{
    const int rowBytes = (r.lRight - r.lLeft + 8) / 8;
    const int first = r.lLeft / 8, shift = r.lLeft % 8;
    const int lastBits = (r.lRight - r.lLeft + 1) - 8 * (rowBytes - 1);
    const uint8_t lastMask = (uint8_t)(0xFF << (8 - lastBits));
    PutHeader(p, RectDataSize(r), r.lLeft, r.lTop, r.lRight, r.lBottom, BMP_MODE_RECT);
    uint8_t *out = p->cmd.sendBuf + BMP_HEADER_SIZE;
    for (int y = r.lTop; y <= r.lBottom; y++) {
        for (int j = 0; j < rowBytes; j++) {
            unsigned v = (unsigned)bits.At(y, first + j) << shift;
            if (shift) v |= bits.At(y, first + j + 1) >> (8 - shift);
            uint8_t b = (uint8_t)~v;
            if (j == rowBytes - 1) b &= lastMask;
            *out++ = b;
        }
    }
    return SendAndCheck(p);
}

}  // namespace

BOOL PrvtrSendBitmap(PrvtrSt *p, HBITMAP bitmap, const PrRectListSt *rects)
{
    BitsSt bits;
    if (!ReadBits(bitmap, rects == nullptr, &bits)) return FALSE;
    if (!rects) return SendWhole(p, bits);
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
{
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !bitmap) return 0;
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    BOOL ok = PrvtrSendBitmap(p, bitmap, rects);
    if (ok && print) ok = PrvtrPrintRow(p, PRINT_AFTER_BITMAP, nullptr);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ok ? 1 : 0;
}
