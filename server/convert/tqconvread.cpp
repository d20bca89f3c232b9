/* Designer items rebuilt from printer entries: sources, values, placing. */
#include "convert/tqconvread.h"
#include "convert/fmtfileio.h"
#include "convert/timestrbuild.h"
#include "msgids.h"
#include <stddef.h>

void TqConvBeginFnV(TqConvDesignerSt *d, WORD valueLength)
{
    memset(d, 0, sizeof *d);
    d->wValueLength = valueLength;
}

void TqConvSourceBackFnV(TqConvDesignerSt *d, int kind, const TqFmtEntrySt *e, const BYTE *pb, DWORD psize,
                         DWORD pvAt, DWORD dvAt, DWORD fixedLen, BOOL trimBlanks, BOOL isText)
{
    DWORD avail = psize > pvAt ? psize - pvAt : 0;
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_DBCOLUMN: {
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_DBCOLUMN);
        d->wFlags = (WORD)((d->wFlags & ~ITEM_FLAG_NIBBLE) | SlotNibbleFromPsrcFnUB((BYTE)e->wSource));
        DWORD n = 0;
        while (n < avail && n < TQ_COLUMN_SIZE - 1 && pb[pvAt + n]) n++;
        memcpy(d->ab + dvAt, pb + pvAt, n);
        d->dwSize = dvAt + n + 1;
        break;
    }
    case PSRC_JOIN:
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_JOIN);
        for (int j = 0; j < TQ_JOIN_ITEMS; j++) d->ab[dvAt + 2 * j] = (BYTE)(j < (int)avail ? pb[pvAt + j] : 0);
        d->dwSize = dvAt + 2 * TQ_JOIN_ITEMS;
        break;
    case PSRC_PRINTER:
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_PRINTER);
        d->dwSize = dvAt;
        break;
    default: {
        d->bKindSrc = (BYTE)(kind | ITEM_SRC_FIXED);
        d->bFixedValue = TRUE;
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
        DWORD n = fixedLen < avail ? fixedLen : avail;
        const BYTE *v = pb + pvAt;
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
    if (at + n >= psize || d->dwSize + n + 1 > TQCONV_BODY_ROOM) return 0;
    WORD offset = (WORD)d->dwSize;
    memcpy(d->ab + d->dwSize, pb + at, n);
    d->dwSize += n + 1;
    return offset;
}

ShapeItemSt *TqConvShapeBackFnP(TqConvDesignerSt *d, const TqConvUnitsSt *u, const TqFmtEntrySt *e, int labelDmm,
                                BYTE kind, DWORD flags, int x, int y, int width, int height)
{
    ShapeItemSt &s = *(ShapeItemSt *)d->ab;
    d->bKindSrc = kind;
    s.dwFlags = flags | ((e->wSource & PSRC_CLASS_MASK) == PSRC_CAPTION ? SHF_CAPTION : 0);
    s.sX = TqDmm(u, x);
    s.sWidth = TqDmm(u, width);
    s.sHeight = TqDmm(u, height);
    s.sY = (short)(labelDmm - s.sHeight - TqDmm(u, y));
    d->wFlags = ITEM_FLAG_PRINT;
    d->wValueLength = 0;
    d->dwSize = SHAPE_ITEM_SIZE;
    return &s;
}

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
    if (o->dwDataSize + d->dwSize > TQFMT_DATA_ROOM) {
        if (!d->bFixedValue) {
            TqConvLogFnV("item %i does not fit the designer data area", i + 1);
            return TqConvFailFnSW(ZS_MSG_OVERFLOW, NULL, quiet);
        }
        TqConvItemMessageFnV(ZS_MSG_FIXED_TEXT_CUT, i, quiet);
        d->dwSize = 0;
    }
    FmtItemSt &it = o->pItems[i];
    memset(&it, 0, sizeof it);
    it.bKindSrc = d->bKindSrc;
    it.wFlags = d->wFlags;
    it.wValueLength = d->wValueLength;
    it.wBodySize = (WORD)d->dwSize;
    it.dwBodyOffset = o->dwDataSize;
    memcpy(o->pData + o->dwDataSize, d->ab, d->dwSize);
    o->dwDataSize += d->dwSize;
    return 0;
}

WORD TqConvDateTemplateFnUW(int mode, TextItemSt *t, BYTE *out, DWORD room, WORD printerType)
{
    TimeStrTemplate *tmpl = (TimeStrTemplate *)out;
    MakeTimeStrFnSW(t, tmpl, mode, printerType);
    /* The body keeps twice the length word; a template that would not fit
     * the room is left empty. */
    if (2u * tmpl->wLength > room) {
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
    if (!hdr || !items || !data) TqConvFailFnSW(ZS_MSG_NO_MEMORY, NULL, TRUE);
    else {
        hdr->wPrtType = (WORD)printerType;
        if (read(printerPath, hdr, items, data) == 0 && WriteZolFmtFileFnSW(fmtPath, hdr, items, data) == 0) rc = 0;
    }
    if (hdr) HeapFree(GetProcessHeap(), 0, hdr);
    if (items) HeapFree(GetProcessHeap(), 0, items);
    if (data) HeapFree(GetProcessHeap(), 0, data);
    return rc;
}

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
    im.dwFlags = (DWORD)((o->bInvert & 1) | IMF_STRETCH);
    short x = TqDmm(u, o->nX), y = TqDmm(u, o->nY);
    TqFlipFromPrinterFnV(o->bDirection, L, im.sBoxHeight, 0, &x, &y);
    im.sX = x;
    im.sY = y;
    d->wFlags = ITEM_FLAG_PRINT;
    switch (e->wSource & PSRC_CLASS_MASK) {
    case PSRC_FIXED: {
        char path[MAX_PATH];
        TqConvRefFromPrinterFnV((const char *)pb + refAt, psize > refAt ? psize - refAt : 0, path, sizeof path);
        DWORD n = (DWORD)strlen(path);
        d->bKindSrc = ITEM_KIND_IMAGE | ITEM_SRC_FIXED;
        memcpy(d->ab + IMAGE_AT_PATH, path, n);
        d->wValueLength = (WORD)n;
        d->dwSize = IMAGE_AT_PATH + n + 1;
        break;
    }
    case PSRC_DBCOLUMN:
        TqConvSourceBackFnV(d, ITEM_KIND_IMAGE, e, pb, psize, valueAt, IMAGE_AT_PATH, 0, FALSE, FALSE);
        d->wValueLength = 24;
        d->dwSize = 57;
        break;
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
    hdr->dwTotalSize = o->dwDataSize + 16u * hdr->wItemCount + sizeof(FmtHeaderSt);
    if (!hdr->wFactorX) hdr->wFactorX = 1;
    if (!hdr->wFactorY) hdr->wFactorY = 1;
}

short TqConvReadRetryFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, TqConvReadFn read)
{
    FmtHeaderSt start = *hdr;
    short rc = read(path, hdr, items, data, TQ5_READ_PREFIX | TQ5_READ_QUIET);
    if ((WORD)rc == 0xFFFF) {
        *hdr = start;
        rc = read(path, hdr, items, data, TQ5_READ_PREAMBLE);
    }
    return rc;
}
