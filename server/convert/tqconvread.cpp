/* Designer items rebuilt from printer entries: sources, values, placing. */
#include "convert/tqconvread.h"
#include "convert/fmtfileio.h"
#include "convert/timestrbuild.h"
#include "msgids.h"
#include "tqbarcode.h"
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

// Zeroes the whole state, the 2048-byte body included, so every designer field a kind function
// leaves unset reads 0 and text copied into the body later finds its terminator already there;
// only the value length of the printer entry is carried in.
void TqConvBeginFnV(TqConvDesignerSt *d, WORD valueLength)
{
    memset(d, 0, sizeof *d);
    d->wValueLength = valueLength;
}

void TqConvSourceBackFnV(TqConvDesignerSt *d, int kind, const TqFmtEntrySt *e, const BYTE *pb, DWORD psize,
                         DWORD pvAt, DWORD dvAt, DWORD fixedLen, BOOL trimBlanks, BOOL isText)
{
    // A value offset at or past the end of the printer body leaves 0 bytes to read, so every copy
    // below takes nothing rather than reading past the body.
    DWORD avail = psize > pvAt ? psize - pvAt : 0;
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_DBCOLUMN: {
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_DBCOLUMN);
        // Only the nibble bits are replaced by the slot taken from the printer source; the other
        // flag bits stay as they were.
        d->wFlags = (WORD)((d->wFlags & ~ITEM_FLAG_NIBBLE) | SlotNibbleFromPsrcFnUB((BYTE)e->wSource));
        DWORD n = 0;
        while (n < avail && n < TQ_COLUMN_SIZE - 1 && pb[pvAt + n]) n++;
        // The name stops at its NUL, at the body end or after TQ_COLUMN_SIZE - 1 bytes; the size
        // below counts one more byte for the terminator, which is still 0 from TqConvBeginFnV.
        memcpy(d->ab + dvAt, pb + pvAt, n);
        d->dwSize = dvAt + n + 1;
        break;
    }
    case PSRC_JOIN:
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_JOIN);
        // The printer keeps one byte per joined item and the designer a u16, so each byte goes to
        // the low half and the high half stays 0; printer bytes 3, 7 become 03 00 07 00, and items
        // past the printer body read 0.
        for (int j = 0; j < TQ_JOIN_ITEMS; j++) d->ab[dvAt + 2 * j] = (BYTE)(j < (int)avail ? pb[pvAt + j] : 0);
        d->dwSize = dvAt + 2 * TQ_JOIN_ITEMS;
        break;
    case PSRC_PRINTER:
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_PRINTER);
        // A printer source has no value bytes, so the body ends where the value would begin.
        d->dwSize = dvAt;
        break;
    default: {
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_FIXED);
        d->bFixedValue = TRUE;
        // A text keeps an empty string (one terminator byte); any other kind gets a body size of 0
        // and bDropped, which TqConvPlaceFnSW logs.
        if (fixedLen > TQCONV_VALUE_MAX) {
            if (isText) {
                d->bTooLong = TRUE;
                d->dwSize = dvAt + 1;
            } else {
                d->bDropped = TRUE;
                d->dwSize = 0;
            }
            break;
        }
        // At most the bytes the printer body still holds: fixedLen 10 with 6 bytes available
        // copies 6.
        DWORD n = fixedLen < avail ? fixedLen : avail;
        const BYTE *v = pb + pvAt;
        // Trimming works on a pointer and a count without touching the source: "  AB " (n = 5)
        // leaves v at 'A' and n = 2.
        if (trimBlanks) {
            while (n && *v == ' ') v++, n--;
            while (n && v[n - 1] == ' ') n--;
        }
        memcpy(d->ab + dvAt, v, n);
        d->dwSize = dvAt + n + 1;
        break;
    }
    }
}

WORD TqConvAppendTextFnUW(TqConvDesignerSt *d, const BYTE *pb, DWORD psize, DWORD at)
{
    DWORD n = 0;
    while (at + n < psize && pb[at + n]) n++;
    // Reaching the end of the printer body without a NUL means an unterminated text; both that and
    // a body that would pass the room give 0 and leave the body unchanged.
    if (at + n >= psize || d->dwSize + n + 1 > TQCONV_BODY_ROOM) return 0;
    WORD offset = (WORD)d->dwSize;
    memcpy(d->ab + d->dwSize, pb + at, n);
    d->dwSize += n + 1;
    // With dwSize 100, "AB" lands at offset 100 and dwSize becomes 103.
    return offset;
}

ShapeItemSt *TqConvShapeBackFnP(TqConvDesignerSt *d, const TqConvUnitsSt *u, const TqFmtEntrySt *e, int labelDmm,
                                BYTE kind, DWORD flags, int x, int y, int width, int height)
{
    // The shape record is built in place at the start of the designer body.
    ShapeItemSt &s = *(ShapeItemSt *)d->ab;
    d->bKindSrc = kind;
    s.dwFlags = flags | ((e->wSource & PSRC_CLASS_MASK) == PSRC_CAPTION ? SHF_CAPTION : 0);
    s.sX = TqDmm(u, x);
    s.sWidth = TqDmm(u, width);
    s.sHeight = TqDmm(u, height);
    // The designer y is taken from the other end of the label: L 500, height 100 and printer y 50
    // (all in 0.1 mm) give 350.
    s.sY = (short)(labelDmm - s.sHeight - TqDmm(u, y));
    d->wFlags = ITEM_FLAG_PRINT;
    d->wValueLength = 0;
    d->dwSize = SHAPE_ITEM_SIZE;
    return &s;
}

// The value offset is not used; the size depends on the source alone.
DWORD TqConvPrinterValueSizeFnDW(const TqFmtEntrySt *e, DWORD)
{
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_DBCOLUMN: return TQ_COLUMN_SIZE;
    case PSRC_JOIN:     return TQ_JOIN_ITEMS;
    case PSRC_PRINTER:  return 0;
    default:            return e->wValueLength;
    }
}

void TqConvOutInitFnV(TqConvOutSt *o, FmtItemSt *items, BYTE *data)
{
    o->pItems = items;
    o->pData = data;
    o->dwDataSize = 0;
}

short TqConvPlaceFnSW(TqConvOutSt *o, int i, TqConvDesignerSt *d, BOOL quiet)
{
    if (d->bDropped) TqConvLogFnV("item %i: a value of more than %i bytes left out", i + 1, TQCONV_VALUE_MAX);
    // A body that would pass the data area fails the conversion unless it carries a fixed value,
    // in which case a message is shown and the item is kept with no body at all.
    if (o->dwDataSize + d->dwSize > TQFMT_DATA_ROOM) {
        if (!d->bFixedValue) {
            TqConvLogFnV("item %i does not fit the designer data area", i + 1);
            return TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, quiet);
        }
        TqConvItemMessageFnV(ZS_MSG_FIXED_TEXT_CUT, i, quiet);
        d->dwSize = 0;
    }
    FmtItemSt &it = o->pItems[i];
    // The record is zeroed first, so designer fields the rebuilt item does not set read 0.
    memset(&it, 0, sizeof it);
    it.bKindSrc = d->bKindSrc;
    it.wFlags = d->wFlags;
    it.wValueLength = d->wValueLength;
    it.wBodySize = (WORD)d->dwSize;
    // Bodies are laid back to back, each starting where the data placed so far ends.
    it.dwBodyOffset = o->dwDataSize;
    memcpy(o->pData + o->dwDataSize, d->ab, d->dwSize);
    o->dwDataSize += d->dwSize;
    return 0;
}

WORD TqConvDateTemplateFnUW(int mode, TextItemSt *t, BYTE *out, DWORD room, WORD printerType)
{
    // The template is built in place in the body at out.
    TimeStrTemplate *tmpl = (TimeStrTemplate *)out;
    MakeTimeStrFnSW(t, tmpl, mode, printerType);
    /* The body keeps twice the length word; a template that would not fit
     * the room is left empty. */
    if (2u * tmpl->wLength > room) {
        // Only the template header is cleared; a length of 0 tells the caller to keep no template
        // bytes. With wLength 600 and room 1000, 1200 bytes would not fit, so 0 is given.
        memset(out, 0, sizeof *tmpl);
        return 0;
    }
    return tmpl->wLength;
}

short TqConvToDesignerFnSW(const char *printerPath, const char *fmtPath, int printerType, TqConvRetryFn read)
{
    FmtHeaderSt *hdr = (FmtHeaderSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FmtHeaderSt));
    FmtItemSt *items = (FmtItemSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, TQFMT_MAX_ITEMS * sizeof(FmtItemSt));
    BYTE *data = (BYTE *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, TQFMT_DATA_ROOM);
    short rc = (short)0xFFFF;
    // Without memory the failure is quiet; whatever was allocated is still freed below.
    if (!hdr || !items || !data) TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, TRUE);
    else {
        // The printer type is set before reading so the reader sees it in the header.
        hdr->wPrtType = (WORD)printerType;
        // The designer file is written only when the read succeeded.
        if (read(printerPath, hdr, items, data) == 0 && WriteZolFmtFileFnSW(fmtPath, hdr, items, data) == 0) rc = 0;
    }
    if (hdr) HeapFree(GetProcessHeap(), 0, hdr);
    if (items) HeapFree(GetProcessHeap(), 0, items);
    if (data) HeapFree(GetProcessHeap(), 0, data);
    return rc;
}

// The picture body of either form is read through the TQ5 layout in TqConvImageBackFnV; these
// checks hold that the fields it reads lie at the same offsets in both.
static_assert(offsetof(Tq5ImageBodySt, bDirection) == offsetof(TqImageBodySt, bDirection), "picture layout");
static_assert(offsetof(Tq5ImageBodySt, bInvert) == offsetof(TqImageBodySt, bInvert), "picture layout");
static_assert(offsetof(Tq5ImageBodySt, nX) == offsetof(TqImageBodySt, nX), "picture layout");
static_assert(offsetof(Tq5ImageBodySt, nY) == offsetof(TqImageBodySt, nY), "picture layout");
static_assert(offsetof(Tq5ImageBodySt, nWidth) == offsetof(TqImageBodySt, nWidth), "picture layout");
static_assert(offsetof(Tq5ImageBodySt, nHeight) == offsetof(TqImageBodySt, nHeight), "picture layout");

void TqConvImageBackFnV(TqConvDesignerSt *d, const TqConvUnitsSt *u, const TqFmtEntrySt *e, const BYTE *pb,
                        DWORD psize, DWORD refAt, DWORD valueAt)
{
    const Tq5ImageBodySt *o = (const Tq5ImageBodySt *)pb;
    ImageItemSt &im = *(ImageItemSt *)d->ab;
    int L = u->nLabelDmm;
    im.sBoxWidth = TqDmm(u, o->nWidth);
    im.sBoxHeight = TqDmm(u, o->nHeight);
    im.wDirection = o->bDirection;
    // Only bit 0 of the printer inversion byte is kept, and the picture is always stretched to its
    // box.
    im.dwFlags = (DWORD)((o->bInvert & 1) | IMF_STRETCH);
    short x = TqDmm(u, o->nX), y = TqDmm(u, o->nY);
    TqFlipFromPrinterFnV(o->bDirection, L, im.sBoxHeight, 0, &x, &y);
    im.sX = x;
    im.sY = y;
    d->wFlags = ITEM_FLAG_PRINT;
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_FIXED: {
        char path[MAX_PATH];
        // The reference is read for no more bytes than the printer body holds after refAt.
        TqConvRefFromPrinterFnV((const char *)pb + refAt, psize > refAt ? psize - refAt : 0, path, sizeof path);
        DWORD n = (DWORD)strlen(path);
        d->bKindSrc = ITEM_KIND_IMAGE | ITEM_SRC_FIXED;
        memcpy(d->ab + IMAGE_AT_PATH, path, n);
        d->wValueLength = (WORD)n;
        d->dwSize = IMAGE_AT_PATH + n + 1;
        break;
    }
    case PSRC_DBCOLUMN:
        // The column name is taken like any value and then the value length and body size are set
        // to fixed numbers.
        TqConvSourceBackFnV(d, ITEM_KIND_IMAGE, e, pb, psize, valueAt, IMAGE_AT_PATH, 0, FALSE, FALSE);
        d->wValueLength = 24;
        d->dwSize = 57;
        break;
    // Joined and printer sources keep no value bytes.
    case PSRC_JOIN:
        d->bKindSrc = ITEM_KIND_IMAGE | ITEM_SRC_JOIN;
        d->wValueLength = 0;
        d->dwSize = IMAGE_ITEM_SIZE;
        break;
    default:
        d->bKindSrc = ITEM_KIND_IMAGE | ITEM_SRC_PRINTER;
        d->wValueLength = 0;
        d->dwSize = IMAGE_ITEM_SIZE;
        break;
    }
}

void TqConvFinishHeaderFnV(FmtHeaderSt *hdr, const TqConvOutSt *o)
{
    hdr->cSign = 'F';
    hdr->cVersion = '3';
    hdr->dwDataSize = o->dwDataSize;
    // Data bytes, 16 bytes per item and the header: 1000 data bytes and 3 items give 1048 plus the
    // header size.
    hdr->dwTotalSize = o->dwDataSize + 16u * hdr->wItemCount + sizeof(FmtHeaderSt);
    if (!hdr->wFactorX) hdr->wFactorX = 1;
    if (!hdr->wFactorY) hdr->wFactorY = 1;
}

short TqConvReadRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, TqConvReadFn read)
{
    // The first attempt may change the header, so the second starts from the same header as the
    // first.
    FmtHeaderSt start = *hdr;
    short rc = read(path, hdr, items, data, TQ5_READ_PREFIX | TQ5_READ_QUIET);
    // Only a failure triggers the second, non-quiet attempt with a preamble; its result is given
    // as it stands.
    if ((WORD)rc == 0xFFFF) {
        *hdr = start;
        rc = read(path, hdr, items, data, TQ5_READ_PREAMBLE);
    }
    return rc;
}

/* ---- the walk over the entries ------------------------------------------- */

short TqConvReadItemFnSW(TqConvReaderSt *r, int i, FmtItemSt *items, DWORD mode, const TqConvReadKindFn table[32],
                         DWORD clearTo)
{
    TqConvEntryInSt in;
    GetTqFmtEntryFnBL(&r->img, i, &in.e);
    DWORD size = 0;
    const BYTE *body = GetTqFmtBodyFnPUB(&r->img, i, &size);
    // The copy buffer holds 0x10000 bytes of body plus 64 zero bytes, so larger bodies are cut.
    if (size > 0x10000) size = 0x10000;
    memcpy(r->abBody, body, size);
    // At least 64 zero bytes, and enough to reach clearTo: size 100 and clearTo 512 give 412
    // zeros; size 500 gives 64.
    DWORD zeros = size + 64 > clearTo ? 64 : clearTo - size;
    memset(r->abBody + size, 0, zeros);
    in.pb = r->abBody;
    in.dwSize = size;
    in.nIndex = i;
    in.pItems = items;
    in.bCode = PKIND_CODE(in.e.bKind);
    in.wPrintFlag = (in.e.bKind & PKIND_PRINT) ? ITEM_FLAG_PRINT : 0;

    TqConvDesignerSt *d = &r->designer;
    TqConvBeginFnV(d, in.e.wValueLength);
    // A kind code with no function in the table gives an empty item with no body.
    if (TqConvReadKindFn read = table[in.bCode]) read(r, &in, d);
    else {
        d->bKindSrc = 0;
        d->wFlags = 0;
        d->wValueLength = 0;
        d->dwSize = 0;
    }
    BOOL quiet = (mode & TQ5_READ_QUIET) != 0;
    // A fixed text cut for length is reported before the item is placed.
    if (d->bTooLong) TqConvItemMessageFnV(ZS_MSG_TEXT_TOO_LONG, i, quiet);
    return TqConvPlaceFnSW(&r->out, i, d, quiet);
}

// The item keeps the print bit, the entry's value length and no body.
void TqConvReadNoneFnV(TqConvReaderSt *, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    d->bKindSrc = ITEM_KIND_NONE;
    d->wFlags = in->wPrintFlag;
}

void TqConvReadEndFnV(TqConvReaderSt *, const TqConvEntryInSt *, TqConvDesignerSt *d)
{
    d->bKindSrc = ITEM_KIND_END;
    d->wFlags = 0;
    d->wValueLength = 0;
}

void TqConvReadLinkFnV(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    const TqC2LinkBodySt *o = (const TqC2LinkBodySt *)in->pb;
    /* A TQC2 name is read for at most 64 bytes. */
    DWORD most = r->img.nForm == TQFORM_TQ5 ? in->dwSize : 64;
    d->bKindSrc = ITEM_KIND_LINK | ITEM_SRC_ITEM;
    d->wFlags = 0;
    // The printer item byte is widened to the u16 item number at the start of the designer body.
    WORD item = o->bItem;
    memcpy(d->ab, &item, 2);
    DWORD len = 0;
    const BYTE *name = in->pb + offsetof(TqC2LinkBodySt, szName);
    while (offsetof(TqC2LinkBodySt, szName) + len < in->dwSize && len < most && name[len]) len++;
    memcpy(d->ab + 2, name, len);
    /* The value length of the linked item when it comes before. */
    d->wValueLength = (item != 0 && (int)item - 1 < in->nIndex) ? in->pItems[item - 1].wValueLength : 0;
    // Two bytes of item number, the name and its terminator, 0 from TqConvBeginFnV.
    d->dwSize = len + 3;
}

void TqConvReadPictureFnV(TqConvReaderSt *r, const TqConvEntryInSt *in, TqConvDesignerSt *d)
{
    BOOL tq5 = r->img.nForm == TQFORM_TQ5;
    // In TQ5 the file reference and the column name sit at different offsets; in TQC2 both are
    // read at TQ_BODY_VALUE.
    TqConvImageBackFnV(d, &r->u, &in->e, in->pb, in->dwSize, tq5 ? TQ5_IMAGE_REF : TQ_BODY_VALUE,
                       tq5 ? TQ5_BODY_VALUE : TQ_BODY_VALUE);
}

void TqConvLineBackFnV(TqConvDesignerSt *d, const TqConvUnitsSt *u, const TqFmtEntrySt *e, int x1, int y1, int x2,
                       int y2, int lineWidth, BOOL white)
{
    ShapeItemSt &s = *(ShapeItemSt *)d->ab;
    int L = u->nLabelDmm;
    d->bKindSrc = ITEM_KIND_BOX;
    s.dwFlags = SHF_SLANTED | ((e->wSource & PSRC_CLASS_MASK) == PSRC_CAPTION ? SHF_CAPTION : 0);
    // The pen width is turned to 0.1 mm rounding up.
    s.wLineWidth = (WORD)dot2dmm_ru((short)lineWidth, (short)u->wDensity);
    s.sX = TqDmm(u, x1);
    // Each end is flipped as y = L - y with no height taken off, so width and height can come out
    // negative: L 500 and ends at 100 and 300 give sY 400 and sHeight -200.
    s.sY = (short)(L - TqDmm(u, y1));
    s.sWidth = (short)(TqDmm(u, x2) - s.sX);
    s.sHeight = (short)((L - TqDmm(u, y2)) - s.sY);
    s.dwColor = white ? 0xFFFFFF : 0;
    d->wFlags = ITEM_FLAG_PRINT;
    d->wValueLength = 0;
    d->dwSize = SHAPE_ITEM_SIZE;
}

/* ---- barcodes ---- */

BYTE TqConvBarTypeBackFnUB(BYTE symbology, BYTE variant, BOOL tqc2)
{
    // Indexed by the printer symbology code.
    static const BYTE types[] = {BT_CODE39, BT_ITF,         BT_EAN8,    BT_EAN13, BT_UPCA,    BT_NW7,
                                 BT_CODE128, BT_MATRIX2OF5, BT_GS1_128, BT_UPCE,  BT_DATABAR, BT_DATABAR_EXPANDED};
    // TQ5 knows only the codes up to GS1-128; TQC2 takes the whole table.
    BYTE known = tqc2 ? sizeof types : TQSYM_GS1_128 + 1;
    // The low two variant bits choose among the DataBar types that follow BT_DATABAR.
    if (tqc2 && symbology == TQSYM_DATABAR) return (BYTE)(BT_DATABAR + (variant & 3));
    return symbology < known ? types[symbology] : symbology;
}

void TqConvBarModulesBackFnV(const TqConvUnitsSt *u, BYTE narrow, BYTE wide, BarcodeItemSt *bc)
{
    // Narrow 3 dots at 80 dots per 10 mm give 375 micrometres.
    bc->wNarrowWidth = (WORD)(narrow * 10000u / u->wDensity);
    // Narrow 2 and wide 5 give 25; the division truncates.
    bc->wRatio = (WORD)(narrow ? wide * 10 / narrow : 25);
}

void TqConvGs1BackFnV(TqConvDesignerSt *d, BarcodeItemSt *bc, const BYTE *gs, BOOL dropTwo)
{
    const Tq5GsStructSt *head = (const Tq5GsStructSt *)gs;
    WORD total = head->wLength;
    d->bKindSrc = ITEM_KIND_BARCODE | ITEM_SRC_JOIN;
    // A block that does not fit behind the record leaves the item with no body.
    if (BARCODE_ITEM_SIZE + (DWORD)total > TQCONV_BODY_ROOM) {
        d->dwSize = 0;
        return;
    }
    memcpy(d->ab + BARCODE_ITEM_SIZE, gs, total);
    d->dwSize = BARCODE_ITEM_SIZE + total;
    for (int p = 0; p < TQGS_PARTS; p++) {
        if (!head->aPart[p].bPresent) continue;
        bc->bGs1Parts |= (BYTE)(1 << p);
        // Each present part sets its bit and has the number at the start of its text, at its
        // offset in the block, parsed as its Application Identifier.
        bc->sGs1Ai[p] = (int16_t)atoi((const char *)gs + head->aPart[p].wOffset);
        if (dropTwo && bc->wDataLength >= 2) bc->wDataLength -= 2;
    }
}

/* ---- numbers ---- */

void TqConvCounterBackFnV(TqConvReaderSt *r, const TqFmtEntrySt *e, TqConvDesignerSt *d, uint32_t value, int16_t step,
                          uint32_t minimum, uint32_t maximum)
{
    d->bKindSrc = ITEM_KIND_COUNTER | ITEM_SRC_PRINTER;
    // Only the low three bits of the source carry the counter code.
    int code = e->wSource & 7;
    int sub = COUNTER_GLOBAL1;
    // The three database slot codes map in order onto the three slot subtypes; anything else stays
    // the first global counter.
    if (code >= PSRC_COUNTER_DBSLOT1 - PSRC_PRINTER && code <= PSRC_COUNTER_DBSLOT3 - PSRC_PRINTER)
        sub = COUNTER_DBSLOT1 + code - (PSRC_COUNTER_DBSLOT1 - PSRC_PRINTER);
    else if (code == PSRC_COUNTER_FMT - PSRC_PRINTER) {
        /* The first format counter is A, the second B. */
        int c = r->nFmtCounters++ == 1 ? 1 : 0;
        // The first format counter gives A and the second B; a third or later one is A again and
        // leaves the header alone.
        sub = c ? COUNTER_FMT_B : COUNTER_FMT_A;
        if (r->nFmtCounters <= 2) {
            FmtCountersSt &fc = r->hdr->counters;
            fc.lValue[c] = (int32_t)value;
            fc.lStep[c] = step;
            fc.lMin[c] = (int32_t)minimum;
            fc.lMax[c] = (int32_t)maximum;
        }
    }
    // The subtype is ORed into the flags, keeping bits already set.
    d->wFlags |= (WORD)sub;
}

void TqConvSerialBackFnV(TqConvDesignerSt *d, int32_t start, int32_t step)
{
    d->bKindSrc = ITEM_KIND_SERIAL | ITEM_SRC_ITEM;
    memcpy(d->ab + TEXT_AT_SERIAL_START, &start, 4);
    memcpy(d->ab + TEXT_AT_SERIAL_STEP, &step, 4);
    // The body ends right after the step.
    d->dwSize = TEXT_AT_SERIAL_STEP + 4;
}

/* The option byte of totals and calculations: the digits before the point. */
static void Decimals(TextItemSt *t, WORD chars, BYTE decimals)
{
    t->opt.bDecimals = decimals;
    // Eight characters with 2 decimals give 5 digits before the point; with no decimals all
    // characters are digits.
    t->opt.bOption = (BYTE)(chars - (decimals ? decimals + 1 : 0));
}

void TqConvTotalBackFnV(TqConvDesignerSt *d, TextItemSt *t, WORD chars, BYTE decimals, WORD item)
{
    Decimals(t, chars, decimals);
    d->bKindSrc = ITEM_KIND_TOTAL | ITEM_SRC_ITEM;
    memcpy(d->ab + TEXT_AT_TOTAL_ITEM, &item, 2);
    d->dwSize = TEXT_AT_TOTAL_ITEM + 2;
}

void TqConvCalcBackFnV(TqConvDesignerSt *d, TextItemSt *t, WORD chars, BYTE decimals, BYTE rounding, BYTE op,
                       WORD item1, WORD item2)
{
    Decimals(t, chars, decimals);
    d->bKindSrc = ITEM_KIND_CALC | ITEM_SRC_ITEM;
    t->opt.bRounding = rounding;
    t->opt.bPrtValueOption = 3;
    memcpy(d->ab + TEXT_AT_CALC_OPERAND1, &item1, 2);
    memcpy(d->ab + TEXT_AT_CALC_OPERAND2, &item2, 2);
    // The operator's low three bits replace the operator field of the text flags.
    t->dwFlags = (t->dwFlags & ~(DWORD)TXF_CALC_OP_MASK) | (DWORD)(op & 7) << TXF_CALC_OP_SHIFT;
    d->dwSize = TQCONV_CALC_SIZE;
}

/* ---- dates ---- */

void TqConvDayBackFnV(TqConvDesignerSt *d, const TqFmtEntrySt *e, const char *column, BYTE item, int16_t days)
{
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_DBCOLUMN:
        d->bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_DBCOLUMN;
        d->wFlags |= SlotNibbleFromPsrcFnUB((BYTE)e->wSource);
        // TQ_COLUMN_SIZE - 2 bytes of the name are copied behind the text record.
        memcpy(d->ab + TEXT_AT_VALUE, column, TQ_COLUMN_SIZE - 2);
        break;
    case PSRC_JOIN:
        d->bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_ITEM;
        d->ab[TEXT_AT_VALUE] = item;
        break;
    case PSRC_PRINTER:
        // A printer source keeps the kind and source set before.
        break;
    default:
        d->bKindSrc = ITEM_KIND_SHIFTDATE | ITEM_SRC_FIXED;
        // The day offset is written as decimal text of at most 15 characters.
        snprintf((char *)d->ab + TEXT_AT_VALUE, 16, "%d", days);
        break;
    }
}

void TqConvYearBackFnV(TextDateAreaSt *dt, short year, BOOL kanji)
{
    // No year gives style 0, 2000 gives 2 and any other year 1: 1990 gives style 1 with base 1990.
    BYTE style = year == 0 ? 0 : year == 2000 ? 2 : 1;
    if (kanji) dt->bYearStyle = style;
    else dt->bLatinYearStyle = style;
    dt->wBaseYear = (WORD)year;
}

void TqConvDateTemplateBackFnV(TqConvDesignerSt *d, int tmplMode, BOOL shift, WORD printerType)
{
    DWORD at = shift ? TEXT_AT_SHIFTDATE_TMPL : TEXT_AT_VALUE;
    // The text record at the start of the body is handed over as the item the template is made
    // from.
    WORD length = TqConvDateTemplateFnUW(tmplMode, (TextItemSt *)d->ab, d->ab + at, TQCONV_BODY_ROOM - at, printerType);
    // A template left empty gives a body ending at its offset.
    d->dwSize = at + 2u * length;
}

int TqConvDateModeFnI(BYTE code)
{
    switch (code) {
    case PKIND_CODE(PKIND_DATE):      return 0;
    case PKIND_CODE(PKIND_KDATE):     return 1;
    case PKIND_CODE(PKIND_TIME):      return 2;
    case PKIND_CODE(PKIND_KTIME):     return 3;
    case PKIND_CODE(PKIND_SHIFTDATE): return 4;
    // Every other code, not only the kanji shifted date, gives mode 5.
    default:                          return 5;
    }
}
