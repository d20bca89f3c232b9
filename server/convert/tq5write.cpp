/* Designer label format to the TQ5 printer form: every designer item
 * becomes one printer entry, lengths go to dots at the printer's density
 * and the y axis to the far end of the label. */
#include "convert/conversions.h"
#include "convert/tqconv.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"
#include "msgids.h"
#include "tqbarcode.h"
#include "storage.h"
#include <stdlib.h>


namespace {

struct Tq5WriterSt {
    TqFmtImageSt img;
    TqConvUnitsSt u;
    FmtHeaderSt *hdr;
    BYTE bClasses;
};

int RomanMode(const FmtItemSt *it) { return (it->wFlags & 0x40) ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1; }

void Roman(Tq5WriterSt *w, void *body, TextItemSt *t, int mode)
{
    TransferRmFontPCToTQ5Mc(body, t, (BYTE)mode, w->hdr, w->u.wPrinterType, w->u.wDensity);
}

void Kanji(Tq5WriterSt *w, void *body, TextItemSt *t)
{
    TransferKjFontPCToTQ5Mc(body, t, DEVFONT_SIZE_KANJI, w->hdr, w->u.wPrinterType, w->u.wDensity);
}

BYTE Back(const TextItemSt *t) { return (t->dwFlags & TXF_BACKGROUND) ? 1 : 0; }

} // namespace

void KjTextSizeToTq5FnP(TextItemSt *t, void *kanjiBody)
{
    BYTE *k = (BYTE *)kanjiBody;
    k[2] = (BYTE)(t->wDirection & TXD_DIRECTION_MASK);
    WORD chars = (WORD)(t->wLength / 2);
    memcpy(k + 16, &chars, 2);
    if (t->wLength > TQCONV_VALUE_MAX) t->wLength = TQCONV_VALUE_MAX;
}

int FillTq5NumBodyFnI(const TextItemSt *t, void *numBody, int kind)
{
    Tq5NumBodySt *n = (Tq5NumBodySt *)numBody;
    n->bDirection = (BYTE)((t->wDirection & TXD_DIRECTION_MASK) | 0x80);
    n->bFormat = (BYTE)(Tq5NumFormatCodeFnUB(t->dwFlags, TqNumOptionFnUB(t, kind)) | Back(t));
    n->wChars = t->wLength;
    return 0;
}

namespace {

/* The date fields common to the roman date bodies: direction byte. */
BYTE DateDirection(const TextItemSt *t)
{
    const TextDateAreaSt &d = t->date;
    return (BYTE)((t->wDirection & 3) | (d.bOrder & 3) << 2 | (d.bMonthStyle & 3) << 4 |
                  (d.bYearZero & 1) << 6 | (d.bYearStyle & 1) << 7);
}

BYTE StyleCode(BYTE s) { return s == 3 ? 5 : s == 5 ? 3 : s; }

short BaseYear(const TextDateAreaSt &d, BYTE yearStyle)
{
    return (yearStyle == 1 || yearStyle == 2) ? (short)d.wBaseYear : 0;
}

/* The day offset of a shifted date: at 18 (fixed), 20 (column) or 40 (item). */
int DaySource(const FmtItemSt *it, const TqConvBodySt *b, BYTE *body, WORD *source)
{
    memset(body + 18, 0, 25);
    switch (it->bKindSrc & ITEM_SRC_MASK) {
    case ITEM_SRC_FIXED: {
        char text[16] = {};
        DWORD n = TqConvTextLenFnDW(b, TEXT_AT_VALUE);
        memcpy(text, b->ab + TEXT_AT_VALUE, n < 15 ? n : 15);
        short days = (short)atoi(text);
        memcpy(body + 18, &days, 2);
        *source = PSRC_FIXED;
        return VAL_DONE;
    }
    case ITEM_SRC_DBCOLUMN: {
        DWORD n = TqConvTextLenFnDW(b, TEXT_AT_VALUE);
        if (n >= 20) return VAL_FAIL;
        memcpy(body + 20, b->ab + TEXT_AT_VALUE, n);
        *source = (WORD)(PSRC_DBCOLUMN | PsrcSlotCodeFnUB((BYTE)(it->wFlags & ITEM_FLAG_NIBBLE), 1));
        return VAL_DONE;
    }
    case ITEM_SRC_ITEM: {
        WORD n = (WORD)(b->ab[TEXT_AT_VALUE] | b->ab[TEXT_AT_VALUE + 1] << 8);
        if (n > 255) return VAL_FAIL;
        body[40] = (BYTE)n;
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

/* One designer item into the next entry. 0 or 0xFFFF (last error set). */
short WriteItem(Tq5WriterSt *w, const FmtItemSt *items, int i, const BYTE *data)
{
    const FmtItemSt *it = &items[i];
    TqConvBodySt b;
    if (!TqConvLoadBodyFnBL(w->hdr, it, data, &b)) return TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, TRUE);
    DWORD room = 0;
    BYTE *body = BeginTqFmtItemFnPUB(&w->img, &room);
    if (!body) return (short)0xFFFF;
    if (room > TQ5_MAX_BODY + 4) room = TQ5_MAX_BODY + 4;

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

    switch (kind) {
    case ITEM_KIND_TEXT:
        if (kanji) {
            pk = (BYTE)(PKIND_KTEXT | print);
            Tq5KjTextBodySt *k = (Tq5KjTextBodySt *)body;
            KjTextSizeToTq5FnP(&t, k);
            Kanji(w, k, &t);
            k->bDirection = (BYTE)((t.wDirection & 3) | (t.dwFlags & TXF_BOLD ? 0x40 : 0) |
                                   (t.dwFlags & TXF_KANJI_OPTION ? 0x80 : 0));
            k->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Back(&t));
            k->bVertical = (t.dwFlags & TXF_VERTICAL) ? 1 : 0;
        } else {
            pk = (BYTE)(PKIND_TEXT | print);
            Tq5RmTextBodySt *rm = (Tq5RmTextBodySt *)body;
            Roman(w, rm, &t, RomanMode(it));
            rm->bDirection = (BYTE)(t.wDirection & 3);
            if (it->wFlags & 0x40) rm->bDirection |= (BYTE)(0x80 | (t.opt.bOption ? 0x40 : 0));
            rm->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Back(&t));
        }
        r = TqConvPutValueFnI(body, room, TQ5_BODY_VALUE, it, &b, TEXT_AT_VALUE, t.wLength, TRUE, &source, &used);
        break;

    case ITEM_KIND_BARCODE: {
        const BarcodeItemSt *bc = (const BarcodeItemSt *)b.ab;
        int bt = bc->bBarcodeType;
        int sym;
        switch (bt) {
        case BT_CODE39: case BT_ITF: case BT_EAN8: case BT_EAN13: case BT_UPCA: case BT_NW7: sym = bt; break;
        case BT_CODE128:     sym = TQSYM_CODE128; break;
        case BT_MATRIX2OF5:  sym = TQSYM_MATRIX25; break;
        case BT_GS1_128:     sym = TQSYM_GS1_128; break;
        default:             sym = -1; break;
        }
        if (sym < 0) {
            source = src == ITEM_SRC_PRINTER ? PSRC_JOIN : 0;
            vlen = it->wValueLength;
            break;
        }
        pk = (BYTE)(PKIND_BARCODE | print);
        Tq5BarcodeBodySt *o = (Tq5BarcodeBodySt *)body;
        o->bSymbology = (BYTE)sym;
        o->bModule = TqModuleDots(u, bc->wNarrowWidth);
        unsigned wide10 = (unsigned)o->bModule * bc->wRatio;
        o->bWide = (BYTE)(wide10 / 10 + (wide10 % 10 >= 5 ? 1 : 0));
        short h = TqDots(u, bc->wBarHeight);
        o->nBarHeight = h;
        o->bDirection = (BYTE)(bc->wDirection & 3);
        BYTE check = 0;
        if (sym == TQSYM_GS1_128) check = 1;
        else if (bc->dwFlags & BCF_CHECK) check = (bc->dwFlags & BCF_CHECK_VARIANT) ? 2 : 1;
        o->bCheck = (BYTE)(check | (bc->bCheckMethod & BC_CHECK_METHOD_MASK) << 2);
        o->bOptions = (BYTE)((bc->dwFlags >> 1) & 3);
        if (sym == TQSYM_CODE39 && b.ab[32]) o->bOptions |= 0x04;
        if (bc->dwFlags & BCF_TRIM) o->bOptions |= 0x40;
        if (!print) o->bOptions |= TQ5_BC_NOT_PRINTED;
        if (sym == TQSYM_GS1_128) o->bOptions |= (BYTE)(bc->bCheckMethod & BC_GS1_OPTION_MASK);
        short x = TqDots(u, bc->sX), y = TqDots(u, bc->sY);
        int e = (bc->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) ? TqDots(u, 28) : 0;
        TqFlipToPrinterFnV(bc->wDirection, L, h, e, &x, &y);
        o->nX = x;
        o->nY = y;
        if (sym == TQSYM_GS1_128) {
            unsigned len = bc->wDataLength;
            if (bc->bCheckMethod & BC_GS1_OPTION_MASK)
                for (int p = 0; p < 4; p++) if (bc->bGs1Parts & (1 << p)) len += 2;
            o->wLength = (WORD)len;
            const BYTE *gs = b.ab + BARCODE_ITEM_SIZE;
            if (b.dwSize <= BARCODE_ITEM_SIZE || !CheckTqGsStructFnBL(gs, b.dwSize - BARCODE_ITEM_SIZE)) {
                r = VAL_FAIL;
                break;
            }
            WORD total = (WORD)(gs[0] | gs[1] << 8);
            if (TQ5_BODY_VALUE + (DWORD)total > room) { r = VAL_FAIL; break; }
            memcpy(body + TQ5_BODY_VALUE, gs, total);
            o->dwHriOffset = TQ5_BODY_VALUE;
            source = PSRC_JOIN;
            vlen = it->wValueLength + 1;
            used = TQ5_BODY_VALUE + total;
            break;
        }
        o->wLength = bc->wDataLength;
        DWORD hri = 0, hriLen = 0;
        if (sym == TQSYM_CODE128) {
            hri = bc->at32.wHriOffset;
            if (hri >= b.dwSize) hri = 0, hriLen = 0;
            else hriLen = TqConvTextLenFnDW(&b, hri);
            o->wLength = (WORD)hriLen;
        }
        r = TqConvPutValueFnI(body, room, TQ5_BODY_VALUE, it, &b, BARCODE_ITEM_SIZE, it->wValueLength, FALSE, &source, &used);
        if (r == VAL_DONE && sym == TQSYM_CODE128) {
            if (used + hriLen + 1 > room || used > 255) { r = VAL_FAIL; break; }
            body[16] = (BYTE)used;
            memcpy(body + used, b.ab + hri, hriLen);
            used += hriLen + 1;
        }
        break;
    }

    case ITEM_KIND_LINE:
    case ITEM_KIND_BOX: {
        const ShapeItemSt *s = (const ShapeItemSt *)b.ab;
        int shape = s->dwFlags & SHF_KIND_MASK;
        BOOL white = s->dwColor == 0xFFFFFF;
        if (shape == SHF_SLANTED) {
            pk = PKIND_LINE;
            Tq5LineBodySt *o = (Tq5LineBodySt *)body;
            o->bWhite = white ? 1 : 0;
            o->nX1 = TqDots(u, s->sX);
            o->nY1 = (short)(L - TqDots(u, s->sY));
            o->nX2 = TqDots(u, s->sX + s->sWidth);
            o->nY2 = (short)(L - TqDots(u, s->sY + s->sHeight));
            o->nLineWidth = TqDots(u, s->wLineWidth);
            if (s->dwFlags & SHF_CAPTION) source = PSRC_CAPTION;
        } else {
            short left = s->sWidth < 0 ? (s->sX + s->sWidth < 1 ? 0 : TqDots(u, s->sX + s->sWidth)) : TqDots(u, s->sX);
            WORD width = (WORD)TqDots(u, abs(s->sWidth));
            WORD height = (WORD)TqDots(u, abs(s->sHeight));
            short y = (short)(L - TqDots(u, s->sY) - (s->sHeight >= 0 ? height : 0));
            if (shape == SHF_FILLED_BOX) {
                pk = s->dwColor == 0 ? PKIND_TQ5_BOX_BLACK : PKIND_BOX;
                Tq5BoxBodySt *o = (Tq5BoxBodySt *)body;
                o->nX = left; o->nY = y; o->wWidth = width; o->wHeight = height;
            } else {
                pk = PKIND_FRAME;
                Tq5FrameBodySt *o = (Tq5FrameBodySt *)body;
                o->bPen = s->bPenStyle;
                o->bWhite = white ? 0x80 : 0;
                o->nX = left; o->nY = y; o->wWidth = width; o->wHeight = height;
                o->nLineWidth = TqDots(u, s->wLineWidth);
                if (s->dwFlags & SHF_CAPTION) source = PSRC_CAPTION;
            }
        }
        vlen = 0;
        used = 20;
        break;
    }

    case ITEM_KIND_IMAGE: {
        const ImageItemSt *im = (const ImageItemSt *)b.ab;
        pk = PKIND_IMAGE;
        Tq5ImageBodySt *o = (Tq5ImageBodySt *)body;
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
            if (n >= MAX_PATH || !TqConvPrinterRefFnBL((memcpy(path, b.ab + IMAGE_AT_PATH, n), path), ".BMP",
                                                      (char *)body + TQ5_IMAGE_REF)) {
                r = VAL_FAIL;
                break;
            }
            used = 51;
            break;
        }
        case ITEM_SRC_DBCOLUMN: case ITEM_SRC_PRINTER:
            r = TqConvPutValueFnI(body, room, TQ5_BODY_VALUE, it, &b, IMAGE_AT_PATH, 0, FALSE, &source, &used);
            break;
        case ITEM_SRC_JOIN:
            /* A joined picture keeps no item numbers in its body. */
            source = PSRC_JOIN;
            used = TQ5_BODY_VALUE;
            break;
        default:
            r = VAL_UNHANDLED;
        }
        break;
    }

    case ITEM_KIND_DATE:
    case ITEM_KIND_SHIFTDATE: {
        const TextDateAreaSt &d = t.date;
        BOOL time = kind == ITEM_KIND_DATE && d.bTimeItem;
        BYTE fmt = (BYTE)(Tq5DateFormatCodeFnUB(t.dwFlags) | Back(&t));
        source = PSRC_PRINTER;
        if (!kanji) {
            Roman(w, body, &t, DEVFONT_SIZE_ROMAN1);
            BYTE chars = body[14];
            if (kind == ITEM_KIND_SHIFTDATE) {
                pk = (BYTE)(PKIND_SHIFTDATE | print);
                Tq5ShiftDateBodySt *o = (Tq5ShiftDateBodySt *)body;
                o->bDirection = DateDirection(&t);
                o->bFormat = (BYTE)(fmt | StyleCode(d.bStyle) << 3 | ((t.dwFlags >> 14) & 3) << 6);
                o->wCharsComp = (WORD)(chars | (d.bComposition & 0x0F) << 8 | (d.bAmPm & 1 ? 0x1000 : 0));
                if (DaySource(it, &b, body, &source) == VAL_FAIL) { r = VAL_FAIL; break; }
                o->nYearBase = BaseYear(d, d.bLatinYearStyle);
                used = 44;
            } else if (time) {
                pk = (BYTE)(PKIND_TIME | print);
                Tq5TimeBodySt *o = (Tq5TimeBodySt *)body;
                o->bDirection = (BYTE)(t.wDirection & 3);
                o->bFormat = (BYTE)(fmt | (d.bStyle & 1) << 3 | (d.bComposition & 3) << 4);
                o->bChars = chars;
                body[15] = 0;
                used = 20;
            } else {
                pk = (BYTE)(PKIND_DATE | print);
                Tq5DateBodySt *o = (Tq5DateBodySt *)body;
                o->bDirection = DateDirection(&t);
                o->bFormat = (BYTE)(fmt | StyleCode(d.bStyle) << 3);
                o->bChars = chars;
                o->bComposition = d.bComposition;
                o->nYearBase = BaseYear(d, d.bLatinYearStyle);
                used = 20;
            }
        } else {
            KjTextSizeToTq5FnP(&t, body);
            Kanji(w, body, &t);
            BYTE bold = (t.dwFlags & TXF_BOLD) ? 0x40 : 0;
            BYTE vertical = (t.dwFlags & TXF_VERTICAL) ? 1 : 0;
            body[14] = vertical;
            if (kind == ITEM_KIND_SHIFTDATE) {
                pk = (BYTE)(PKIND_KSHIFTDATE | print);
                Tq5KShiftDateBodySt *o = (Tq5KShiftDateBodySt *)body;
                o->bDirection = (BYTE)((t.wDirection & 3) | (d.bComposition & 0x0F) << 2 | bold |
                                       (d.bYearZero & 1 ? 0x80 : 0));
                o->bFormat = (BYTE)(fmt | (d.bStyle & 1) << 3 | ((t.dwFlags >> 14) & 3) << 4 | (d.bAmPm & 1 ? 0x40 : 0));
                if (DaySource(it, &b, body, &source) == VAL_FAIL) { r = VAL_FAIL; break; }
                o->nYearBase = BaseYear(d, d.bYearStyle);
                memcpy(o->achEra, d.cEra, 4);
                used = 47;
            } else if (time) {
                pk = (BYTE)(PKIND_KTIME | print);
                Tq5KTimeBodySt *o = (Tq5KTimeBodySt *)body;
                o->bDirection = (BYTE)((t.wDirection & 3) | bold);
                o->bFormat = (BYTE)(fmt | (d.bStyle & 1) << 3 | (d.bComposition & 3) << 4);
                used = 20;
            } else {
                pk = (BYTE)(PKIND_KDATE | print);
                Tq5KDateBodySt *o = (Tq5KDateBodySt *)body;
                o->bDirection = (BYTE)((t.wDirection & 3) | (d.bComposition & 7) << 2 | bold |
                                       (d.bYearZero & 1 ? 0x80 : 0));
                o->bFormat = (BYTE)(fmt | (d.bStyle & 1) << 3);
                o->nYearBase = BaseYear(d, d.bYearStyle);
                memcpy(o->achEra, d.cEra, 4);
                used = 26;
            }
        }
        break;
    }

    case ITEM_KIND_QUANTITY: case ITEM_KIND_SERIAL: case ITEM_KIND_COUNTER:
    case ITEM_KIND_PRTVALUE: case ITEM_KIND_TOTAL: case ITEM_KIND_CALC: {
        Tq5NumBodySt *o = (Tq5NumBodySt *)body;
        Roman(w, o, &t, DEVFONT_SIZE_ROMAN2);
        FillTq5NumBodyFnI(&t, o, kind);
        vlen = t.wLength;
        source = PSRC_PRINTER;
        used = 20;
        const TextOptionAreaSt &op = t.opt;
        switch (kind) {
        case ITEM_KIND_QUANTITY: pk = PKIND_QUANTITY; break;
        case ITEM_KIND_SERIAL: {
            pk = PKIND_SERIAL;
            int32_t start, step;
            memcpy(&start, b.ab + TEXT_AT_SERIAL_START, 4);
            memcpy(&step, b.ab + TEXT_AT_SERIAL_STEP, 4);
            if (start < -32768 || start > 65535 || step < -32768 || step > 65535) { r = VAL_FAIL; break; }
            o->u.serial.wStart = (WORD)start;
            o->u.serial.wStep = (WORD)step;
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
                int c = sub == COUNTER_FMT_B ? 1 : 0;
                const FmtCountersSt &fc = w->hdr->counters;
                o->u.counter.dwValue = (uint32_t)fc.lValue[c];
                o->u.counter.nStep = (int16_t)fc.lStep[c];
                o->u.counter.dwMinimum = (uint32_t)fc.lMin[c];
                o->u.counter.dwMaximum = (uint32_t)fc.lMax[c];
                used = 30;
            }
            break;
        }
        case ITEM_KIND_PRTVALUE: {
            pk = PKIND_PRTVALUE;
            BYTE cls = op.bOption;
            w->bClasses |= (BYTE)(cls & TQ5_HF_CLASSES);
            if (cls == 1) o->bFormat |= (BYTE)((op.bDecimals & 7) << 3);
            else if (cls == 2) o->bDirection |= (BYTE)((op.bDecimals & 3) << 2);
            else if (cls == 4) {
                o->bSetting3 = (BYTE)(op.bDecimals & 7);
                o->bFormat |= (BYTE)((op.bRounding & 3) << 6);
            } else o->bDirection |= (BYTE)((op.bDecimals & 1) << 4);
            break;
        }
        case ITEM_KIND_TOTAL: {
            pk = PKIND_TOTAL;
            o->bFormat |= (BYTE)((op.bDecimals & 7) << 3);
            WORD n = (WORD)(b.ab[TEXT_AT_TOTAL_ITEM] | b.ab[TEXT_AT_TOTAL_ITEM + 1] << 8);
            o->u.total.dwItem = n;
            break;
        }
        case ITEM_KIND_CALC: {
            pk = PKIND_CALC;
            o->bFormat |= (BYTE)((op.bDecimals & 7) << 3);
            o->bFormat |= op.bRounding == 0 ? 0x40 : op.bRounding == 2 ? 0x80 : 0;
            WORD a = (WORD)(b.ab[TEXT_AT_CALC_OPERAND1] | b.ab[TEXT_AT_CALC_OPERAND1 + 1] << 8);
            WORD c = (WORD)(b.ab[TEXT_AT_CALC_OPERAND2] | b.ab[TEXT_AT_CALC_OPERAND2 + 1] << 8);
            if (a > 255 || c > 255) { r = VAL_FAIL; break; }
            o->u.calc.bItem1 = (BYTE)a;
            o->u.calc.bOperator = (BYTE)((t.dwFlags & TXF_CALC_OP_MASK) >> TXF_CALC_OP_SHIFT);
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
        if (kanji) {
            pk = (BYTE)(PKIND_KDBLOOKUP | print);
            Tq5KLookupBodySt *o = (Tq5KLookupBodySt *)body;
            KjTextSizeToTq5FnP(&t, o);
            Kanji(w, o, &t);
            o->bDirection = (BYTE)((t.wDirection & 3) | (t.dwFlags & TXF_BOLD ? 0x40 : 0));
            o->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Back(&t));
            o->bVertical = (t.dwFlags & TXF_VERTICAL) ? 1 : 0;
            o->bKeyItem = (BYTE)key;
            if (!TqConvPrinterRefFnBL(path, ".DBS", o->szDbRef)) r = VAL_FAIL;
        } else {
            pk = (BYTE)(PKIND_DBLOOKUP | print);
            Tq5LookupBodySt *o = (Tq5LookupBodySt *)body;
            Roman(w, o, &t, RomanMode(it));
            o->bDirection = (BYTE)((t.wDirection & 3) | (it->wFlags & 0x40 ? 0x80 : 0));
            o->bFormat = (BYTE)(Tq5LookupFormatCodeFnUB(t.dwFlags) | Back(&t));
            o->bKeyItem = (BYTE)key;
            if (!TqConvPrinterRefFnBL(path, ".DBS", o->szDbRef)) r = VAL_FAIL;
        }
        source = PSRC_JOIN;
        vlen = t.wLength;
        used = 43;
        break;
    }

    case ITEM_KIND_QR:
    case ITEM_KIND_PDF417: {
        const Code2DItemSt *c = (const Code2DItemSt *)b.ab;
        BYTE module = TqModuleDots(u, c->wCellWidth);
        BYTE flags[6];
        DWORD valueAt = TQ5_BODY_VALUE;
        if (kind == ITEM_KIND_QR) {
            pk = (BYTE)(PKIND_TQ5_QR | print);
            Tq5QrBodySt *o = (Tq5QrBodySt *)body;
            o->bMark = 25;
            o->bModule = module;
            o->bRatio = (BYTE)(c->wModuleRatio * module / 10);
            o->nHeight = TqDots(u, c->wRowHeight);
            o->bDirection = (BYTE)(c->wDirection & 3);
            o->bOptions = (BYTE)((print ? 1 : 0) | (c->dwFlags & C2F_QR_OPTION2 ? 0x02 : 0) | (c->bErrorLevel & 3) << 2);
            if (src == ITEM_SRC_DBCOLUMN) o->bOptions |= 0x40;
            if (src == ITEM_SRC_JOIN) o->bOptions |= 0x80;
            o->nX = TqDots(u, c->sX);
            o->nY = TqDots(u, c->sY);
            o->wLength = c->wDataLength;
            TqConvJoinFlagsFnV(&b, b.dwSize >= 72, flags);
        } else {
            pk = (BYTE)(PKIND_TQ5_PDF417 | print);
            Tq5Pdf417BodySt *o = (Tq5Pdf417BodySt *)body;
            o->bModule = module;
            o->bRowFactor = (c->bPdfOptions & 0x10) ? c->pdf.bAspectRatio : 3;
            o->nRows = (short)c->wModuleRatio;
            o->bEcc = c->bErrorLevel;
            o->bSetting33 = c->pdf.bPdfValue33;
            o->bSetting34 = c->pdf.bPdfValue34;
            o->bOptions = (BYTE)((print ? 0x01 : 0) | (c->bPdfOptions & 0x10 ? 0x02 : 0) |
                                 (c->pdf.bPdfValue33 ? 0x04 : 0) | (c->pdf.bPdfValue34 ? 0x08 : 0) |
                                 (c->bErrorLevel ? 0x10 : 0) | (c->bPdfOptions & 0x04 ? 0x20 : 0));
            if (src == ITEM_SRC_DBCOLUMN) o->bOptions |= 0x80;
            if (src == ITEM_SRC_JOIN) o->bJoin = 1;
            o->bDirection = (BYTE)(c->wDirection & 3);
            o->nX = TqDots(u, c->sX);
            o->nY = TqDots(u, c->sY);
            o->wLength = c->wDataLength;
            TqConvJoinFlagsFnV(&b, TRUE, flags);
        }
        r = TqConvPutValueFnI(body, room, valueAt, it, &b, CODE2D_ITEM_SIZE, it->wValueLength, FALSE, &source, &used);
        if (r == VAL_DONE && src == ITEM_SRC_JOIN) {
            memcpy(body + valueAt + 6, flags, 6);
            used = valueAt + 12;
        }
        break;
    }

    case ITEM_KIND_DBFIELD: {
        pk = (BYTE)(PKIND_TQ5_DBFIELD | print);
        Tq5RmTextBodySt *o = (Tq5RmTextBodySt *)body;
        Roman(w, o, &t, RomanMode(it));
        o->bDirection = (BYTE)((t.wDirection & 3) | (it->wFlags & 0x40 ? 0x80 : 0));
        o->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Back(&t));
        FmtItemSt asColumn = *it;
        asColumn.bKindSrc = (BYTE)(kind | ITEM_SRC_DBCOLUMN);
        r = TqConvPutValueFnI(body, room, TQ5_BODY_VALUE, &asColumn, &b, TEXT_AT_VALUE, 0, FALSE, &source, &used);
        break;
    }

    case ITEM_KIND_END:
        pk = PKIND_END;
        vlen = 0;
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

short WriteTq5FmtFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data, int withPrefix)
{
    if (!CheckPrinterNameLen(path)) return (short)0xFFFF;
    Tq5WriterSt *w = (Tq5WriterSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *w);
    if (!w) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, TRUE);
    if (InitTqFmtImageFnSW(&w->img, TQFORM_TQ5, TQFMT_QUIET) != 0) {
        HeapFree(GetProcessHeap(), 0, w);
        QvSetLastError(ZS_MSG_NO_MEMORY);
        return (short)0xFFFF;
    }
    w->hdr = hdr;
    TqConvUnitsFnV(&w->u, hdr->wPrtType, hdr);
    GetFontFamiliesFnV(hdr->wPrtType);

    Tq5FmtHeaderSt &h = w->img.header.tq5;
    h.wWidthMm = (WORD)(hdr->wLabelWidth / 10);
    h.wLengthMm = (WORD)(hdr->wLabelLength / 10);
    h.wSideMm = (WORD)(hdr->wSide84 / 10);
    h.nOffsetX = TqDots(&w->u, hdr->sOffsetX);
    h.nOffsetY = (short)-TqDots(&w->u, hdr->sOffsetY);
    h.nEndMarkItem = hdr->sEndItem;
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
        h.bFlags = (BYTE)(TQ5_HF_SIGN | TQ5_HF_ALWAYS | (hdr->sEndItem != -1 ? TQ5_HF_ENDMARK : 0) | w->bClasses);
        w->img.bPrefix = withPrefix ? TRUE : FALSE;
        w->img.prefix.bModel = Tq5PrefixModelFnUB(hdr->wPrtType);
        if (withPrefix && (hdr->wPrintFlags & 0x1000)) {
            TqpBlockSt &k = w->img.block;
            k.bSetting858 = hdr->bPrtSetting858;
            k.bSetting860 = hdr->bPrtSetting860;
            k.bSetting862 = (BYTE)hdr->sPrtSetting862;
            k.bPrintFlags = TqPrintFlagsFromFmtFnUB(hdr->wPrintFlags);
            k.bFlags2 = (hdr->wPrintFlags & 0x800) ? 1 : 0;
            k.bSetting868 = hdr->bPrtSetting868;
            k.bSetting869 = hdr->bPrtSetting869;
            w->img.bBlock = TRUE;
        }
    }
    rc = TqConvFinishWriteFnSW(&w->img, path, rc);
    HeapFree(GetProcessHeap(), 0, w);
    return rc;
}

short ConvertZoltoTqFmtFnSW(const char *fmtPath, const char *printerPath, int withPrefix)
{
    return TqConvFromDesignerFnSW(fmtPath, printerPath, withPrefix, WriteTq5FmtFnSW);
}
