/* What the writers of the TQ5 and TQC2 forms share: the walk of one item
 * through its kind function, the kinds both forms write alike, and the
 * arithmetic of barcodes, shapes, dates and numbers. */
#include "convert/tqconvwrite.h"
#include "msgids.h"
#include "tqbarcode.h"
#include <stdlib.h>

// Loads the designer body of item i, begins a printer entry, fills x with defaults, lets the kind
// function for the item's kind change them, and then ends the entry with whatever x holds. A
// failed load returns through TqConvFailFnSW before any entry is begun. A failed begin returns
// 0xFFFF.
short TqConvWriteItemFnSW(TqConvWriterSt *w, const FmtItemSt *items, int i, const BYTE *data,
                          const TqConvKindFn table[32], DWORD need, DWORD maxBody)
{
    const FmtItemSt *it = &items[i];
    TqConvItemSt x;
    if (!TqConvLoadBodyFnBL(w->hdr, it, data, &x.body)) return TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, TRUE);
    DWORD room = 0;
    // A nonzero need is passed to BeginTqFmtItemWithinFnPUB. A zero need takes BeginTqFmtItemFnPUB
    // instead. Either call reports the body room it grants in room.
    BYTE *out = need ? BeginTqFmtItemWithinFnPUB(&w->img, need, &room) : BeginTqFmtItemFnPUB(&w->img, &room);
    if (!out) return (short)0xFFFF;
    // maxBody caps what kind functions may fill, and 0 means no cap. For example, room 600 with
    // maxBody 256 gives 256.
    if (maxBody && room > maxBody) room = maxBody;

    x.pItem = it;
    x.nIndex = i;
    // Kind and source come from one byte through two masks. nKind indexes table, which has 32
    // slots.
    x.nKind = it->bKindSrc & ITEM_KIND_MASK;
    x.nSource = it->bKindSrc & ITEM_SRC_MASK;
    x.bPrintBit = (it->wFlags & ITEM_FLAG_PRINT) ? PKIND_PRINT : 0;
    x.bKanji = (it->wFlags & ITEM_FLAG_KANJI) != 0;
    x.bRomanTable2 = (it->wFlags & ITEM_FLAG_ROMAN2) != 0;
    // The text record is the first sizeof text bytes of the designer body.
    memcpy(&x.text, x.body.ab, sizeof x.text);
    x.pOut = out;
    x.dwRoom = room;
    // These defaults describe an empty entry of the designer's value length. A kind function that
    // sets nothing leaves that entry with VAL_DONE.
    x.bEntryKind = PKIND_NONE;
    x.wEntrySource = 0;
    x.dwValueLength = it->wValueLength;
    x.dwUsed = 0;
    x.nResult = VAL_DONE;

    // A kind with no function still gets an entry, with its value length cleared.
    if (TqConvKindFn write = table[x.nKind]) write(w, &x);
    else x.dwValueLength = 0;
    // Only the low byte of the value length reaches the entry.
    return TqConvEndItemFnSW(&w->img, i, x.nResult, x.bEntryKind, x.wEntrySource, (WORD)(x.dwValueLength & 0xFF),
                             x.dwUsed);
}

void TqConvPutItemValueFnV(TqConvItemSt *x, DWORD at, DWORD valueOff, DWORD length, BOOL blanks)
{
    // TqConvPutValueFnI also sets the entry source and the bytes used.
    x->nResult = TqConvPutValueFnI(x->pOut, x->dwRoom, at, x->pItem, &x->body, valueOff, length, blanks,
                                   &x->wEntrySource, &x->dwUsed);
}

void TqConvWriteNoneFnV(TqConvWriterSt *, TqConvItemSt *x)
{
    /* An item the printers cannot make keeps its place; one the printer was
     * to fill is marked as joined. */
    x->wEntrySource = x->nSource == ITEM_SRC_PRINTER ? PSRC_JOIN : 0;
}

void TqConvWriteLinkFnV(TqConvWriterSt *w, TqConvItemSt *x)
{
    // The kind is set before the link is put, so a failed link still ends as a link entry.
    x->bEntryKind = PKIND_LINK;
    x->nResult = TqConvPutLinkFnI(&w->img, &x->body, x->nIndex, x->pOut, &x->dwValueLength);
    // On failure the source stays 0 and no body bytes are counted.
    if (x->nResult == VAL_FAIL) return;
    x->wEntrySource = PSRC_PRINTER;
    x->dwUsed = sizeof(TqC2LinkBodySt);
}

namespace {

/* Direction, inversion, frame and place of a picture: the bodies of both
 * forms hold them at the same offsets. */
template <class Body> void FillPicture(const TqConvUnitsSt *u, const ImageItemSt *im, Body *o)
{
    // Only the low two bits of the direction are kept, giving 0 to 3.
    o->bDirection = (BYTE)(im->wDirection & 3);
    o->bInvert = (im->dwFlags & IMF_INVERT) ? 1 : 0;
    /* The printer draws the picture in its frame (0.1 mm, 0 for the natural
     * size), not in an extent a drawing left behind. */
    short h = TqDots(u, im->sBoxHeight);
    o->nWidth = TqDots(u, im->sBoxWidth);
    o->nHeight = h;
    short x = TqDots(u, im->sX), y = TqDots(u, im->sY);
    // The anchor is turned to the printer's side using the frame height and no text room.
    TqFlipToPrinterFnV(im->wDirection, u->nLabelDots, h, 0, &x, &y);
    o->nX = x;
    o->nY = y;
}

} // namespace

void TqConvWritePictureFnV(TqConvWriterSt *w, TqConvItemSt *x)
{
    const ImageItemSt *im = (const ImageItemSt *)x->body.ab;
    BOOL tq5 = w->img.nForm == TQFORM_TQ5;
    // The same template fills the TQ5 layout or the other form's layout.
    if (tq5) FillPicture(&w->u, im, (Tq5ImageBodySt *)x->pOut);
    else FillPicture(&w->u, im, (TqImageBodySt *)x->pOut);
    /* The reference of a fixed picture and the value of the other sources. */
    DWORD refAt = tq5 ? TQ5_IMAGE_REF : TQ_BODY_VALUE;
    // In TQ5 the fixed reference and the value sit at different offsets. The other form uses
    // TQ_BODY_VALUE for both.
    DWORD valueAt = tq5 ? TQ5_BODY_VALUE : TQ_BODY_VALUE;
    x->bEntryKind = PKIND_IMAGE;
    x->dwValueLength = TQ_IMAGE_VALUE_LENGTH;
    switch (x->nSource) {
    case ITEM_SRC_FIXED: {
        char path[MAX_PATH] = {};
        DWORD n = TqConvTextLenFnDW(&x->body, IMAGE_AT_PATH);
        // A path of MAX_PATH bytes or more fails, because path must keep its NUL.
        if (n >= MAX_PATH) {
            x->nResult = VAL_FAIL;
            return;
        }
        memcpy(path, x->body.ab + IMAGE_AT_PATH, n);
        // The reference is written straight into the printer body at refAt, with the .BMP suffix.
        if (!TqConvPrinterRefFnBL(path, ".BMP", (char *)x->pOut + refAt)) {
            x->nResult = VAL_FAIL;
            return;
        }
        // TQ5 uses its fixed size. The other form ends right after the reference.
        x->dwUsed = tq5 ? TQ5_IMAGE_FIXED_SIZE : TQ_BODY_VALUE + TQ_REF_SIZE;
        return;
    }
    case ITEM_SRC_DBCOLUMN:
    case ITEM_SRC_PRINTER:
        // A length of 0 is passed, and the value comes from the designer path offset.
        TqConvPutItemValueFnV(x, valueAt, IMAGE_AT_PATH, 0, FALSE);
        return;
    case ITEM_SRC_JOIN:
        /* A joined picture keeps no item numbers in its body. */
        x->wEntrySource = PSRC_JOIN;
        // The body ends where the value would start.
        x->dwUsed = valueAt;
        return;
    default:
        // Any other source is left unhandled.
        x->nResult = VAL_UNHANDLED;
        return;
    }
}

/* ---- barcodes ---------------------------------------------------------- */

int TqConvSymbologyFnI(int barcodeType, BOOL tqc2, BYTE *variant)
{
    *variant = 0;
    switch (barcodeType) {
    case BT_CODE39: case BT_ITF: case BT_EAN8: case BT_EAN13: case BT_UPCA: case BT_NW7:
        return barcodeType;        /* the printer codes of these are the designer's */
    case BT_CODE128:    return TQSYM_CODE128;
    case BT_MATRIX2OF5: return TQSYM_MATRIX25;
    case BT_GS1_128:    return TQSYM_GS1_128;
    default: break;
    }
    // When tqc2 is false, only the types in the switch above have a symbology.
    if (!tqc2) return -1;
    switch (barcodeType) {
    case BT_UPCE: return TQSYM_UPCE;
    case BT_DATABAR: case BT_DATABAR_STACKED: case BT_DATABAR_STACKED_OMNI: case BT_DATABAR_LIMITED:
        *variant = (BYTE)(barcodeType - BT_DATABAR);
        return TQSYM_DATABAR;
    case BT_DATABAR_EXPANDED: return TQSYM_DATABAR_EXP;
    default: return -1;
    }
}

// As an example, narrow 3 dots with ratio 25 gives 75, which is 7 remainder 5, so wide is 8.
void TqConvBarModulesFnV(const TqConvUnitsSt *u, const BarcodeItemSt *bc, BYTE *narrow, BYTE *wide)
{
    *narrow = TqModuleDots(u, bc->wNarrowWidth);
    /* The ratio is kept times ten; a remainder of 5 or more rounds up. */
    unsigned wide10 = (unsigned)*narrow * bc->wRatio;
    *wide = (BYTE)(wide10 / 10 + (wide10 % 10 >= 5 ? 1 : 0));
}

BYTE TqConvCheckCodeFnUB(const BarcodeItemSt *bc)
{
    if (!(bc->dwFlags & BCF_CHECK)) return TQ_CHECK_NONE;
    return (bc->dwFlags & BCF_CHECK_VARIANT) ? TQ_CHECK_VARIANT : TQ_CHECK_ADDED;
}

void TqConvPlaceBarFnV(const TqConvUnitsSt *u, const BarcodeItemSt *bc, short h, short *x, short *y)
{
    // Room for the human-readable text is reserved only when text is shown above or below the
    // bars. It is then passed to the flip with the bar height.
    int textRoom = (bc->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) ? TqDots(u, TQCONV_HRI_HEIGHT) : 0;
    *x = TqDots(u, bc->sX);
    *y = TqDots(u, bc->sY);
    TqFlipToPrinterFnV(bc->wDirection, u->nLabelDots, h, textRoom, x, y);
}

WORD TqConvGs1LengthFnUW(const BarcodeItemSt *bc)
{
    unsigned len = bc->wDataLength;
    // For example, data length 20 with the option set and three part bits set gives 26. Only the
    // first TQGS_PARTS bits count.
    if (bc->bCheckMethod & BC_GS1_OPTION_MASK)
        for (int p = 0; p < TQGS_PARTS; p++)
            if (bc->bGs1Parts & (1 << p)) len += 2;
    return (WORD)len;
}

void TqConvPutGs1ValueFnV(TqConvItemSt *x, DWORD at)
{
    const TqConvBodySt &b = x->body;
    const BYTE *gs = b.ab + BARCODE_ITEM_SIZE;
    // The GS1 block must follow the barcode item inside the body and pass the structure check.
    if (b.dwSize <= BARCODE_ITEM_SIZE || !CheckTqGsStructFnBL(gs, b.dwSize - BARCODE_ITEM_SIZE)) {
        x->nResult = VAL_FAIL;
        return;
    }
    // The block's own length decides how many bytes are copied, and they are copied whole.
    WORD total = ((const Tq5GsStructSt *)gs)->wLength;
    if (at + (DWORD)total > x->dwRoom) {
        x->nResult = VAL_FAIL;
        return;
    }
    memcpy(x->pOut + at, gs, total);
    x->wEntrySource = PSRC_JOIN;
    x->dwValueLength = x->pItem->wValueLength + 1;
    x->dwUsed = at + total;
}

void TqConvCode128TextFnV(const TqConvItemSt *x, DWORD *at, DWORD *length)
{
    // An offset at or past the body's end means there is no text, giving offset 0 and length 0.
    DWORD textAt = ((const BarcodeItemSt *)x->body.ab)->at32.wHriOffset;
    if (textAt >= x->body.dwSize) {
        *at = 0;
        *length = 0;
        return;
    }
    *at = textAt;
    *length = TqConvTextLenFnDW(&x->body, textAt);
}

DWORD TqConvAppendCode128TextFnDW(TqConvItemSt *x, DWORD textAt, DWORD length)
{
    DWORD at = x->dwUsed;
    /* The offset is kept in a byte. */
    if (at + length + 1 > x->dwRoom || at > 255) {
        x->nResult = VAL_FAIL;
        return 0;
    }
    memcpy(x->pOut + at, x->body.ab + textAt, length);
    x->dwUsed = at + length + 1;
    return at;
}

/* ---- shapes ------------------------------------------------------------ */

void TqConvShapeRectFnV(const TqConvUnitsSt *u, const ShapeItemSt *s, TqConvRectSt *r)
{
    /* Drawn leftwards the box starts at x + dx, never left of the label. */
    if (s->sWidth < 0) r->nX = s->sX + s->sWidth < 1 ? 0 : TqDots(u, s->sX + s->sWidth);
    else r->nX = TqDots(u, s->sX);
    // Width and height are kept positive. The sign only chooses which edge is the anchor.
    r->nWidth = TqDots(u, abs(s->sWidth));
    r->nHeight = TqDots(u, abs(s->sHeight));
    // y runs from the far end. With a label of 800 dots, y of 100 dots and height 50, the result
    // is 650. A negative height gives 700.
    r->nY = (short)(u->nLabelDots - TqDots(u, s->sY) - (s->sHeight >= 0 ? r->nHeight : 0));
}

void TqConvShapeSegmentFnV(const TqConvUnitsSt *u, const ShapeItemSt *s, TqConvSegmentSt *g)
{
    int L = u->nLabelDots;
    g->nX1 = TqDots(u, s->sX);
    // Each end is turned the same way, as the label length minus y.
    g->nY1 = (short)(L - TqDots(u, s->sY));
    g->nX2 = TqDots(u, s->sX + s->sWidth);
    g->nY2 = (short)(L - TqDots(u, s->sY + s->sHeight));
}

WORD TqConvCaptionSourceFnUW(const ShapeItemSt *s)
{
    return (s->dwFlags & SHF_CAPTION) ? PSRC_CAPTION : 0;
}

/* ---- dates and numbers ------------------------------------------------- */

int TqConvDaySourceFnI(TqConvItemSt *x, void *days, char *column, BYTE *item)
{
    const TqConvBodySt *b = &x->body;
    switch (x->nSource) {
    case ITEM_SRC_FIXED: {
        char text[16] = {};
        DWORD n = TqConvTextLenFnDW(b, TEXT_AT_VALUE);
        // At most 15 characters are copied, so text keeps its NUL. atoi of text that is no number
        // gives 0.
        memcpy(text, b->ab + TEXT_AT_VALUE, n < 15 ? n : 15);
        int16_t count = (int16_t)atoi(text);
        // memcpy writes the 16-bit count into days whatever its alignment.
        memcpy(days, &count, sizeof count);
        x->wEntrySource = PSRC_FIXED;
        return VAL_DONE;
    }
    case ITEM_SRC_DBCOLUMN: {
        DWORD n = TqConvTextLenFnDW(b, TEXT_AT_VALUE);
        // The name must be shorter than TQ_COLUMN_SIZE - 1.
        if (n >= TQ_COLUMN_SIZE - 1) return VAL_FAIL;
        memcpy(column, b->ab + TEXT_AT_VALUE, n);
        x->wEntrySource =
            (WORD)(PSRC_DBCOLUMN | PsrcSlotCodeFnUB((BYTE)(x->pItem->wFlags & ITEM_FLAG_NIBBLE), 1));
        return VAL_DONE;
    }
    case ITEM_SRC_ITEM: {
        WORD n = TqConvBodyWordFnUW(b, TEXT_AT_VALUE);
        // The item number must fit a byte.
        if (n > 255) return VAL_FAIL;
        *item = (BYTE)n;
        x->wEntrySource = PSRC_JOIN;
        return VAL_DONE;
    }
    case ITEM_SRC_PRINTER:
        x->wEntrySource = PSRC_PRINTER;
        return VAL_DONE;
    default:
        // Any other source gets source 0 and still counts as done.
        x->wEntrySource = 0;
        return VAL_DONE;
    }
}

short TqConvYearBaseFnS(const TextDateAreaSt *d, BYTE yearStyle)
{
    return (yearStyle == 1 || yearStyle == 2) ? (short)d->wBaseYear : 0;
}

BOOL TqConvSerialFnBL(const TqConvItemSt *x, int32_t *start, int32_t *step)
{
    // Each value is read as 4 raw bytes from the body.
    memcpy(start, x->body.ab + TEXT_AT_SERIAL_START, 4);
    memcpy(step, x->body.ab + TEXT_AT_SERIAL_STEP, 4);
    // The range accepts both signed and unsigned 16-bit readings. For example, a start of 70000
    // gives FALSE.
    return *start >= -32768 && *start <= 65535 && *step >= -32768 && *step <= 65535;
}

WORD TqConvCounterSourceFnUW(const TqConvItemSt *x, int *fmtCounter)
{
    int sub = x->pItem->wFlags & ITEM_FLAG_NIBBLE;
    *fmtCounter = sub == COUNTER_FMT_B ? 1 : 0;
    if (sub == COUNTER_FMT_A || sub == COUNTER_FMT_B) return PSRC_COUNTER_FMT;
    // The three slot codes map in order. COUNTER_DBSLOT1 + 2 gives PSRC_COUNTER_DBSLOT1 + 2.
    if (sub >= COUNTER_DBSLOT1 && sub <= COUNTER_DBSLOT1 + 2) return (WORD)(PSRC_COUNTER_DBSLOT1 + sub - COUNTER_DBSLOT1);
    // Any other nibble means the global counter.
    return PSRC_COUNTER_GLOBAL;
}

BOOL TqConvLookupFnBL(const TqConvItemSt *x, BYTE *key, char path[MAX_PATH])
{
    WORD keyItem = TqConvBodyWordFnUW(&x->body, TEXT_AT_LOOKUP_KEY);
    DWORD n = TqConvTextLenFnDW(&x->body, TEXT_AT_LOOKUP_REF);
    // The key must fit a byte, and the path must leave room for its NUL.
    if (keyItem > 255 || n >= MAX_PATH) return FALSE;
    // path is cleared first, so the copy is terminated.
    memset(path, 0, MAX_PATH);
    memcpy(path, x->body.ab + TEXT_AT_LOOKUP_REF, n);
    *key = (BYTE)keyItem;
    return TRUE;
}

/* ---- the header ---------------------------------------------------------- */

short TqConvDbRefsFnSW(FmtHeaderSt *hdr, char refs[3][TQ_REF_SIZE])
{
    for (int s = 0; s < 3; s++) {
        /* The designer's path without its surrounding blanks. */
        char *p = hdr->szDbsFile[s];
        // The designer path is cut at byte 255 and trimmed in place, so the header itself changes.
        p[255] = '\0';
        size_t n = strlen(p);
        while (n && p[n - 1] == ' ') p[--n] = '\0';
        size_t lead = strspn(p, " ");
        // The move carries the NUL along. For example, "  A.DBS " trims to n 7, then lead 2 moves
        // 6 bytes and gives "A.DBS".
        if (lead) memmove(p, p + lead, n - lead + 1);
        // The loop stops at the first slot that does not fit. Earlier slots are already trimmed
        // and their references filled.
        if (!TqConvPrinterRefFnBL(p, ".DBS", refs[s])) {
            TqConvLogFnV("database reference of slot %i too long for the printer", s + 1);
            return TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, TRUE);
        }
    }
    return 0;
}
