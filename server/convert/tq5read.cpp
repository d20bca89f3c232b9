/* TQ5 printer form back to a designer label format (version '3'): every
 * printer entry becomes one designer item with its body rebuilt in 0.1 mm
 * and the designer's y axis. One function per printer kind rebuilds the
 * item; kTq5Kinds picks it by the kind code. */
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

// Only the bits in TQ5_DIR_MASK are kept. Callers read the other bits of the same byte (bold,
// double, year zero, date fields) themselves. KanjiDateBack passes a kanji date body here too, and
// that body is read through the kanji text layout's bDirection field.
void SetTextDirFromTq5FnV(const void *kanjiBody, TextItemSt *t)
{
    t->wDirection = (WORD)(((const Tq5KjTextBodySt *)kanjiBody)->bDirection & TQ5_DIR_MASK);
}

namespace {

/* Designer alignment flags of a format code (bits 1-2). */
DWORD FormatFlags(BYTE format)
{
    // Maps format codes 2, 4 and 6 to 8, 12 and 16, and any other code to 0. These are the same
    // designer values the writer's CutMode reads through TXF_ALIGN_MASK, where 8, 12 and 16 become
    // cut modes 2, 3 and 4.
    switch (format & TQ5_FMT_CODE_MASK) {
    case 2:  return 8;
    case 4:  return 12;
    case 6:  return 16;
    default: return 0;
    }
}

// Dates are shifted one place from FormatFlags: code 0 gives 4, 2 gives 8 and 4 gives 12. Code 6
// sets no flag.
DWORD DateFormatFlags(BYTE format)
{
    switch (format & TQ5_FMT_CODE_MASK) {
    case 0:  return 4;
    case 2:  return 8;
    case 4:  return 12;
    default: return 0;
    }
}

DWORD Background(BYTE format) { return (format & TQ5_FMT_BACK) ? TXF_BACKGROUND : 0; }

// The size table comes from sizeKind; the printer type and density come from the reader's units,
// so r->u must be filled before any item is read.
void RomanFontBack(TqConvReaderSt *r, const BYTE *pb, TextItemSt *t, int sizeKind)
{
    TransferRmFontTQ5ToPCMc((void *)pb, t, (BYTE)sizeKind, r->hdr, r->u.wPrinterType, r->u.wDensity);
}

void KanjiFontBack(TqConvReaderSt *r, const BYTE *pb, TextItemSt *t)
{
    // Kanji fonts always use the single kanji size table.
    TransferKjFontTQ5ToPCMc((void *)pb, t, DEVFONT_SIZE_KANJI, r->hdr, r->u.wPrinterType, r->u.wDensity);
}

/* The roman text-like fields (direction, option, background, format, font)
 * back; the designer item's flag of the second size table. */
WORD RomanTextBack(TqConvReaderSt *r, const BYTE *pb, TextItemSt *t)
{
    const Tq5RmTextBodySt *o = (const Tq5RmTextBodySt *)pb;
    t->wDirection = (WORD)(o->bDirection & TQ5_DIR_MASK);
    // The roman option bit sets both the option byte (to 1) and TXF_ROMAN_OPTION.
    if (o->bDirection & TQ5_RM_OPTION) {
        t->opt.bOption = 1;
        t->dwFlags |= TXF_ROMAN_OPTION;
    }
    t->dwFlags |= Background(o->bFormat);
    t->dwFlags |= FormatFlags(o->bFormat);
    // The table-2 bit chooses both the size table given to the font transfer and the
    // ITEM_FLAG_ROMAN2 value returned. Callers OR that value into the designer item's flags.
    BOOL table2 = (o->bDirection & TQ5_RM_TABLE2) != 0;
    RomanFontBack(r, pb, t, table2 ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1);
    return table2 ? ITEM_FLAG_ROMAN2 : 0;
}

WORD KanjiTextBack(TqConvReaderSt *r, const BYTE *pb, TextItemSt *t)
{
    const Tq5KjTextBodySt *o = (const Tq5KjTextBodySt *)pb;
    SetTextDirFromTq5FnV(o, t);
    // Bold and double width come from the direction byte, while vertical comes from its own byte;
    // the returned ITEM_FLAG_KANJI is the same for every kanji text.
    if (o->bDirection & TQ5_KJ_BOLD) t->dwFlags |= TXF_BOLD;
    if (o->bDirection & TQ5_KJ_DOUBLE) t->dwFlags |= TXF_KANJI_OPTION;
    if (o->bVertical & TQ5_VERTICAL) t->dwFlags |= TXF_VERTICAL;
    t->dwFlags |= Background(o->bFormat);
    t->dwFlags |= FormatFlags(o->bFormat);
    KanjiFontBack(r, pb, t);
    return ITEM_FLAG_KANJI;
}

} // namespace

void FillNumFromTq5FnP(void *numBody, TextItemSt *t, int kind)
{
    const Tq5NumBodySt *o = (const Tq5NumBodySt *)numBody;
    t->wDirection = (WORD)(o->bDirection & TQ5_DIR_MASK);
    if (o->bFormat & TQ5_FMT_BACK) t->dwFlags |= TXF_BACKGROUND;
    BYTE *option = &t->opt.bOption;
    // The option byte is chosen per kind in the same way as the writer's OptionByte: totals use
    // bRounding, printer values bPrtValueOption, calculations bCalcOption and all other kinds
    // bOption.
    if (kind == ITEM_KIND_TOTAL) option = &t->opt.bRounding;
    else if (kind == ITEM_KIND_PRTVALUE) option = &t->opt.bPrtValueOption;
    else if (kind == ITEM_KIND_CALC) option = &t->opt.bCalcOption;
    // Only format code 2 writes the option byte (value 2, plus TXF_NUM_OPTION2). Code 4 ORs in 12,
    // and every other code, such as 0 or 6, ORs in 4.
    switch (o->bFormat & TQ5_FMT_CODE_MASK) {
    case 2:  *option = 2; t->dwFlags |= TXF_NUM_OPTION2; break;
    case 4:  t->dwFlags |= 12; break;
    default: t->dwFlags |= 4; break;
    }
    t->wLength = o->wChars;
}

namespace {

/* ---- texts ---- */

void ReadTq5Text(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    BOOL kanji = in->bCode == PKIND_CODE(PKIND_KTEXT);
    // The print flag of the entry is combined with the flag returned by the kanji or roman helper,
    // which is ITEM_FLAG_KANJI, ITEM_FLAG_ROMAN2 or 0.
    d->wFlags = (WORD)(in->wPrintFlag | (kanji ? KanjiTextBack(r, in->pb, &t) : RomanTextBack(r, in->pb, &t)));
    /* A roman text's length is its character count; a kanji text's the
     * entry's value length, its blanks trimmed. */
    DWORD length = kanji ? in->e.wValueLength : ((const Tq5RmTextBodySt *)in->pb)->wChars;
    TqConvSourceBackFnV(d, ITEM_KIND_TEXT, &in->e, in->pb, in->dwSize, TQ5_BODY_VALUE, TEXT_AT_VALUE, length, kanji,
                        TRUE);
}

void ReadTq5DbField(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    // A database field is always read as a roman text.
    d->wFlags = (WORD)(in->wPrintFlag | RomanTextBack(r, in->pb, &t));
    t.wLength = ((const Tq5RmTextBodySt *)in->pb)->wChars;
    TqFmtEntrySt asColumn = in->e;
    // Only the class bits are compared; when they differ, the whole source word is replaced by
    // PSRC_DBCOLUMN. The change is made on a copy, so the entry in the image stays as read.
    if ((asColumn.wSource & PSRC_CLASS_MASK) != PSRC_DBCOLUMN) asColumn.wSource = PSRC_DBCOLUMN;
    TqConvSourceBackFnV(d, ITEM_KIND_DBFIELD, &asColumn, in->pb, in->dwSize, TQ5_BODY_VALUE, TEXT_AT_VALUE, 0, FALSE,
                        TRUE);
    // This is set after the source has been rebuilt, so the designer value length is the body's
    // character count.
    d->wValueLength = t.wLength;
}

void ReadTq5Lookup(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    BOOL kanji = in->bCode == PKIND_CODE(PKIND_KDBLOOKUP);
    const Tq5LookupBodySt *o = (const Tq5LookupBodySt *)in->pb;
    // Both roman and kanji look-ups become one designer kind; only the flags returned by the text
    // helper tell them apart.
    d->bKindSrc = ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM;
    d->wFlags = (WORD)(in->wPrintFlag | (kanji ? KanjiTextBack(r, in->pb, &t) : RomanTextBack(r, in->pb, &t)));
    // Only the roman look-up takes its length from the body's character count.
    if (!kanji) t.wLength = o->wChars;
    /* The key item and the reference lie alike in both look-up bodies. */
    WORD key = o->bKeyItem;
    // The one-byte key item number is widened to a 2-byte word in the designer body.
    memcpy(d->ab + TEXT_AT_LOOKUP_KEY, &key, 2);
    char path[MAX_PATH];
    DWORD refAt = offsetof(Tq5LookupBodySt, szDbRef);
    // The bytes left for the reference are those of the body past szDbRef, or 0 when the body ends
    // at or before it.
    TqConvRefFromPrinterFnV(o->szDbRef, in->dwSize > refAt ? in->dwSize - refAt : 0, path, sizeof path);
    DWORD n = (DWORD)strlen(path);
    memcpy(d->ab + TEXT_AT_LOOKUP_REF, path, n);
    d->wValueLength = t.wLength;
    // The size counts one byte beyond the n path characters. For example, a 10-character path
    // gives TEXT_AT_LOOKUP_REF + 11.
    d->dwSize = TEXT_AT_LOOKUP_REF + 1 + n;
}

/* ---- barcodes ---- */

void ReadTq5Barcode(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5BarcodeBodySt *o = (const Tq5BarcodeBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    const TqFmtEntrySt &e = in->e;
    BarcodeItemSt &bc = *(BarcodeItemSt *)d->ab;
    BOOL gs1 = o->bSymbology == TQSYM_GS1_128;
    // The HRI bits move up one place in the designer flags, and the trim bit becomes BCF_TRIM.
    bc.dwFlags = (DWORD)((o->bOptions & TQ5_BC_HRI_MASK) << 1 | ((o->bOptions & TQ5_BC_TRIM) ? BCF_TRIM : 0));
    bc.bBarcodeType = TqConvBarTypeBackFnUB(o->bSymbology, 0, FALSE);
    BYTE check = o->bCheck & TQ_CHECK_MASK;
    // An added check character sets BCF_CHECK; the variant check sets both BCF_CHECK and
    // BCF_CHECK_VARIANT.
    if (check == TQ_CHECK_ADDED) bc.dwFlags |= BCF_CHECK;
    else if (check == TQ_CHECK_VARIANT) bc.dwFlags |= BCF_CHECK | BCF_CHECK_VARIANT;
    bc.bCheckMethod = (BYTE)(o->bCheck >> TQ5_BC_METHOD_SHIFT);
    TqConvBarModulesBackFnV(u, o->bModule, o->bWide, &bc);
    // The bar height is converted first because the flip below needs it in designer units.
    short barHeight = TqDmm(u, o->nBarHeight);
    bc.wBarHeight = (WORD)barHeight;
    bc.wDirection = o->bDirection;
    short x = TqDmm(u, o->nX), y = TqDmm(u, o->nY);
    // Room for the human-readable text is added to the flip only when some HRI bit is set.
    int textRoom = (o->bOptions & TQ5_BC_HRI_MASK) ? TQCONV_HRI_HEIGHT : 0;
    TqFlipFromPrinterFnV(o->bDirection, u->nLabelDmm, barHeight, textRoom, &x, &y);
    bc.sX = x;
    bc.sY = y;
    BOOL checked = (bc.dwFlags & BCF_CHECK) != 0;
    /* A Code 128 entry's value length counts its check character. */
    if (o->bSymbology == TQSYM_CODE128)
        bc.wDataLength = (WORD)(checked && e.wValueLength ? e.wValueLength - 1 : e.wValueLength);
    else bc.wDataLength = o->wLength;
    if (o->bSymbology == TQSYM_CODE39 && (o->bOptions & TQ5_BC_STARS)) bc.at32.bCode39Stars = 1;
    d->wFlags = (WORD)((o->bOptions & TQ5_BC_NOT_PRINTED) ? 0 : ITEM_FLAG_PRINT);
    // GS1-128 never gets ITEM_FLAG_CHECK, even when a check bit is set.
    if (checked && !gs1) d->wFlags |= ITEM_FLAG_CHECK;
    if (gs1) {
        // GS1-128 keeps only the method bits and adds the GS1 option bits from bOptions. It is
        // rebuilt from its structure and returns early, so the source rebuild below is not done
        // for it.
        bc.bCheckMethod = (BYTE)((bc.bCheckMethod & BC_CHECK_METHOD_MASK) | (o->bOptions & BC_GS1_OPTION_MASK));
        TqConvGs1BackFnV(d, &bc, in->pb + TQ5_BODY_VALUE, (o->bOptions & BC_GS1_OPTION_MASK) != 0);
        return;
    }
    TqConvSourceBackFnV(d, ITEM_KIND_BARCODE, &e, in->pb, in->dwSize, TQ5_BODY_VALUE, BARCODE_ITEM_SIZE,
                        e.wValueLength, FALSE, FALSE);
    // The human-readable text is appended only when the source rebuild produced a body (dwSize not
    // 0).
    if (o->bSymbology == TQSYM_CODE128 && d->dwSize) {
        /* The text follows the value area. */
        DWORD textAt = TQ5_BODY_VALUE + TqConvPrinterValueSizeFnDW(&e, TQ5_BODY_VALUE);
        // The designer offset is stored only when the append returns a nonzero position.
        if (WORD at = TqConvAppendTextFnUW(d, in->pb, in->dwSize, textAt)) bc.at32.wHriOffset = at;
    }
}

/* ---- shapes ---- */

void ReadTq5Frame(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5FrameBodySt *o = (const Tq5FrameBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    // A frame becomes a designer line item with the box shape flag; its position and size are
    // converted and flipped by the shared helper.
    ShapeItemSt &s = *TqConvShapeBackFnP(d, u, &in->e, u->nLabelDmm, ITEM_KIND_LINE, SHF_BOX, o->nX, o->nY,
                                         o->wWidth, o->wHeight);
    s.bPenStyle = o->bPen;
    s.wLineWidth = (WORD)dot2dmm_ru(o->nLineWidth, (short)u->wDensity);
    // The white bit selects pure white; otherwise the frame is black.
    s.dwColor = (o->bWhite & TQ_SHAPE_WHITE) ? 0xFFFFFF : 0;
}

/* A filled box: black by its kind byte, else white with pattern 1. */
void ReadTq5Box(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5BoxBodySt *o = (const Tq5BoxBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    ShapeItemSt &s = *TqConvShapeBackFnP(d, u, &in->e, u->nLabelDmm, ITEM_KIND_LINE, SHF_FILLED_BOX, o->nX, o->nY,
                                         o->wWidth, o->wHeight);
    // A filled box always gets a line width of 1.
    s.wLineWidth = 1;
    if (in->e.bKind == PKIND_TQ5_BOX_BLACK) s.dwColor = 0;
    else {
        s.dwColor = 0xFFFFFF;
        s.bPattern = 1;
    }
}

void ReadTq5Line(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5LineBodySt *o = (const Tq5LineBodySt *)in->pb;
    // Only bit 0 of bWhite decides whether the line is white.
    TqConvLineBackFnV(d, &r->u, &in->e, o->nX1, o->nY1, o->nX2, o->nY2, o->nLineWidth, (o->bWhite & 1) != 0);
}

/* ---- dates ---- */

/* The body of a date kind follows the font of its kind byte; the code
 * tells the date, time and shifted date apart. */
BOOL IsShift(BYTE code) { return code == PKIND_CODE(PKIND_SHIFTDATE) || code == PKIND_CODE(PKIND_KSHIFTDATE); }

/* Direction, style and composition of a roman date, time or shifted date;
 * its year base. */
short RomanDateBack(TqConvReaderSt *r, const TqConvEntryInSt *in, TextItemSt &t, BOOL time)
{
    const Tq5DateBodySt *o = (const Tq5DateBodySt *)in->pb;
    TextDateAreaSt &dt = t.date;
    t.wDirection = (WORD)(o->bDirection & TQ5_DIR_MASK);
    t.dwFlags |= Background(o->bFormat);
    t.dwFlags |= DateFormatFlags(o->bFormat);
    RomanFontBack(r, in->pb, &t, DEVFONT_SIZE_ROMAN1);
    if (time) {
        // Time uses one style bit (bit 3) and a two-bit composition (bits 4-5) of the format byte.
        dt.bStyle = (BYTE)((o->bFormat >> 3) & 1);
        dt.bComposition = (BYTE)((o->bFormat >> 4) & 3);
    } else {
        // A date packs order (bits 2-3), month style (4-5), year zero (6) and year style (7) into
        // the direction byte, above the direction bits.
        dt.bOrder = (BYTE)((o->bDirection >> 2) & 3);
        dt.bMonthStyle = (BYTE)((o->bDirection >> 4) & 3);
        dt.bYearZero = (BYTE)((o->bDirection >> 6) & 1);
        dt.bYearStyle = (BYTE)((o->bDirection >> 7) & 1);
        /* The separator styles 3 and 5 trade places in the printer's code. */
        BYTE style = (BYTE)((o->bFormat >> 3) & 7);
        // For example, a printer style of 3 becomes designer style 5 and 5 becomes 3; the other
        // values 0 to 7 pass unchanged.
        dt.bStyle = style == 3 ? 5 : style == 5 ? 3 : style;
    }
    short year = 0;
    // Only a plain date reads its composition and year base from the date body. A shifted date
    // packs composition into bits 8-11 and AM/PM into bit 12 of wCharsComp, and puts format bits
    // 6-7 into designer flag bits 14-15. A time keeps year 0.
    if (in->bCode == PKIND_CODE(PKIND_DATE)) {
        dt.bComposition = o->bComposition;
        year = o->nYearBase;
    } else if (IsShift(in->bCode)) {
        const Tq5ShiftDateBodySt *s = (const Tq5ShiftDateBodySt *)in->pb;
        dt.bComposition = (BYTE)((s->wCharsComp >> 8) & 0x0F);
        dt.bAmPm = (s->wCharsComp & 0x1000) ? 1 : 0;
        t.dwFlags |= (DWORD)((s->bFormat >> 6) & 3) << 14;
        year = s->nYearBase;
    }
    return year;
}

short KanjiDateBack(TqConvReaderSt *r, const TqConvEntryInSt *in, TextItemSt &t, BOOL time)
{
    const Tq5KDateBodySt *o = (const Tq5KDateBodySt *)in->pb;
    TextDateAreaSt &dt = t.date;
    BOOL shift = IsShift(in->bCode);
    SetTextDirFromTq5FnV(o, &t);
    if (o->bDirection & TQ5_KJ_BOLD) t.dwFlags |= TXF_BOLD;
    if (o->bVertical & TQ5_VERTICAL) t.dwFlags |= TXF_VERTICAL;
    t.dwFlags |= Background(o->bFormat);
    t.dwFlags |= DateFormatFlags(o->bFormat);
    KanjiFontBack(r, in->pb, &t);
    // The kanji style bit is read from format bit 3 for both dates and times.
    dt.bStyle = (BYTE)((o->bFormat >> 3) & 1);
    if (time) dt.bComposition = (BYTE)((o->bFormat >> 4) & 3);
    else {
        dt.bYearZero = (o->bDirection & TQ5_KJ_YEAR_ZERO) ? 1 : 0;
        // A shifted date's composition has four bits, a plain date's three; for example, direction
        // 0x3C gives 15 for a shifted date and 7 for a plain one.
        dt.bComposition = (BYTE)((o->bDirection >> 2) & (shift ? 0x0F : 7));
    }
    short year = 0;
    if (in->bCode == PKIND_CODE(PKIND_KDATE)) {
        year = o->nYearBase;
        memcpy(dt.cEra, o->achEra, sizeof dt.cEra);
    } else if (shift) {
        const Tq5KShiftDateBodySt *s = (const Tq5KShiftDateBodySt *)in->pb;
        // In the kanji shifted body, format bits 4-5 become designer flag bits 14-15 and bit 6 is
        // AM/PM, unlike the roman layout.
        t.dwFlags |= (DWORD)((s->bFormat >> 4) & 3) << 14;
        dt.bAmPm = (s->bFormat & 0x40) ? 1 : 0;
        year = s->nYearBase;
        memcpy(dt.cEra, s->achEra, sizeof dt.cEra);
    }
    return year;
}

/* Dates, times and shifted dates: the fields, the day offset of a shifted
 * date by its source and the date template. */
void ReadTq5Date(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    BYTE code = in->bCode;
    // Kanji is taken from the kind byte's PKIND_KANJI bit, not from the code, which selects the
    // body layout.
    BOOL kanji = (in->e.bKind & PKIND_KANJI) != 0;
    BOOL shift = IsShift(code);
    BOOL time = code == PKIND_CODE(PKIND_TIME) || code == PKIND_CODE(PKIND_KTIME);
    // Times become ITEM_KIND_DATE items and are marked only by bTimeItem.
    d->bKindSrc = (BYTE)((shift ? ITEM_KIND_SHIFTDATE : ITEM_KIND_DATE) | ITEM_SRC_PRINTER);
    d->wFlags = (WORD)(in->wPrintFlag | (kanji ? ITEM_FLAG_KANJI : 0));
    short year = kanji ? KanjiDateBack(r, in, t, time) : RomanDateBack(r, in, t, time);
    // A time item skips the year conversion; the year returned for it is always 0.
    if (time) t.date.bTimeItem = 1;
    else TqConvYearBackFnV(&t.date, year, kanji);
    if (shift) {
        /* The day offset lies alike in both shifted-date bodies. */
        const Tq5ShiftDateBodySt *s = (const Tq5ShiftDateBodySt *)in->pb;
        TqConvDayBackFnV(d, &in->e, s->szColumn, s->bDayItem, s->nDays);
    }
    TqConvDateTemplateBackFnV(d, TqConvDateModeFnI(code), shift, r->u.wPrinterType);
}

/* ---- numbers ---- */

/* The roman body every numeric kind shares; the character count. */
WORD BeginNumber(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d, int kind)
{
    TextItemSt &t = *(TextItemSt *)d->ab;
    FillNumFromTq5FnP((void *)in->pb, &t, kind);
    // The character count is kept across the font transfer and written back, so the item ends with
    // the count from the number body.
    WORD chars = t.wLength;
    RomanFontBack(r, in->pb, &t, DEVFONT_SIZE_ROMAN2);
    t.wLength = chars;
    // Every numeric kind is marked with the second roman size table, matching the
    // DEVFONT_SIZE_ROMAN2 transfer above.
    d->wFlags = (WORD)(ITEM_FLAG_ROMAN2 | in->wPrintFlag);
    d->wValueLength = chars;
    d->dwSize = TEXT_ITEM_SIZE;
    return chars;
}

void ReadTq5Quantity(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    BeginNumber(r, in, d, ITEM_KIND_QUANTITY);
    d->bKindSrc = ITEM_KIND_QUANTITY | ITEM_SRC_PRINTER;
}

void ReadTq5Serial(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5NumBodySt *o = (const Tq5NumBodySt *)in->pb;
    BeginNumber(r, in, d, ITEM_KIND_SERIAL);
    // The step is read as signed, so a stored 0xFFFF becomes -1.
    TqConvSerialBackFnV(d, o->u.serial.wStart, (int16_t)o->u.serial.wStep);
}

void ReadTq5Counter(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5NumBodySt *o = (const Tq5NumBodySt *)in->pb;
    BeginNumber(r, in, d, ITEM_KIND_COUNTER);
    TqConvCounterBackFnV(r, &in->e, d, o->u.counter.dwValue, o->u.counter.nStep, o->u.counter.dwMinimum,
                         o->u.counter.dwMaximum);
}

/* A printer value: its class from the header, its parameter from the bits
 * that class uses. */
void ReadTq5PrtValue(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5NumBodySt *o = (const Tq5NumBodySt *)in->pb;
    TextOptionAreaSt &op = ((TextItemSt *)d->ab)->opt;
    BeginNumber(r, in, d, ITEM_KIND_PRTVALUE);
    d->bKindSrc = ITEM_KIND_PRTVALUE | ITEM_SRC_PRINTER;
    // Class values of 3 and above all become 4, so class 3 is stored as 4.
    BYTE cls = (BYTE)(r->img.header.tq5.bFlags & TQ5_HF_CLASSES);
    if (cls >= 3) cls = 4;
    // bOption is set here, after FillNumFromTq5FnP has written bPrtValueOption.
    op.bOption = cls;
    // The decimals field depends on the class. Class 0 uses direction bit 4, class 1 format bits
    // 3-5 and class 2 direction bits 2-3. Any other class uses the low three bits of bSetting3 and
    // takes rounding from format bits 6-7.
    if (cls == 0) op.bDecimals = (BYTE)((o->bDirection >> 4) & 1);
    else if (cls == 1) op.bDecimals = (BYTE)((o->bFormat >> 3) & 7);
    else if (cls == 2) op.bDecimals = (BYTE)((o->bDirection >> 2) & 3);
    else {
        op.bDecimals = (BYTE)(o->bSetting3 & 7);
        op.bRounding = (BYTE)((o->bFormat >> 6) & 3);
    }
}

void ReadTq5Total(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5NumBodySt *o = (const Tq5NumBodySt *)in->pb;
    WORD chars = BeginNumber(r, in, d, ITEM_KIND_TOTAL);
    // The total's item number is narrowed from the body's 32-bit field to a word.
    TqConvTotalBackFnV(d, (TextItemSt *)d->ab, chars, (BYTE)((o->bFormat >> 3) & 7), (WORD)o->u.total.dwItem);
}

void ReadTq5Calc(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5NumBodySt *o = (const Tq5NumBodySt *)in->pb;
    WORD chars = BeginNumber(r, in, d, ITEM_KIND_CALC);
    BYTE roundingBits = o->bFormat & 0xC0;
    // Maps rounding bits 0x00 to 1, 0x40 to 0 and 0x80 to 2. 0xC0 also gives 0.
    BYTE rounding = roundingBits == 0 ? 1 : roundingBits == 0x40 ? 0 : roundingBits == 0x80 ? 2 : 0;
    TqConvCalcBackFnV(d, (TextItemSt *)d->ab, chars, (BYTE)((o->bFormat >> 3) & 7), rounding, o->u.calc.bOperator,
                      o->u.calc.bItem1, o->u.calc.bItem2);
}

/* ---- 2-D codes ---- */

void ReadTq5Qr(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5QrBodySt *o = (const Tq5QrBodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    Code2DItemSt &c = *(Code2DItemSt *)d->ab;
    c.bPdfOptions = C2P_QR_FROM_PRINTER;
    c.bErrorLevel = (BYTE)((o->bOptions >> TQ5_QR_ECC_SHIFT) & 3);
    BYTE check = o->bCheck & TQ_CHECK_MASK;
    if (check == TQ_CHECK_ADDED) c.dwFlags |= C2F_CHECK;
    else if (check == TQ_CHECK_VARIANT) c.dwFlags |= C2F_CHECK | C2F_CHECK_VARIANT;
    // The module in dots is scaled by 10000 over the density; for example, a module of 6 with
    // wDensity 12 gives 5000.
    c.wCellWidth = (WORD)(o->bModule * 10000u / u->wDensity);
    // The ratio is bRatio * 10 / bModule (ratio 5 with module 2 gives 25). A zero module gives 25
    // directly, so the division is never reached.
    c.wModuleRatio = (WORD)(o->bModule ? o->bRatio * 10 / o->bModule : 25);
    c.wRowHeight = (WORD)TqDmm(u, o->nHeight);
    c.sX = TqDmm(u, o->nX);
    c.sY = TqDmm(u, o->nY);
    c.wDataLength = o->wLength;
    c.wDirection = (WORD)(o->bDirection & 3);
    d->wFlags = (WORD)(((o->bOptions & TQ5_QR_PRINTED) ? ITEM_FLAG_PRINT : 0) |
                       ((c.dwFlags & C2F_CHECK) ? ITEM_FLAG_CHECK : 0));
    TqConvSourceBackFnV(d, ITEM_KIND_QR, &in->e, in->pb, in->dwSize, TQ5_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength,
                        FALSE, FALSE);
    if ((in->e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
        /* The part flags behind the six item numbers, a byte each. */
        memcpy(d->ab + CODE2D_AT_JOIN_RAW, in->pb + TQ5_BODY_VALUE + TQ_JOIN_ITEMS, TQ_JOIN_ITEMS);
        // A joined symbol's size ends after the raw part flags, replacing the size set by the
        // source rebuild.
        d->dwSize = CODE2D_AT_JOIN_RAW + CODE2D_JOIN_WIDE;
    }
}

/* The part flags of a joined PDF417 symbol, two to a designer byte. */
void PdfJoinFlagsBack(const BYTE *flags, Code2DItemSt *c)
{
    // Each flag keeps only its low nibble. Even parts go to the low half of a byte and odd parts
    // to the high half, so flags 0x03 and 0x05 make 0x53. The nibbles are ORed in, so the result
    // matches only if those bytes start at zero.
    for (int j = 0; j < TQ_JOIN_ITEMS; j++) c->bJoinRaw[j / 2] |= (BYTE)((flags[j] & 0x0F) << (j % 2 ? 4 : 0));
}

void ReadTq5Pdf417(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const Tq5Pdf417BodySt *o = (const Tq5Pdf417BodySt *)in->pb;
    const TqConvUnitsSt *u = &r->u;
    Code2DItemSt &c = *(Code2DItemSt *)d->ab;
    c.bSymbology = C2_SYMBOL_PDF_FROM_PRINTER;
    unsigned module = o->bModule * 10000u / u->wDensity;
    c.wCellWidth = (WORD)module;
    // With the row factor option, the row height is the module times that factor and the aspect
    // ratio is marked. Without it, the height is three modules and the aspect is 3.
    if (o->bOptions & TQ5_PDF_ROWFACTOR) {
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
    c.wDirection = o->bDirection;
    if (o->bOptions & TQ5_PDF_CARRIED) c.bPdfOptions |= C2P_CARRIED;
    if (o->bOptions & TQ5_PDF_SETTING33) c.pdf.bPdfValue33 = o->bSetting33;
    if (o->bOptions & TQ5_PDF_SETTING34) c.pdf.bPdfValue34 = o->bSetting34;
    if (o->bOptions & TQ5_PDF_ECC) c.bErrorLevel = o->bEcc;
    // The module ratio field takes the body's row count for PDF417.
    c.wModuleRatio = (WORD)o->nRows;
    d->wFlags = (o->bOptions & TQ5_PDF_PRINTED) ? ITEM_FLAG_PRINT : 0;
    TqConvSourceBackFnV(d, ITEM_KIND_PDF417, &in->e, in->pb, in->dwSize, TQ5_BODY_VALUE, CODE2D_ITEM_SIZE, o->wLength,
                        FALSE, FALSE);
    if ((in->e.wSource & PSRC_CLASS_MASK) == PSRC_JOIN) {
        PdfJoinFlagsBack(in->pb + TQ5_BODY_VALUE + TQ_JOIN_ITEMS, &c);
        d->dwSize = CODE2D_AT_JOIN_ITEMS + 2 * TQ_JOIN_ITEMS;
    }
}

// Indexed by kind code (0 to 31). Codes 0x17 and 0x1B to 0x1E have no reader, and code 31 is the
// end mark.
const TqConvReadKindFn kTq5Kinds[32] = {
    /* PKIND_NONE        */ TqConvReadNoneFnV,
    /* PKIND_TEXT        */ ReadTq5Text,
    /* PKIND_KTEXT       */ ReadTq5Text,
    /* PKIND_BARCODE     */ ReadTq5Barcode,
    /* PKIND_FRAME       */ ReadTq5Frame,
    /* PKIND_IMAGE       */ TqConvReadPictureFnV,
    /* PKIND_BOX         */ ReadTq5Box,
    /* PKIND_DATE        */ ReadTq5Date,
    /* PKIND_KDATE       */ ReadTq5Date,
    /* PKIND_TIME        */ ReadTq5Date,
    /* PKIND_KTIME       */ ReadTq5Date,
    /* PKIND_SHIFTDATE   */ ReadTq5Date,
    /* PKIND_KSHIFTDATE  */ ReadTq5Date,
    /* PKIND_QUANTITY    */ ReadTq5Quantity,
    /* PKIND_SERIAL      */ ReadTq5Serial,
    /* PKIND_COUNTER     */ ReadTq5Counter,
    /* PKIND_PRTVALUE    */ ReadTq5PrtValue,
    /* PKIND_TOTAL       */ ReadTq5Total,
    /* PKIND_CALC        */ ReadTq5Calc,
    /* PKIND_LINK        */ TqConvReadLinkFnV,
    /* PKIND_DBLOOKUP    */ ReadTq5Lookup,
    /* PKIND_KDBLOOKUP   */ ReadTq5Lookup,
    /* PKIND_LINE        */ ReadTq5Line,
    /* 0x17              */ NULL,
    /* PKIND_TQ5_PDF417  */ ReadTq5Pdf417,
    /* PKIND_TQ5_QR      */ ReadTq5Qr,
    /* PKIND_TQ5_DBFIELD */ ReadTq5DbField,
    /* 0x1B to 0x1E      */ NULL, NULL, NULL, NULL,
    /* PKIND_END         */ TqConvReadEndFnV,
};

} // namespace

short ReadTq5FmtFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode)
{
    BOOL quiet = (mode & TQ5_READ_QUIET) != 0;
    // The reader is allocated zeroed, so its output state and units start at zero before they are
    // set below.
    TqConvReaderSt *r = (TqConvReaderSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *r);
    if (!r) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, quiet);
    if (InitTqFmtImageFnSW(&r->img, TQFORM_TQ5, quiet ? TQFMT_QUIET : 0) != 0) {
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }
    // The low byte of mode alone selects whether a prefix or a preamble is expected; the quiet bit
    // is passed on.
    DWORD imgMode = ((mode & 0xFF) == TQ5_READ_PREFIX ? TQFMT_READ_PREFIX : TQFMT_READ_PREAMBLE) |
                    (quiet ? TQFMT_QUIET : 0);
    short rc = ReadTqFmtImageFnSW(path, &r->img, imgMode);
    // A file that reads correctly but holds more items than the designer can take fails with an
    // overflow error.
    if (rc == 0 && r->img.wItemCount > TQFMT_MAX_ITEMS) rc = TqConvFailFnSW(ZS_MSG_OVERFLOW, path, quiet);
    if (rc != 0) {
        FreeTqFmtImageFnV(&r->img);
        HeapFree(GetProcessHeap(), 0, r);
        return (short)0xFFFF;
    }

    // A prefix gives the model directly. A preamble gives type 4 or 0 from one bit. With neither,
    // the caller's wPrtType is kept.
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
        // The print flags are rebuilt from the block; 0x800 follows bit 0 of bFlags2, and 0x1000
        // is always set.
        hdr->wPrintFlags = (WORD)(FmtPrintFlagsFromTqFnUW(k.bPrintFlags) | ((k.bFlags2 & 1) ? 0x800 : 0) | 0x1000);
    }

    // The wait cursor is shown only after the image has been read; every path from here reaches
    // the call that hides it after the loop.
    SetWaitCursorFnV(1);
    const Tq5FmtHeaderSt &h = r->img.header.tq5;
    hdr->wItemCount = r->img.wItemCount;
    // Header millimetres become designer tenths of a millimetre, so 50 mm gives 500.
    hdr->wLabelWidth = (WORD)(h.wWidthMm * 10);
    hdr->wLabelLength = (WORD)(h.wLengthMm * 10);
    hdr->wSide84 = (WORD)(h.wSideMm * 10);
    r->hdr = hdr;
    // The units must be set before the offsets below and before any item, because TqDmm and the
    // font transfers read them.
    TqConvUnitsFnV(&r->u, hdr->wPrtType, hdr);
    GetFontFamiliesFnV(hdr->wPrtType);
    hdr->sOffsetX = TqDmm(&r->u, h.nOffsetX);
    // The y offset is negated; this mirrors the negation in the TQ3K writer's header.
    hdr->sOffsetY = (short)-TqDmm(&r->u, h.nOffsetY);
    hdr->sEndItem = h.nEndMarkItem;
    for (int s = 0; s < 3; s++)
        TqConvRefFromPrinterFnV(h.aszDbRef[s], TQ_REF_SIZE, hdr->szDbsFile[s], sizeof hdr->szDbsFile[s]);

    TqConvOutInitFnV(&r->out, items, data);
    /* Bodies are read with zero bytes behind them beyond the largest. */
    for (int i = 0; rc == 0 && i < r->img.wItemCount; i++)
        rc = TqConvReadItemFnSW(r, i, items, mode, kTq5Kinds, TQ5_MAX_BODY + 4 + 64);
    SetWaitCursorFnV(0);
    // The designer header is completed only when every item was read.
    if (rc == 0) TqConvFinishHeaderFnV(hdr, &r->out);
    FreeTqFmtImageFnV(&r->img);
    HeapFree(GetProcessHeap(), 0, r);
    // Any failure is returned as 0xFFFF; the reader and image are freed on every path.
    return rc == 0 ? 0 : (short)0xFFFF;
}

short ReadTq5FmtRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    // The retry logic belongs to TqConvReadRetryFnSW; this function passes the TQ5 reader as the
    // step to call.
    return TqConvReadRetryFnSW(path, hdr, items, data, ReadTq5FmtFnSW);
}

short ConvertTq5toZolFmtFnSW(const char *printerPath, const char *fmtPath, int printerType)
{
    // Converts a printer file into a designer format through the retrying TQ5 reader.
    return TqConvToDesignerFnSW(printerPath, fmtPath, printerType, ReadTq5FmtRetryFnSW);
}
