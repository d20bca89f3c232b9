/* Designer label format to the TQC2 printer form (printer types 3 to 7):
 * the TQ5 walk with a 198-byte header that carries the designer's printer
 * settings, 16-byte common text blocks with the value at 32, GS1 DataBar
 * barcodes and date fields stored as the designer keeps them. */
#include "convert/conversions.h"
#include "convert/tqconv.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"
#include "msgids.h"
#include "tqbarcode.h"
#include "storage.h"
#include <stdlib.h>


namespace {

const DWORD kBodyNeed = TQCONV_BODY_ROOM + 512;

struct TqC2WriterSt {
    TqFmtImageSt img;
    TqConvUnitsSt u;
    FmtHeaderSt *hdr;
};

BYTE FormatCode(DWORD f)
{
    switch (f & TXF_ALIGN_MASK) {
    case 4:  return 1;
    case 8:  return 2;
    case 12: return 3;
    case 16: return 4;
    default: return 0;
    }
}

} // namespace

int FillTqC2RomanFnI(const TextItemSt *t, const FmtItemSt *it, void *block, int kind)
{
    TqC2TextBlockSt *b = (TqC2TextBlockSt *)block;
    BYTE option = TqNumOptionFnUB(t, kind);
    b->bDirection = (BYTE)(t->wDirection & 3);
    b->bFlags = (BYTE)(((t->dwFlags & TXF_BACKGROUND) ? TQC2_TB_BACK : 0) |
                       ((it->wFlags & 0x40) ? TQC2_TB_RM_FONT2 : 0) | (option & 3) << 2);
    b->bFormat = FormatCode(t->dwFlags);
    return (it->wFlags & 0x40) ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1;
}

int FillTqC2KanjiFnI(TextItemSt *t, void *block)
{
    TqC2TextBlockSt *b = (TqC2TextBlockSt *)block;
    b->bDirection = (BYTE)(t->wDirection & 3);
    b->bFlags = (BYTE)(((t->dwFlags & TXF_BACKGROUND) ? TQC2_TB_BACK : 0) |
                       ((t->dwFlags & TXF_VERTICAL) ? TQC2_TB_KJ_VERTICAL : 0) |
                       ((t->dwFlags & TXF_BOLD) ? TQC2_TB_KJ_BOLD : 0) |
                       ((t->dwFlags & TXF_KANJI_OPTION) ? TQC2_TB_KJ_DOUBLE : 0));
    b->bFormat = FormatCode(t->dwFlags);
    if (t->wLength > TQCONV_VALUE_MAX) t->wLength = TQCONV_VALUE_MAX;
    b->wChars = (WORD)(t->wLength / 2);
    return DEVFONT_SIZE_KANJI;
}

WORD GetDataBarCountFnUW(int bt, int c, int n, int m)
{
    auto ceilDiv = [](int a, int b) { return (WORD)((a + b - 1) / b); };
    switch (bt) {
    case BT_DATABAR:
        return c == 1 ? 3 : c == 2 ? (n > 16 ? 2 : 1) : 1;
    case BT_DATABAR_STACKED:
    case BT_DATABAR_STACKED_OMNI:
        if (c == 1) return n > 16 ? 5 : 4;
        if (c == 2) return n > 16 ? 3 : 2;
        return (c == 3 || c == 4) ? 2 : 1;
    case BT_DATABAR_LIMITED:
        return c == 1 ? 3 : c == 2 ? 2 : 1;
    case BT_DATABAR_EXPANDED: {
        int w = 0;
        switch (c) {
        case 1: w = m == 2 ? 4 : m == 4 ? 7 : m == 6 ? 9 : m == 8 ? 13 : m == 10 ? 16 : 19; break;
        /* Ten segments of classes 2 and 3 take 41 characters a row. */
        case 2: w = m == 2 ? 8 : m == 4 ? 17 : m == 6 ? 25 : m == 8 ? 33 : m == 10 ? 41 : m == 12 ? 50 : m == 14 ? 56 : 0; break;
        case 3: w = m == 2 ? 13 : m == 4 ? 25 : m == 6 ? 37 : m == 8 ? 50 : m == 10 ? 41 : 0; break;
        case 4: w = m == 2 ? 17 : m == 4 ? 34 : m == 6 ? 50 : 0; break;
        case 5: w = m == 2 ? 22 : m == 4 ? 42 : 0; break;
        case 6: w = m == 2 ? 26 : m == 4 ? 50 : 0; break;
        case 8: w = m == 2 ? 35 : 0; break;
        default: w = 0; break;
        }
        return w ? ceilDiv(n, w) : 1;
    }
    default:
        return 0;
    }
}

namespace {

void Roman(TqC2WriterSt *w, void *body, TextItemSt *t, const FmtItemSt *it, int kind)
{
    int mode = FillTqC2RomanFnI(t, it, body, kind);
    TransferRmFontPCToTQC2Mc(body, t, (BYTE)mode, w->hdr, w->u.wPrinterType, w->u.wDensity);
}

void Kanji(TqC2WriterSt *w, void *body, TextItemSt *t)
{
    FillTqC2KanjiFnI(t, body);
    WORD chars = ((TqC2TextBlockSt *)body)->wChars;
    TransferKjFontPCToTQC2Mc(body, t, DEVFONT_SIZE_KANJI, w->hdr, w->u.wPrinterType, w->u.wDensity);
    ((TqC2TextBlockSt *)body)->wChars = chars;
}

int DaySource(const FmtItemSt *it, const TqConvBodySt *b, TqDayOffsetUn *day, WORD *source)
{
    memset(day, 0, sizeof *day);
    switch (it->bKindSrc & ITEM_SRC_MASK) {
    case ITEM_SRC_FIXED: {
        char text[16] = {};
        DWORD n = TqConvTextLenFnDW(b, TEXT_AT_VALUE);
        memcpy(text, b->ab + TEXT_AT_VALUE, n < 15 ? n : 15);
        day->nDays = (short)atoi(text);
        *source = PSRC_FIXED;
        return VAL_DONE;
    }
    case ITEM_SRC_DBCOLUMN: {
        DWORD n = TqConvTextLenFnDW(b, TEXT_AT_VALUE);
        if (n >= 20) return VAL_FAIL;
        memcpy(day->szColumn, b->ab + TEXT_AT_VALUE, n);
        *source = (WORD)(PSRC_DBCOLUMN | PsrcSlotCodeFnUB((BYTE)(it->wFlags & ITEM_FLAG_NIBBLE), 1));
        return VAL_DONE;
    }
    case ITEM_SRC_ITEM: {
        WORD n = (WORD)(b->ab[TEXT_AT_VALUE] | b->ab[TEXT_AT_VALUE + 1] << 8);
        if (n > 255) return VAL_FAIL;
        day->abRaw[0] = (BYTE)n;
        *source = PSRC_JOIN;
        return VAL_DONE;
    }
    case ITEM_SRC_PRINTER:
        *source = PSRC_PRINTER;
        return VAL_DONE;
    default:
        *source = 0;
        return VAL_DONE;
    }
}

short WriteItem(TqC2WriterSt *w, const FmtItemSt *items, int i, const BYTE *data)
{
    const FmtItemSt *it = &items[i];
    TqConvBodySt b;
    if (!TqConvLoadBodyFnBL(w->hdr, it, data, &b)) return TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, TRUE);
    /* A body holds fixed fields, a value copied from the designer body
     * (at most TQCONV_BODY_ROOM bytes) and a bar code's text of at most
     * that size behind a value of at most 255 bytes: it never needs more
     * room than this, and only this much is cleared for each item. */
    DWORD room = 0;
    BYTE *body = BeginTqFmtItemWithinFnPUB(&w->img, kBodyNeed, &room);
    if (!body) return (short)0xFFFF;

    int kind = it->bKindSrc & ITEM_KIND_MASK;
    int src = it->bKindSrc & ITEM_SRC_MASK;
    BYTE print = (it->wFlags & ITEM_FLAG_PRINT) ? PKIND_PRINT : 0;
    BOOL kanji = (it->wFlags & 0x20) != 0;
    TextItemSt t;
    memcpy(&t, b.ab, sizeof t);
    BYTE pk = PKIND_NONE;
    WORD source = 0;
    DWORD vlen = it->wValueLength;
    DWORD used = 0;
    int r = VAL_DONE;
    const TqConvUnitsSt *u = &w->u;
    int L = u->nLabelDots;
    TqC2FmtHeaderSt &h = w->img.header.tqc2;

    switch (kind) {
    case ITEM_KIND_TEXT:
        if (kanji) {
            pk = (BYTE)(PKIND_KTEXT | print);
            Kanji(w, body, &t);
        } else {
            pk = (BYTE)(PKIND_TEXT | print);
            Roman(w, body, &t, it, kind);
        }
        r = TqConvPutValueFnI(body, room, TQC2_TEXT_VALUE, it, &b, TEXT_AT_VALUE, t.wLength, FALSE, &source, &used);
        break;

    case ITEM_KIND_BARCODE: {
        const BarcodeItemSt *bc = (const BarcodeItemSt *)b.ab;
        int bt = bc->bBarcodeType;
        int sym;
        BYTE variant = 0;
        switch (bt) {
        case BT_CODE39: case BT_ITF: case BT_EAN8: case BT_EAN13: case BT_UPCA: case BT_NW7: sym = bt; break;
        case BT_CODE128:     sym = TQSYM_CODE128; break;
        case BT_MATRIX2OF5:  sym = TQSYM_MATRIX25; break;
        case BT_GS1_128:     sym = TQSYM_GS1_128; break;
        case BT_UPCE:        sym = TQSYM_UPCE; break;
        case BT_DATABAR: case BT_DATABAR_STACKED: case BT_DATABAR_STACKED_OMNI: case BT_DATABAR_LIMITED:
            sym = TQSYM_DATABAR;
            variant = (BYTE)(bt - BT_DATABAR);
            break;
        case BT_DATABAR_EXPANDED: sym = TQSYM_DATABAR_EXP; break;
        default:             sym = -1; break;
        }
        if (sym < 0) {
            source = src == ITEM_SRC_PRINTER ? PSRC_JOIN : 0;
            break;
        }
        BOOL dataBar = sym == TQSYM_DATABAR || sym == TQSYM_DATABAR_EXP;
        BOOL gs = dataBar || sym == TQSYM_GS1_128;
        pk = (BYTE)(PKIND_BARCODE | print);
        TqBarcodeBodySt *o = (TqBarcodeBodySt *)body;
        o->bSymbology = (BYTE)sym;
        o->bModule = TqModuleDots(u, bc->wNarrowWidth);
        unsigned wide10 = (unsigned)o->bModule * bc->wRatio;
        o->bWide = (BYTE)(wide10 / 10 + (wide10 % 10 >= 5 ? 1 : 0));
        o->bDirection = (BYTE)(bc->wDirection & 3);
        short h = dataBar ? (short)bc->wBarHeight : TqDots(u, bc->wBarHeight);
        o->nBarHeight = h;
        if (gs) o->bCheck = 1;
        else if (bc->dwFlags & BCF_CHECK) o->bCheck = (bc->dwFlags & BCF_CHECK_VARIANT) ? 2 : 1;
        o->bCheckMethod = (BYTE)(bc->bCheckMethod & BC_CHECK_METHOD_MASK);
        o->bHri = (BYTE)((bc->dwFlags >> 1) & 3);
        if (gs) o->bHri |= (BYTE)(bc->bCheckMethod & BC_GS1_OPTION_MASK);
        o->bOptions = (BYTE)(((bc->dwFlags & BCF_TRIM) ? 0x01 : 0) | (b.ab[32] ? 0x02 : 0));
        o->bPrinted = print ? 1 : 0;
        o->bDataBarSetting = bc->bDataBarSetting;
        short ew = TqDots(u, abs(bc->sWidth)), eh = TqDots(u, abs(bc->sHeight));
        BOOL across = (bc->wDirection & 1) != 0;
        o->nExtentAlong = across ? eh : ew;
        o->nExtentAcross = across ? ew : eh;
        o->bDataBarVariant = variant;
        if (bt >= BT_DATABAR_STACKED && bt <= BT_DATABAR_EXPANDED) {
            int module = (int)((bc->sDataBarParam1 - 0.05) * u->wDensity * 0.001);
            if (module < o->bModule) module = o->bModule;
            o->bDataBarModule = (BYTE)module;
        }
        if (bt == BT_DATABAR) o->bDataBarSegment = 1;
        else if (bt == BT_DATABAR_STACKED || bt == BT_DATABAR_LIMITED) o->bDataBarSegment = 22;
        else if (bt == BT_DATABAR_EXPANDED) o->bDataBarSegment = (BYTE)bc->wDataBarSegments;
        o->bWrap = (bc->dwFlags & BCF_TQC2_OPTION) ? 1 : 0;
        short x = TqDots(u, bc->sX), y = TqDots(u, bc->sY);
        if (dataBar) {
            short extent = TqDots(u, abs(across ? bc->sWidth : bc->sHeight));
            TqFlipToPrinterFnV(bc->wDirection, L, extent, 0, &x, &y);
        } else {
            int e = (bc->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) ? TqDots(u, 28) : 0;
            TqFlipToPrinterFnV(bc->wDirection, L, h, e, &x, &y);
        }
        o->nX = x;
        o->nY = y;
        if (gs) {
            unsigned len = bc->wDataLength;
            if (sym == TQSYM_GS1_128 && (bc->bCheckMethod & BC_GS1_OPTION_MASK))
                for (int p = 0; p < 4; p++) if (bc->bGs1Parts & (1 << p)) len += 2;
            o->wLength = (WORD)len;
            const BYTE *g = b.ab + BARCODE_ITEM_SIZE;
            if (b.dwSize <= BARCODE_ITEM_SIZE || !CheckTqGsStructFnBL(g, b.dwSize - BARCODE_ITEM_SIZE)) {
                r = VAL_FAIL;
                break;
            }
            WORD total = (WORD)(g[0] | g[1] << 8);
            if (TQ_BODY_VALUE + (DWORD)total > room) { r = VAL_FAIL; break; }
            memcpy(body + TQ_BODY_VALUE, g, total);
            source = PSRC_JOIN;
            vlen = it->wValueLength + 1;
            used = TQ_BODY_VALUE + total;
            break;
        }
        o->wLength = bc->wDataLength;
        DWORD hri = 0, hriLen = 0;
        if (sym == TQSYM_CODE128) {
            hri = bc->at32.wHriOffset;
            hriLen = hri < b.dwSize ? TqConvTextLenFnDW(&b, hri) : 0;
            if (hri >= b.dwSize) hri = 0;
            o->wLength = (WORD)hriLen;
        }
        r = TqConvPutValueFnI(body, room, TQ_BODY_VALUE, it, &b, BARCODE_ITEM_SIZE, it->wValueLength, FALSE, &source, &used);
        if (r == VAL_DONE && sym == TQSYM_CODE128) {
            if (source == PSRC_FIXED) used++;           /* the NUL behind the data */
            if (used + hriLen + 1 > room || used > 255) { r = VAL_FAIL; break; }
            o->bHriOffset = (BYTE)used;
            memcpy(body + used, b.ab + hri, hriLen);
            used += hriLen + 1;
        }
        break;
    }

    case ITEM_KIND_LINE:
    case ITEM_KIND_BOX: {
        const ShapeItemSt *s = (const ShapeItemSt *)b.ab;
        int shape = s->dwFlags & SHF_KIND_MASK;
        BYTE white = s->dwColor == 0xFFFFFF ? TQ_SHAPE_WHITE : 0;
        if (shape == SHF_SLANTED) {
            pk = PKIND_LINE;
            TqLineBodySt *o = (TqLineBodySt *)body;
            o->bWhite = white;
            o->nX1 = TqDots(u, s->sX);
            o->nY1 = (short)(L - TqDots(u, s->sY));
            o->nX2 = TqDots(u, s->sX + s->sWidth);
            o->nY2 = (short)(L - TqDots(u, s->sY + s->sHeight));
            o->nLineWidth = TqDots(u, s->wLineWidth);
            if (s->dwFlags & SHF_CAPTION) source = PSRC_CAPTION;
        } else {
            short left = s->sWidth < 0 ? (s->sX + s->sWidth < 1 ? 0 : TqDots(u, s->sX + s->sWidth)) : TqDots(u, s->sX);
            short width = TqDots(u, abs(s->sWidth));
            short height = TqDots(u, abs(s->sHeight));
            short y = (short)(L - TqDots(u, s->sY) - (s->sHeight >= 0 ? height : 0));
            if (shape == SHF_FILLED_BOX) {
                pk = PKIND_BOX;
                TqBoxBodySt *o = (TqBoxBodySt *)body;
                o->bWhite = white;
                o->nX = left; o->nY = y; o->nWidth = width; o->nHeight = height;
            } else {
                pk = PKIND_FRAME;
                TqFrameBodySt *o = (TqFrameBodySt *)body;
                o->bPen = s->bPenStyle;
                o->bWhite = white;
                o->nX = left; o->nY = y; o->nWidth = width; o->nHeight = height;
                o->nLineWidth = TqDots(u, s->wLineWidth);
                if (s->dwFlags & SHF_CAPTION) source = PSRC_CAPTION;
            }
        }
        vlen = 0;
        used = 32;
        break;
    }

    case ITEM_KIND_IMAGE: {
        const ImageItemSt *im = (const ImageItemSt *)b.ab;
        pk = PKIND_IMAGE;
        TqImageBodySt *o = (TqImageBodySt *)body;
        o->bDirection = (BYTE)(im->wDirection & 3);
        o->bInvert = (im->dwFlags & IMF_INVERT) ? 1 : 0;
        /* The printer draws the picture in its frame (0.1 mm, 0 for
         * the natural size), not in an extent a drawing left behind. */
        short h = TqDots(u, im->sBoxHeight);
        o->nWidth = TqDots(u, im->sBoxWidth);
        o->nHeight = h;
        short x = TqDots(u, im->sX), y = TqDots(u, im->sY);
        TqFlipToPrinterFnV(im->wDirection, L, h, 0, &x, &y);
        o->nX = x;
        o->nY = y;
        vlen = 24;
        switch (src) {
        case ITEM_SRC_FIXED: {
            char path[MAX_PATH] = {};
            DWORD n = TqConvTextLenFnDW(&b, IMAGE_AT_PATH);
            if (n >= MAX_PATH) { r = VAL_FAIL; break; }
            memcpy(path, b.ab + IMAGE_AT_PATH, n);
            if (!TqConvPrinterRefFnBL(path, ".BMP", (char *)body + TQ_BODY_VALUE)) r = VAL_FAIL;
            used = 55;
            break;
        }
        case ITEM_SRC_DBCOLUMN: case ITEM_SRC_PRINTER:
            r = TqConvPutValueFnI(body, room, TQ_BODY_VALUE, it, &b, IMAGE_AT_PATH, 0, FALSE, &source, &used);
            break;
        case ITEM_SRC_JOIN:
            /* A joined picture keeps no item numbers in its body. */
            source = PSRC_JOIN;
            used = TQ_BODY_VALUE;
            break;
        default:
            r = VAL_UNHANDLED;
        }
        break;
    }

    case ITEM_KIND_DATE:
    case ITEM_KIND_SHIFTDATE: {
        /* Dates never carry option bits to these printers. */
        t.opt.bOption = 0;
        const TextDateAreaSt &d = t.date;
        BOOL time = kind == ITEM_KIND_DATE && d.bTimeItem;
        source = PSRC_PRINTER;
        if (kanji) Kanji(w, body, &t);
        else Roman(w, body, &t, it, kind);
        if (kind == ITEM_KIND_SHIFTDATE && !kanji) {
            pk = (BYTE)(PKIND_SHIFTDATE | print);
            TqC2ShiftDateBodySt *o = (TqC2ShiftDateBodySt *)body;
            o->block.wChars = it->wValueLength;
            o->nYearBase = (short)d.wBaseYear;
            o->bLeadZero = (BYTE)((d.bYearZero & 1) | (d.bYearStyle & 1) << 1);
            o->bOrder = d.bOrder;
            o->bComposition = d.bComposition;
            o->bStyle = d.bStyle;
            o->bMonthStyle = d.bMonthStyle;
            o->bTextFlags = (BYTE)((t.dwFlags >> 14) & 3);
            o->bAmPm = (BYTE)(d.bAmPm & 1);
            o->bSetting86 = d.bShift86;
            o->bSetting85 = d.bShift85;
            if (DaySource(it, &b, &o->day, &source) == VAL_FAIL) r = VAL_FAIL;
            used = 56;
        } else if (kind == ITEM_KIND_SHIFTDATE) {
            pk = (BYTE)(PKIND_KSHIFTDATE | print);
            TqC2KShiftDateBodySt *o = (TqC2KShiftDateBodySt *)body;
            o->nYearBase = (short)d.wBaseYear;
            o->bFlags = (BYTE)((d.bYearZero & 1) | (d.bAmPm & 1) << 1);
            o->bComposition = d.bComposition;
            o->bStyle = d.bStyle;
            memcpy(o->achEra, d.cEra, 4);
            o->bTextFlags = (BYTE)((t.dwFlags >> 14) & 3);
            o->bSetting86 = d.bShift86;
            o->bSetting85 = d.bShift85;
            if (DaySource(it, &b, &o->day, &source) == VAL_FAIL) r = VAL_FAIL;
            used = 55;
        } else if (time) {
            pk = (BYTE)((kanji ? PKIND_KTIME : PKIND_TIME) | print);
            TqC2TimeBodySt *o = (TqC2TimeBodySt *)body;
            o->bComposition = (BYTE)(d.bComposition & 3);
            o->bLeadField = d.bStyle ? 1 : 0;
            used = 32;
        } else if (kanji) {
            pk = (BYTE)(PKIND_KDATE | print);
            TqC2KDateBodySt *o = (TqC2KDateBodySt *)body;
            o->nYearBase = (short)d.wBaseYear;
            o->bLeadZero = (BYTE)(d.bYearZero & 1);
            o->bComposition = (BYTE)(d.bComposition & 7);
            o->bStyle = (BYTE)(d.bStyle & 1);
            memcpy(o->achEra, d.cEra, 4);
            used = 38;
        } else {
            pk = (BYTE)(PKIND_DATE | print);
            TqC2DateBodySt *o = (TqC2DateBodySt *)body;
            o->nYearBase = (short)d.wBaseYear;
            o->bLeadZero = (BYTE)((d.bYearZero & 1) | (d.bYearStyle & 1) << 1);
            o->bOrder = (BYTE)(d.bOrder & 3);
            o->bComposition = d.bComposition;
            o->bStyle = (BYTE)(d.bStyle & 7);
            o->bMonthStyle = (BYTE)(d.bMonthStyle & 3);
            used = 32;
        }
        break;
    }

    case ITEM_KIND_QUANTITY: case ITEM_KIND_SERIAL: case ITEM_KIND_COUNTER:
    case ITEM_KIND_PRTVALUE: case ITEM_KIND_TOTAL: case ITEM_KIND_CALC: {
        TqC2NumBodySt *o = (TqC2NumBodySt *)body;
        Roman(w, o, &t, it, kind);
        vlen = t.wLength;
        source = PSRC_PRINTER;
        used = 32;
        const TextOptionAreaSt &op = t.opt;
        switch (kind) {
        case ITEM_KIND_QUANTITY: pk = PKIND_QUANTITY; break;
        case ITEM_KIND_SERIAL: {
            pk = PKIND_SERIAL;
            int32_t start, step;
            memcpy(&start, b.ab + TEXT_AT_SERIAL_START, 4);
            memcpy(&step, b.ab + TEXT_AT_SERIAL_STEP, 4);
            if (start < -32768 || start > 65535 || step < -32768 || step > 65535) { r = VAL_FAIL; break; }
            o->u.serial.nStep = (int16_t)step;
            o->u.serial.nStart = (int16_t)start;
            break;
        }
        case ITEM_KIND_COUNTER: {
            pk = PKIND_COUNTER;
            int sub = it->wFlags & ITEM_FLAG_NIBBLE;
            int code = 0;
            if (sub == COUNTER_FMT_A || sub == COUNTER_FMT_B) code = 1;
            else if (sub >= COUNTER_DBSLOT1 && sub <= COUNTER_DBSLOT1 + 2) code = 2 + sub - COUNTER_DBSLOT1;
            source = (WORD)(PSRC_PRINTER + code);
            if (code == 1) {
                TqC2CounterBodySt *c = (TqC2CounterBodySt *)body;
                int k = sub == COUNTER_FMT_B ? 1 : 0;
                const FmtCountersSt &fc = w->hdr->counters;
                c->dwValue = (uint32_t)fc.lValue[k];
                c->nStep = (int16_t)fc.lStep[k];
                c->dwMinimum = (uint32_t)fc.lMin[k];
                c->dwMaximum = (uint32_t)fc.lMax[k];
                used = 46;
            }
            break;
        }
        case ITEM_KIND_PRTVALUE:
            pk = PKIND_PRTVALUE;
            o->u.prtvalue.bSetting69 = op.bDecimals;
            o->u.prtvalue.bSetting70 = op.bRounding;
            o->u.prtvalue.bClass4 = op.bOption == 4 ? 1 : 0;
            o->u.prtvalue.bSetting77 = b.ab[77];
            h.bPrtValue = op.bOption;
            break;
        case ITEM_KIND_TOTAL: {
            pk = PKIND_TOTAL;
            WORD n = (WORD)(b.ab[TEXT_AT_TOTAL_ITEM] | b.ab[TEXT_AT_TOTAL_ITEM + 1] << 8);
            if (n > 255) { r = VAL_FAIL; break; }
            o->u.total.bItem = (BYTE)n;
            o->u.total.bDecimals = (BYTE)(op.bDecimals & 7);
            break;
        }
        case ITEM_KIND_CALC: {
            pk = PKIND_CALC;
            o->u.calc.bRounding = op.bRounding == 0 ? 1 : op.bRounding == 2 ? 2 : 0;
            o->u.calc.bDecimals = op.bDecimals;
            o->u.calc.bOperator = (BYTE)((t.dwFlags & TXF_CALC_OP_MASK) >> TXF_CALC_OP_SHIFT);
            WORD a = (WORD)(b.ab[TEXT_AT_CALC_OPERAND1] | b.ab[TEXT_AT_CALC_OPERAND1 + 1] << 8);
            WORD c = (WORD)(b.ab[TEXT_AT_CALC_OPERAND2] | b.ab[TEXT_AT_CALC_OPERAND2 + 1] << 8);
            if (a > 255 || c > 255) { r = VAL_FAIL; break; }
            o->u.calc.bItem1 = (BYTE)a;
            o->u.calc.bItem2 = (BYTE)c;
            break;
        }
        }
        pk |= print;
        break;
    }

    case ITEM_KIND_LINK: {
        pk = PKIND_LINK;
        r = TqConvPutLinkFnI(&w->img, &b, i, body, &vlen);
        if (r == VAL_FAIL) break;
        source = PSRC_PRINTER;
        used = 20;
        break;
    }

    case ITEM_KIND_DBLOOKUP: {
        WORD key = (WORD)(b.ab[TEXT_AT_LOOKUP_KEY] | b.ab[TEXT_AT_LOOKUP_KEY + 1] << 8);
        char path[MAX_PATH] = {};
        DWORD n = TqConvTextLenFnDW(&b, TEXT_AT_LOOKUP_REF);
        if (key > 255 || n >= MAX_PATH) { r = VAL_FAIL; break; }
        memcpy(path, b.ab + TEXT_AT_LOOKUP_REF, n);
        TqC2LookupBodySt *o = (TqC2LookupBodySt *)body;
        if (kanji) {
            pk = (BYTE)(PKIND_KDBLOOKUP | print);
            Kanji(w, o, &t);
        } else {
            pk = (BYTE)(PKIND_DBLOOKUP | print);
            Roman(w, o, &t, it, kind);
        }
        o->bKeyItem = (BYTE)key;
        if (!TqConvPrinterRefFnBL(path, ".DBS", o->szDbRef)) r = VAL_FAIL;
        source = PSRC_JOIN;
        vlen = t.wLength;
        used = 55;
        break;
    }

    case ITEM_KIND_QR:
    case ITEM_KIND_PDF417: {
        const Code2DItemSt *c = (const Code2DItemSt *)b.ab;
        BYTE module = TqModuleDots(u, c->wCellWidth);
        if (kind == ITEM_KIND_QR) {
            pk = (BYTE)(PKIND_QR | print);
            TqQrBodySt *o = (TqQrBodySt *)body;
            o->bMark = TQ_QR_MARK;
            o->bModule = module;
            o->bRatio = (BYTE)(c->wModuleRatio * module / 10);
            o->bDirection = (BYTE)(c->wDirection & 3);
            o->nHeight = TqDots(u, c->wRowHeight);
            o->nX = TqDots(u, c->sX);
            o->nY = TqDots(u, c->sY);
            o->wLength = c->wDataLength;
            o->bEcc = (BYTE)(c->bErrorLevel & 3);
            o->bOptions = (c->dwFlags & C2F_TQC2_OPTION) ? 1 : 0;
            o->bPrinted = print ? 1 : 0;
            o->nWidth = TqDots(u, abs(c->sWidth));
            o->nHeightDots = TqDots(u, abs(c->sHeight));
            if (src == ITEM_SRC_JOIN) {
                BOOL wide = b.dwSize > 135;
                int parts = wide ? 24 : 6;
                if (TQ_BODY_VALUE + 48 > room) { r = VAL_FAIL; break; }
                for (int j = 0; j < parts; j++) {
                    WORD n = (WORD)(b.ab[CODE2D_ITEM_SIZE + 2 * j] | b.ab[CODE2D_ITEM_SIZE + 2 * j + 1] << 8);
                    if (n > 255) { r = VAL_FAIL; break; }
                    body[TQ_BODY_VALUE + j] = (BYTE)n;
                    body[TQ_BODY_VALUE + 24 + j] = wide ? b.ab[CODE2D_ITEM_SIZE + 48 + j]
                                                        : (BYTE)((b.ab[54 + j / 2] >> (j % 2 ? 4 : 0)) & 0x0F);
                }
                source = PSRC_JOIN;
                used = 80;
                break;
            }
        } else {
            pk = (BYTE)(PKIND_PDF417 | print);
            TqPdf417BodySt *o = (TqPdf417BodySt *)body;
            o->bModule = module;
            o->bRowFactor = (c->bPdfOptions & 0x10) ? c->pdf.bAspectRatio : 3;
            o->bDirection = (BYTE)(c->wDirection & 3);
            o->wRows = c->wModuleRatio;
            o->bSetting33 = c->pdf.bPdfValue33;
            o->bSetting34 = c->pdf.bPdfValue34;
            o->nX = TqDots(u, c->sX);
            o->nY = TqDots(u, c->sY);
            o->wLength = c->wDataLength;
            o->bOptions = (BYTE)((c->bPdfOptions & 0x10 ? 0x01 : 0) | (c->pdf.bPdfValue33 ? 0x02 : 0) |
                                 (c->pdf.bPdfValue34 ? 0x04 : 0) | (c->bErrorLevel ? 0x08 : 0) |
                                 (c->bPdfOptions & 0x04 ? 0x10 : 0));
            o->bEcc = c->bErrorLevel;
            o->bPrinted = print ? 1 : 0;
            if (src == ITEM_SRC_JOIN) {
                BYTE flags[6];
                TqConvJoinFlagsFnV(&b, FALSE, flags);
                r = TqConvPutValueFnI(body, room, TQ_BODY_VALUE, it, &b, CODE2D_ITEM_SIZE, 0, FALSE, &source, &used);
                for (int j = 0; j < 6; j++) body[TQ_BODY_VALUE + 6 + j] |= flags[j];
                used = 44;
                break;
            }
        }
        r = TqConvPutValueFnI(body, room, TQ_BODY_VALUE, it, &b, CODE2D_ITEM_SIZE, it->wValueLength, FALSE, &source, &used);
        break;
    }

    case ITEM_KIND_DBFIELD: {
        pk = (BYTE)(PKIND_DBFIELD | print);
        Roman(w, body, &t, it, kind);
        FmtItemSt asColumn = *it;
        asColumn.bKindSrc = (BYTE)(kind | ITEM_SRC_DBCOLUMN);
        r = TqConvPutValueFnI(body, room, TQC2_TEXT_VALUE, &asColumn, &b, TEXT_AT_VALUE, 0, FALSE, &source, &used);
        break;
    }

    case ITEM_KIND_END:
        pk = PKIND_END;
        vlen = 0;
        h.bEndMarkFlag = TQC2_HEADER_ENDMARK;
        break;

    case ITEM_KIND_NONE:
        source = src == ITEM_SRC_PRINTER ? PSRC_JOIN : 0;
        break;

    default:
        vlen = 0;
        break;
    }

    return TqConvEndItemFnSW(&w->img, i, r, pk, source, (WORD)(vlen & 0xFF), used);
}

} // namespace

short WriteTqC2FmtFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data, int withPrefix)
{
    if (!CheckPrinterNameLen(path)) return (short)0xFFFF;
    TqC2WriterSt *w = (TqC2WriterSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *w);
    if (!w) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, TRUE);
    if (InitTqFmtImageFnSW(&w->img, TQFORM_TQC2, TQFMT_QUIET) != 0) {
        HeapFree(GetProcessHeap(), 0, w);
        QvSetLastError(ZS_MSG_NO_MEMORY);
        return (short)0xFFFF;
    }
    w->hdr = hdr;
    WORD type = hdr->wPrtType;
    TqConvUnitsFnV(&w->u, type, hdr);
    GetFontFamiliesFnV(type);

    TqC2FmtHeaderSt &h = w->img.header.tqc2;
    h.bResolution = TqC2ResolutionClassFnUB(type);
    h.bGeneration = TqC2GenerationFnUB(type);
    h.wWidthMm = (WORD)(hdr->wLabelWidth / 10);
    h.wLengthMm = (WORD)(hdr->wLabelLength / 10);
    h.wSideMm = (WORD)(hdr->wSide84 / 10);
    h.nOffsetX = TqDots(&w->u, hdr->sOffsetX);
    h.nOffsetY = (short)-TqDots(&w->u, hdr->sOffsetY);
    h.nEndMarkItem = hdr->sEndItem;
    h.bPrtValue = hdr->bPrtSetting963;
    memcpy(h.abCarried92, hdr->tq3k.bPrtBlock990, sizeof h.abCarried92);
    h.nSetting1010 = hdr->sPrtSetting1010;
    h.bSetting1012 = hdr->bPrtSetting1012;
    h.bSetting858 = hdr->bPrtSetting858;
    h.bSetting860 = hdr->bPrtSetting860;
    h.bPrintFlags = TqPrintFlagsFromFmtFnUB(hdr->wPrintFlags);
    h.bPrintFlags2 = (hdr->wPrintFlags & 0x1000) ? 1 : 0;
    h.bSetting868 = hdr->bPrtSetting868;
    h.bSetting869 = hdr->bPrtSetting869;
    memcpy(h.abCarried122, (const BYTE *)hdr + 9, sizeof h.abCarried122);
    memcpy(h.abCarried141, (const BYTE *)hdr + 964, sizeof h.abCarried141);
    h.nSetting862 = hdr->sPrtSetting862;

    short rc = 0;
    for (int s = 0; s < 3 && rc == 0; s++) {
        char *p = hdr->szDbsFile[s];
        p[255] = '\0';
        size_t n = strlen(p);
        while (n && p[n - 1] == ' ') p[--n] = '\0';
        size_t lead = strspn(p, " ");
        if (lead) memmove(p, p + lead, n - lead + 1);
        if (!TqConvPrinterRefFnBL(p, ".DBS", h.aszDbRef[s])) {
            TqConvLogFnV("database reference of slot %i too long for the printer", s + 1);
            rc = TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, TRUE);
        }
    }
    for (int i = 0; rc == 0 && i < hdr->wItemCount; i++) rc = WriteItem(w, items, i, data);
    if (rc == 0) {
        w->img.bPrefix = withPrefix ? TRUE : FALSE;
        w->img.prefix.bModel = Tq5PrefixModelFnUB(type);
    }
    rc = TqConvFinishWriteFnSW(&w->img, path, rc);
    HeapFree(GetProcessHeap(), 0, w);
    return rc;
}

short ConvertZoltoTqC2FmtFnSW(const char *fmtPath, const char *printerPath, int withPrefix)
{
    return TqConvFromDesignerFnSW(fmtPath, printerPath, withPrefix, WriteTqC2FmtFnSW);
}
