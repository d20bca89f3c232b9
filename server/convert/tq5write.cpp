/* Designer label format to the TQ5 printer form: every designer item
 * becomes one printer entry, lengths go to dots at the printer's density
 * and the y axis to the far end of the label. One function per designer
 * kind fills the printer body; kTq5Kinds picks it. */
#include "convert/conversions.h"
#include "convert/tqconvwrite.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"
#include "msgids.h"
#include "tqbarcode.h"
#include "storage.h"
#include <stdlib.h>

namespace {

// Fills the font fields of a roman printer body from the text item, using the label header and the
// writer's printer type and density; sizeKind selects roman table 1 or 2.
void RomanFont(TqConvWriterSt *w, void *body, TextItemSt *t, int sizeKind)
{
    TransferRmFontPCToTQ5Mc(body, t, (BYTE)sizeKind, w->hdr, w->u.wPrinterType, w->u.wDensity);
}

// Fills the font fields of a kanji printer body the same way as RomanFont, always with the kanji
// size class.
void KanjiFont(TqConvWriterSt *w, void *body, TextItemSt *t)
{
    TransferKjFontPCToTQ5Mc(body, t, DEVFONT_SIZE_KANJI, w->hdr, w->u.wPrinterType, w->u.wDensity);
}

// Items marked for roman table 2 get the second size class and all others the first; the table 2
// bit set in the direction bytes below must agree with this choice.
int RomanSizeKind(const TqConvItemSt *x) { return x->bRomanTable2 ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1; }

// Each of these helpers turns one designer flag into the printer's bit, giving 0 when the flag is
// clear, so callers can OR them together freely.
BYTE Background(const TextItemSt *t) { return (t->dwFlags & TXF_BACKGROUND) ? TQ5_FMT_BACK : 0; }

BYTE Direction(const TextItemSt *t) { return (BYTE)(t->wDirection & TQ5_DIR_MASK); }

BYTE KanjiBold(const TextItemSt *t) { return (t->dwFlags & TXF_BOLD) ? TQ5_KJ_BOLD : 0; }

BYTE Vertical(const TextItemSt *t) { return (t->dwFlags & TXF_VERTICAL) ? TQ5_VERTICAL : 0; }

} // namespace

// Writes the kanji direction and the character count as half the byte length, two bytes per
// character: a 10-byte text gives wChars 5.
void KjTextSizeToTq5FnP(TextItemSt *t, void *kanjiBody)
{
    Tq5KjTextBodySt *k = (Tq5KjTextBodySt *)kanjiBody;
    k->bDirection = (BYTE)(t->wDirection & TXD_DIRECTION_MASK);
    k->wChars = (WORD)(t->wLength / 2);
    // The clamp changes the caller's text item after wChars was taken, so later users of
    // t->wLength, such as the value copy in WriteTq5Text, see at most TQCONV_VALUE_MAX.
    if (t->wLength > TQCONV_VALUE_MAX) t->wLength = TQCONV_VALUE_MAX;
}

// Numeric bodies always carry the table 2 bit, which matches the ROMAN2 size class BeginNumber
// passes to the font; the format byte comes from the flags and a kind-specific option, plus
// background. The return value is always 0.
int FillTq5NumBodyFnI(const TextItemSt *t, void *numBody, int kind)
{
    Tq5NumBodySt *n = (Tq5NumBodySt *)numBody;
    // The direction byte is taken with TXD_DIRECTION_MASK before the table 2 bit is ORed in.
    n->bDirection = (BYTE)((t->wDirection & TXD_DIRECTION_MASK) | TQ5_RM_TABLE2);
    n->bFormat = (BYTE)(Tq5NumFormatCodeFnUB(t->dwFlags, TqNumOptionFnUB(t, kind)) | Background(t));
    n->wChars = t->wLength;
    return 0;
}

namespace {

/* ---- texts ---- */

void WriteTq5Text(TqConvWriterSt *w, TqConvItemSt *x)
{
    // Kanji and roman texts use different body layouts at pOut, so each branch casts pOut itself
    // and sets its own entry kind with the item's print bit.
    TextItemSt &t = x->text;
    if (x->bKanji) {
        x->bEntryKind = (BYTE)(PKIND_KTEXT | x->bPrintBit);
        Tq5KjTextBodySt *o = (Tq5KjTextBodySt *)x->pOut;
        KjTextSizeToTq5FnP(&t, o);
        KanjiFont(w, o, &t);
        // The double flag is set only when the designer's kanji option flag is set.
        o->bDirection = (BYTE)(Direction(&t) | KanjiBold(&t) | ((t.dwFlags & TXF_KANJI_OPTION) ? TQ5_KJ_DOUBLE : 0));
        o->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Background(&t));
        o->bVertical = Vertical(&t);
    } else {
        x->bEntryKind = (BYTE)(PKIND_TEXT | x->bPrintBit);
        Tq5RmTextBodySt *o = (Tq5RmTextBodySt *)x->pOut;
        RomanFont(w, o, &t, RomanSizeKind(x));
        o->bDirection = Direction(&t);
        // The table 2 bit and the option bit are added only for table 2 items; table 1 roman text
        // keeps the plain direction.
        if (x->bRomanTable2) o->bDirection |= (BYTE)(TQ5_RM_TABLE2 | (t.opt.bOption ? TQ5_RM_OPTION : 0));
        o->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Background(&t));
    }
    /* A fixed text is carried for exactly its length, blank-filled. */
    TqConvPutItemValueFnV(x, TQ5_BODY_VALUE, TEXT_AT_VALUE, t.wLength, TRUE);
}

/* A column's value printed nowhere: a roman text body naming the column. */
void WriteTq5DbField(TqConvWriterSt *w, TqConvItemSt *x)
{
    TextItemSt &t = x->text;
    // The roman body is built like WriteTq5Text's, but the value is written as a column reference
    // instead of fixed text.
    x->bEntryKind = (BYTE)(PKIND_TQ5_DBFIELD | x->bPrintBit);
    Tq5RmTextBodySt *o = (Tq5RmTextBodySt *)x->pOut;
    RomanFont(w, o, &t, RomanSizeKind(x));
    o->bDirection = (BYTE)(Direction(&t) | (x->bRomanTable2 ? TQ5_RM_TABLE2 : 0));
    o->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Background(&t));
    // A copy is used so the caller's item array is left untouched; only the copy's kind/source
    // byte changes, to the item's kind with ITEM_SRC_DBCOLUMN.
    FmtItemSt asColumn = *x->pItem;
    asColumn.bKindSrc = (BYTE)(x->nKind | ITEM_SRC_DBCOLUMN);
    // The helper writes at TQ5_BODY_VALUE within dwRoom and sets the entry source and used size;
    // its status becomes the item's result.
    x->nResult = TqConvPutValueFnI(x->pOut, x->dwRoom, TQ5_BODY_VALUE, &asColumn, &x->body, TEXT_AT_VALUE, 0, FALSE,
                                   &x->wEntrySource, &x->dwUsed);
}

void WriteTq5Lookup(TqConvWriterSt *w, TqConvItemSt *x)
{
    TextItemSt &t = x->text;
    BYTE key = 0;
    char path[MAX_PATH];
    // If no key item or database path can be found, the item fails before any entry kind or body
    // field is written.
    if (!TqConvLookupFnBL(x, &key, path)) {
        x->nResult = VAL_FAIL;
        return;
    }
    char *dbRef;
    if (x->bKanji) {
        x->bEntryKind = (BYTE)(PKIND_KDBLOOKUP | x->bPrintBit);
        Tq5KLookupBodySt *o = (Tq5KLookupBodySt *)x->pOut;
        KjTextSizeToTq5FnP(&t, o);
        KanjiFont(w, o, &t);
        o->bDirection = (BYTE)(Direction(&t) | KanjiBold(&t));
        o->bFormat = (BYTE)(Tq5TextFormatCodeFnUB(t.dwFlags) | Background(&t));
        o->bVertical = Vertical(&t);
        o->bKeyItem = key;
        dbRef = o->szDbRef;
    } else {
        x->bEntryKind = (BYTE)(PKIND_DBLOOKUP | x->bPrintBit);
        Tq5LookupBodySt *o = (Tq5LookupBodySt *)x->pOut;
        RomanFont(w, o, &t, RomanSizeKind(x));
        o->bDirection = (BYTE)(Direction(&t) | (x->bRomanTable2 ? TQ5_RM_TABLE2 : 0));
        o->bFormat = (BYTE)(Tq5LookupFormatCodeFnUB(t.dwFlags) | Background(&t));
        o->bKeyItem = key;
        dbRef = o->szDbRef;
    }
    // The printer-side database name is derived from the path with the .DBS extension; a failure
    // marks the item failed, but the source, length and size below are still filled.
    if (!TqConvPrinterRefFnBL(path, ".DBS", dbRef)) x->nResult = VAL_FAIL;
    x->wEntrySource = PSRC_JOIN;
    x->dwValueLength = t.wLength;
    // Both the kanji and the roman lookup body record the roman body's size as their used length.
    x->dwUsed = sizeof(Tq5LookupBodySt);
}

/* ---- barcodes ---- */

void WriteTq5Barcode(TqConvWriterSt *w, TqConvItemSt *x)
{
    const BarcodeItemSt *bc = (const BarcodeItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    BYTE variant = 0;
    int symbology = TqConvSymbologyFnI(bc->bBarcodeType, FALSE, &variant);
    // A barcode type that has no printer symbology is written as an empty entry instead.
    if (symbology < 0) {
        TqConvWriteNoneFnV(w, x);
        return;
    }
    BOOL gs1 = symbology == TQSYM_GS1_128;
    x->bEntryKind = (BYTE)(PKIND_BARCODE | x->bPrintBit);
    Tq5BarcodeBodySt *o = (Tq5BarcodeBodySt *)x->pOut;
    o->bSymbology = (BYTE)symbology;
    TqConvBarModulesFnV(u, bc, &o->bModule, &o->bWide);
    short barHeight = TqDots(u, bc->wBarHeight);
    o->nBarHeight = barHeight;
    o->bDirection = (BYTE)(bc->wDirection & 3);
    // GS1-128 always reports an added check digit; every other symbology gets its check code from
    // the designer item.
    BYTE check = gs1 ? TQ_CHECK_ADDED : TqConvCheckCodeFnUB(bc);
    o->bCheck = (BYTE)(check | (bc->bCheckMethod & BC_CHECK_METHOD_MASK) << TQ5_BC_METHOD_SHIFT);
    // The text-below and text-above flags move down one bit into the printer's option byte.
    o->bOptions = (BYTE)((bc->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) >> 1);
    if (symbology == TQSYM_CODE39 && bc->at32.bCode39Stars) o->bOptions |= TQ5_BC_STARS;
    if (bc->dwFlags & BCF_TRIM) o->bOptions |= TQ5_BC_TRIM;
    // A barcode that is not printed records that in its options, as well as through the missing
    // print bit on its kind.
    if (!x->bPrintBit) o->bOptions |= TQ5_BC_NOT_PRINTED;
    if (gs1) o->bOptions |= (BYTE)(bc->bCheckMethod & BC_GS1_OPTION_MASK);
    short x0, y0;
    TqConvPlaceBarFnV(u, bc, barHeight, &x0, &y0);
    o->nX = x0;
    o->nY = y0;

    // GS1-128 takes its own path: the length comes from the GS1 helper, and the human-readable
    // text offset points at the value start only when the value was written.
    if (gs1) {
        o->wLength = TqConvGs1LengthFnUW(bc);
        TqConvPutGs1ValueFnV(x, TQ5_BODY_VALUE);
        if (x->nResult == VAL_DONE) o->dwHriOffset = TQ5_BODY_VALUE;
        return;
    }
    // Other symbologies use the designer's data length, except Code 128, where the length of the
    // readable text replaces it.
    o->wLength = bc->wDataLength;
    DWORD textAt = 0, textLength = 0;
    if (symbology == TQSYM_CODE128) {
        TqConvCode128TextFnV(x, &textAt, &textLength);
        o->wLength = (WORD)textLength;
    }
    TqConvPutItemValueFnV(x, TQ5_BODY_VALUE, BARCODE_ITEM_SIZE, x->pItem->wValueLength, FALSE);
    if (x->nResult == VAL_DONE && symbology == TQSYM_CODE128) {
        // For Code 128 the readable text is appended after the value; the offset is set only when
        // the helper returns a non-zero position.
        if (DWORD at = TqConvAppendCode128TextFnDW(x, textAt, textLength)) o->dwHriOffset = at;
    }
}

/* ---- shapes and pictures ---- */

/* Designer lines and boxes: a slanted line, a filled box (black or white)
 * or a frame drawn with a pen. */
void WriteTq5Shape(TqConvWriterSt *w, TqConvItemSt *x)
{
    const ShapeItemSt *s = (const ShapeItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    int shape = s->dwFlags & SHF_KIND_MASK;
    // Only pure white (0xFFFFFF) counts as white; every other colour is drawn black.
    BOOL white = s->dwColor == 0xFFFFFF;
    if (shape == SHF_SLANTED) {
        // Shape entries carry no print bit on their kind byte, unlike texts and codes.
        x->bEntryKind = PKIND_LINE;
        Tq5LineBodySt *o = (Tq5LineBodySt *)x->pOut;
        TqConvSegmentSt g;
        // The helper turns the designer shape into two end points in printer dots.
        TqConvShapeSegmentFnV(u, s, &g);
        o->bWhite = white ? 1 : 0;
        o->nX1 = g.nX1;
        o->nY1 = g.nY1;
        o->nX2 = g.nX2;
        o->nY2 = g.nY2;
        o->nLineWidth = TqDots(u, s->wLineWidth);
        x->wEntrySource = TqConvCaptionSourceFnUW(s);
    } else {
        TqConvRectSt r;
        TqConvShapeRectFnV(u, s, &r);
        if (shape == SHF_FILLED_BOX) {
            // A filled box is black only when its colour is exactly 0; any other colour uses the
            // plain box kind, and boxes record no pen, line width or source.
            x->bEntryKind = s->dwColor == 0 ? PKIND_TQ5_BOX_BLACK : PKIND_BOX;
            Tq5BoxBodySt *o = (Tq5BoxBodySt *)x->pOut;
            o->nX = r.nX;
            o->nY = r.nY;
            o->wWidth = (WORD)r.nWidth;
            o->wHeight = (WORD)r.nHeight;
        } else {
            x->bEntryKind = PKIND_FRAME;
            Tq5FrameBodySt *o = (Tq5FrameBodySt *)x->pOut;
            o->bPen = s->bPenStyle;
            o->bWhite = white ? TQ_SHAPE_WHITE : 0;
            o->nX = r.nX;
            o->nY = r.nY;
            o->wWidth = (WORD)r.nWidth;
            o->wHeight = (WORD)r.nHeight;
            o->nLineWidth = TqDots(u, s->wLineWidth);
            x->wEntrySource = TqConvCaptionSourceFnUW(s);
        }
    }
    // Shapes carry no value, and all three shape bodies record the frame body's size as their used
    // length.
    x->dwValueLength = 0;
    x->dwUsed = sizeof(Tq5FrameBodySt);
}

/* ---- dates ---- */

/* The roman date bodies' direction byte: direction, then the order (bits
 * 2-3), month style (4-5), year leading zero (6) and year style (7). */
BYTE DateDirection(const TextItemSt *t)
{
    // Example: direction 1, order 2, month style 1, year zero 1 and year style 0 give 1 | 8 | 16 |
    // 64 = 89.
    const TextDateAreaSt &d = t->date;
    return (BYTE)((t->wDirection & 3) | (d.bOrder & 3) << 2 | (d.bMonthStyle & 3) << 4 | (d.bYearZero & 1) << 6 |
                  (d.bYearStyle & 1) << 7);
}

/* The separator styles 3 and 5 trade places in the printer's code. */
BYTE StyleCode(BYTE style) { return style == 3 ? 5 : style == 5 ? 3 : style; }

/* The two options of a shifted date (designer text flag bits 14-15). */
BYTE ShiftOptions(const TextItemSt *t) { return (BYTE)((t->dwFlags >> 14) & 3); }

/* The day offset fields lie alike in both shifted-date bodies; they and
 * the year base are cleared before the source fills its own. */
template <class Body> int ShiftDays(TqConvItemSt *x, Body *o)
{
    // Clears every byte from nDays through the end of nYearBase, which needs nDays to come before
    // nYearBase in both body types.
    memset(&o->nDays, 0, offsetof(Body, nYearBase) + sizeof o->nYearBase - offsetof(Body, nDays));
    // The day source helper fills the day offsets, the column name and the day item, and reports
    // VAL_FAIL when it cannot.
    return TqConvDaySourceFnI(x, &o->nDays, o->szColumn, &o->bDayItem);
}

void WriteTq5RomanDate(TqConvWriterSt *w, TqConvItemSt *x, BYTE formatCode, BOOL time)
{
    TextItemSt &t = x->text;
    const TextDateAreaSt &d = t.date;
    // Roman dates always use table 1, whatever the item's table setting.
    RomanFont(w, x->pOut, &t, DEVFONT_SIZE_ROMAN1);
    // The character count that RomanFont wrote is read through the plain date body layout before
    // the branch recasts pOut.
    BYTE chars = ((const Tq5DateBodySt *)x->pOut)->bChars;
    if (x->nKind == ITEM_KIND_SHIFTDATE) {
        x->bEntryKind = (BYTE)(PKIND_SHIFTDATE | x->bPrintBit);
        Tq5ShiftDateBodySt *o = (Tq5ShiftDateBodySt *)x->pOut;
        o->bDirection = DateDirection(&t);
        // The format code sits in the low bits, the swapped separator style from bit 3, and the
        // shift options at bits 6 and 7.
        o->bFormat = (BYTE)(formatCode | StyleCode(d.bStyle) << 3 | ShiftOptions(&t) << 6);
        // Low byte is the character count, bits 8-11 the composition, bit 12 the AM/PM flag: 10
        // characters, composition 3 and AM/PM give 0x130A.
        o->wCharsComp = (WORD)(chars | (d.bComposition & 0x0F) << 8 | (d.bAmPm & 1 ? 0x1000 : 0));
        // On failure the year base and used size are never set.
        if (ShiftDays(x, o) == VAL_FAIL) {
            x->nResult = VAL_FAIL;
            return;
        }
        // Roman dates take the year base from the Latin year style; kanji dates use bYearStyle
        // instead.
        o->nYearBase = TqConvYearBaseFnS(&d, d.bLatinYearStyle);
        x->dwUsed = sizeof *o;
    } else if (time) {
        x->bEntryKind = (BYTE)(PKIND_TIME | x->bPrintBit);
        Tq5TimeBodySt *o = (Tq5TimeBodySt *)x->pOut;
        o->bDirection = Direction(&t);
        // Times keep only one style bit, at bit 3, and two composition bits at bits 4-5.
        o->bFormat = (BYTE)(formatCode | (d.bStyle & 1) << 3 | (d.bComposition & 3) << 4);
        o->bChars = chars;
        o->bCharsHigh = 0;
        x->dwUsed = sizeof *o;
    } else {
        x->bEntryKind = (BYTE)(PKIND_DATE | x->bPrintBit);
        Tq5DateBodySt *o = (Tq5DateBodySt *)x->pOut;
        o->bDirection = DateDirection(&t);
        o->bFormat = (BYTE)(formatCode | StyleCode(d.bStyle) << 3);
        o->bChars = chars;
        o->bComposition = d.bComposition;
        o->nYearBase = TqConvYearBaseFnS(&d, d.bLatinYearStyle);
        x->dwUsed = sizeof *o;
    }
}

void WriteTq5KanjiDate(TqConvWriterSt *w, TqConvItemSt *x, BYTE formatCode, BOOL time)
{
    TextItemSt &t = x->text;
    const TextDateAreaSt &d = t.date;
    // The size, font and vertical flag are written through the kanji date layout before the branch
    // picks its own body type.
    KjTextSizeToTq5FnP(&t, x->pOut);
    KanjiFont(w, x->pOut, &t);
    ((Tq5KDateBodySt *)x->pOut)->bVertical = Vertical(&t);
    BYTE yearZero = (d.bYearZero & 1) ? TQ5_KJ_YEAR_ZERO : 0;
    if (x->nKind == ITEM_KIND_SHIFTDATE) {
        x->bEntryKind = (BYTE)(PKIND_KSHIFTDATE | x->bPrintBit);
        Tq5KShiftDateBodySt *o = (Tq5KShiftDateBodySt *)x->pOut;
        o->bDirection = (BYTE)(Direction(&t) | (d.bComposition & 0x0F) << 2 | KanjiBold(&t) | yearZero);
        // The AM/PM flag is bit 6 here, where roman shifted dates place it in the character word.
        o->bFormat = (BYTE)(formatCode | (d.bStyle & 1) << 3 | ShiftOptions(&t) << 4 | (d.bAmPm & 1 ? 0x40 : 0));
        if (ShiftDays(x, o) == VAL_FAIL) {
            x->nResult = VAL_FAIL;
            return;
        }
        o->nYearBase = TqConvYearBaseFnS(&d, d.bYearStyle);
        // Copies exactly the size of the body's era field from the designer's era.
        memcpy(o->achEra, d.cEra, sizeof o->achEra);
        x->dwUsed = sizeof *o;
    } else if (time) {
        x->bEntryKind = (BYTE)(PKIND_KTIME | x->bPrintBit);
        Tq5KTimeBodySt *o = (Tq5KTimeBodySt *)x->pOut;
        o->bDirection = (BYTE)(Direction(&t) | KanjiBold(&t));
        o->bFormat = (BYTE)(formatCode | (d.bStyle & 1) << 3 | (d.bComposition & 3) << 4);
        x->dwUsed = sizeof *o;
    } else {
        x->bEntryKind = (BYTE)(PKIND_KDATE | x->bPrintBit);
        Tq5KDateBodySt *o = (Tq5KDateBodySt *)x->pOut;
        o->bDirection = (BYTE)(Direction(&t) | (d.bComposition & 7) << 2 | KanjiBold(&t) | yearZero);
        o->bFormat = (BYTE)(formatCode | (d.bStyle & 1) << 3);
        o->nYearBase = TqConvYearBaseFnS(&d, d.bYearStyle);
        memcpy(o->achEra, d.cEra, sizeof o->achEra);
        x->dwUsed = sizeof *o;
    }
}

/* Dates, times and shifted dates: the printer makes the value. */
void WriteTq5Date(TqConvWriterSt *w, TqConvItemSt *x)
{
    const TextItemSt &t = x->text;
    BOOL time = x->nKind == ITEM_KIND_DATE && t.date.bTimeItem;    /* only date items are times */
    // One format code, with background, serves all six date, time and shifted-date bodies.
    BYTE formatCode = (BYTE)(Tq5DateFormatCodeFnUB(t.dwFlags) | Background(&t));
    x->wEntrySource = PSRC_PRINTER;
    if (x->bKanji) WriteTq5KanjiDate(w, x, formatCode, time);
    else WriteTq5RomanDate(w, x, formatCode, time);
}

/* ---- numbers ---- */

/* The roman body every numeric kind shares; the printer makes the value. */
Tq5NumBodySt *BeginNumber(TqConvWriterSt *w, TqConvItemSt *x, BYTE kind)
{
    Tq5NumBodySt *o = (Tq5NumBodySt *)x->pOut;
    // Every numeric kind uses roman table 2, agreeing with the table 2 bit FillTq5NumBodyFnI sets.
    RomanFont(w, o, &x->text, DEVFONT_SIZE_ROMAN2);
    FillTq5NumBodyFnI(&x->text, o, x->nKind);
    x->bEntryKind = (BYTE)(kind | x->bPrintBit);
    // The value length is the text's length, but no value bytes are copied: the printer makes the
    // number.
    x->dwValueLength = x->text.wLength;
    x->wEntrySource = PSRC_PRINTER;
    x->dwUsed = TQ5_BODY_VALUE;     /* the fixed fields and four bytes of the kind's */
    return o;
}

void WriteTq5Quantity(TqConvWriterSt *w, TqConvItemSt *x)
{
    // A quantity needs nothing beyond the shared numeric body.
    BeginNumber(w, x, PKIND_QUANTITY);
}

void WriteTq5Serial(TqConvWriterSt *w, TqConvItemSt *x)
{
    Tq5NumBodySt *o = BeginNumber(w, x, PKIND_SERIAL);
    int32_t start, step;
    // If start and step cannot be found, the common body stays filled but the item is marked
    // failed.
    if (!TqConvSerialFnBL(x, &start, &step)) {
        x->nResult = VAL_FAIL;
        return;
    }
    // Start and step are stored in 16-bit fields.
    o->u.serial.wStart = (WORD)start;
    o->u.serial.wStep = (WORD)step;
}

void WriteTq5Counter(TqConvWriterSt *w, TqConvItemSt *x)
{
    Tq5NumBodySt *o = BeginNumber(w, x, PKIND_COUNTER);
    int c = 0;
    // The helper picks the counter's source and its slot index c in the header's counter arrays.
    x->wEntrySource = TqConvCounterSourceFnUW(x, &c);
    // Counters from other sources keep the shorter size BeginNumber set.
    if (x->wEntrySource != PSRC_COUNTER_FMT) return;
    /* A format counter carries its values. */
    const FmtCountersSt &fc = w->hdr->counters;
    o->u.counter.dwValue = (uint32_t)fc.lValue[c];
    o->u.counter.nStep = (int16_t)fc.lStep[c];
    o->u.counter.dwMinimum = (uint32_t)fc.lMin[c];
    o->u.counter.dwMaximum = (uint32_t)fc.lMax[c];
    // Only a format counter uses the full body, since its values follow the fixed fields.
    x->dwUsed = sizeof *o;
}

/* A printer value: its class goes to the header, its parameter to the
 * bits that class uses. */
void WriteTq5PrtValue(TqConvWriterSt *w, TqConvItemSt *x)
{
    Tq5NumBodySt *o = BeginNumber(w, x, PKIND_PRTVALUE);
    const TextOptionAreaSt &op = x->text.opt;
    BYTE cls = op.bOption;
    // Classes build up across all items in the writer and are ORed into the header flags once
    // every item is written.
    w->bPrtValueClasses |= (BYTE)(cls & TQ5_HF_CLASSES);
    // Each class puts its decimals in different bits: class 1 with 2 decimals adds 0x10 to the
    // format byte.
    if (cls == 1) o->bFormat |= (BYTE)((op.bDecimals & 7) << 3);
    else if (cls == 2) o->bDirection |= (BYTE)((op.bDecimals & 3) << 2);
    else if (cls == 4) {
        o->bSetting3 = (BYTE)(op.bDecimals & 7);
        o->bFormat |= (BYTE)((op.bRounding & 3) << 6);
    } else o->bDirection |= (BYTE)((op.bDecimals & 1) << 4);
}

void WriteTq5Total(TqConvWriterSt *w, TqConvItemSt *x)
{
    Tq5NumBodySt *o = BeginNumber(w, x, PKIND_TOTAL);
    // Three bits of decimals go to bits 3-5 of the format byte.
    o->bFormat |= (BYTE)((x->text.opt.bDecimals & 7) << 3);
    // The total names the item it adds up, read as a word from the designer body.
    o->u.total.dwItem = TqConvBodyWordFnUW(&x->body, TEXT_AT_TOTAL_ITEM);
}

void WriteTq5Calc(TqConvWriterSt *w, TqConvItemSt *x)
{
    Tq5NumBodySt *o = BeginNumber(w, x, PKIND_CALC);
    const TextOptionAreaSt &op = x->text.opt;
    o->bFormat |= (BYTE)((op.bDecimals & 7) << 3);
    // Rounding 0 sets 0x40, rounding 2 sets 0x80, and any other value sets neither bit.
    o->bFormat |= op.bRounding == 0 ? 0x40 : op.bRounding == 2 ? 0x80 : 0;
    WORD item1 = TqConvBodyWordFnUW(&x->body, TEXT_AT_CALC_OPERAND1);
    WORD item2 = TqConvBodyWordFnUW(&x->body, TEXT_AT_CALC_OPERAND2);
    // Each operand item number must fit in one byte; a larger one fails the item.
    if (item1 > 255 || item2 > 255) {
        x->nResult = VAL_FAIL;
        return;
    }
    o->u.calc.bItem1 = (BYTE)item1;
    o->u.calc.bOperator = (BYTE)((x->text.dwFlags & TXF_CALC_OP_MASK) >> TXF_CALC_OP_SHIFT);
    o->u.calc.bItem2 = (BYTE)item2;
}

/* ---- 2-D codes ---- */

/* The values of joined 2-D codes: six item numbers, then their part flags. */
void PutJoinFlags(TqConvItemSt *x, const BYTE flags[TQ_JOIN_ITEMS])
{
    // Flags are written only after the value was put and only for joined sources; otherwise the
    // value helper's used size stands.
    if (x->nResult != VAL_DONE || x->nSource != ITEM_SRC_JOIN) return;
    // The flags follow the TQ_JOIN_ITEMS item numbers that start at the value offset.
    memcpy(x->pOut + TQ5_BODY_VALUE + TQ_JOIN_ITEMS, flags, TQ_JOIN_ITEMS);
    x->dwUsed = TQ5_BODY_VALUE + 2 * TQ_JOIN_ITEMS;
}

void WriteTq5Qr(TqConvWriterSt *w, TqConvItemSt *x)
{
    const Code2DItemSt *c = (const Code2DItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    x->bEntryKind = (BYTE)(PKIND_TQ5_QR | x->bPrintBit);
    Tq5QrBodySt *o = (Tq5QrBodySt *)x->pOut;
    // The module size in dots also scales the ratio byte below.
    BYTE module = TqModuleDots(u, c->wCellWidth);
    o->bMark = TQ_QR_MARK;
    o->bModule = module;
    // Integer arithmetic: ratio 15 with a 4-dot module gives 15 * 4 / 10 = 6.
    o->bRatio = (BYTE)(c->wModuleRatio * module / 10);
    o->nHeight = TqDots(u, c->wRowHeight);
    o->bDirection = (BYTE)(c->wDirection & 3);
    // The print state, the second option flag and two error-level bits all share the option byte.
    o->bOptions = (BYTE)((x->bPrintBit ? TQ5_QR_PRINTED : 0) | (c->dwFlags & C2F_QR_OPTION2 ? TQ5_QR_OPTION2 : 0) |
                         (c->bErrorLevel & 3) << TQ5_QR_ECC_SHIFT);
    if (x->nSource == ITEM_SRC_DBCOLUMN) o->bOptions |= TQ5_QR_DBCOLUMN;
    if (x->nSource == ITEM_SRC_JOIN) o->bOptions |= TQ5_QR_JOIN;
    o->nX = TqDots(u, c->sX);
    o->nY = TqDots(u, c->sY);
    o->wLength = c->wDataLength;
    BYTE flags[TQ_JOIN_ITEMS];
    // The second argument is true only when the designer body is at least 72 bytes long.
    TqConvJoinFlagsFnV(&x->body, x->body.dwSize >= 72, flags);
    // The value is put first, because PutJoinFlags writes only after a successful value.
    TqConvPutItemValueFnV(x, TQ5_BODY_VALUE, CODE2D_ITEM_SIZE, x->pItem->wValueLength, FALSE);
    PutJoinFlags(x, flags);
}

void WriteTq5Pdf417(TqConvWriterSt *w, TqConvItemSt *x)
{
    const Code2DItemSt *c = (const Code2DItemSt *)x->body.ab;
    const TqConvUnitsSt *u = &w->u;
    x->bEntryKind = (BYTE)(PKIND_TQ5_PDF417 | x->bPrintBit);
    Tq5Pdf417BodySt *o = (Tq5Pdf417BodySt *)x->pOut;
    BOOL aspect = (c->bPdfOptions & C2P_ASPECT) != 0;
    o->bModule = TqModuleDots(u, c->wCellWidth);
    // Without the aspect option the row factor is always 3.
    o->bRowFactor = aspect ? c->pdf.bAspectRatio : 3;
    o->nRows = (short)c->wModuleRatio;
    o->bEcc = c->bErrorLevel;
    o->bSetting33 = c->pdf.bPdfValue33;
    o->bSetting34 = c->pdf.bPdfValue34;
    o->bOptions = (BYTE)((x->bPrintBit ? TQ5_PDF_PRINTED : 0) | (aspect ? TQ5_PDF_ROWFACTOR : 0) |
                         (c->pdf.bPdfValue33 ? TQ5_PDF_SETTING33 : 0) | (c->pdf.bPdfValue34 ? TQ5_PDF_SETTING34 : 0) |
                         (c->bErrorLevel ? TQ5_PDF_ECC : 0) | (c->bPdfOptions & C2P_CARRIED ? TQ5_PDF_CARRIED : 0));
    if (x->nSource == ITEM_SRC_DBCOLUMN) o->bOptions |= TQ5_PDF_DBCOLUMN;
    // PDF417 marks a join with its own byte, not with an option bit as QR does.
    if (x->nSource == ITEM_SRC_JOIN) o->bJoin = 1;
    o->bDirection = (BYTE)(c->wDirection & 3);
    o->nX = TqDots(u, c->sX);
    o->nY = TqDots(u, c->sY);
    o->wLength = c->wDataLength;
    BYTE flags[TQ_JOIN_ITEMS];
    // PDF417 always passes TRUE where QR checks the body size.
    TqConvJoinFlagsFnV(&x->body, TRUE, flags);
    TqConvPutItemValueFnV(x, TQ5_BODY_VALUE, CODE2D_ITEM_SIZE, x->pItem->wValueLength, FALSE);
    PutJoinFlags(x, flags);
}

// The end entry takes no body fields and carries no value.
void WriteTq5End(TqConvWriterSt *, TqConvItemSt *x)
{
    x->bEntryKind = PKIND_END;
    x->dwValueLength = 0;
}

/* The numeric kinds take the print bit on their kind byte. */
const TqConvKindFn kTq5Kinds[32] = {
    /* ITEM_KIND_NONE       */ TqConvWriteNoneFnV,
    /* ITEM_KIND_TEXT       */ WriteTq5Text,
    /* ITEM_KIND_BARCODE    */ WriteTq5Barcode,
    /* ITEM_KIND_LINE       */ WriteTq5Shape,
    /* ITEM_KIND_DATE       */ WriteTq5Date,
    /* ITEM_KIND_SHIFTDATE  */ WriteTq5Date,
    /* ITEM_KIND_IMAGE      */ TqConvWritePictureFnV,
    /* ITEM_KIND_COUNTER    */ WriteTq5Counter,
    /* ITEM_KIND_CALC       */ WriteTq5Calc,
    /* ITEM_KIND_SERIAL     */ WriteTq5Serial,
    /* ITEM_KIND_TOTAL      */ WriteTq5Total,
    /* ITEM_KIND_QUANTITY   */ WriteTq5Quantity,
    /* ITEM_KIND_PACKQTY    */ NULL,
    /* ITEM_KIND_DBLOOKUP   */ WriteTq5Lookup,
    /* ITEM_KIND_LINK       */ TqConvWriteLinkFnV,
    /* ITEM_KIND_BOX        */ WriteTq5Shape,
    /* 16 to 18             */ NULL, NULL, NULL,
    /* ITEM_KIND_PRTVALUE   */ WriteTq5PrtValue,
    /* ITEM_KIND_QR         */ WriteTq5Qr,
    /* ITEM_KIND_PDF417     */ WriteTq5Pdf417,
    /* 22 to 28             */ NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    /* ITEM_KIND_DBFIELD    */ WriteTq5DbField,
    /* 30                   */ NULL,
    /* ITEM_KIND_END        */ WriteTq5End,
};

} // namespace

// Builds a printer format image from a designer header and items, writes it to path with
// TqConvFinishWriteFnSW, and returns that call's status.
short WriteTq5FmtFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data, int withPrefix)
{
    // A rejected printer name returns -1 without allocating anything.
    if (!CheckPrinterNameLen(path)) return (short)0xFFFF;
    // Zeroed memory leaves the printer-value classes, the block flag and every other header field
    // at 0 until they are set.
    TqConvWriterSt *w = (TqConvWriterSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *w);
    if (!w) return TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, TRUE);
    // If the image cannot be set up, the writer is freed and the no-memory message is recorded.
    if (InitTqFmtImageFnSW(&w->img, TQFORM_TQ5, TQFMT_QUIET) != 0) {
        HeapFree(GetProcessHeap(), 0, w);
        QvSetLastError(ZS_MSG_NO_MEMORY);
        return (short)0xFFFF;
    }
    w->hdr = hdr;
    // The units must be set before any TqDots call, including the header offsets just below.
    TqConvUnitsFnV(&w->u, hdr->wPrtType, hdr);
    GetFontFamiliesFnV(hdr->wPrtType);

    Tq5FmtHeaderSt &h = w->img.header.tq5;
    // Designer sizes are divided by ten and the remainder is dropped: 1005 becomes 100.
    h.wWidthMm = (WORD)(hdr->wLabelWidth / 10);
    h.wLengthMm = (WORD)(hdr->wLabelLength / 10);
    h.wSideMm = (WORD)(hdr->wSide84 / 10);
    h.nOffsetX = TqDots(&w->u, hdr->sOffsetX);
    // The Y offset is negated.
    h.nOffsetY = (short)-TqDots(&w->u, hdr->sOffsetY);
    h.nEndMarkItem = hdr->sEndItem;
    // The database references are written first; the item loop runs only while each step returns 0
    // and stops at the first failure.
    short rc = TqConvDbRefsFnSW(hdr, h.aszDbRef);
    /* A body's size is kept in a byte of the index entry. */
    for (int i = 0; rc == 0 && i < hdr->wItemCount; i++)
        rc = TqConvWriteItemFnSW(w, items, i, data, kTq5Kinds, 0, TQ5_MAX_BODY + 4);
    // Header flags and the prefix are set only when every item was written.
    if (rc == 0) {
        // The end-mark flag is set whenever an end item is given, which -1 rules out.
        h.bFlags = (BYTE)(TQ5_HF_SIGN | TQ5_HF_ALWAYS | (hdr->sEndItem != -1 ? TQ5_HF_ENDMARK : 0) |
                          w->bPrtValueClasses);
        w->img.bPrefix = withPrefix ? TRUE : FALSE;
        w->img.prefix.bModel = Tq5PrefixModelFnUB(hdr->wPrtType);
        // The settings block is written only with a prefix and only when print flag 0x1000 is set.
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
    // The finishing call also receives a failing rc, and the writer is freed whatever it returns.
    rc = TqConvFinishWriteFnSW(&w->img, path, rc);
    HeapFree(GetProcessHeap(), 0, w);
    return rc;
}

short ConvertZoltoTqFmtFnSW(const char *fmtPath, const char *printerPath, int withPrefix)
{
    // The shared converter reads the designer format and calls WriteTq5FmtFnSW to write the
    // printer form.
    return TqConvFromDesignerFnSW(fmtPath, printerPath, withPrefix, WriteTq5FmtFnSW);
}
