/* TQ5 printer form back to a designer label format (version '3'): every
 * printer entry becomes one designer item with its body rebuilt in 0.1 mm
 * and the designer's y axis. */
#include "convert/conversions.h"
#include "convert/fmtfileio.h"
#include "convert/tqconv.h"
#include "convert/tqconvread.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"
#include "msgids.h"
#include "tqbarcode.h"
#include <stdio.h>
#include <stdlib.h>



void SetTextDirFromTq5FnV(const void *kanjiBody, TextItemSt *t)
{
    t->wDirection = (WORD)(((const BYTE *)kanjiBody)[2] & 3);
}

namespace {

struct Tq5ReaderSt {
    TqFmtImageSt img;
    TqConvUnitsSt u;
    TqConvOutSt out;
    FmtHeaderSt *hdr;
    int nFmtCounters;
};

/* Format flags of the designer from a format code (bits 1-2). */
DWORD FormatFlags(BYTE code)
{
    switch (code & 6) {
    case 2:  return 8;
    case 4:  return 12;
    case 6:  return 16;
    default: return 0;
    }
}

DWORD DateFormatFlags(BYTE code)
{
    switch (code & 6) {
    case 0:  return 4;
    case 2:  return 8;
    case 4:  return 12;
    default: return 0;
    }
}

void RomanBack(Tq5ReaderSt *r, void *body, TextItemSt *t, int mode)
{
    TransferRmFontTQ5ToPCMc(body, t, (BYTE)mode, r->hdr, r->u.wPrinterType, r->u.wDensity);
}

void KanjiBack(Tq5ReaderSt *r, void *body, TextItemSt *t)
{
    TransferKjFontTQ5ToPCMc(body, t, DEVFONT_SIZE_KANJI, r->hdr, r->u.wPrinterType, r->u.wDensity);
}

/* Roman text-like common bytes: direction, option, background, format. */
WORD RomanTextBack(Tq5ReaderSt *r, BYTE *pb, TextItemSt *t)
{
    t->wDirection = (WORD)(pb[1] & 3);
    if (pb[1] & 0x40) {
        t->opt.bOption = 1;
        t->dwFlags |= TXF_ROMAN_OPTION;
    }
    if (pb[2] & 1) t->dwFlags |= TXF_BACKGROUND;
    t->dwFlags |= FormatFlags(pb[2]);
    RomanBack(r, pb, t, (pb[1] & 0x80) ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1);
    return (WORD)((pb[1] & 0x80) ? 0x40 : 0);
}

WORD KanjiTextBack(Tq5ReaderSt *r, BYTE *pb, TextItemSt *t)
{
    SetTextDirFromTq5FnV(pb, t);
    if (pb[2] & 0x40) t->dwFlags |= TXF_BOLD;
    if (pb[2] & 0x80) t->dwFlags |= TXF_KANJI_OPTION;
    if (pb[14] & 1) t->dwFlags |= TXF_VERTICAL;
    if (pb[3] & 1) t->dwFlags |= TXF_BACKGROUND;
    t->dwFlags |= FormatFlags(pb[3]);
    KanjiBack(r, pb, t);
    return 0x20;
}

} // namespace

void FillNumFromTq5FnP(void *numBody, TextItemSt *t, int kind)
{
    const BYTE *pb = (const BYTE *)numBody;
    t->wDirection = (WORD)(pb[1] & 3);
    if (pb[2] & 1) t->dwFlags |= TXF_BACKGROUND;
    BYTE *option = &t->opt.bOption;
    if (kind == ITEM_KIND_TOTAL) option = &t->opt.bRounding;
    else if (kind == ITEM_KIND_PRTVALUE) option = &t->opt.bPrtValueOption;
    else if (kind == ITEM_KIND_CALC) option = &t->opt.bCalcOption;
    switch (pb[2] & 6) {
    case 2:  *option = 2; t->dwFlags |= TXF_NUM_OPTION2; break;
    case 4:  t->dwFlags |= 12; break;
    default: t->dwFlags |= 4; break;
    }
    t->wLength = (WORD)(pb[14] | pb[15] << 8);
}

namespace {

/* One printer entry into designer item i. 0 or 0xFFFF. */
short ReadItem(Tq5ReaderSt *r, int i, FmtItemSt *items, DWORD mode)
{
    TqFmtEntrySt e;
    GetTqFmtEntryFnBL(&r->img, i, &e);
    DWORD psize = 0;
    const BYTE *src = GetTqFmtBodyFnPUB(&r->img, i, &psize);
    BYTE pb[TQ5_MAX_BODY + 4 + 64] = {};
    memcpy(pb, src, psize < TQ5_MAX_BODY + 4 ? psize : TQ5_MAX_BODY + 4);

    TqConvDesignerSt d;
    TqConvBeginFnV(&d, e.wValueLength);
    TextItemSt &t = *(TextItemSt *)d.ab;
    BYTE code = PKIND_CODE(e.bKind);
    WORD print = (e.bKind & PKIND_PRINT) ? ITEM_FLAG_PRINT : 0;
    int L = r->u.nLabelDmm;
    const TqConvUnitsSt *u = &r->u;
    BOOL quiet = (mode & TQ5_READ_QUIET) != 0;

    switch (code) {
    case PKIND_CODE(PKIND_NONE):
        d.bKindSrc = ITEM_KIND_NONE;
        d.wFlags = print;
        break;

    case PKIND_CODE(PKIND_TEXT):
    case PKIND_CODE(PKIND_KTEXT): {
        BOOL kanji = code == PKIND_CODE(PKIND_KTEXT);
        d.wFlags = (WORD)(print | (kanji ? KanjiTextBack(r, pb, &t) : RomanTextBack(r, pb, &t)));
        DWORD len = kanji ? e.wValueLength : (DWORD)(pb[14] | pb[15] << 8);
        TqConvSourceBackFnV(&d, ITEM_KIND_TEXT, &e, pb, psize, TQ5_BODY_VALUE, TEXT_AT_VALUE, len, kanji, TRUE);
        break;
    }

    case PKIND_CODE(PKIND_BARCODE): {
        const Tq5BarcodeBodySt *o = (const Tq5BarcodeBodySt *)pb;
        BarcodeItemSt &bc = *(BarcodeItemSt *)d.ab;
        bc.dwFlags = (DWORD)((o->bOptions & 3) * 2 | (o->bOptions & 0x40 ? BCF_TRIM : 0));
        static const BYTE bt[] = {BT_CODE39, BT_ITF, BT_EAN8, BT_EAN13, BT_UPCA, BT_NW7,
                                  BT_CODE128, BT_MATRIX2OF5, BT_GS1_128};
        bc.bBarcodeType = o->bSymbology < sizeof bt ? bt[o->bSymbology] : o->bSymbology;
        BOOL gs1 = o->bSymbology == TQSYM_GS1_128;
        if ((o->bCheck & 3) == 1) bc.dwFlags |= BCF_CHECK;
        else if ((o->bCheck & 3) == 2) bc.dwFlags |= BCF_CHECK | BCF_CHECK_VARIANT;
        bc.bCheckMethod = (BYTE)(o->bCheck >> 2);
        bc.wNarrowWidth = (WORD)(o->bModule * 10000u / u->wDensity);
        bc.wRatio = (WORD)(o->bModule ? o->bWide * 10 / o->bModule : 25);
        short h = TqDmm(u, o->nBarHeight);
        bc.wBarHeight = (WORD)h;
        bc.wDirection = o->bDirection;
        short x = TqDmm(u, o->nX), y = TqDmm(u, o->nY);
        int eRoom = (o->bOptions & 3) ? 28 : 0;
        TqFlipFromPrinterFnV(o->bDirection, L, h, eRoom, &x, &y);
        bc.sX = x;
        bc.sY = y;
        BOOL check = (bc.dwFlags & BCF_CHECK) != 0;
        if (o->bSymbology == TQSYM_CODE128) bc.wDataLength = (WORD)(check && e.wValueLength ? e.wValueLength - 1 : e.wValueLength);
        else bc.wDataLength = o->wLength;
        if (o->bSymbology == TQSYM_CODE39 && (o->bOptions & 0x04)) d.ab[32] = 1;
        d.wFlags = (WORD)((o->bOptions & TQ5_BC_NOT_PRINTED) ? 0 : ITEM_FLAG_PRINT);
        if (check && !gs1) d.wFlags |= 0x40;
        if (gs1) {
            const BYTE *gs = pb + TQ5_BODY_VALUE;
            WORD total = (WORD)(gs[0] | gs[1] << 8);
            d.bKindSrc = ITEM_KIND_BARCODE | ITEM_SRC_JOIN;
            memcpy(d.ab + BARCODE_ITEM_SIZE, gs, total);
            d.dwSize = BARCODE_ITEM_SIZE + total;
            bc.bCheckMethod = (BYTE)((bc.bCheckMethod & BC_CHECK_METHOD_MASK) | (o->bOptions & BC_GS1_OPTION_MASK));
            const Tq5GsStructSt *g = (const Tq5GsStructSt *)gs;
            for (int p = 0; p < TQGS_PARTS; p++) {
                if (!g->aPart[p].bPresent) continue;
                bc.bGs1Parts |= (BYTE)(1 << p);
                bc.sGs1Ai[p] = (int16_t)atoi((const char *)gs + g->aPart[p].wOffset);
                if ((o->bOptions & BC_GS1_OPTION_MASK) && bc.wDataLength >= 2) bc.wDataLength -= 2;
            }
            break;
        }
        TqConvSourceBackFnV(&d, ITEM_KIND_BARCODE, &e, pb, psize, TQ5_BODY_VALUE, BARCODE_ITEM_SIZE,
                            e.wValueLength, FALSE, FALSE);
        if (o->bSymbology == TQSYM_CODE128 && d.dwSize) {
            DWORD hriAt = TQ5_BODY_VALUE + TqConvPrinterValueSizeFnDW(&e, TQ5_BODY_VALUE);
            if (WORD at = TqConvAppendTextFnUW(&d, pb, psize, hriAt)) bc.at32.wHriOffset = at;
        }
        break;
    }

    case PKIND_CODE(PKIND_FRAME): {
        const Tq5FrameBodySt *o = (const Tq5FrameBodySt *)pb;
        ShapeItemSt &s = *TqConvShapeBackFnP(&d, u, &e, L, ITEM_KIND_LINE, SHF_BOX, o->nX, o->nY, o->wWidth, o->wHeight);
        s.bPenStyle = o->bPen;
        s.wLineWidth = (WORD)dot2dmm_ru(o->nLineWidth, (short)u->wDensity);
        s.dwColor = (o->bWhite & 0x80) ? 0xFFFFFF : 0;
        break;
    }

    case PKIND_CODE(PKIND_BOX): {
        const Tq5BoxBodySt *o = (const Tq5BoxBodySt *)pb;
        ShapeItemSt &s =
            *TqConvShapeBackFnP(&d, u, &e, L, ITEM_KIND_LINE, SHF_FILLED_BOX, o->nX, o->nY, o->wWidth, o->wHeight);
        s.wLineWidth = 1;
        if (e.bKind == PKIND_TQ5_BOX_BLACK) s.dwColor = 0;
        else {
            s.dwColor = 0xFFFFFF;
            s.bPattern = 1;
        }
        break;
    }

    case PKIND_CODE(PKIND_LINE): {
        const Tq5LineBodySt *o = (const Tq5LineBodySt *)pb;
        ShapeItemSt &s = *(ShapeItemSt *)d.ab;
        d.bKindSrc = ITEM_KIND_BOX;
        s.dwFlags = SHF_SLANTED | ((e.wSource & PSRC_CLASS_MASK) == PSRC_CAPTION ? SHF_CAPTION : 0);
        s.wLineWidth = (WORD)dot2dmm_ru(o->nLineWidth, (short)u->wDensity);
        s.sX = TqDmm(u, o->nX1);
        s.sY = (short)(L - TqDmm(u, o->nY1));
        s.sWidth = (short)(TqDmm(u, o->nX2) - s.sX);
        s.sHeight = (short)((L - TqDmm(u, o->nY2)) - s.sY);
        s.dwColor = (o->bWhite & 1) ? 0xFFFFFF : 0;
        d.wFlags = ITEM_FLAG_PRINT;
        d.wValueLength = 0;
        d.dwSize = SHAPE_ITEM_SIZE;
        break;
    }

    case PKIND_CODE(PKIND_IMAGE):
        TqConvImageBackFnV(&d, u, &e, pb, psize, TQ5_IMAGE_REF, TQ5_BODY_VALUE);
        break;

    case PKIND_CODE(PKIND_DATE): case PKIND_CODE(PKIND_KDATE):
    case PKIND_CODE(PKIND_TIME): case PKIND_CODE(PKIND_KTIME):
    case PKIND_CODE(PKIND_SHIFTDATE): case PKIND_CODE(PKIND_KSHIFTDATE): {
        TextDateAreaSt &dt = t.date;
        BOOL kanji = (e.bKind & PKIND_KANJI) != 0;
        BOOL shift = code == PKIND_CODE(PKIND_SHIFTDATE) || code == PKIND_CODE(PKIND_KSHIFTDATE);
        BOOL time = code == PKIND_CODE(PKIND_TIME) || code == PKIND_CODE(PKIND_KTIME);
        int tmplMode = code == PKIND_CODE(PKIND_DATE) ? 0 : code == PKIND_CODE(PKIND_KDATE) ? 1
                     : code == PKIND_CODE(PKIND_TIME) ? 2 : code == PKIND_CODE(PKIND_KTIME) ? 3
                     : code == PKIND_CODE(PKIND_SHIFTDATE) ? 4 : 5;
        d.bKindSrc = (BYTE)((shift ? ITEM_KIND_SHIFTDATE : ITEM_KIND_DATE) | ITEM_SRC_PRINTER);
        d.wFlags = (WORD)(print | (kanji ? 0x20 : 0));
        short year = 0;
        if (!kanji) {
            t.wDirection = (WORD)(pb[1] & 3);
            if (pb[2] & 1) t.dwFlags |= TXF_BACKGROUND;
            t.dwFlags |= DateFormatFlags(pb[2]);
            RomanBack(r, pb, &t, DEVFONT_SIZE_ROMAN1);
            if (time) {
                dt.bStyle = (BYTE)((pb[2] >> 3) & 1);
                dt.bComposition = (BYTE)((pb[2] >> 4) & 3);
            } else {
                dt.bOrder = (BYTE)((pb[1] >> 2) & 3);
                dt.bMonthStyle = (BYTE)((pb[1] >> 4) & 3);
                dt.bYearZero = (BYTE)((pb[1] >> 6) & 1);
                dt.bYearStyle = (BYTE)((pb[1] >> 7) & 1);
                BYTE style = (BYTE)((pb[2] >> 3) & 7);
                dt.bStyle = style == 3 ? 5 : style == 5 ? 3 : style;
            }
            if (code == PKIND_CODE(PKIND_DATE)) {
                dt.bComposition = pb[15];
                memcpy(&year, pb + 16, 2);
            } else if (shift) {
                WORD w = (WORD)(pb[14] | pb[15] << 8);
                dt.bComposition = (BYTE)((w >> 8) & 0x0F);
                dt.bAmPm = (w & 0x1000) ? 1 : 0;
                t.dwFlags |= (DWORD)((pb[2] >> 6) & 3) << 14;
                memcpy(&year, pb + 41, 2);
            }
        } else {
            SetTextDirFromTq5FnV(pb, &t);
            if (pb[2] & 0x40) t.dwFlags |= TXF_BOLD;
            if (pb[14] & 1) t.dwFlags |= TXF_VERTICAL;
            if (pb[3] & 1) t.dwFlags |= TXF_BACKGROUND;
            t.dwFlags |= DateFormatFlags(pb[3]);
            KanjiBack(r, pb, &t);
            dt.bStyle = (BYTE)((pb[3] >> 3) & 1);
            if (time) dt.bComposition = (BYTE)((pb[3] >> 4) & 3);
            else {
                dt.bYearZero = (BYTE)((pb[2] >> 7) & 1);
                dt.bComposition = (BYTE)((pb[2] >> 2) & (shift ? 0x0F : 7));
            }
            if (code == PKIND_CODE(PKIND_KDATE)) {
                memcpy(&year, pb + 20, 2);
                memcpy(dt.cEra, pb + 22, 4);
            } else if (shift) {
                t.dwFlags |= (DWORD)((pb[3] >> 4) & 3) << 14;
                dt.bAmPm = (pb[3] & 0x40) ? 1 : 0;
                memcpy(&year, pb + 41, 2);
                memcpy(dt.cEra, pb + 43, 4);
            }
        }
        if (time) dt.bTimeItem = 1;
        else {
            BYTE ys = year == 0 ? 0 : year == 2000 ? 2 : 1;
            if (kanji) dt.bYearStyle = ys;
            else dt.bLatinYearStyle = ys;
            dt.wBaseYear = (WORD)year;
        }
        DWORD tmplAt = shift ? TEXT_AT_SHIFTDATE_TMPL : TEXT_AT_VALUE;
        if (shift) {
            switch (e.wSource & PSRC_CLASS_MASK) {
            case PSRC_DBCOLUMN:
                d.bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_DBCOLUMN;
                d.wFlags |= SlotNibbleFromPsrcFnUB((BYTE)e.wSource);
                memcpy(d.ab + TEXT_AT_VALUE, pb + 20, 20);
                d.ab[TEXT_AT_VALUE + 19] = 0;
                break;
            case PSRC_JOIN:
                d.bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_ITEM;
                d.ab[TEXT_AT_VALUE] = pb[40];
                break;
            case PSRC_PRINTER:
                break;
            default: {
                short days;
                memcpy(&days, pb + 18, 2);
                d.bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_FIXED;
                snprintf((char *)d.ab + TEXT_AT_VALUE, 16, "%d", days);
                break;
            }
            }
        }
        WORD tmplLen = TqConvDateTemplateFnUW(tmplMode, &t, d.ab + tmplAt, TQCONV_BODY_ROOM - tmplAt, u->wPrinterType);
        d.dwSize = tmplAt + 2u * tmplLen;
        break;
    }

    case PKIND_CODE(PKIND_QUANTITY): case PKIND_CODE(PKIND_SERIAL): case PKIND_CODE(PKIND_COUNTER):
    case PKIND_CODE(PKIND_PRTVALUE): case PKIND_CODE(PKIND_TOTAL): case PKIND_CODE(PKIND_CALC): {
        static const BYTE kinds[] = {ITEM_KIND_QUANTITY, ITEM_KIND_SERIAL, ITEM_KIND_COUNTER,
                                     ITEM_KIND_PRTVALUE, ITEM_KIND_TOTAL, ITEM_KIND_CALC};
        int kind = kinds[code - PKIND_CODE(PKIND_QUANTITY)];
        const Tq5NumBodySt *o = (const Tq5NumBodySt *)pb;
        FillNumFromTq5FnP(pb, &t, kind);
        WORD chars = t.wLength;
        RomanBack(r, pb, &t, DEVFONT_SIZE_ROMAN2);
        t.wLength = chars;
        d.wFlags = (WORD)(0x40 | print);
        d.wValueLength = chars;
        d.dwSize = TEXT_ITEM_SIZE;
        TextOptionAreaSt &op = t.opt;
        switch (kind) {
        case ITEM_KIND_QUANTITY:
            d.bKindSrc = ITEM_KIND_QUANTITY | ITEM_SRC_PRINTER;
            break;
        case ITEM_KIND_SERIAL: {
            d.bKindSrc = ITEM_KIND_SERIAL | ITEM_SRC_ITEM;
            int32_t start = o->u.serial.wStart, step = (int16_t)o->u.serial.wStep;
            memcpy(d.ab + TEXT_AT_SERIAL_START, &start, 4);
            memcpy(d.ab + TEXT_AT_SERIAL_STEP, &step, 4);
            d.dwSize = 140;
            break;
        }
        case ITEM_KIND_COUNTER: {
            d.bKindSrc = ITEM_KIND_COUNTER | ITEM_SRC_PRINTER;
            int cs = e.wSource & 7;
            int sub = COUNTER_GLOBAL1;
            if (cs >= 2 && cs <= 4) sub = COUNTER_DBSLOT1 + cs - 2;
            else if (cs == 1) {
                int c = r->nFmtCounters++ == 1 ? 1 : 0;
                sub = c ? COUNTER_FMT_B : COUNTER_FMT_A;
                if (r->nFmtCounters <= 2) {
                    FmtCountersSt &fc = r->hdr->counters;
                    fc.lValue[c] = (int32_t)o->u.counter.dwValue;
                    fc.lStep[c] = o->u.counter.nStep;
                    fc.lMin[c] = (int32_t)o->u.counter.dwMinimum;
                    fc.lMax[c] = (int32_t)o->u.counter.dwMaximum;
                }
            }
            d.wFlags |= (WORD)sub;
            break;
        }
        case ITEM_KIND_PRTVALUE: {
            d.bKindSrc = ITEM_KIND_PRTVALUE | ITEM_SRC_PRINTER;
            BYTE cls = (BYTE)(r->img.header.tq5.bFlags & TQ5_HF_CLASSES);
            if (cls >= 3) cls = 4;
            op.bOption = cls;
            if (cls == 0) op.bDecimals = (BYTE)((pb[1] >> 4) & 1);
            else if (cls == 1) op.bDecimals = (BYTE)((pb[2] >> 3) & 7);
            else if (cls == 2) op.bDecimals = (BYTE)((pb[1] >> 2) & 3);
            else {
                op.bDecimals = (BYTE)(pb[3] & 7);
                op.bRounding = (BYTE)((pb[2] >> 6) & 3);
            }
            break;
        }
        case ITEM_KIND_TOTAL:
        case ITEM_KIND_CALC: {
            BYTE dec = (BYTE)((pb[2] >> 3) & 7);
            op.bDecimals = dec;
            op.bOption = (BYTE)(chars - (dec ? dec + 1 : 0));
            if (kind == ITEM_KIND_TOTAL) {
                d.bKindSrc = ITEM_KIND_TOTAL | ITEM_SRC_ITEM;
                WORD n = (WORD)o->u.total.dwItem;
                memcpy(d.ab + TEXT_AT_TOTAL_ITEM, &n, 2);
                d.dwSize = 130;
            } else {
                d.bKindSrc = ITEM_KIND_CALC | ITEM_SRC_ITEM;
                BYTE rb = pb[2] & 0xC0;
                op.bRounding = rb == 0 ? 1 : rb == 0x40 ? 0 : rb == 0x80 ? 2 : 0;
                op.bPrtValueOption = 3;
                WORD a = o->u.calc.bItem1, c = o->u.calc.bItem2;
                memcpy(d.ab + TEXT_AT_CALC_OPERAND1, &a, 2);
                memcpy(d.ab + TEXT_AT_CALC_OPERAND2, &c, 2);
                t.dwFlags = (t.dwFlags & ~(DWORD)TXF_CALC_OP_MASK) | (DWORD)(o->u.calc.bOperator & 7) << TXF_CALC_OP_SHIFT;
                d.dwSize = 148;
            }
            break;
        }
        }
        break;
    }

    case PKIND_CODE(PKIND_LINK): {
        d.bKindSrc = ITEM_KIND_LINK | ITEM_SRC_ITEM;
        d.wFlags = 0;
        WORD n = pb[0];
        memcpy(d.ab, &n, 2);
        DWORD len = 0;
        while (1 + len < psize && pb[1 + len]) len++;
        memcpy(d.ab + 2, pb + 1, len);
        d.wValueLength = (n != 0 && (int)n - 1 < i) ? items[n - 1].wValueLength : 0;
        d.dwSize = len + 3;
        break;
    }

    case PKIND_CODE(PKIND_DBLOOKUP):
    case PKIND_CODE(PKIND_KDBLOOKUP): {
        BOOL kanji = code == PKIND_CODE(PKIND_KDBLOOKUP);
        d.bKindSrc = ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM;
        d.wFlags = (WORD)(print | (kanji ? KanjiTextBack(r, pb, &t) : RomanTextBack(r, pb, &t)));
        if (!kanji) t.wLength = (WORD)(pb[14] | pb[15] << 8);
        WORD key = pb[19];
        memcpy(d.ab + TEXT_AT_LOOKUP_KEY, &key, 2);
        char path[MAX_PATH];
        TqConvRefFromPrinterFnV((const char *)pb + 20, psize > 20 ? psize - 20 : 0, path, sizeof path);
        DWORD n = (DWORD)strlen(path);
        memcpy(d.ab + TEXT_AT_LOOKUP_REF, path, n);
        d.wValueLength = t.wLength;
        d.dwSize = 162 + n;
        break;
    }

    case PKIND_CODE(PKIND_TQ5_QR): {
        const Tq5QrBodySt *o = (const Tq5QrBodySt *)pb;
        Code2DItemSt &c = *(Code2DItemSt *)d.ab;
        c.bPdfOptions = 9;
        c.bErrorLevel = (BYTE)((o->bOptions >> 2) & 3);
        if ((pb[7] & 3) == 1) c.dwFlags |= C2F_CHECK;
        else if ((pb[7] & 3) == 2) c.dwFlags |= C2F_CHECK | 0x10;
        c.wCellWidth = (WORD)(o->bModule * 10000u / u->wDensity);
        c.wModuleRatio = (WORD)(o->bModule ? o->bRatio * 10 / o->bModule : 25);
        c.wRowHeight = (WORD)TqDmm(u, o->nHeight);
        c.sX = TqDmm(u, o->nX);
        c.sY = TqDmm(u, o->nY);
        c.wDataLength = o->wLength;
        c.wDirection = (WORD)(o->bDirection & 3);
        d.wFlags = (WORD)(((o->bOptions & 1) ? ITEM_FLAG_PRINT : 0) | ((c.dwFlags & C2F_CHECK) ? 0x40 : 0));
        TqConvSourceBackFnV(&d, ITEM_KIND_QR, &e, pb, psize, TQ5_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength, FALSE, FALSE);
        if ((e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
            memcpy(d.ab + 112, pb + TQ5_BODY_VALUE + 6, 6);
            d.dwSize = 136;
        }
        break;
    }

    case PKIND_CODE(PKIND_TQ5_PDF417): {
        const Tq5Pdf417BodySt *o = (const Tq5Pdf417BodySt *)pb;
        Code2DItemSt &c = *(Code2DItemSt *)d.ab;
        c.bSymbology = C2_SYMBOL_PDF_FROM_PRINTER;
        unsigned um = o->bModule * 10000u / u->wDensity;
        c.wCellWidth = (WORD)um;
        if (o->bOptions & 0x02) {
            c.wRowHeight = (WORD)(um * o->bRowFactor);
            c.bPdfOptions |= 0x10;
            c.pdf.bAspectRatio = o->bRowFactor;
        } else {
            c.wRowHeight = (WORD)(um * 3);
            c.pdf.bAspectRatio = 3;
        }
        c.sX = TqDmm(u, o->nX);
        c.sY = TqDmm(u, o->nY);
        c.wDataLength = o->wLength;
        c.wDirection = o->bDirection;
        if (o->bOptions & 0x20) c.bPdfOptions |= 0x04;
        if (o->bOptions & 0x04) c.pdf.bPdfValue33 = o->bSetting33;
        if (o->bOptions & 0x08) c.pdf.bPdfValue34 = o->bSetting34;
        if (o->bOptions & 0x10) c.bErrorLevel = o->bEcc;
        c.wModuleRatio = (WORD)o->nRows;
        d.wFlags = (o->bOptions & 1) ? ITEM_FLAG_PRINT : 0;
        TqConvSourceBackFnV(&d, ITEM_KIND_PDF417, &e, pb, psize, TQ5_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength, FALSE, FALSE);
        if ((e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
            for (int j = 0; j < 6; j++)
                c.bJoinRaw[j / 2] |= (BYTE)((pb[TQ5_BODY_VALUE + 6 + j] & 0x0F) << (j % 2 ? 4 : 0));
            d.dwSize = 76;
        }
        break;
    }

    case PKIND_CODE(PKIND_TQ5_DBFIELD): {
        d.wFlags = (WORD)(print | RomanTextBack(r, pb, &t));
        t.wLength = (WORD)(pb[14] | pb[15] << 8);
        TqFmtEntrySt asColumn = e;
        if ((asColumn.wSource & PSRC_CLASS_MASK) != PSRC_DBCOLUMN) asColumn.wSource = PSRC_DBCOLUMN;
        TqConvSourceBackFnV(&d, ITEM_KIND_DBFIELD, &asColumn, pb, psize, TQ5_BODY_VALUE, TEXT_AT_VALUE, 0, FALSE, TRUE);
        d.wValueLength = t.wLength;
        break;
    }

    case PKIND_CODE(PKIND_END):
        d.bKindSrc = ITEM_KIND_END;
        d.wFlags = 0;
        d.wValueLength = 0;
        break;

    default:
        d.bKindSrc = 0;
        d.wFlags = 0;
        d.wValueLength = 0;
        d.dwSize = 0;
        break;
    }

    if (d.bTooLong) TqConvItemMessageFnV(ZS_MSG_TEXT_TOO_LONG, i, quiet);
    return TqConvPlaceFnSW(&r->out, i, &d, quiet);
}

} // namespace

short ReadTq5FmtFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode)
{
    BOOL quiet = (mode & TQ5_READ_QUIET) != 0;
    Tq5ReaderSt *r = (Tq5ReaderSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *r);
    if (!r) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, quiet);
    if (InitTqFmtImageFnSW(&r->img, TQFORM_TQ5, quiet ? TQFMT_QUIET : 0) != 0) {
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }
    DWORD imgMode = ((mode & 0xFF) == TQ5_READ_PREFIX ? TQFMT_READ_PREFIX : TQFMT_READ_PREAMBLE) |
                    (quiet ? TQFMT_QUIET : 0);
    short rc = ReadTqFmtImageFnSW(path, &r->img, imgMode);
    if (rc == 0 && r->img.wItemCount > TQFMT_MAX_ITEMS) rc = TqConvFailFnSW(ZS_MSG_OVERFLOW, path, quiet);
    if (rc != 0) {
        FreeTqFmtImageFnV(&r->img);
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }

    if (r->img.bPrefix) hdr->wPrtType = r->img.prefix.bModel;
    else if (r->img.bPreamble)
        hdr->wPrtType = (r->img.abPreamble[TQ_PREAMBLE_MODEL_BYTE] & TQ_PREAMBLE_MODEL_BIT) ? 4 : 0;
    if (r->img.bBlock) {
        const TqpBlockSt &k = r->img.block;
        hdr->bPrtSetting858 = k.bSetting858;
        hdr->bPrtSetting860 = k.bSetting860;
        hdr->sPrtSetting862 = k.bSetting862;
        hdr->bPrtSetting868 = k.bSetting868;
        hdr->bPrtSetting869 = k.bSetting869;
        hdr->wPrintFlags = (WORD)(FmtPrintFlagsFromTqFnUW(k.bPrintFlags) | ((k.bFlags2 & 1) ? 0x800 : 0) | 0x1000);
    }

    SetWaitCursorFnV(1);
    const Tq5FmtHeaderSt &h = r->img.header.tq5;
    hdr->wItemCount = r->img.wItemCount;
    hdr->wLabelWidth = (WORD)(h.wWidthMm * 10);
    hdr->wLabelLength = (WORD)(h.wLengthMm * 10);
    hdr->wSide84 = (WORD)(h.wSideMm * 10);
    r->hdr = hdr;
    TqConvUnitsFnV(&r->u, hdr->wPrtType, hdr);
    GetFontFamiliesFnV(hdr->wPrtType);
    hdr->sOffsetX = TqDmm(&r->u, h.nOffsetX);
    hdr->sOffsetY = (short)-TqDmm(&r->u, h.nOffsetY);
    hdr->sEndItem = h.nEndMarkItem;
    for (int s = 0; s < 3; s++)
        TqConvRefFromPrinterFnV(h.aszDbRef[s], TQ_REF_SIZE, hdr->szDbsFile[s], sizeof hdr->szDbsFile[s]);

    TqConvOutInitFnV(&r->out, items, data);
    for (int i = 0; rc == 0 && i < r->img.wItemCount; i++) rc = ReadItem(r, i, items, mode);
    SetWaitCursorFnV(0);
    if (rc == 0) TqConvFinishHeaderFnV(hdr, &r->out);
    FreeTqFmtImageFnV(&r->img);
    HeapFree(GetProcessHeap(), 0, r);
    return rc == 0 ? 0 : (short)0xFFFF;
}

short ReadTq5FmtRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    return TqConvReadRetryFnSW(path, hdr, items, data, ReadTq5FmtFnSW);
}

short ConvertTq5toZolFmtFnSW(const char *printerPath, const char *fmtPath, int printerType)
{
    return TqConvToDesignerFnSW(printerPath, fmtPath, printerType, ReadTq5FmtRetryFnSW);
}
