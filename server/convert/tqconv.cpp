/* Shared arithmetic and checks of the TQ5 and TQC2 format conversions. */
#include "convert/tqconv.h"
#include "convert/fmtfileio.h"
#include "msgids.h"
#include "prparams.h"
#include "storage.h"
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

// Clears the whole buffer first, so bytes past dwSize read as zero. A zero body size succeeds with
// an empty body. A missing body fails. A longer body is cut to TQCONV_BODY_ROOM bytes.
BOOL TqConvLoadBodyFnBL(const FmtHeaderSt *hdr, const FmtItemSt *item, const BYTE *data, TqConvBodySt *out)
{
    memset(out->ab, 0, sizeof out->ab);
    out->dwSize = 0;
    if (item->wBodySize == 0) return TRUE;
    const BYTE *body = GetFmtItemBodyFnPUB(hdr, item, (BYTE *)data);
    if (!body) return FALSE;
    out->dwSize = item->wBodySize < TQCONV_BODY_ROOM ? item->wBodySize : TQCONV_BODY_ROOM;
    memcpy(out->ab, body, out->dwSize);
    return TRUE;
}

// Counts bytes from off up to the first zero byte or the end of the stored size. An off at or past
// dwSize gives 0.
DWORD TqConvTextLenFnDW(const TqConvBodySt *b, DWORD off)
{
    DWORD n = 0;
    while (off + n < b->dwSize && b->ab[off + n]) n++;
    return n;
}

// The label length is kept as given and also converted to dots at the density that
// GetPrinterDensity returns for this printer type.
void TqConvUnitsFnV(TqConvUnitsSt *u, WORD printerType, const FmtHeaderSt *hdr)
{
    u->wPrinterType = printerType;
    u->wDensity = GetPrinterDensity(printerType);
    u->nLabelDmm = (short)hdr->wLabelLength;
    u->nLabelDots = dmm2dot((short)hdr->wLabelLength, (short)u->wDensity);
}

// Only the low two bits of dir choose the case, so 4 acts as 0. Each case is undone by the same
// case of TqFlipFromPrinterFnV. For example, dir 0, L 400, h 30, e 0 and y 50 give y 320, and the
// reverse gives 400 - 320 - 30 = 50.
void TqFlipToPrinterFnV(int dir, int L, int h, int e, short *x, short *y)
{
    switch (dir & 3) {
    case 0: *y = (short)(L - h - *y - e); break;
    case 1: *x = (short)(*x + h + e); *y = (short)(L - *y); break;
    case 2: *y = (short)(L + h - *y + e); break;
    case 3: *x = (short)(*x - h - e); *y = (short)(L - *y); break;
    }
}

// Inverse of TqFlipToPrinterFnV for the same dir, L, h and e; x and y are changed in place.
void TqFlipFromPrinterFnV(int dir, int L, int h, int e, short *x, short *y)
{
    switch (dir & 3) {
    case 0: *y = (short)(L - *y - h - e); break;
    case 1: *x = (short)(*x - h - e); *y = (short)(L - *y); break;
    case 2: *y = (short)(L + h - *y + e); break;
    case 3: *x = (short)(*x + h + e); *y = (short)(L - *y); break;
    }
}

// Maps the alignment bits of f to a TQ5 code. Alignments not listed give 0.
BYTE Tq5TextFormatCodeFnUB(DWORD f)
{
    switch (f & TXF_ALIGN_MASK) {
    case 8:  return 2;
    case 12: return 4;
    case 16: return 6;
    default: return 0;
    }
}

// Same as the text mapping except that alignment 16 is not listed, so it gives 0.
BYTE Tq5DateFormatCodeFnUB(DWORD f)
{
    switch (f & TXF_ALIGN_MASK) {
    case 8:  return 2;
    case 12: return 4;
    default: return 0;
    }
}

// Unlike the text mapping, alignment 0 gives 2 here, and alignment 8 falls to 0.
BYTE Tq5LookupFormatCodeFnUB(DWORD f)
{
    switch (f & TXF_ALIGN_MASK) {
    case 0:  return 2;
    case 12: return 4;
    case 16: return 6;
    default: return 0;
    }
}

BYTE Tq5NumFormatCodeFnUB(DWORD f, BYTE option)
{
    // Option bit 0x02 wins over any alignment. Otherwise only alignment 12 gives a nonzero code.
    if (option & 0x02) return 2;
    return (f & TXF_ALIGN_MASK) == 12 ? 4 : 0;
}

// The item kind selects which option byte holds the numeric option. Kinds not listed use the plain
// option byte.
BYTE TqNumOptionFnUB(const TextItemSt *t, int kind)
{
    switch (kind) {
    case ITEM_KIND_TOTAL:    return t->opt.bRounding;
    case ITEM_KIND_PRTVALUE: return t->opt.bPrtValueOption;
    case ITEM_KIND_CALC:     return t->opt.bCalcOption;
    default:                 return t->opt.bOption;
    }
}

BOOL TqConvPrinterRefFnBL(const char *path, const char *ext, char *field)
{
    // The output starts as "0:" before normalization. The field is cleared to its full size, so an
    // empty path leaves it all zeros and still succeeds.
    char out[PRINTER_FILE_REF_SIZE] = "0:";
    memset(field, 0, TQ_REF_SIZE);
    if (!path[0]) return TRUE;
    if (!NormalizePrinterFileRef(out, path, ext, 1, 1, 0, 0, 0, 0, 0)) return FALSE;
    // At most TQ_REF_SIZE - 1 bytes are copied, so the cleared field always keeps a closing zero.
    memcpy(field, out, strnlen(out, TQ_REF_SIZE - 1));
    return TRUE;
}

void TqConvRefFromPrinterFnV(const char *field, DWORD fieldSize, char *path, DWORD pathSize)
{
    char ref[TQ_REF_SIZE];
    // n is capped at both the field size and the local buffer size. A result equal to TQ_REF_SIZE
    // means no terminator was found within that room.
    DWORD n = fieldSize < TQ_REF_SIZE ? fieldSize : TQ_REF_SIZE;
    n = (DWORD)strnlen(field, n);
    memcpy(ref, field, n);
    memset(path, 0, pathSize);
    if (n == TQ_REF_SIZE) {
        TqConvLogFnV("printer reference without its end dropped");
        return;
    }
    ref[n] = '\0';
    if (!n) return;
    const char *name = ref;
    // A leading digit and colon are skipped only for the name checks. The copied path keeps them.
    if (ref[0] >= '0' && ref[0] <= '9' && ref[1] == ':') name = ref + 2;
    const char *dot = strrchr(name, '.');
    size_t base = dot ? (size_t)(dot - name) : strlen(name);
    // The part before the last dot must be 1 to 20 characters. For example, "0:LOGO.BMP" checks
    // "LOGO.BMP" with a base of 4. Requiring n < pathSize keeps a closing zero in the cleared
    // path.
    if (base == 0 || base > 20 || !IsSafeBareFileName(name) || n >= pathSize) {
        TqConvLogFnV("printer reference \"%s\" dropped", ref);
        return;
    }
    memcpy(path, ref, n);
}

short TqConvFromDesignerFnSW(const char *fmtPath, const char *printerPath, int withPrefix, TqConvWriteFn write)
{
    FmtHeaderSt *hdr = (FmtHeaderSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FmtHeaderSt));
    FmtItemSt *items = (FmtItemSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, TQFMT_MAX_ITEMS * sizeof(FmtItemSt));
    BYTE *data = (BYTE *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, TQFMT_DATA_ROOM);
    short rc;
    // Allocation failure is reported quietly with a no-memory id. Each buffer that was allocated
    // is freed below on every path.
    if (!hdr || !items || !data) rc = TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, TRUE);
    else {
        rc = ReadZolFmtFileFnSW(fmtPath, hdr, items, TQFMT_MAX_ITEMS, data, TQFMT_DATA_ROOM);
        // The writer's 0xFFFF result is turned into -1, and any other result becomes 0.
        if (rc == 0) rc = write(printerPath, hdr, items, data, withPrefix) == (short)0xFFFF ? -1 : 0;
    }
    if (hdr) HeapFree(GetProcessHeap(), 0, hdr);
    if (items) HeapFree(GetProcessHeap(), 0, items);
    if (data) HeapFree(GetProcessHeap(), 0, data);
    return rc;
}

short TqConvFinishWriteFnSW(TqFmtImageSt *img, const char *path, short rc)
{
    // The image is written only if earlier steps succeeded. It is freed on every path, and the
    // last error is cleared only on success.
    if (rc == 0) rc = WriteTqFmtImageFnSW(path, img);
    if (rc != 0) {
        DWORD e = QvGetLastError();
        if (e == ZS_MSG_OVERFLOW || e == ZS_MSG_SHORT_WRITE) SetWaitCursorFnV(0);
    }
    FreeTqFmtImageFnV(img);
    if (rc == 0) QvSetLastError(0);
    return rc == 0 ? 0 : (short)0xFFFF;
}

static_assert(sizeof(Tq5LinkBodySt) == sizeof(TqC2LinkBodySt) &&
                  offsetof(Tq5LinkBodySt, szName) == offsetof(TqC2LinkBodySt, szName),
              "the link bodies of both forms are laid out alike");

int TqConvPutLinkFnI(TqFmtImageSt *img, const TqConvBodySt *b, int i, BYTE *body, DWORD *valueLength)
{
    // The static_assert above lets a TQ5 link body be filled through the TQC2 layout.
    TqC2LinkBodySt *o = (TqC2LinkBodySt *)body;
    // The first two body bytes hold a little-endian, 1-based item number, followed by the name at
    // offset 2.
    WORD n = (WORD)(b->ab[0] | b->ab[1] << 8);
    DWORD nameLen = TqConvTextLenFnDW(b, 2);
    if (n > 255 || nameLen > 18) return VAL_FAIL;
    o->bItem = (BYTE)n;
    memcpy(o->szName, b->ab + 2, nameLen);
    *valueLength = 0;
    TqFmtEntrySt linked;
    // The value length is taken only when the link points to an earlier item. For example, n 3
    // with i 5 reads entry 2.
    if (n != 0 && (int)n - 1 < i && GetTqFmtEntryFnBL(img, n - 1, &linked)) *valueLength = linked.wValueLength;
    return VAL_DONE;
}

short TqConvEndItemFnSW(TqFmtImageSt *img, int i, int r, BYTE kind, WORD source, WORD valueLength, DWORD used)
{
    if (r == VAL_FAIL) {
        TqConvLogFnV("item %i cannot be held by the printer form", i + 1);
        return TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, TRUE);
    }
    // An unhandled source ends the item with no body bytes counted.
    if (r == VAL_UNHANDLED) used = 0;
    return EndTqFmtItemFnSW(img, kind, source, valueLength, used);
}

short TqConvFailFnSW(UINT id, const char *extra, BOOL quiet)
{
    // A quiet call skips the dialog but still records the id as the last error.
    if (!quiet) ErrorMessageFnV(GetFocus(), id, extra);
    QvSetLastError(id);
    return (short)0xFFFF;
}

void TqConvItemMessageFnV(UINT id, int i, BOOL quiet)
{
    char extra[16];
    // Items are shown 1-based, so index 0 becomes "(1)".
    snprintf(extra, sizeof extra, "(%i)", i + 1);
    TqConvLogFnV("message %u item %i", id, i + 1);
    if (!quiet) ErrorMessageFnV(GetFocus(), id, extra);
}

void TqConvLogFnV(const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    // Lines longer than 255 characters are cut.
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    s_printd("%s\n", line);
}


/* The value area of a text-like body at `at` by the designer source. */
int TqConvPutValueFnI(BYTE *body, DWORD room, DWORD at, const FmtItemSt *it, const TqConvBodySt *b, DWORD valueOff,
             DWORD length, BOOL blanks, WORD *source, DWORD *used)
{
    switch (it->bKindSrc & ITEM_SRC_MASK) {
    case ITEM_SRC_FIXED: {
        if (at + length > room || valueOff + length > TQCONV_BODY_ROOM) return VAL_FAIL;
        DWORD stored = TqConvTextLenFnDW(b, valueOff);
        // Stored text is padded to length with spaces or zeros. For example, length 8 with "AB"
        // and blanks gives "AB" followed by six spaces.
        for (DWORD i = 0; i < length; i++)
            body[at + i] = i < stored ? b->ab[valueOff + i] : (blanks ? ' ' : 0);
        *source = PSRC_FIXED;
        *used = at + length;
        return VAL_DONE;
    }
    case ITEM_SRC_DBCOLUMN: {
        DWORD n = TqConvTextLenFnDW(b, valueOff);
        // The column name must be shorter than TQ_COLUMN_SIZE. The full column room is reserved in
        // the used size even when the name is shorter.
        if (n >= TQ_COLUMN_SIZE || at + TQ_COLUMN_SIZE > room) return VAL_FAIL;
        memcpy(body + at, b->ab + valueOff, n);
        *source = (WORD)(PSRC_DBCOLUMN | PsrcSlotCodeFnUB((BYTE)(it->wFlags & ITEM_FLAG_NIBBLE), 1));
        *used = at + TQ_COLUMN_SIZE;
        return VAL_DONE;
    }
    case ITEM_SRC_JOIN:
        if (at + TQ_JOIN_ITEMS > room) return VAL_FAIL;
        for (int i = 0; i < TQ_JOIN_ITEMS; i++) {
            // Each joined item is a little-endian word and must fit in one byte.
            WORD n = (WORD)(b->ab[valueOff + 2 * i] | b->ab[valueOff + 2 * i + 1] << 8);
            if (n > 255) return VAL_FAIL;
            body[at + i] = (BYTE)n;
        }
        *source = PSRC_JOIN;
        *used = at + TQ_JOIN_ITEMS;
        return VAL_DONE;
    case ITEM_SRC_PRINTER:
        *source = PSRC_PRINTER;
        *used = at;
        return VAL_DONE;
    default:
        return VAL_UNHANDLED;
    }
}

/* Part flags of joined 2-D code values: the six bytes at 112 when the body
 * holds them, else the nibbles of bytes 54 to 56, low nibble first. */
void TqConvJoinFlagsFnV(const TqConvBodySt *b, BOOL wideAllowed, BYTE flags[6])
{
    for (int j = 0; j < 6; j++) {
        // A size of 118 or more means all six bytes from 112 are present. For example, in the
        // nibble form ab[54] = 0x3A gives flags[0] = 0xA and flags[1] = 0x3.
        if (wideAllowed && b->dwSize >= 118) flags[j] = b->ab[112 + j];
        else flags[j] = (BYTE)((b->ab[54 + j / 2] >> (j % 2 ? 4 : 0)) & 0x0F);
    }
}

