/* TQC2 printer form back to a designer label format (version '3'): the
 * TQ5 reading with the 198-byte header's carried settings, the 16-byte
 * common text blocks and the GS1 DataBar barcodes of this form. One
 * function per printer kind rebuilds the item; kTqC2Kinds picks it by the
 * kind code. */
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

/* Designer alignment flags of a block's format code 1 to 4. */
DWORD FormatFlags(BYTE format)
{
    // Code 1 gives 4 and code 4 gives 16, the values FormatCode in the writer turns back into 1 to
    // 4; code 0 or anything above 4 gives no alignment flags.
    return format >= 1 && format <= 4 ? (DWORD)format * 4 : 0;
}

/* The common block back into the text record; the designer item's flag of
 * the second size table. Dates keep their option byte. */
WORD RomanBack(TqConvReaderSt *r, const BYTE *pb, TextItemSt *t, int kind)
{
    const TqC2TextBlockSt *b = (const TqC2TextBlockSt *)pb;
    // Only the low two bits are kept, so the direction is one of four turns whatever the block's
    // upper bits hold.
    t->wDirection = (WORD)(b->bDirection & 3);
    if (b->bFlags & TQC2_TB_BACK) t->dwFlags |= TXF_BACKGROUND;
    // The two roman option bits go to the option byte of the item's kind: rounding for totals, the
    // printer-value option, the calc option, and the general option for every other kind.
    BYTE *option = &t->opt.bOption;
    if (kind == ITEM_KIND_TOTAL) option = &t->opt.bRounding;
    else if (kind == ITEM_KIND_PRTVALUE) option = &t->opt.bPrtValueOption;
    else if (kind == ITEM_KIND_CALC) option = &t->opt.bCalcOption;
    // TQC2_TB_RM_OPT0 becomes bit 0 and TQC2_TB_RM_OPT1 bit 1, so a block with both flags gives 3.
    BYTE optionBits = (BYTE)(((b->bFlags & TQC2_TB_RM_OPT0) ? 1 : 0) | ((b->bFlags & TQC2_TB_RM_OPT1) ? 2 : 0));
    // Only bits 0 and 1 of the chosen byte are replaced; bits 2 to 7 keep what the item already
    // holds.
    if (kind != ITEM_KIND_DATE && kind != ITEM_KIND_SHIFTDATE) *option = (BYTE)((*option & ~3) | optionBits);
    t->dwFlags |= FormatFlags(b->bFormat);
    BOOL table2 = (b->bFlags & TQC2_TB_RM_FONT2) != 0;
    // The size table follows the block's font-2 flag, and the ITEM_FLAG_ROMAN2 returned below lets
    // FillTqC2RomanFnI pick the same table when the item is written back.
    TransferRmFontTQC2ToPCMc((void *)pb, t, table2 ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1, r->hdr,
                             r->u.wPrinterType, r->u.wDensity);
    // A roman length is the block's character count as it stands, one unit a character, unlike the
    // doubled kanji count.
    t->wLength = b->wChars;
    return table2 ? ITEM_FLAG_ROMAN2 : 0;
}

WORD KanjiBack(TqConvReaderSt *r, const BYTE *pb, TextItemSt *t)
{
    const TqC2TextBlockSt *b = (const TqC2TextBlockSt *)pb;
    // These flag bits mirror FillTqC2KanjiFnI one for one, so reading and writing keeps
    // background, vertical, bold and the double option.
    t->wDirection = (WORD)(b->bDirection & 3);
    if (b->bFlags & TQC2_TB_BACK) t->dwFlags |= TXF_BACKGROUND;
    if (b->bFlags & TQC2_TB_KJ_VERTICAL) t->dwFlags |= TXF_VERTICAL;
    if (b->bFlags & TQC2_TB_KJ_BOLD) t->dwFlags |= TXF_BOLD;
    if (b->bFlags & TQC2_TB_KJ_DOUBLE) t->dwFlags |= TXF_KANJI_OPTION;
    t->dwFlags |= FormatFlags(b->bFormat);
    TransferKjFontTQC2ToPCMc((void *)pb, t, DEVFONT_SIZE_KANJI, r->hdr, r->u.wPrinterType, r->u.wDensity);
    /* Two bytes a character, at most the longest value carried. */
    DWORD length = 2u * b->wChars;
    // A block of 40 characters gives 80; a count whose double passes TQCONV_VALUE_MAX is cut to
    // that limit, the same clamp the writer applies before halving.
    t->wLength = (WORD)(length > TQCONV_VALUE_MAX ? TQCONV_VALUE_MAX : length);
    return ITEM_FLAG_KANJI;
}

WORD FontBack(TqConvReaderSt *r, const TqConvEntryInSt *in, TextItemSt *t, BOOL kanji, int kind)
{
    // The kind matters only on the roman path, where it picks the option byte; kanji blocks ignore
    // it.
    return kanji ? KanjiBack(r, in->pb, t) : RomanBack(r, in->pb, t, kind);
}

/* ---- texts ---- */

void ReadTqC2Text(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    // The designer body starts with the text record, so the font and value steps fill it in place.
    TextItemSt &t = *(TextItemSt *)d->ab;
    BOOL kanji = in->bCode == PKIND_CODE(PKIND_KTEXT);
    // The entry's print bit and the font's table flag together make the designer item's flags.
    d->wFlags = (WORD)(in->wPrintFlag | FontBack(r, in, &t, kanji, ITEM_KIND_TEXT));
    // The value starting at TQC2_TEXT_VALUE in the printer body lands at TEXT_AT_VALUE, as long as
    // the block's character count.
    TqConvSourceBackFnV(d, ITEM_KIND_TEXT, &in->e, in->pb, in->dwSize, TQC2_TEXT_VALUE, TEXT_AT_VALUE, t.wLength,
                        FALSE, FALSE);
}

void ReadTqC2DbField(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    d->wFlags = (WORD)(in->wPrintFlag | RomanBack(r, in->pb, &t, ITEM_KIND_DBFIELD));
    TqFmtEntrySt asColumn = in->e;
    // An entry whose source names any other class is read as a column, the source the writer
    // always gives a database field.
    if ((asColumn.wSource & PSRC_CLASS_MASK) != PSRC_DBCOLUMN) asColumn.wSource = PSRC_DBCOLUMN;
    TqConvSourceBackFnV(d, ITEM_KIND_DBFIELD, &asColumn, in->pb, in->dwSize, TQC2_TEXT_VALUE, TEXT_AT_VALUE, 0,
                        FALSE, TRUE);
    // The value length comes from the block's count and is set after the source step.
    d->wValueLength = t.wLength;
}

void ReadTqC2Lookup(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    BOOL kanji = in->bCode == PKIND_CODE(PKIND_KDBLOOKUP);
    const TqC2LookupBodySt *o = (const TqC2LookupBodySt *)in->pb;
    // A lookup is always an item-sourced DBLOOKUP whatever its kanji bit; the kanji form only
    // changes the font path.
    d->bKindSrc = ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM;
    d->wFlags = (WORD)(in->wPrintFlag | FontBack(r, in, &t, kanji, ITEM_KIND_DBLOOKUP));
    // The key item's byte is widened to a 16-bit word, and memcpy places it without an aligned
    // store.
    WORD key = o->bKeyItem;
    memcpy(d->ab + TEXT_AT_LOOKUP_KEY, &key, 2);
    char path[MAX_PATH];
    DWORD refAt = offsetof(TqC2LookupBodySt, szDbRef);
    // Only the bytes from szDbRef to the end of the body are offered: a 40-byte body with the
    // reference at 30 allows 10, and a body shorter than the offset allows 0.
    TqConvRefFromPrinterFnV(o->szDbRef, in->dwSize > refAt ? in->dwSize - refAt : 0, path, sizeof path);
    DWORD n = (DWORD)strlen(path);
    // Only the path's characters are copied, with no terminator.
    memcpy(d->ab + TEXT_AT_LOOKUP_REF, path, n);
    d->wValueLength = t.wLength;
    // The item's size counts the area up to TEXT_AT_LOOKUP_REF, the path and one byte after it.
    d->dwSize = TEXT_AT_LOOKUP_REF + 1 + n;
}

/* ---- barcodes ---- */

void ReadTqC2Barcode(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqBarcodeBodySt *o = (const TqBarcodeBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    const TqFmtEntrySt &e = in->e;
    BarcodeItemSt &bc = *(BarcodeItemSt *)d->ab;
    // The designer type comes from the symbology and its DataBar variant together.
    BYTE type = TqConvBarTypeBackFnUB(o->bSymbology, o->bDataBarVariant, TRUE);
    bc.bBarcodeType = type;
    BOOL dataBar = o->bSymbology == TQSYM_DATABAR || o->bSymbology == TQSYM_DATABAR_EXP;
    // GS1-128 shares the GS1 handling of check and options with both DataBar symbologies, but not
    // their bar height and placement.
    BOOL gs1 = dataBar || o->bSymbology == TQSYM_GS1_128;
    // The two HRI bits move up to designer bits 1 and 2 (an HRI value of 2 gives 4), the inverse
    // of the writer's shift down by one.
    bc.dwFlags = (DWORD)((o->bHri & 3) << 1 | ((o->bOptions & TQ_BC_TRIM) ? BCF_TRIM : 0) |
                         (o->bWrap ? BCF_TQC2_OPTION : 0));
    // GS1 bodies are always written with TQ_CHECK_ADDED, so they are kept out of the designer's
    // check flags here.
    if (o->bCheck == TQ_CHECK_ADDED && !gs1) bc.dwFlags |= BCF_CHECK;
    else if (o->bCheck == TQ_CHECK_VARIANT && !gs1) bc.dwFlags |= BCF_CHECK | BCF_CHECK_VARIANT;
    bc.bCheckMethod = (BYTE)(o->bCheckMethod & BC_CHECK_METHOD_MASK);
    // For GS1 the option bits ride in bHri and go back into the check method, where the writer
    // took them from.
    if (gs1) bc.bCheckMethod |= (BYTE)(o->bHri & BC_GS1_OPTION_MASK);
    TqConvBarModulesBackFnV(u, o->bModule, o->bWide, &bc);
    bc.wDirection = o->bDirection;
    bc.bDataBarSetting = o->bDataBarSetting;
    // An odd direction turns the symbol a quarter, so width and height swap: at direction 1 the
    // width comes from nExtentAcross.
    BOOL across = (o->bDirection & 1) != 0;
    bc.sWidth = TqDmm(u, across ? o->nExtentAcross : o->nExtentAlong);
    bc.sHeight = TqDmm(u, across ? o->nExtentAlong : o->nExtentAcross);
    short x = TqDmm(u, o->nX), y = TqDmm(u, o->nY);
    if (dataBar) {
        /* GS1 DataBar keeps its bar height and turns by its extent. */
        bc.wBarHeight = (WORD)o->nBarHeight;
        // The flip measures the extent along the turned axis and leaves no room for HRI text.
        TqFlipFromPrinterFnV(o->bDirection, u->nLabelDmm, across ? bc.sWidth : bc.sHeight, 0, &x, &y);
        // Module 3 at a density of 12 gives 3000 / 12 + 0.05 = 250.05, stored as 250; plain
        // DataBar keeps no module here.
        if (type != BT_DATABAR) bc.sDataBarParam1 = (int16_t)(o->bDataBarModule * 1000.0 / u->wDensity + 0.05);
        // Expanded symbols carry their segment count, stacked and limited ones always 22, and the
        // rest 0.
        bc.wDataBarSegments = type == BT_DATABAR_EXPANDED ? o->bDataBarSegment
                            : (type == BT_DATABAR_STACKED || type == BT_DATABAR_LIMITED) ? 22 : 0;
    } else {
        short barHeight = TqDmm(u, o->nBarHeight);
        bc.wBarHeight = (WORD)barHeight;
        // Other symbologies flip by their converted bar height, plus TQCONV_HRI_HEIGHT when either
        // HRI bit is set.
        TqFlipFromPrinterFnV(o->bDirection, u->nLabelDmm, barHeight, (o->bHri & 3) ? TQCONV_HRI_HEIGHT : 0, &x, &y);
    }
    bc.sX = x;
    bc.sY = y;
    BOOL checked = (bc.dwFlags & BCF_CHECK) != 0;
    /* A Code 128 entry's value length counts its check character. */
    if (o->bSymbology == TQSYM_CODE128)
        bc.wDataLength = (WORD)(checked && e.wValueLength ? e.wValueLength - 1 : e.wValueLength);
    else bc.wDataLength = o->wLength;
    if (o->bOptions & TQ_BC_STARS) bc.at32.bCode39Stars = 1;
    // Bar codes take their print flag from their own printed byte rather than the entry's print
    // bit.
    d->wFlags = (WORD)((o->bPrinted ? ITEM_FLAG_PRINT : 0) | (checked ? ITEM_FLAG_CHECK : 0));
    if (gs1) {
        // GS1 values are rebuilt from the body value, with the option flag passed only for
        // GS1-128; returning here leaves no HRI text to append.
        TqConvGs1BackFnV(d, &bc, in->pb + TQ_BODY_VALUE, !dataBar && (o->bHri & BC_GS1_OPTION_MASK));
        return;
    }
    TqConvSourceBackFnV(d, ITEM_KIND_BARCODE, &e, in->pb, in->dwSize, TQ_BODY_VALUE, BARCODE_ITEM_SIZE,
                        e.wValueLength, FALSE, FALSE);
    // The HRI text is appended only when the source step produced a body and the printer body
    // names a nonzero offset of that text.
    if (o->bSymbology == TQSYM_CODE128 && d->dwSize && o->bHriOffset) {
        // A zero position from the append leaves wHriOffset as it was.
        if (WORD at = TqConvAppendTextFnUW(d, in->pb, in->dwSize, o->bHriOffset)) bc.at32.wHriOffset = at;
    }
}

/* ---- shapes ---- */

void ReadTqC2Frame(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqFrameBodySt *o = (const TqFrameBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    // A frame becomes a LINE item flagged SHF_BOX, placed by the helper against u->nLabelDmm.
    ShapeItemSt &s = *TqConvShapeBackFnP(d, u, &in->e, u->nLabelDmm, ITEM_KIND_LINE, SHF_BOX, o->nX, o->nY,
                                         o->nWidth, o->nHeight);
    s.bPenStyle = o->bPen;
    // The printer width in dots converts at the unit's density.
    s.wLineWidth = (WORD)dot2dmm_ru(o->nLineWidth, (short)u->wDensity);
    // Only the white flag's bit decides the colour; the writer sets that bit again only for a
    // colour of exactly 0xFFFFFF.
    s.dwColor = (o->bWhite & TQ_SHAPE_WHITE) ? 0xFFFFFF : 0;
}

/* A filled box: black unless its white flag is set (then pattern 1). */
void ReadTqC2Box(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqBoxBodySt *o = (const TqBoxBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    ShapeItemSt &s = *TqConvShapeBackFnP(d, u, &in->e, u->nLabelDmm, ITEM_KIND_LINE, SHF_FILLED_BOX, o->nX, o->nY,
                                         o->nWidth, o->nHeight);
    // The box body has no line width, so a fixed width of 1 is given.
    s.wLineWidth = 1;
    if (o->bWhite & TQ_SHAPE_WHITE) {
        s.dwColor = 0xFFFFFF;
        s.bPattern = 1;
    }
}

void ReadTqC2Line(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqLineBodySt *o = (const TqLineBodySt *)in->pb;
    // The white bit is passed as a plain boolean.
    TqConvLineBackFnV(d, &r->u, &in->e, o->nX1, o->nY1, o->nX2, o->nY2, o->nLineWidth,
                      (o->bWhite & TQ_SHAPE_WHITE) != 0);
}

/* ---- dates ---- */

/* The date fields as the designer keeps them; the year base, and the day
 * offset of a shifted date. */
short DateFieldsBack(const TqConvEntryInSt *in, TextItemSt &t, BOOL kanji, const TqDayOffsetUn **day)
{
    // The caller's date area is filled in place; the return is the year base, 0 for times.
    TextDateAreaSt &dt = t.date;
    *day = NULL;
    /* A shifted date's body follows the font of its kind byte. */
    BYTE code = in->bCode;
    if (code == PKIND_CODE(PKIND_SHIFTDATE) || code == PKIND_CODE(PKIND_KSHIFTDATE))
        code = kanji ? PKIND_CODE(PKIND_KSHIFTDATE) : PKIND_CODE(PKIND_SHIFTDATE);
    // After the remap each of the six date codes kTqC2Kinds sends here has its own layout, and the
    // kanji shifted date is the one that falls to the default.
    switch (code) {
    case PKIND_CODE(PKIND_TIME):
    case PKIND_CODE(PKIND_KTIME): {
        const TqC2TimeBodySt *o = (const TqC2TimeBodySt *)in->pb;
        // Times keep two composition bits, and bTimeItem makes WriteTqC2Date pick the time body
        // again.
        dt.bComposition = (BYTE)(o->bComposition & 3);
        dt.bStyle = o->bLeadField ? 1 : 0;
        dt.bTimeItem = 1;
        return 0;
    }
    case PKIND_CODE(PKIND_DATE): {
        const TqC2DateBodySt *o = (const TqC2DateBodySt *)in->pb;
        // Bit 0 of bLeadZero is the year's leading zero and bit 1 its style, as LeadZero packs
        // them: a value of 3 sets both.
        dt.bYearZero = (BYTE)(o->bLeadZero & 1);
        dt.bYearStyle = (BYTE)((o->bLeadZero >> 1) & 1);
        dt.bOrder = o->bOrder;
        dt.bComposition = o->bComposition;
        dt.bStyle = o->bStyle;
        dt.bMonthStyle = o->bMonthStyle;
        return o->nYearBase;
    }
    case PKIND_CODE(PKIND_KDATE): {
        const TqC2KDateBodySt *o = (const TqC2KDateBodySt *)in->pb;
        dt.bYearZero = (BYTE)(o->bLeadZero & 1);
        dt.bComposition = o->bComposition;
        dt.bStyle = o->bStyle;
        // The era is copied at the designer field's size.
        memcpy(dt.cEra, o->achEra, sizeof dt.cEra);
        return o->nYearBase;
    }
    case PKIND_CODE(PKIND_SHIFTDATE): {
        const TqC2ShiftDateBodySt *o = (const TqC2ShiftDateBodySt *)in->pb;
        dt.bYearZero = (BYTE)(o->bLeadZero & 1);
        dt.bYearStyle = (BYTE)((o->bLeadZero >> 1) & 1);
        dt.bOrder = o->bOrder;
        dt.bComposition = o->bComposition;
        dt.bStyle = o->bStyle;
        dt.bMonthStyle = o->bMonthStyle;
        // The two text option bits return to designer text flag bits 14 and 15, where ShiftOptions
        // reads them.
        t.dwFlags |= (DWORD)(o->bTextFlags & 3) << 14;
        dt.bAmPm = (BYTE)(o->bAmPm & 1);
        dt.bShift86 = o->bSetting86;
        dt.bShift85 = o->bSetting85;
        *day = &o->day;
        return o->nYearBase;
    }
    default: {
        const TqC2KShiftDateBodySt *o = (const TqC2KShiftDateBodySt *)in->pb;
        // The kanji shifted date packs the leading zero in bit 0 and AM/PM in bit 1 of one flag
        // byte.
        dt.bYearZero = (BYTE)(o->bFlags & 1);
        dt.bAmPm = (BYTE)((o->bFlags >> 1) & 1);
        dt.bComposition = o->bComposition;
        dt.bStyle = o->bStyle;
        memcpy(dt.cEra, o->achEra, sizeof dt.cEra);
        t.dwFlags |= (DWORD)(o->bTextFlags & 3) << 14;
        dt.bShift86 = o->bSetting86;
        dt.bShift85 = o->bSetting85;
        *day = &o->day;
        return o->nYearBase;
    }
    }
}

void ReadTqC2Date(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    BYTE code = in->bCode;
    // The kanji path follows the kind byte's kanji bit, not the code.
    BOOL kanji = (in->e.bKind & PKIND_KANJI) != 0;
    BOOL shift = code == PKIND_CODE(PKIND_SHIFTDATE) || code == PKIND_CODE(PKIND_KSHIFTDATE);
    BOOL time = code == PKIND_CODE(PKIND_TIME) || code == PKIND_CODE(PKIND_KTIME);
    // Dates and times both become ITEM_KIND_DATE; only shifted dates get their own kind.
    int kind = shift ? ITEM_KIND_SHIFTDATE : ITEM_KIND_DATE;
    d->bKindSrc = (BYTE)(kind | ITEM_SRC_PRINTER);
    d->wFlags = (WORD)(in->wPrintFlag | FontBack(r, in, &t, kanji, kind));
    const TqDayOffsetUn *day;
    short year = DateFieldsBack(in, t, kanji, &day);
    // Times return no year base, so the year step is skipped.
    if (!time) TqConvYearBackFnV(&t.date, year, kanji);
    // Only shifted dates set the day offset pointer.
    if (day) TqConvDayBackFnV(d, &in->e, day->szColumn, day->abRaw[0], day->nDays);
    // The template depends on the code's date mode, the shift and the printer type.
    TqConvDateTemplateBackFnV(d, TqConvDateModeFnI(code), shift, r->u.wPrinterType);
}

/* ---- numbers ---- */

/* The roman block every numeric kind shares; the character count. */
WORD BeginNumber(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d, int kind)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    // Numeric kinds are always roman; the kind chooses which option byte takes the block's option
    // bits.
    d->wFlags = (WORD)(in->wPrintFlag | RomanBack(r, in->pb, &t, kind));
    d->wValueLength = t.wLength;
    // Numbers carry no value body, so the item ends at the text record.
    d->dwSize = TEXT_ITEM_SIZE;
    return t.wLength;
}

void ReadTqC2Quantity(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    BeginNumber(r, in, d, ITEM_KIND_QUANTITY);
    // Quantities are always printer-sourced.
    d->bKindSrc = ITEM_KIND_QUANTITY | ITEM_SRC_PRINTER;
}

void ReadTqC2Serial(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqC2NumBodySt *o = (const TqC2NumBodySt *)in->pb;
    BeginNumber(r, in, d, ITEM_KIND_SERIAL);
    // The start is read as unsigned 16-bit, so a stored start of -1 becomes 65535.
    TqConvSerialBackFnV(d, (uint16_t)o->u.serial.nStart, o->u.serial.nStep);
}

void ReadTqC2Counter(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqC2CounterBodySt *o = (const TqC2CounterBodySt *)in->pb;
    BeginNumber(r, in, d, ITEM_KIND_COUNTER);
    TqConvCounterBackFnV(r, &in->e, d, o->dwValue, o->nStep, o->dwMinimum, o->dwMaximum);
}

void ReadTqC2PrtValue(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqC2NumBodySt *o = (const TqC2NumBodySt *)in->pb;
    TextOptionAreaSt &op = ((TextItemSt *)d->ab)->opt;
    BeginNumber(r, in, d, ITEM_KIND_PRTVALUE);
    d->bKindSrc = ITEM_KIND_PRTVALUE | ITEM_SRC_PRINTER;
    // The option is not in the body but in the file header, one class shared by every printer
    // value of the file; the writer stores it there.
    op.bOption = r->img.header.tqc2.bPrtValue;
    op.bDecimals = o->u.prtvalue.bSetting69;
    op.bRounding = o->u.prtvalue.bSetting70;
    op.bPrtValue77 = o->u.prtvalue.bSetting77;
}

void ReadTqC2Total(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqC2NumBodySt *o = (const TqC2NumBodySt *)in->pb;
    WORD chars = BeginNumber(r, in, d, ITEM_KIND_TOTAL);
    // Only three decimal bits pass, 0 to 7.
    TqConvTotalBackFnV(d, (TextItemSt *)d->ab, chars, (BYTE)(o->u.total.bDecimals & 7), o->u.total.bItem);
}

void ReadTqC2Calc(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqC2NumBodySt *o = (const TqC2NumBodySt *)in->pb;
    WORD chars = BeginNumber(r, in, d, ITEM_KIND_CALC);
    BYTE code = o->u.calc.bRounding;
    // Printer code 1 maps to 0, 2 to 2 and any other to 1, the inverse of the writer's mapping for
    // designer values 0, 1 and 2.
    BYTE rounding = code == 1 ? 0 : code == 2 ? 2 : 1;
    TqConvCalcBackFnV(d, (TextItemSt *)d->ab, chars, (BYTE)(o->u.calc.bDecimals & 7), rounding, o->u.calc.bOperator,
                      o->u.calc.bItem1, o->u.calc.bItem2);
}

/* ---- 2-D codes ---- */

void ReadTqC2Qr(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqQrBodySt *o = (const TqQrBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    Code2DItemSt &c = *(Code2DItemSt *)d->ab;
    c.bPdfOptions = C2P_QR_FROM_PRINTER;
    // Module 4 at density 8 gives 4 × 10000 / 8 = 5000.
    c.wCellWidth = (WORD)(o->bModule * 10000u / u->wDensity);
    // A ratio byte of 10 with module 4 gives 25, the writer's 25 × 4 / 10 turned back; a zero
    // module gives 25.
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
    d->wFlags = (o->bPrinted & 1) ? ITEM_FLAG_PRINT : 0;
    // A joined QR keeps its part list instead of a value and returns before the value copy.
    if ((in->e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
        /* The 24 parts' item numbers as u16 and their raw flags. */
        const TqC2QrJoinSt *join = (const TqC2QrJoinSt *)(in->pb + TQ_BODY_VALUE);
        d->bKindSrc = ITEM_KIND_QR | ITEM_SRC_JOIN;
        for (int j = 0; j < CODE2D_JOIN_WIDE; j++) {
            // Each item number fills the first byte of its two-byte slot; the writer reads the
            // slot as a word and rejects any above 255.
            d->ab[CODE2D_AT_JOIN_ITEMS + 2 * j] = join->abItem[j];
            d->ab[CODE2D_AT_JOIN_RAW + j] = join->abRaw[j];
        }
        // The item ends right after the raw flag bytes, so PutQrJoin sees a wide body again when
        // it is written back.
        d->dwSize = CODE2D_AT_JOIN_RAW + CODE2D_JOIN_WIDE;
        return;
    }
    TqConvSourceBackFnV(d, ITEM_KIND_QR, &in->e, in->pb, in->dwSize, TQ_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength,
                        FALSE, FALSE);
}

void ReadTqC2Pdf417(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqPdf417BodySt *o = (const TqPdf417BodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    Code2DItemSt &c = *(Code2DItemSt *)d->ab;
    c.bSymbology = C2_SYMBOL_PDF_FROM_PRINTER;
    // The same module conversion as for QR, shared by cell width and row height.
    unsigned module = o->bModule * 10000u / u->wDensity;
    c.wCellWidth = (WORD)module;
    if (o->bOptions & TQ_PDF_ROWFACTOR) {
        // Module 500 with a row factor of 4 gives a row height of 2000; without the factor flag
        // the row is three modules and the aspect is 3.
        c.wRowHeight = (WORD)(module * o->bRowFactor);
        c.bPdfOptions |= C2P_ASPECT;
        c.pdf.bAspectRatio = o->bRowFactor;
    } else {
        c.wRowHeight = (WORD)(module * 3);
        c.pdf.bAspectRatio = 3;
    }
    c.sX = TqDmm(u, o->nX);
    c.sY = TqDmm(u, o->nY);
    c.wDataLength = o->wLength;
    c.wDirection = (WORD)(o->bDirection & 3);
    if (o->bOptions & TQ_PDF_CARRIED) c.bPdfOptions |= C2P_CARRIED;
    // Each setting is taken only when its option bit says it was written; the writer sets those
    // bits for nonzero values.
    if (o->bOptions & TQ_PDF_SETTING33) c.pdf.bPdfValue33 = o->bSetting33;
    if (o->bOptions & TQ_PDF_SETTING34) c.pdf.bPdfValue34 = o->bSetting34;
    if (o->bOptions & TQ_PDF_ECC) c.bErrorLevel = o->bEcc;
    // wModuleRatio holds the row count for PDF417, as the writer stores it.
    c.wModuleRatio = o->wRows;
    d->wFlags = (o->bPrinted & 1) ? ITEM_FLAG_PRINT : 0;
    TqConvSourceBackFnV(d, ITEM_KIND_PDF417, &in->e, in->pb, in->dwSize, TQ_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength,
                        FALSE, FALSE);
    if ((in->e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
        /* The part flags behind the six item numbers, two to a designer byte. */
        const BYTE *flags = in->pb + TQ_BODY_VALUE + TQ_JOIN_ITEMS;
        // Even parts take the low nibble and odd parts the high one, so part 3 goes to the high
        // nibble of bJoinRaw[1].
        for (int j = 0; j < TQ_JOIN_ITEMS; j++) c.bJoinRaw[j / 2] |= (BYTE)((flags[j] & 0x0F) << (j % 2 ? 4 : 0));
        // The item ends after the six two-byte item numbers.
        d->dwSize = CODE2D_AT_JOIN_ITEMS + 2 * TQ_JOIN_ITEMS;
    }
}

// The table is indexed by the kind code 0 to 31; codes 0x1A to 0x1E have no reader.
const TqConvReadKindFn kTqC2Kinds[32] = {
    /* PKIND_NONE        */ TqConvReadNoneFnV,
    /* PKIND_TEXT        */ ReadTqC2Text,
    /* PKIND_KTEXT       */ ReadTqC2Text,
    /* PKIND_BARCODE     */ ReadTqC2Barcode,
    /* PKIND_FRAME       */ ReadTqC2Frame,
    /* PKIND_IMAGE       */ TqConvReadPictureFnV,
    /* PKIND_BOX         */ ReadTqC2Box,
    /* PKIND_DATE        */ ReadTqC2Date,
    /* PKIND_KDATE       */ ReadTqC2Date,
    /* PKIND_TIME        */ ReadTqC2Date,
    /* PKIND_KTIME       */ ReadTqC2Date,
    /* PKIND_SHIFTDATE   */ ReadTqC2Date,
    /* PKIND_KSHIFTDATE  */ ReadTqC2Date,
    /* PKIND_QUANTITY    */ ReadTqC2Quantity,
    /* PKIND_SERIAL      */ ReadTqC2Serial,
    /* PKIND_COUNTER     */ ReadTqC2Counter,
    /* PKIND_PRTVALUE    */ ReadTqC2PrtValue,
    /* PKIND_TOTAL       */ ReadTqC2Total,
    /* PKIND_CALC        */ ReadTqC2Calc,
    /* PKIND_LINK        */ TqConvReadLinkFnV,
    /* PKIND_DBLOOKUP    */ ReadTqC2Lookup,
    /* PKIND_KDBLOOKUP   */ ReadTqC2Lookup,
    /* PKIND_LINE        */ ReadTqC2Line,
    /* PKIND_PDF417      */ ReadTqC2Pdf417,
    /* PKIND_QR          */ ReadTqC2Qr,
    /* PKIND_DBFIELD     */ ReadTqC2DbField,
    /* 0x1A to 0x1E      */ NULL, NULL, NULL, NULL, NULL,
    /* PKIND_END         */ TqConvReadEndFnV,
};

} // namespace

short ReadTqC2FmtFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode)
{
    BOOL quiet = (mode & TQ5_READ_QUIET) != 0;
    // The reader is zeroed, so its output, units and image start empty.
    TqConvReaderSt *r = (TqConvReaderSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *r);
    if (!r) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, quiet);
    // A failed image setup returns 0xFFFF after freeing the reader.
    if (InitTqFmtImageFnSW(&r->img, TQFORM_TQC2, quiet ? TQFMT_QUIET : 0) != 0) {
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }
    // The low byte of mode decides whether a prefix or a preamble is expected before the header.
    DWORD imgMode = ((mode & 0xFF) == TQ5_READ_PREFIX ? TQFMT_READ_PREFIX : TQFMT_READ_PREAMBLE) |
                    (quiet ? TQFMT_QUIET : 0);
    short rc = ReadTqFmtImageFnSW(path, &r->img, imgMode);
    if (rc != 0) {
        FreeTqFmtImageFnV(&r->img);
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }
    // With a prefix, its model byte is the printer type; with a preamble, the model bit gives type
    // 4 or 0; with neither, the caller's type stays.
    if (r->img.bPrefix) hdr->wPrtType = r->img.prefix.bModel;
    else if (r->img.bPreamble)
        hdr->wPrtType = (r->img.abPreamble[TQ_PREAMBLE_MODEL_BYTE] & TQ_PREAMBLE_MODEL_BIT) ? 4 : 0;

    SetWaitCursorFnV(1);
    const TqC2FmtHeaderSt &h = r->img.header.tqc2;
    hdr->wItemCount = r->img.wItemCount;
    // Millimetres become tenths: 50 gives 500.
    hdr->wLabelWidth = (WORD)(h.wWidthMm * 10);
    hdr->wLabelLength = (WORD)(h.wLengthMm * 10);
    hdr->wSide84 = (WORD)(h.wSideMm * 10);
    r->hdr = hdr;
    // The units must come after the printer type and label size are set and before any TqDmm
    // below.
    TqConvUnitsFnV(&r->u, hdr->wPrtType, hdr);
    GetFontFamiliesFnV(hdr->wPrtType);
    hdr->sOffsetX = TqDmm(&r->u, h.nOffsetX);
    // The vertical offset changes sign, as the writer's does.
    hdr->sOffsetY = (short)-TqDmm(&r->u, h.nOffsetY);
    hdr->sEndItem = h.nEndMarkItem;
    // The header holds three database references, each converted to a designer path.
    for (int s = 0; s < 3; s++)
        TqConvRefFromPrinterFnV(h.aszDbRef[s], TQ_REF_SIZE, hdr->szDbsFile[s], sizeof hdr->szDbsFile[s]);
    hdr->bPrtSetting858 = h.bSetting858;
    hdr->bPrtSetting860 = h.bSetting860;
    WORD flags = FmtPrintFlagsFromTqFnUW(h.bPrintFlags);
    // A header with none of bits 4 to 6 (0x70) set adds 0x2000.
    if (!(h.bPrintFlags & 0x70)) flags |= 0x2000;
    // Bit 0 of the second print flags sets both 0x1000 and 0x800; the writer reads back only
    // 0x1000.
    if (h.bPrintFlags2 & 1) flags |= 0x1000 | 0x800;
    hdr->wPrintFlags = flags;
    hdr->bPrtSetting868 = h.bSetting868;
    hdr->bPrtSetting869 = h.bSetting869;
    hdr->sPrtSetting862 = h.nSetting862;
    /* The designer's printer values from byte 9 on, the reserved band area. */
    memcpy((BYTE *)hdr + offsetof(FmtHeaderSt, dwPrtValue), h.abCarried122, sizeof h.abCarried122);
    // One byte less than abCarried141 is copied here, while the writer copies the whole array.
    memcpy(hdr->tq3k.bReserved964, h.abCarried141, sizeof h.abCarried141 - 1);
    memcpy(hdr->tq3k.bPrtBlock990, h.abCarried92, sizeof h.abCarried92);
    hdr->sPrtSetting1010 = h.nSetting1010;
    hdr->bPrtSetting963 = h.bPrtValue;
    hdr->bPrtSetting1012 = h.bSetting1012;

    TqConvOutInitFnV(&r->out, items, data);
    // Items are read in order and the loop stops at the first nonzero result.
    for (int i = 0; rc == 0 && i < r->img.wItemCount; i++) rc = TqConvReadItemFnSW(r, i, items, mode, kTqC2Kinds, 0);
    SetWaitCursorFnV(0);
    // The header is finished only when every item was read.
    if (rc == 0) TqConvFinishHeaderFnV(hdr, &r->out);
    FreeTqFmtImageFnV(&r->img);
    HeapFree(GetProcessHeap(), 0, r);
    // Any failure returns 0xFFFF.
    return rc == 0 ? 0 : (short)0xFFFF;
}

short ReadTqC2FmtRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    // The retry helper gets ReadTqC2FmtFnSW to call.
    return TqConvReadRetryFnSW(path, hdr, items, data, ReadTqC2FmtFnSW);
}

short ConvertTqC2toZolFmtFnSW(const char *printerPath, const char *fmtPath, int)
{
    // The int argument is unused.
    return TqConvToDesignerFnSW(printerPath, fmtPath, 0, ReadTqC2FmtRetryFnSW);
}
