/* Designer label format to the TQC2 printer form (printer types 3 to 7):
 * the TQ5 walk with a 198-byte header that carries the designer's printer
 * settings, 16-byte common text blocks with the value at 32, GS1 DataBar
 * barcodes and date fields stored as the designer keeps them. One function
 * per designer kind fills the printer body; kTqC2Kinds picks it. */
#include "convert/conversions.h"
#include "convert/tqconvwrite.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"
#include "msgids.h"
#include "tqbarcode.h"
#include "storage.h"
#include <stdlib.h>

namespace {

/* A body holds fixed fields, a value copied from the designer body (at most
 * TQCONV_BODY_ROOM bytes) and a bar code's text of at most that size behind
 * a value of at most 255 bytes: it never needs more room than this, and
 * only this much is cleared for each item. */
const DWORD kBodyNeed = TQCONV_BODY_ROOM + 512;

BYTE FormatCode(DWORD textFlags)
{
    // The inverse of the reader's FormatFlags: 12 under TXF_ALIGN_MASK gives 3, and any value
    // other than 4, 8, 12 or 16 gives 0.
    switch (textFlags & TXF_ALIGN_MASK) {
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
    // The option bits come from the kind's option byte via TqNumOptionFnUB; only its low two bits
    // are stored.
    BYTE option = TqNumOptionFnUB(t, kind);
    // The table follows ITEM_FLAG_ROMAN2 on the designer item, which RomanBack sets when reading.
    BOOL table2 = (it->wFlags & ITEM_FLAG_ROMAN2) != 0;
    b->bDirection = (BYTE)(t->wDirection & 3);
    // Background, table 2 and two option bits share one flag byte, which RomanBack unpacks.
    b->bFlags = (BYTE)(((t->dwFlags & TXF_BACKGROUND) ? TQC2_TB_BACK : 0) | (table2 ? TQC2_TB_RM_FONT2 : 0) |
                       ((option & 1) ? TQC2_TB_RM_OPT0 : 0) | ((option & 2) ? TQC2_TB_RM_OPT1 : 0));
    b->bFormat = FormatCode(t->dwFlags);
    // The returned size table is the one the font transfer must use.
    return table2 ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1;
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
    // The clamp changes the caller's text record, so the later value step sees the clamped length.
    if (t->wLength > TQCONV_VALUE_MAX) t->wLength = TQCONV_VALUE_MAX;
    // Two bytes a character: 80 bytes give 40, and an odd 81 also gives 40.
    b->wChars = (WORD)(t->wLength / 2);
    return DEVFONT_SIZE_KANJI;
}

WORD GetDataBarCountFnUW(int bt, int c, int n, int m)
{
    // Ceiling division: 82 over 41 gives (82 + 40) / 41 = 2.
    auto ceilDiv = [](int a, int b) { return (WORD)((a + b - 1) / b); };
    switch (bt) {
    case BT_DATABAR:
        // Plain DataBar: class 1 takes 3, class 2 takes 2 above 16 characters else 1, other
        // classes 1.
        return c == 1 ? 3 : c == 2 ? (n > 16 ? 2 : 1) : 1;
    case BT_DATABAR_STACKED:
    case BT_DATABAR_STACKED_OMNI:
        // Stacked: class 1 with 20 characters gives 5.
        if (c == 1) return n > 16 ? 5 : 4;
        if (c == 2) return n > 16 ? 3 : 2;
        return (c == 3 || c == 4) ? 2 : 1;
    case BT_DATABAR_LIMITED:
        return c == 1 ? 3 : c == 2 ? 2 : 1;
    case BT_DATABAR_EXPANDED: {
        int w = 0;
        switch (c) {
        // For expanded symbols w is the characters a row for class c and segment count m; the
        // result is the rows needed for n characters.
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
        // Class 2 with 10 segments and 90 characters gives ceil(90 / 41) = 3; an unlisted pair
        // gives w 0 and one row.
        return w ? ceilDiv(n, w) : 1;
    }
    default:
        // Non-DataBar types return 0.
        return 0;
    }
}

namespace {

void RomanText(TqConvWriterSt *w, TqConvItemSt *x)
{
    int sizeKind = FillTqC2RomanFnI(&x->text, x->pItem, x->pOut, x->nKind);
    // The size table returned by the fill decides how the font is transferred.
    TransferRmFontPCToTQC2Mc(x->pOut, &x->text, (BYTE)sizeKind, w->hdr, w->u.wPrinterType, w->u.wDensity);
}

/* The transfer counts the characters its own way; the block keeps the
 * designer's. */
void KanjiText(TqConvWriterSt *w, TqConvItemSt *x)
{
    TqC2TextBlockSt *block = (TqC2TextBlockSt *)x->pOut;
    FillTqC2KanjiFnI(&x->text, block);
    WORD chars = block->wChars;
    TransferKjFontPCToTQC2Mc(block, &x->text, DEVFONT_SIZE_KANJI, w->hdr, w->u.wPrinterType, w->u.wDensity);
    // The stored count is thus the halved length from FillTqC2KanjiFnI, e.g. 40 for 80 bytes.
    block->wChars = chars;
}

void FontText(TqConvWriterSt *w, TqConvItemSt *x)
{
    if (x->bKanji) KanjiText(w, x);
    else RomanText(w, x);
}

/* ---- texts ---- */

void WriteTqC2Text(TqConvWriterSt *w, TqConvItemSt *x)
{
    // The print bit is OR-ed into the entry kind.
    x->bEntryKind = (BYTE)((x->bKanji ? PKIND_KTEXT : PKIND_TEXT) | x->bPrintBit);
    FontText(w, x);
    // The value goes to TQC2_TEXT_VALUE in the printer body, read from TEXT_AT_VALUE at the text
    // length.
    TqConvPutItemValueFnV(x, TQC2_TEXT_VALUE, TEXT_AT_VALUE, x->text.wLength, FALSE);
}

/* A column's value printed nowhere: a roman text body naming the column. */
void WriteTqC2DbField(TqConvWriterSt *w, TqConvItemSt *x)
{
    x->bEntryKind = (BYTE)(PKIND_DBFIELD | x->bPrintBit);
    RomanText(w, x);
    // A copy with its source set to a database column, so the value step writes a column reference
    // whatever the item's own source; the item itself is untouched.
    FmtItemSt asColumn = *x->pItem;
    asColumn.bKindSrc = (BYTE)(x->nKind | ITEM_SRC_DBCOLUMN);
    // Length 0 is passed; the result and the used size come straight from the value step.
    x->nResult = TqConvPutValueFnI(x->pOut, x->dwRoom, TQC2_TEXT_VALUE, &asColumn, &x->body, TEXT_AT_VALUE, 0, FALSE,
                                   &x->wEntrySource, &x->dwUsed);
}

void WriteTqC2Lookup(TqConvWriterSt *w, TqConvItemSt *x)
{
    BYTE key = 0;
    char path[MAX_PATH];
    // Without a key and path nothing is written and the item fails.
    if (!TqConvLookupFnBL(x, &key, path)) {
        x->nResult = VAL_FAIL;
        return;
    }
    TqC2LookupBodySt *o = (TqC2LookupBodySt *)x->pOut;
    x->bEntryKind = (BYTE)((x->bKanji ? PKIND_KDBLOOKUP : PKIND_DBLOOKUP) | x->bPrintBit);
    FontText(w, x);
    o->bKeyItem = key;
    // A failed reference marks the item failed, but the rest of the body is still filled.
    if (!TqConvPrinterRefFnBL(path, ".DBS", o->szDbRef)) x->nResult = VAL_FAIL;
    // The entry source is PSRC_JOIN, whatever the item's own source.
    x->wEntrySource = PSRC_JOIN;
    x->dwValueLength = x->text.wLength;
    // The used size is the whole lookup body; the text length is the value length.
    x->dwUsed = sizeof *o;
}

/* ---- barcodes ---- */

/* GS1 DataBar: bar height in 0.1 mm, its own module, segments and place. */
void FillDataBar(const TqConvUnitsSt *u, const BarcodeItemSt *bc, TqBarcodeBodySt *o)
{
    int type = bc->bBarcodeType;
    // Only types numbered from stacked to expanded get a module, so plain DataBar keeps the
    // general module.
    if (type >= BT_DATABAR_STACKED && type <= BT_DATABAR_EXPANDED) {
        // A param of 250 at density 12 gives 249.95 × 12 × 0.001 = 2.9994, truncated to 2, then
        // raised to the bar module if that is larger.
        int module = (int)((bc->sDataBarParam1 - 0.05) * u->wDensity * 0.001);
        if (module < o->bModule) module = o->bModule;
        o->bDataBarModule = (BYTE)module;
    }
    // Plain DataBar stores 1 segment, stacked and limited 22, expanded its designer count.
    if (type == BT_DATABAR) o->bDataBarSegment = 1;
    else if (type == BT_DATABAR_STACKED || type == BT_DATABAR_LIMITED) o->bDataBarSegment = 22;
    else if (type == BT_DATABAR_EXPANDED) o->bDataBarSegment = (BYTE)bc->wDataBarSegments;
}

void WriteTqC2Barcode(TqConvWriterSt *w, TqConvItemSt *x)
{
    const BarcodeItemSt *bc = (const BarcodeItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    BYTE variant = 0;
    // A type the printer cannot hold becomes an empty entry.
    int symbology = TqConvSymbologyFnI(bc->bBarcodeType, TRUE, &variant);
    if (symbology < 0) {
        TqConvWriteNoneFnV(w, x);
        return;
    }
    BOOL dataBar = symbology == TQSYM_DATABAR || symbology == TQSYM_DATABAR_EXP;
    BOOL gs1 = dataBar || symbology == TQSYM_GS1_128;
    x->bEntryKind = (BYTE)(PKIND_BARCODE | x->bPrintBit);
    TqBarcodeBodySt *o = (TqBarcodeBodySt *)x->pOut;
    o->bSymbology = (BYTE)symbology;
    TqConvBarModulesFnV(u, bc, &o->bModule, &o->bWide);
    o->bDirection = (BYTE)(bc->wDirection & 3);
    // DataBar heights stay as the designer keeps them; other bars convert to dots.
    short barHeight = dataBar ? (short)bc->wBarHeight : TqDots(u, bc->wBarHeight);
    o->nBarHeight = barHeight;
    // GS1 symbols always carry an added check.
    o->bCheck = gs1 ? TQ_CHECK_ADDED : TqConvCheckCodeFnUB(bc);
    o->bCheckMethod = (BYTE)(bc->bCheckMethod & BC_CHECK_METHOD_MASK);
    // The above and below flags shift down one bit into the HRI byte, the inverse of
    // ReadTqC2Barcode.
    o->bHri = (BYTE)((bc->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) >> 1);
    // GS1 option bits travel in the HRI byte; the reader takes them back to the check method.
    if (gs1) o->bHri |= (BYTE)(bc->bCheckMethod & BC_GS1_OPTION_MASK);
    o->bOptions = (BYTE)(((bc->dwFlags & BCF_TRIM) ? TQ_BC_TRIM : 0) | (bc->at32.bCode39Stars ? TQ_BC_STARS : 0));
    o->bPrinted = x->bPrintBit ? 1 : 0;
    o->bDataBarSetting = bc->bDataBarSetting;
    /* The extent along and across the bars' direction. */
    short width = TqDots(u, abs(bc->sWidth)), height = TqDots(u, abs(bc->sHeight));
    BOOL across = (bc->wDirection & 1) != 0;
    // An odd direction swaps the extents, as the reader does.
    o->nExtentAlong = across ? height : width;
    o->nExtentAcross = across ? width : height;
    o->bDataBarVariant = variant;
    // FillDataBar compares its module with bModule, so it must follow TqConvBarModulesFnV.
    FillDataBar(u, bc, o);
    o->bWrap = (bc->dwFlags & BCF_TQC2_OPTION) ? 1 : 0;
    short x0, y0;
    if (dataBar) {
        /* A DataBar symbol turns by its extent, without a text room. */
        x0 = TqDots(u, bc->sX);
        y0 = TqDots(u, bc->sY);
        // The extent is taken along the axis the direction turns: width for odd directions, height
        // for even.
        short extent = TqDots(u, abs(across ? bc->sWidth : bc->sHeight));
        TqFlipToPrinterFnV(bc->wDirection, u->nLabelDots, extent, 0, &x0, &y0);
    } else {
        // Other bars are placed by the shared helper from the bar height.
        TqConvPlaceBarFnV(u, bc, barHeight, &x0, &y0);
    }
    o->nX = x0;
    o->nY = y0;

    if (gs1) {
        // GS1-128 length is computed from the designer body; DataBar keeps its data length.
        o->wLength = symbology == TQSYM_GS1_128 ? TqConvGs1LengthFnUW(bc) : bc->wDataLength;
        // The GS1 value goes in and the function returns, so no Code 128 text follows.
        TqConvPutGs1ValueFnV(x, TQ_BODY_VALUE);
        return;
    }
    o->wLength = bc->wDataLength;
    DWORD textAt = 0, textLength = 0;
    if (symbology == TQSYM_CODE128) {
        // Code 128 finds its text's place and length, and the body length becomes that text
        // length.
        TqConvCode128TextFnV(x, &textAt, &textLength);
        o->wLength = (WORD)textLength;
    }
    // The value is copied from BARCODE_ITEM_SIZE onward at the item's value length.
    TqConvPutItemValueFnV(x, TQ_BODY_VALUE, BARCODE_ITEM_SIZE, x->pItem->wValueLength, FALSE);
    // The HRI text is appended only after a successful value step.
    if (x->nResult == VAL_DONE && symbology == TQSYM_CODE128) {
        if (x->wEntrySource == PSRC_FIXED) x->dwUsed++;       /* the NUL behind the data */
        // The offset is stored as one byte; a zero return leaves it unset, and ReadTqC2Barcode
        // skips a zero offset.
        if (DWORD at = TqConvAppendCode128TextFnDW(x, textAt, textLength)) o->bHriOffset = (BYTE)at;
    }
}

/* ---- shapes ---- */

void WriteTqC2Shape(TqConvWriterSt *w, TqConvItemSt *x)
{
    const ShapeItemSt *s = (const ShapeItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    // SHF_KIND_MASK picks a slanted line, a filled box, or any other kind, which is written as a
    // frame.
    int shape = s->dwFlags & SHF_KIND_MASK;
    // Only a colour of exactly 0xFFFFFF counts as white; any other colour is printed black.
    BYTE white = s->dwColor == 0xFFFFFF ? TQ_SHAPE_WHITE : 0;
    if (shape == SHF_SLANTED) {
        x->bEntryKind = PKIND_LINE;
        TqLineBodySt *o = (TqLineBodySt *)x->pOut;
        TqConvSegmentSt g;
        TqConvShapeSegmentFnV(u, s, &g);
        o->bWhite = white;
        o->nX1 = g.nX1;
        o->nY1 = g.nY1;
        o->nX2 = g.nX2;
        o->nY2 = g.nY2;
        o->nLineWidth = TqDots(u, s->wLineWidth);
        // Lines and frames take their source from the caption helper; boxes keep theirs.
        x->wEntrySource = TqConvCaptionSourceFnUW(s);
    } else {
        TqConvRectSt r;
        TqConvShapeRectFnV(u, s, &r);
        // A filled box has no pen or line width; the reader gives it a width of 1.
        if (shape == SHF_FILLED_BOX) {
            x->bEntryKind = PKIND_BOX;
            TqBoxBodySt *o = (TqBoxBodySt *)x->pOut;
            o->bWhite = white;
            o->nX = r.nX;
            o->nY = r.nY;
            o->nWidth = r.nWidth;
            o->nHeight = r.nHeight;
        } else {
            x->bEntryKind = PKIND_FRAME;
            TqFrameBodySt *o = (TqFrameBodySt *)x->pOut;
            o->bPen = s->bPenStyle;
            o->bWhite = white;
            o->nX = r.nX;
            o->nY = r.nY;
            o->nWidth = r.nWidth;
            o->nHeight = r.nHeight;
            o->nLineWidth = TqDots(u, s->wLineWidth);
            x->wEntrySource = TqConvCaptionSourceFnUW(s);
        }
    }
    // Shapes carry no value.
    x->dwValueLength = 0;
    // Every shape entry claims the frame body's size, whichever body was filled.
    x->dwUsed = sizeof(TqFrameBodySt);
}

/* ---- dates ---- */

/* The day offset of a shifted date at 32, by its source. */
int ShiftDays(TqConvItemSt *x, TqDayOffsetUn *day)
{
    // The day area is cleared first, so fields the source does not fill stay zero.
    memset(day, 0, sizeof *day);
    return TqConvDaySourceFnI(x, &day->nDays, day->szColumn, &day->abRaw[0]);
}

/* Bit 0 the year's leading zero, bit 1 the year style (roman dates). */
BYTE LeadZero(const TextDateAreaSt &d) { return (BYTE)((d.bYearZero & 1) | (d.bYearStyle & 1) << 1); }

/* The two options of a shifted date (designer text flag bits 14-15). */
BYTE ShiftOptions(const TextItemSt *t) { return (BYTE)((t->dwFlags >> 14) & 3); }

/* Dates, times and shifted dates carry the designer's date fields as they
 * are; the printer makes the value. */
void WriteTqC2Date(TqConvWriterSt *w, TqConvItemSt *x)
{
    TextItemSt &t = x->text;
    const TextDateAreaSt &d = t.date;
    /* Dates never carry option bits to these printers. */
    t.date.bOption = 0;
    // A time is a date kind with its time flag; a shifted date stays shifted whatever its flag.
    BOOL time = x->nKind == ITEM_KIND_DATE && d.bTimeItem;
    BOOL shift = x->nKind == ITEM_KIND_SHIFTDATE;
    x->wEntrySource = PSRC_PRINTER;
    // The font block is written at the start of the body before the date fields that follow it.
    FontText(w, x);
    if (shift && !x->bKanji) {
        x->bEntryKind = (BYTE)(PKIND_SHIFTDATE | x->bPrintBit);
        TqC2ShiftDateBodySt *o = (TqC2ShiftDateBodySt *)x->pOut;
        // The roman shifted date stores the item's value length as its character count, over the
        // count the font step left.
        o->block.wChars = x->pItem->wValueLength;
        o->nYearBase = (short)d.wBaseYear;
        o->bLeadZero = LeadZero(d);
        o->bOrder = d.bOrder;
        o->bComposition = d.bComposition;
        o->bStyle = d.bStyle;
        o->bMonthStyle = d.bMonthStyle;
        o->bTextFlags = ShiftOptions(&t);
        o->bAmPm = (BYTE)(d.bAmPm & 1);
        o->bSetting86 = d.bShift86;
        o->bSetting85 = d.bShift85;
        // The day source's failure fails the item but leaves the body written.
        if (ShiftDays(x, &o->day) == VAL_FAIL) x->nResult = VAL_FAIL;
        x->dwUsed = sizeof *o;
    } else if (shift) {
        x->bEntryKind = (BYTE)(PKIND_KSHIFTDATE | x->bPrintBit);
        TqC2KShiftDateBodySt *o = (TqC2KShiftDateBodySt *)x->pOut;
        o->nYearBase = (short)d.wBaseYear;
        // Bit 0 is the year's leading zero and bit 1 AM/PM, as the reader unpacks them.
        o->bFlags = (BYTE)((d.bYearZero & 1) | (d.bAmPm & 1) << 1);
        o->bComposition = d.bComposition;
        o->bStyle = d.bStyle;
        memcpy(o->achEra, d.cEra, sizeof o->achEra);
        o->bTextFlags = ShiftOptions(&t);
        o->bSetting86 = d.bShift86;
        o->bSetting85 = d.bShift85;
        if (ShiftDays(x, &o->day) == VAL_FAIL) x->nResult = VAL_FAIL;
        // The kanji shifted and kanji plain dates use fixed sizes rather than their structure
        // size.
        x->dwUsed = TQC2_KSHIFTDATE_SIZE;
    } else if (time) {
        x->bEntryKind = (BYTE)((x->bKanji ? PKIND_KTIME : PKIND_TIME) | x->bPrintBit);
        TqC2TimeBodySt *o = (TqC2TimeBodySt *)x->pOut;
        // Times keep two composition bits and whether a style is set.
        o->bComposition = (BYTE)(d.bComposition & 3);
        o->bLeadField = d.bStyle ? 1 : 0;
        x->dwUsed = sizeof *o;
    } else if (x->bKanji) {
        x->bEntryKind = (BYTE)(PKIND_KDATE | x->bPrintBit);
        TqC2KDateBodySt *o = (TqC2KDateBodySt *)x->pOut;
        o->nYearBase = (short)d.wBaseYear;
        o->bLeadZero = (BYTE)(d.bYearZero & 1);
        // Kanji dates keep three composition bits, one style bit and the era.
        o->bComposition = (BYTE)(d.bComposition & 7);
        o->bStyle = (BYTE)(d.bStyle & 1);
        memcpy(o->achEra, d.cEra, sizeof o->achEra);
        x->dwUsed = TQC2_KDATE_SIZE;
    } else {
        x->bEntryKind = (BYTE)(PKIND_DATE | x->bPrintBit);
        TqC2DateBodySt *o = (TqC2DateBodySt *)x->pOut;
        o->nYearBase = (short)d.wBaseYear;
        o->bLeadZero = LeadZero(d);
        // Plain dates mask order and month style to two bits and style to three.
        o->bOrder = (BYTE)(d.bOrder & 3);
        o->bComposition = d.bComposition;
        o->bStyle = (BYTE)(d.bStyle & 7);
        o->bMonthStyle = (BYTE)(d.bMonthStyle & 3);
        x->dwUsed = sizeof *o;
    }
}

/* ---- numbers ---- */

/* The roman block every numeric kind shares; the printer makes the value. */
TqC2NumBodySt *BeginNumber(TqConvWriterSt *w, TqConvItemSt *x, BYTE kind)
{
    // The roman block comes first, so the kind's option bits are in the block before the number
    // fields.
    RomanText(w, x);
    x->bEntryKind = (BYTE)(kind | x->bPrintBit);
    x->dwValueLength = x->text.wLength;
    x->wEntrySource = PSRC_PRINTER;
    // Every number body starts at the same size; format counters enlarge it to their own body.
    x->dwUsed = sizeof(TqC2NumBodySt);
    return (TqC2NumBodySt *)x->pOut;
}

void WriteTqC2Quantity(TqConvWriterSt *w, TqConvItemSt *x)
{
    BeginNumber(w, x, PKIND_QUANTITY);
}

void WriteTqC2Serial(TqConvWriterSt *w, TqConvItemSt *x)
{
    TqC2NumBodySt *o = BeginNumber(w, x, PKIND_SERIAL);
    int32_t start, step;
    // On failure the body keeps the block but no start or step.
    if (!TqConvSerialFnBL(x, &start, &step)) {
        x->nResult = VAL_FAIL;
        return;
    }
    // Both are cut to 16 bits: a start of 70000 is stored as 4464.
    o->u.serial.nStep = (int16_t)step;
    o->u.serial.nStart = (int16_t)start;
}

void WriteTqC2Counter(TqConvWriterSt *w, TqConvItemSt *x)
{
    BeginNumber(w, x, PKIND_COUNTER);
    int c = 0;
    // The counter's source decides the entry's; c is its index in the header's counter table.
    x->wEntrySource = TqConvCounterSourceFnUW(x, &c);
    // Other counters keep the plain number body.
    if (x->wEntrySource != PSRC_COUNTER_FMT) return;
    /* A format counter carries its values. */
    TqC2CounterBodySt *o = (TqC2CounterBodySt *)x->pOut;
    // The values come from the header's counter table at index c, each narrowed to its body field.
    const FmtCountersSt &fc = w->hdr->counters;
    o->dwValue = (uint32_t)fc.lValue[c];
    o->nStep = (int16_t)fc.lStep[c];
    o->dwMinimum = (uint32_t)fc.lMin[c];
    o->dwMaximum = (uint32_t)fc.lMax[c];
    x->dwUsed = sizeof *o;
}

/* A printer value: its settings in the body, its class in the header. */
void WriteTqC2PrtValue(TqConvWriterSt *w, TqConvItemSt *x)
{
    TqC2NumBodySt *o = BeginNumber(w, x, PKIND_PRTVALUE);
    const TextOptionAreaSt &op = x->text.opt;
    o->u.prtvalue.bSetting69 = op.bDecimals;
    o->u.prtvalue.bSetting70 = op.bRounding;
    // Class 4 also sets a flag in the body.
    o->u.prtvalue.bClass4 = op.bOption == 4 ? 1 : 0;
    // bPrtValue77 is read from the designer body rather than the text record.
    o->u.prtvalue.bSetting77 = ((const TextItemSt *)x->body.ab)->opt.bPrtValue77;
    // The header holds one class for the file, so the last printer value written sets it.
    w->img.header.tqc2.bPrtValue = op.bOption;
}

void WriteTqC2Total(TqConvWriterSt *w, TqConvItemSt *x)
{
    TqC2NumBodySt *o = BeginNumber(w, x, PKIND_TOTAL);
    WORD item = TqConvBodyWordFnUW(&x->body, TEXT_AT_TOTAL_ITEM);
    // The item number must fit one byte; above 255 the item fails.
    if (item > 255) {
        x->nResult = VAL_FAIL;
        return;
    }
    o->u.total.bItem = (BYTE)item;
    o->u.total.bDecimals = (BYTE)(x->text.opt.bDecimals & 7);
}

void WriteTqC2Calc(TqConvWriterSt *w, TqConvItemSt *x)
{
    TqC2NumBodySt *o = BeginNumber(w, x, PKIND_CALC);
    const TextOptionAreaSt &op = x->text.opt;
    // Designer rounding 0 maps to 1, 2 to 2 and any other to 0; ReadTqC2Calc reverses these.
    o->u.calc.bRounding = op.bRounding == 0 ? 1 : op.bRounding == 2 ? 2 : 0;
    o->u.calc.bDecimals = op.bDecimals;
    // The operator sits in the text flags under TXF_CALC_OP_MASK.
    o->u.calc.bOperator = (BYTE)((x->text.dwFlags & TXF_CALC_OP_MASK) >> TXF_CALC_OP_SHIFT);
    WORD item1 = TqConvBodyWordFnUW(&x->body, TEXT_AT_CALC_OPERAND1);
    WORD item2 = TqConvBodyWordFnUW(&x->body, TEXT_AT_CALC_OPERAND2);
    // Either operand above 255 fails the item, leaving the operands unwritten.
    if (item1 > 255 || item2 > 255) {
        x->nResult = VAL_FAIL;
        return;
    }
    o->u.calc.bItem1 = (BYTE)item1;
    o->u.calc.bItem2 = (BYTE)item2;
}

/* ---- 2-D codes ---- */

/* A joined QR Code: the item numbers of its parts and their raw flags, 24
 * of each from a wide designer body, else six with flags of a nibble. */
void PutQrJoin(TqConvItemSt *x)
{
    const TqConvBodySt &b = x->body;
    const Code2DItemSt *c = (const Code2DItemSt *)b.ab;
    // A designer body reaching the end of the wide raw area holds 24 parts; a shorter one holds
    // TQ_JOIN_ITEMS.
    BOOL wide = b.dwSize > CODE2D_AT_JOIN_RAW + CODE2D_JOIN_WIDE - 1;
    int parts = wide ? CODE2D_JOIN_WIDE : TQ_JOIN_ITEMS;
    // The whole join block must fit the room left in the body, even when only six parts are used.
    if (TQ_BODY_VALUE + sizeof(TqC2QrJoinSt) > x->dwRoom) {
        x->nResult = VAL_FAIL;
        return;
    }
    TqC2QrJoinSt *join = (TqC2QrJoinSt *)(x->pOut + TQ_BODY_VALUE);
    for (int j = 0; j < parts; j++) {
        WORD item = TqConvBodyWordFnUW(&b, CODE2D_AT_JOIN_ITEMS + 2 * j);
        if (item > 255) {
            // A part above 255 fails the item and stops the loop; the parts already written stay,
            // and source and size are still set.
            x->nResult = VAL_FAIL;
            break;
        }
        join->abItem[j] = (BYTE)item;
        // Narrow bodies pack two flags a byte, the even part in the low nibble.
        join->abRaw[j] = wide ? b.ab[CODE2D_AT_JOIN_RAW + j] : (BYTE)((c->bJoinRaw[j / 2] >> (j % 2 ? 4 : 0)) & 0x0F);
    }
    x->wEntrySource = PSRC_JOIN;
    // The used size covers the whole join block.
    x->dwUsed = TQ_BODY_VALUE + sizeof(TqC2QrJoinSt);
}

void WriteTqC2Qr(TqConvWriterSt *w, TqConvItemSt *x)
{
    const Code2DItemSt *c = (const Code2DItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    x->bEntryKind = (BYTE)(PKIND_QR | x->bPrintBit);
    TqQrBodySt *o = (TqQrBodySt *)x->pOut;
    // The module is a dot count from the cell width.
    BYTE module = TqModuleDots(u, c->wCellWidth);
    o->bMark = TQ_QR_MARK;
    o->bModule = module;
    // A ratio of 25 with module 4 gives 25 × 4 / 10 = 10, which ReadTqC2Qr turns back into 25.
    o->bRatio = (BYTE)(c->wModuleRatio * module / 10);
    o->bDirection = (BYTE)(c->wDirection & 3);
    o->nHeight = TqDots(u, c->wRowHeight);
    o->nX = TqDots(u, c->sX);
    o->nY = TqDots(u, c->sY);
    o->wLength = c->wDataLength;
    o->bEcc = (BYTE)(c->bErrorLevel & 3);
    o->bOptions = (c->dwFlags & C2F_TQC2_OPTION) ? 1 : 0;
    o->bPrinted = x->bPrintBit ? 1 : 0;
    o->nWidth = TqDots(u, abs(c->sWidth));
    o->nHeightDots = TqDots(u, abs(c->sHeight));
    // Joined codes carry the part list instead of a value.
    if (x->nSource == ITEM_SRC_JOIN) PutQrJoin(x);
    else TqConvPutItemValueFnV(x, TQ_BODY_VALUE, CODE2D_ITEM_SIZE, x->pItem->wValueLength, FALSE);
}

void WriteTqC2Pdf417(TqConvWriterSt *w, TqConvItemSt *x)
{
    const Code2DItemSt *c = (const Code2DItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    x->bEntryKind = (BYTE)(PKIND_PDF417 | x->bPrintBit);
    TqPdf417BodySt *o = (TqPdf417BodySt *)x->pOut;
    BOOL aspect = (c->bPdfOptions & C2P_ASPECT) != 0;
    o->bModule = TqModuleDots(u, c->wCellWidth);
    // Without the aspect option the row factor is 3, the default the reader assumes.
    o->bRowFactor = aspect ? c->pdf.bAspectRatio : 3;
    o->bDirection = (BYTE)(c->wDirection & 3);
    // The row count is kept in wModuleRatio.
    o->wRows = c->wModuleRatio;
    o->bSetting33 = c->pdf.bPdfValue33;
    o->bSetting34 = c->pdf.bPdfValue34;
    o->nX = TqDots(u, c->sX);
    o->nY = TqDots(u, c->sY);
    o->wLength = c->wDataLength;
    // Each setting's bit is set only when its value is nonzero, so ReadTqC2Pdf417 takes back only
    // nonzero settings.
    o->bOptions = (BYTE)((aspect ? TQ_PDF_ROWFACTOR : 0) | (c->pdf.bPdfValue33 ? TQ_PDF_SETTING33 : 0) |
                         (c->pdf.bPdfValue34 ? TQ_PDF_SETTING34 : 0) | (c->bErrorLevel ? TQ_PDF_ECC : 0) |
                         (c->bPdfOptions & C2P_CARRIED ? TQ_PDF_CARRIED : 0));
    o->bEcc = c->bErrorLevel;
    o->bPrinted = x->bPrintBit ? 1 : 0;
    if (x->nSource != ITEM_SRC_JOIN) {
        TqConvPutItemValueFnV(x, TQ_BODY_VALUE, CODE2D_ITEM_SIZE, x->pItem->wValueLength, FALSE);
        return;
    }
    /* Joined: six item numbers, their part flags in the six bytes behind. */
    BYTE flags[TQ_JOIN_ITEMS];
    // The part flags come from the designer body for the six items.
    TqConvJoinFlagsFnV(&x->body, FALSE, flags);
    // Length 0: the put writes no value text.
    TqConvPutItemValueFnV(x, TQ_BODY_VALUE, CODE2D_ITEM_SIZE, 0, FALSE);
    // The flags are OR-ed into the six bytes behind the item numbers, after the put.
    for (int j = 0; j < TQ_JOIN_ITEMS; j++) x->pOut[TQ_BODY_VALUE + TQ_JOIN_ITEMS + j] |= flags[j];
    // The entry ends after the item numbers and their flags.
    x->dwUsed = TQ_BODY_VALUE + 2 * TQ_JOIN_ITEMS;
}

void WriteTqC2End(TqConvWriterSt *w, TqConvItemSt *x)
{
    x->bEntryKind = PKIND_END;
    x->dwValueLength = 0;
    // The end item also marks the header.
    w->img.header.tqc2.bEndMarkFlag = TQC2_HEADER_ENDMARK;
}

// Indexed by designer kind 0 to 31; kinds with NULL have no writer here.
const TqConvKindFn kTqC2Kinds[32] = {
    /* ITEM_KIND_NONE       */ TqConvWriteNoneFnV,
    /* ITEM_KIND_TEXT       */ WriteTqC2Text,
    /* ITEM_KIND_BARCODE    */ WriteTqC2Barcode,
    /* ITEM_KIND_LINE       */ WriteTqC2Shape,
    /* ITEM_KIND_DATE       */ WriteTqC2Date,
    /* ITEM_KIND_SHIFTDATE  */ WriteTqC2Date,
    /* ITEM_KIND_IMAGE      */ TqConvWritePictureFnV,
    /* ITEM_KIND_COUNTER    */ WriteTqC2Counter,
    /* ITEM_KIND_CALC       */ WriteTqC2Calc,
    /* ITEM_KIND_SERIAL     */ WriteTqC2Serial,
    /* ITEM_KIND_TOTAL      */ WriteTqC2Total,
    /* ITEM_KIND_QUANTITY   */ WriteTqC2Quantity,
    /* ITEM_KIND_PACKQTY    */ NULL,
    /* ITEM_KIND_DBLOOKUP   */ WriteTqC2Lookup,
    /* ITEM_KIND_LINK       */ TqConvWriteLinkFnV,
    /* ITEM_KIND_BOX        */ WriteTqC2Shape,
    /* 16 to 18             */ NULL, NULL, NULL,
    /* ITEM_KIND_PRTVALUE   */ WriteTqC2PrtValue,
    /* ITEM_KIND_QR         */ WriteTqC2Qr,
    /* ITEM_KIND_PDF417     */ WriteTqC2Pdf417,
    /* 22 to 28             */ NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    /* ITEM_KIND_DBFIELD    */ WriteTqC2DbField,
    /* 30                   */ NULL,
    /* ITEM_KIND_END        */ WriteTqC2End,
};

} // namespace

short WriteTqC2FmtFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data, int withPrefix)
{
    // The path's printer name length is checked before any allocation.
    if (!CheckPrinterNameLen(path)) return (short)0xFFFF;
    TqConvWriterSt *w = (TqConvWriterSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *w);
    if (!w) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, TRUE);
    // A failed image setup is reported as out of memory.
    if (InitTqFmtImageFnSW(&w->img, TQFORM_TQC2, TQFMT_QUIET) != 0) {
        HeapFree(GetProcessHeap(), 0, w);
        QvSetLastError(ZS_MSG_NO_MEMORY);
        return (short)0xFFFF;
    }
    w->hdr = hdr;
    WORD type = hdr->wPrtType;
    // Units come first, since every TqDots below uses them.
    TqConvUnitsFnV(&w->u, type, hdr);
    GetFontFamiliesFnV(type);

    TqC2FmtHeaderSt &h = w->img.header.tqc2;
    h.bResolution = TqC2ResolutionClassFnUB(type);
    // The generation comes from the printer type; CheckHeader of this form rejects
    // TQ3K_GENERATION.
    h.bGeneration = TqC2GenerationFnUB(type);
    // Tenths become millimetres with the remainder dropped: 505 gives 50.
    h.wWidthMm = (WORD)(hdr->wLabelWidth / 10);
    h.wLengthMm = (WORD)(hdr->wLabelLength / 10);
    h.wSideMm = (WORD)(hdr->wSide84 / 10);
    h.nOffsetX = TqDots(&w->u, hdr->sOffsetX);
    // The Y offset changes sign, as on reading.
    h.nOffsetY = (short)-TqDots(&w->u, hdr->sOffsetY);
    h.nEndMarkItem = hdr->sEndItem;
    h.bPrtValue = hdr->bPrtSetting963;
    memcpy(h.abCarried92, hdr->tq3k.bPrtBlock990, sizeof h.abCarried92);
    h.nSetting1010 = hdr->sPrtSetting1010;
    h.bSetting1012 = hdr->bPrtSetting1012;
    h.bSetting858 = hdr->bPrtSetting858;
    h.bSetting860 = hdr->bPrtSetting860;
    h.bPrintFlags = TqPrintFlagsFromFmtFnUB(hdr->wPrintFlags);
    // Only 0x1000 of the designer print flags goes into bit 0 of the second byte.
    h.bPrintFlags2 = (hdr->wPrintFlags & 0x1000) ? 1 : 0;
    h.bSetting868 = hdr->bPrtSetting868;
    h.bSetting869 = hdr->bPrtSetting869;
    /* The designer's printer values from byte 9 on, the reserved band area. */
    memcpy(h.abCarried122, (const BYTE *)hdr + offsetof(FmtHeaderSt, dwPrtValue), sizeof h.abCarried122);
    memcpy(h.abCarried141, hdr->tq3k.bReserved964, sizeof h.abCarried141);
    h.nSetting862 = hdr->sPrtSetting862;

    // The database references are converted first; a failure there writes no items.
    short rc = TqConvDbRefsFnSW(hdr, h.aszDbRef);
    for (int i = 0; rc == 0 && i < hdr->wItemCount; i++)
        rc = TqConvWriteItemFnSW(w, items, i, data, kTqC2Kinds, kBodyNeed, 0);
    if (rc == 0) {
        // The prefix is set only when every item was written.
        w->img.bPrefix = withPrefix ? TRUE : FALSE;
        w->img.prefix.bModel = Tq5PrefixModelFnUB(type);
    }
    // The finish step gets the result of the walk, so a failure reaches it too.
    rc = TqConvFinishWriteFnSW(&w->img, path, rc);
    HeapFree(GetProcessHeap(), 0, w);
    return rc;
}

short ConvertZoltoTqC2FmtFnSW(const char *fmtPath, const char *printerPath, int withPrefix)
{
    // The shared conversion is given WriteTqC2FmtFnSW to call.
    return TqConvFromDesignerFnSW(fmtPath, printerPath, withPrefix, WriteTqC2FmtFnSW);
}
