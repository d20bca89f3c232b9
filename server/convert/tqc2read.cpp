/* TQC2 printer form back to a designer label format (version '3'): the
 * TQ5 reading with the 198-byte header's carried settings, the 16-byte
 * common text blocks and the GS1 DataBar barcodes of this form. */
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



namespace {

struct TqC2ReaderSt {
    TqFmtImageSt img;
    TqConvUnitsSt u;
    TqConvOutSt out;
    FmtHeaderSt *hdr;
    int nFmtCounters;
    TqConvDesignerSt designer;         /* the item being rebuilt */
    BYTE abBody[0x10000 + 64];         /* a copy of the printer body, 0 behind it */
};

DWORD FormatFlags(BYTE code)
{
    return code >= 1 && code <= 4 ? (DWORD)code * 4 : 0;
}

/* The common block back into the text item; the designer item flags. */
WORD RomanBack(TqC2ReaderSt *r, BYTE *pb, TextItemSt *t, int kind)
{
    const TqC2TextBlockSt *b = (const TqC2TextBlockSt *)pb;
    t->wDirection = (WORD)(b->bDirection & 3);
    if (b->bFlags & TQC2_TB_BACK) t->dwFlags |= TXF_BACKGROUND;
    BYTE *option = &t->opt.bOption;
    if (kind == ITEM_KIND_TOTAL) option = &t->opt.bRounding;
    else if (kind == ITEM_KIND_PRTVALUE) option = &t->opt.bPrtValueOption;
    else if (kind == ITEM_KIND_CALC) option = &t->opt.bCalcOption;
    if (kind != ITEM_KIND_DATE && kind != ITEM_KIND_SHIFTDATE)
        *option = (BYTE)((*option & ~3) | ((b->bFlags >> 2) & 3));
    t->dwFlags |= FormatFlags(b->bFormat);
    BOOL font2 = (b->bFlags & TQC2_TB_RM_FONT2) != 0;
    TransferRmFontTQC2ToPCMc(pb, t, font2 ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1, r->hdr, r->u.wPrinterType,
                             r->u.wDensity);
    t->wLength = b->wChars;
    return (WORD)(font2 ? 0x40 : 0);
}

WORD KanjiBack(TqC2ReaderSt *r, BYTE *pb, TextItemSt *t)
{
    const TqC2TextBlockSt *b = (const TqC2TextBlockSt *)pb;
    t->wDirection = (WORD)(b->bDirection & 3);
    if (b->bFlags & TQC2_TB_BACK) t->dwFlags |= TXF_BACKGROUND;
    if (b->bFlags & TQC2_TB_KJ_VERTICAL) t->dwFlags |= TXF_VERTICAL;
    if (b->bFlags & TQC2_TB_KJ_BOLD) t->dwFlags |= TXF_BOLD;
    if (b->bFlags & TQC2_TB_KJ_DOUBLE) t->dwFlags |= TXF_KANJI_OPTION;
    t->dwFlags |= FormatFlags(b->bFormat);
    TransferKjFontTQC2ToPCMc(pb, t, DEVFONT_SIZE_KANJI, r->hdr, r->u.wPrinterType, r->u.wDensity);
    DWORD len = 2u * b->wChars;
    t->wLength = (WORD)(len > TQCONV_VALUE_MAX ? TQCONV_VALUE_MAX : len);
    return 0x20;
}

short ReadItem(TqC2ReaderSt *r, int i, FmtItemSt *items, DWORD mode)
{
    TqFmtEntrySt e;
    GetTqFmtEntryFnBL(&r->img, i, &e);
    DWORD psize = 0;
    const BYTE *src = GetTqFmtBodyFnPUB(&r->img, i, &psize);
    BYTE *pb = r->abBody;
    if (psize > 0x10000) psize = 0x10000;
    memcpy(pb, src, psize);
    memset(pb + psize, 0, 64);
    TqConvDesignerSt *dp = &r->designer;
    TqConvDesignerSt &d = *dp;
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
        d.wFlags = (WORD)(print | (kanji ? KanjiBack(r, pb, &t) : RomanBack(r, pb, &t, ITEM_KIND_TEXT)));
        TqConvSourceBackFnV(&d, ITEM_KIND_TEXT, &e, pb, psize, TQC2_TEXT_VALUE, TEXT_AT_VALUE, t.wLength, FALSE, FALSE);
        break;
    }

    case PKIND_CODE(PKIND_BARCODE): {
        const TqBarcodeBodySt *o = (const TqBarcodeBodySt *)pb;
        BarcodeItemSt &bc = *(BarcodeItemSt *)d.ab;
        static const BYTE bt[] = {BT_CODE39, BT_ITF, BT_EAN8, BT_EAN13, BT_UPCA, BT_NW7,
                                  BT_CODE128, BT_MATRIX2OF5, BT_GS1_128, BT_UPCE, BT_DATABAR, BT_DATABAR_EXPANDED};
        BYTE type = o->bSymbology < sizeof bt ? bt[o->bSymbology] : o->bSymbology;
        if (o->bSymbology == TQSYM_DATABAR) type = (BYTE)(BT_DATABAR + (o->bDataBarVariant & 3));
        bc.bBarcodeType = type;
        BOOL dataBar = o->bSymbology == TQSYM_DATABAR || o->bSymbology == TQSYM_DATABAR_EXP;
        BOOL gs = dataBar || o->bSymbology == TQSYM_GS1_128;
        bc.dwFlags = (DWORD)((o->bHri & 3) * 2 | ((o->bOptions & 0x01) ? BCF_TRIM : 0) | (o->bWrap ? BCF_TQC2_OPTION : 0));
        if (o->bCheck == 1 && !gs) bc.dwFlags |= BCF_CHECK;
        else if (o->bCheck == 2 && !gs) bc.dwFlags |= BCF_CHECK | BCF_CHECK_VARIANT;
        bc.bCheckMethod = (BYTE)(o->bCheckMethod & BC_CHECK_METHOD_MASK);
        if (gs) bc.bCheckMethod |= (BYTE)(o->bHri & BC_GS1_OPTION_MASK);
        bc.wNarrowWidth = (WORD)(o->bModule * 10000u / u->wDensity);
        bc.wRatio = (WORD)(o->bModule ? o->bWide * 10 / o->bModule : 25);
        bc.wDirection = o->bDirection;
        bc.bDataBarSetting = o->bDataBarSetting;
        BOOL across = (o->bDirection & 1) != 0;
        bc.sWidth = TqDmm(u, across ? o->nExtentAcross : o->nExtentAlong);
        bc.sHeight = TqDmm(u, across ? o->nExtentAlong : o->nExtentAcross);
        short x = TqDmm(u, o->nX), y = TqDmm(u, o->nY);
        if (dataBar) {
            bc.wBarHeight = (WORD)o->nBarHeight;
            TqFlipFromPrinterFnV(o->bDirection, L, across ? bc.sWidth : bc.sHeight, 0, &x, &y);
            if (type != BT_DATABAR) bc.sDataBarParam1 = (int16_t)(o->bDataBarModule * 1000.0 / u->wDensity + 0.05);
            bc.wDataBarSegments = type == BT_DATABAR_EXPANDED ? o->bDataBarSegment
                                : (type == BT_DATABAR_STACKED || type == BT_DATABAR_LIMITED) ? 22 : 0;
        } else {
            short h = TqDmm(u, o->nBarHeight);
            bc.wBarHeight = (WORD)h;
            TqFlipFromPrinterFnV(o->bDirection, L, h, (o->bHri & 3) ? 28 : 0, &x, &y);
        }
        bc.sX = x;
        bc.sY = y;
        BOOL check = (bc.dwFlags & BCF_CHECK) != 0;
        if (o->bSymbology == TQSYM_CODE128) bc.wDataLength = (WORD)(check && e.wValueLength ? e.wValueLength - 1 : e.wValueLength);
        else bc.wDataLength = o->wLength;
        if (o->bOptions & 0x02) d.ab[32] = 1;
        d.wFlags = (WORD)((o->bPrinted ? ITEM_FLAG_PRINT : 0) | (check ? 0x40 : 0));
        if (gs) {
            const BYTE *g = pb + TQ_BODY_VALUE;
            WORD total = (WORD)(g[0] | g[1] << 8);
            d.bKindSrc = ITEM_KIND_BARCODE | ITEM_SRC_JOIN;
            if (BARCODE_ITEM_SIZE + (DWORD)total > TQCONV_BODY_ROOM) {
                d.dwSize = 0;
                break;
            }
            memcpy(d.ab + BARCODE_ITEM_SIZE, g, total);
            d.dwSize = BARCODE_ITEM_SIZE + total;
            const Tq5GsStructSt *gsh = (const Tq5GsStructSt *)g;
            for (int p = 0; p < TQGS_PARTS; p++) {
                if (!gsh->aPart[p].bPresent) continue;
                bc.bGs1Parts |= (BYTE)(1 << p);
                bc.sGs1Ai[p] = (int16_t)atoi((const char *)g + gsh->aPart[p].wOffset);
                if (!dataBar && (o->bHri & BC_GS1_OPTION_MASK) && bc.wDataLength >= 2) bc.wDataLength -= 2;
            }
            break;
        }
        TqConvSourceBackFnV(&d, ITEM_KIND_BARCODE, &e, pb, psize, TQ_BODY_VALUE, BARCODE_ITEM_SIZE, e.wValueLength,
                            FALSE, FALSE);
        if (o->bSymbology == TQSYM_CODE128 && d.dwSize && o->bHriOffset) {
            if (WORD at = TqConvAppendTextFnUW(&d, pb, psize, o->bHriOffset)) bc.at32.wHriOffset = at;
        }
        break;
    }

    case PKIND_CODE(PKIND_FRAME): {
        const TqFrameBodySt *o = (const TqFrameBodySt *)pb;
        ShapeItemSt &s = *TqConvShapeBackFnP(&d, u, &e, L, ITEM_KIND_LINE, SHF_BOX, o->nX, o->nY, o->nWidth, o->nHeight);
        s.bPenStyle = o->bPen;
        s.wLineWidth = (WORD)dot2dmm_ru(o->nLineWidth, (short)u->wDensity);
        s.dwColor = (o->bWhite & TQ_SHAPE_WHITE) ? 0xFFFFFF : 0;
        break;
    }

    case PKIND_CODE(PKIND_BOX): {
        const TqBoxBodySt *o = (const TqBoxBodySt *)pb;
        ShapeItemSt &s =
            *TqConvShapeBackFnP(&d, u, &e, L, ITEM_KIND_LINE, SHF_FILLED_BOX, o->nX, o->nY, o->nWidth, o->nHeight);
        s.wLineWidth = 1;
        if (o->bWhite & TQ_SHAPE_WHITE) {
            s.dwColor = 0xFFFFFF;
            s.bPattern = 1;
        }
        break;
    }

    case PKIND_CODE(PKIND_LINE): {
        const TqLineBodySt *o = (const TqLineBodySt *)pb;
        ShapeItemSt &s = *(ShapeItemSt *)d.ab;
        d.bKindSrc = ITEM_KIND_BOX;
        s.dwFlags = SHF_SLANTED | ((e.wSource & PSRC_CLASS_MASK) == PSRC_CAPTION ? SHF_CAPTION : 0);
        s.wLineWidth = (WORD)dot2dmm_ru(o->nLineWidth, (short)u->wDensity);
        s.sX = TqDmm(u, o->nX1);
        s.sY = (short)(L - TqDmm(u, o->nY1));
        s.sWidth = (short)(TqDmm(u, o->nX2) - s.sX);
        s.sHeight = (short)((L - TqDmm(u, o->nY2)) - s.sY);
        s.dwColor = (o->bWhite & TQ_SHAPE_WHITE) ? 0xFFFFFF : 0;
        d.wFlags = ITEM_FLAG_PRINT;
        d.wValueLength = 0;
        d.dwSize = SHAPE_ITEM_SIZE;
        break;
    }

    case PKIND_CODE(PKIND_IMAGE):
        TqConvImageBackFnV(&d, u, &e, pb, psize, TQ_BODY_VALUE, TQ_BODY_VALUE);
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
        int kind = shift ? ITEM_KIND_SHIFTDATE : ITEM_KIND_DATE;
        d.wFlags = (WORD)(print | (kanji ? KanjiBack(r, pb, &t) : RomanBack(r, pb, &t, kind)));
        short year = 0;
        const TqDayOffsetUn *day = NULL;
        if (time) {
            const TqC2TimeBodySt *o = (const TqC2TimeBodySt *)pb;
            dt.bComposition = (BYTE)(o->bComposition & 3);
            dt.bStyle = o->bLeadField ? 1 : 0;
            dt.bTimeItem = 1;
        } else if (code == PKIND_CODE(PKIND_DATE)) {
            const TqC2DateBodySt *o = (const TqC2DateBodySt *)pb;
            year = o->nYearBase;
            dt.bYearZero = (BYTE)(o->bLeadZero & 1);
            dt.bYearStyle = (BYTE)((o->bLeadZero >> 1) & 1);
            dt.bOrder = o->bOrder;
            dt.bComposition = o->bComposition;
            dt.bStyle = o->bStyle;
            dt.bMonthStyle = o->bMonthStyle;
        } else if (code == PKIND_CODE(PKIND_KDATE)) {
            const TqC2KDateBodySt *o = (const TqC2KDateBodySt *)pb;
            year = o->nYearBase;
            dt.bYearZero = (BYTE)(o->bLeadZero & 1);
            dt.bComposition = o->bComposition;
            dt.bStyle = o->bStyle;
            memcpy(dt.cEra, o->achEra, 4);
        } else if (!kanji) {
            const TqC2ShiftDateBodySt *o = (const TqC2ShiftDateBodySt *)pb;
            year = o->nYearBase;
            dt.bYearZero = (BYTE)(o->bLeadZero & 1);
            dt.bYearStyle = (BYTE)((o->bLeadZero >> 1) & 1);
            dt.bOrder = o->bOrder;
            dt.bComposition = o->bComposition;
            dt.bStyle = o->bStyle;
            dt.bMonthStyle = o->bMonthStyle;
            t.dwFlags |= (DWORD)(o->bTextFlags & 3) << 14;
            dt.bAmPm = (BYTE)(o->bAmPm & 1);
            dt.bShift86 = o->bSetting86;
            dt.bShift85 = o->bSetting85;
            day = &o->day;
        } else {
            const TqC2KShiftDateBodySt *o = (const TqC2KShiftDateBodySt *)pb;
            year = o->nYearBase;
            dt.bYearZero = (BYTE)(o->bFlags & 1);
            dt.bAmPm = (BYTE)((o->bFlags >> 1) & 1);
            dt.bComposition = o->bComposition;
            dt.bStyle = o->bStyle;
            memcpy(dt.cEra, o->achEra, 4);
            t.dwFlags |= (DWORD)(o->bTextFlags & 3) << 14;
            dt.bShift86 = o->bSetting86;
            dt.bShift85 = o->bSetting85;
            day = &o->day;
        }
        if (!time) {
            BYTE ys = year == 0 ? 0 : year == 2000 ? 2 : 1;
            if (kanji) dt.bYearStyle = ys;
            else dt.bLatinYearStyle = ys;
            dt.wBaseYear = (WORD)year;
        }
        if (day) {
            switch (e.wSource & PSRC_CLASS_MASK) {
            case PSRC_DBCOLUMN:
                d.bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_DBCOLUMN;
                d.wFlags |= SlotNibbleFromPsrcFnUB((BYTE)e.wSource);
                memcpy(d.ab + TEXT_AT_VALUE, day->szColumn, 19);
                break;
            case PSRC_JOIN:
                d.bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_ITEM;
                d.ab[TEXT_AT_VALUE] = day->abRaw[0];
                break;
            case PSRC_PRINTER:
                break;
            default:
                d.bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_FIXED;
                snprintf((char *)d.ab + TEXT_AT_VALUE, 16, "%d", day->nDays);
                break;
            }
        }
        DWORD tmplAt = shift ? TEXT_AT_SHIFTDATE_TMPL : TEXT_AT_VALUE;
        WORD tmplLen = TqConvDateTemplateFnUW(tmplMode, &t, d.ab + tmplAt, TQCONV_BODY_ROOM - tmplAt, u->wPrinterType);
        d.dwSize = tmplAt + 2u * tmplLen;
        break;
    }

    case PKIND_CODE(PKIND_QUANTITY): case PKIND_CODE(PKIND_SERIAL): case PKIND_CODE(PKIND_COUNTER):
    case PKIND_CODE(PKIND_PRTVALUE): case PKIND_CODE(PKIND_TOTAL): case PKIND_CODE(PKIND_CALC): {
        static const BYTE kinds[] = {ITEM_KIND_QUANTITY, ITEM_KIND_SERIAL, ITEM_KIND_COUNTER,
                                     ITEM_KIND_PRTVALUE, ITEM_KIND_TOTAL, ITEM_KIND_CALC};
        int kind = kinds[code - PKIND_CODE(PKIND_QUANTITY)];
        const TqC2NumBodySt *o = (const TqC2NumBodySt *)pb;
        d.wFlags = (WORD)(print | RomanBack(r, pb, &t, kind));
        WORD chars = t.wLength;
        d.wValueLength = chars;
        d.dwSize = TEXT_ITEM_SIZE;
        TextOptionAreaSt &op = t.opt;
        switch (kind) {
        case ITEM_KIND_QUANTITY:
            d.bKindSrc = ITEM_KIND_QUANTITY | ITEM_SRC_PRINTER;
            break;
        case ITEM_KIND_SERIAL: {
            d.bKindSrc = ITEM_KIND_SERIAL | ITEM_SRC_ITEM;
            int32_t start = (uint16_t)o->u.serial.nStart, step = o->u.serial.nStep;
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
                const TqC2CounterBodySt *c = (const TqC2CounterBodySt *)pb;
                int k = r->nFmtCounters++ == 1 ? 1 : 0;
                sub = k ? COUNTER_FMT_B : COUNTER_FMT_A;
                if (r->nFmtCounters <= 2) {
                    FmtCountersSt &fc = r->hdr->counters;
                    fc.lValue[k] = (int32_t)c->dwValue;
                    fc.lStep[k] = c->nStep;
                    fc.lMin[k] = (int32_t)c->dwMinimum;
                    fc.lMax[k] = (int32_t)c->dwMaximum;
                }
            }
            d.wFlags |= (WORD)sub;
            break;
        }
        case ITEM_KIND_PRTVALUE:
            d.bKindSrc = ITEM_KIND_PRTVALUE | ITEM_SRC_PRINTER;
            op.bOption = r->img.header.tqc2.bPrtValue;
            op.bDecimals = o->u.prtvalue.bSetting69;
            op.bRounding = o->u.prtvalue.bSetting70;
            d.ab[77] = o->u.prtvalue.bSetting77;
            break;
        case ITEM_KIND_TOTAL:
        case ITEM_KIND_CALC: {
            BYTE dec = (BYTE)((kind == ITEM_KIND_TOTAL ? o->u.total.bDecimals : o->u.calc.bDecimals) & 7);
            op.bDecimals = dec;
            op.bOption = (BYTE)(chars - (dec ? dec + 1 : 0));
            if (kind == ITEM_KIND_TOTAL) {
                d.bKindSrc = ITEM_KIND_TOTAL | ITEM_SRC_ITEM;
                WORD n = o->u.total.bItem;
                memcpy(d.ab + TEXT_AT_TOTAL_ITEM, &n, 2);
                d.dwSize = 130;
            } else {
                d.bKindSrc = ITEM_KIND_CALC | ITEM_SRC_ITEM;
                BYTE rb = o->u.calc.bRounding;
                op.bRounding = rb == 1 ? 0 : rb == 2 ? 2 : 1;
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
        while (1 + len < psize && len < 64 && pb[1 + len]) len++;
        memcpy(d.ab + 2, pb + 1, len);
        d.wValueLength = (n != 0 && (int)n - 1 < i) ? items[n - 1].wValueLength : 0;
        d.dwSize = len + 3;
        break;
    }

    case PKIND_CODE(PKIND_DBLOOKUP):
    case PKIND_CODE(PKIND_KDBLOOKUP): {
        BOOL kanji = code == PKIND_CODE(PKIND_KDBLOOKUP);
        const TqC2LookupBodySt *o = (const TqC2LookupBodySt *)pb;
        d.bKindSrc = ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM;
        d.wFlags = (WORD)(print | (kanji ? KanjiBack(r, pb, &t) : RomanBack(r, pb, &t, ITEM_KIND_DBLOOKUP)));
        WORD key = o->bKeyItem;
        memcpy(d.ab + TEXT_AT_LOOKUP_KEY, &key, 2);
        char path[MAX_PATH];
        TqConvRefFromPrinterFnV(o->szDbRef, psize > 32 ? psize - 32 : 0, path, sizeof path);
        DWORD n = (DWORD)strlen(path);
        memcpy(d.ab + TEXT_AT_LOOKUP_REF, path, n);
        d.wValueLength = t.wLength;
        d.dwSize = 162 + n;
        break;
    }

    case PKIND_CODE(PKIND_QR): {
        const TqQrBodySt *o = (const TqQrBodySt *)pb;
        Code2DItemSt &c = *(Code2DItemSt *)d.ab;
        c.bPdfOptions = 9;
        c.wCellWidth = (WORD)(o->bModule * 10000u / u->wDensity);
        c.wModuleRatio = (WORD)(o->bModule ? o->bRatio * 10 / o->bModule : 25);
        c.wRowHeight = (WORD)TqDmm(u, o->nHeight);
        c.sX = TqDmm(u, o->nX);
        c.sY = TqDmm(u, o->nY);
        c.sWidth = TqDmm(u, o->nWidth);
        c.sHeight = TqDmm(u, o->nHeightDots);
        c.wDataLength = o->wLength;
        c.wDirection = (WORD)(o->bDirection & 3);
        c.bErrorLevel = (BYTE)(o->bEcc & 3);
        if (o->bOptions & 1) c.dwFlags |= C2F_TQC2_OPTION;
        d.wFlags = (o->bPrinted & 1) ? ITEM_FLAG_PRINT : 0;
        if ((e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
            d.bKindSrc = ITEM_KIND_QR | ITEM_SRC_JOIN;
            for (int j = 0; j < 24; j++) {
                d.ab[CODE2D_ITEM_SIZE + 2 * j] = pb[TQ_BODY_VALUE + j];
                d.ab[CODE2D_ITEM_SIZE + 48 + j] = pb[TQ_BODY_VALUE + 24 + j];
            }
            d.dwSize = 136;
            break;
        }
        TqConvSourceBackFnV(&d, ITEM_KIND_QR, &e, pb, psize, TQ_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength, FALSE, FALSE);
        break;
    }

    case PKIND_CODE(PKIND_PDF417): {
        const TqPdf417BodySt *o = (const TqPdf417BodySt *)pb;
        Code2DItemSt &c = *(Code2DItemSt *)d.ab;
        c.bSymbology = C2_SYMBOL_PDF_FROM_PRINTER;
        unsigned um = o->bModule * 10000u / u->wDensity;
        c.wCellWidth = (WORD)um;
        if (o->bOptions & 0x01) {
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
        c.wDirection = (WORD)(o->bDirection & 3);
        if (o->bOptions & 0x10) c.bPdfOptions |= 0x04;
        if (o->bOptions & 0x02) c.pdf.bPdfValue33 = o->bSetting33;
        if (o->bOptions & 0x04) c.pdf.bPdfValue34 = o->bSetting34;
        if (o->bOptions & 0x08) c.bErrorLevel = o->bEcc;
        c.wModuleRatio = o->wRows;
        d.wFlags = (o->bPrinted & 1) ? ITEM_FLAG_PRINT : 0;
        TqConvSourceBackFnV(&d, ITEM_KIND_PDF417, &e, pb, psize, TQ_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength, FALSE, FALSE);
        if ((e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
            for (int j = 0; j < 6; j++)
                c.bJoinRaw[j / 2] |= (BYTE)((pb[TQ_BODY_VALUE + 6 + j] & 0x0F) << (j % 2 ? 4 : 0));
            d.dwSize = 76;
        }
        break;
    }

    case PKIND_CODE(PKIND_DBFIELD): {
        d.wFlags = (WORD)(print | RomanBack(r, pb, &t, ITEM_KIND_DBFIELD));
        TqFmtEntrySt asColumn = e;
        if ((asColumn.wSource & PSRC_CLASS_MASK) != PSRC_DBCOLUMN) asColumn.wSource = PSRC_DBCOLUMN;
        TqConvSourceBackFnV(&d, ITEM_KIND_DBFIELD, &asColumn, pb, psize, TQC2_TEXT_VALUE, TEXT_AT_VALUE, 0, FALSE, TRUE);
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

    return TqConvPlaceFnSW(&r->out, i, &d, quiet);
}

} // namespace

short ReadTqC2FmtFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode)
{
    BOOL quiet = (mode & TQ5_READ_QUIET) != 0;
    TqC2ReaderSt *r = (TqC2ReaderSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *r);
    if (!r) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, quiet);
    if (InitTqFmtImageFnSW(&r->img, TQFORM_TQC2, quiet ? TQFMT_QUIET : 0) != 0) {
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }
    DWORD imgMode = ((mode & 0xFF) == TQ5_READ_PREFIX ? TQFMT_READ_PREFIX : TQFMT_READ_PREAMBLE) |
                    (quiet ? TQFMT_QUIET : 0);
    short rc = ReadTqFmtImageFnSW(path, &r->img, imgMode);
    if (rc != 0) {
        FreeTqFmtImageFnV(&r->img);
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }
    if (r->img.bPrefix) hdr->wPrtType = r->img.prefix.bModel;
    else if (r->img.bPreamble)
        hdr->wPrtType = (r->img.abPreamble[TQ_PREAMBLE_MODEL_BYTE] & TQ_PREAMBLE_MODEL_BIT) ? 4 : 0;

    SetWaitCursorFnV(1);
    const TqC2FmtHeaderSt &h = r->img.header.tqc2;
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
    hdr->bPrtSetting858 = h.bSetting858;
    hdr->bPrtSetting860 = h.bSetting860;
    WORD flags = FmtPrintFlagsFromTqFnUW(h.bPrintFlags);
    if (!(h.bPrintFlags & 0x70)) flags |= 0x2000;
    if (h.bPrintFlags2 & 1) flags |= 0x1000 | 0x800;
    hdr->wPrintFlags = flags;
    hdr->bPrtSetting868 = h.bSetting868;
    hdr->bPrtSetting869 = h.bSetting869;
    hdr->sPrtSetting862 = h.nSetting862;
    memcpy((BYTE *)hdr + 9, h.abCarried122, sizeof h.abCarried122);
    memcpy((BYTE *)hdr + 964, h.abCarried141, 25);
    memcpy(hdr->tq3k.bPrtBlock990, h.abCarried92, sizeof h.abCarried92);
    hdr->sPrtSetting1010 = h.nSetting1010;
    hdr->bPrtSetting963 = h.bPrtValue;
    hdr->bPrtSetting1012 = h.bSetting1012;

    TqConvOutInitFnV(&r->out, items, data);
    for (int i = 0; rc == 0 && i < r->img.wItemCount; i++) rc = ReadItem(r, i, items, mode);
    SetWaitCursorFnV(0);
    if (rc == 0) TqConvFinishHeaderFnV(hdr, &r->out);
    FreeTqFmtImageFnV(&r->img);
    HeapFree(GetProcessHeap(), 0, r);
    return rc == 0 ? 0 : (short)0xFFFF;
}

short ReadTqC2FmtRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    return TqConvReadRetryFnSW(path, hdr, items, data, ReadTqC2FmtFnSW);
}

short ConvertTqC2toZolFmtFnSW(const char *printerPath, const char *fmtPath, int)
{
    return TqConvToDesignerFnSW(printerPath, fmtPath, 0, ReadTqC2FmtRetryFnSW);
}
