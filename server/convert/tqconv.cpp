/* Shared arithmetic and checks of the TQ5 and TQC2 format conversions. */
#include "convert/tqconv.h"
#include "convert/fmtfileio.h"
#include "msgids.h"
#include "prparams.h"
#include "storage.h"
#include <stdarg.h>
#include <stdio.h>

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

DWORD TqConvTextLenFnDW(const TqConvBodySt *b, DWORD off)
{
    DWORD n = 0;
    while (off + n < b->dwSize && b->ab[off + n]) n++;
    return n;
}

void TqConvUnitsFnV(TqConvUnitsSt *u, WORD printerType, const FmtHeaderSt *hdr)
{
    PrPrintDataSt rec = {};
    rec.wPrinterType = printerType;
    GetPrinterParams(&rec);
    u->wPrinterType = printerType;
    u->wDensity = rec.wDensity ? rec.wDensity : 80;
    u->nLabelDmm = (short)hdr->wLabelLength;
    u->nLabelDots = dmm2dot((short)hdr->wLabelLength, (short)u->wDensity);
}

void TqFlipToPrinterFnV(int dir, int L, int h, int e, short *x, short *y)
{
    switch (dir & 3) {
    case 0: *y = (short)(L - h - *y - e); break;
    case 1: *x = (short)(*x + h + e); *y = (short)(L - *y); break;
    case 2: *y = (short)(L + h - *y + e); break;
    case 3: *x = (short)(*x - h - e); *y = (short)(L - *y); break;
    }
}

void TqFlipFromPrinterFnV(int dir, int L, int h, int e, short *x, short *y)
{
    switch (dir & 3) {
    case 0: *y = (short)(L - *y - h - e); break;
    case 1: *x = (short)(*x - h - e); *y = (short)(L - *y); break;
    case 2: *y = (short)(L + h - *y + e); break;
    case 3: *x = (short)(*x + h + e); *y = (short)(L - *y); break;
    }
}

BYTE Tq5TextFormatCodeFnUB(DWORD f)
{
    switch (f & TXF_ALIGN_MASK) {
    case 8:  return 2;
    case 12: return 4;
    case 16: return 6;
    default: return 0;
    }
}

BYTE Tq5DateFormatCodeFnUB(DWORD f)
{
    switch (f & TXF_ALIGN_MASK) {
    case 8:  return 2;
    case 12: return 4;
    default: return 0;
    }
}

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
    if (option & 0x02) return 2;
    return (f & TXF_ALIGN_MASK) == 12 ? 4 : 0;
}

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
    char out[PRINTER_FILE_REF_SIZE] = "0:";
    memset(field, 0, TQ_REF_SIZE);
    if (!path[0]) return TRUE;
    if (!NormalizePrinterFileRef(out, path, ext, 1, 1, 0, 0, 0, 0, 0)) return FALSE;
    memcpy(field, out, strnlen(out, TQ_REF_SIZE - 1));
    return TRUE;
}

void TqConvRefFromPrinterFnV(const char *field, DWORD fieldSize, char *path, DWORD pathSize)
{
    char ref[TQ_REF_SIZE];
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
    if (ref[0] >= '0' && ref[0] <= '9' && ref[1] == ':') name = ref + 2;
    const char *dot = strrchr(name, '.');
    size_t base = dot ? (size_t)(dot - name) : strlen(name);
    if (base == 0 || base > 20 || !IsSafeBareFileName(name) || n >= pathSize) {
        TqConvLogFnV("printer reference \"%s\" dropped", ref);
        return;
    }
    memcpy(path, ref, n);
}

short TqConvFailFnSW(UINT id, const char *extra, BOOL quiet)
{
    if (!quiet) ErrorMessageFnV(GetFocus(), id, extra);
    QvSetLastError(id);
    return (short)0xFFFF;
}

void TqConvItemMessageFnV(UINT id, int i, BOOL quiet)
{
    char extra[16];
    snprintf(extra, sizeof extra, "(%i)", i + 1);
    TqConvLogFnV("message %u item %i", id, i + 1);
    if (!quiet) ErrorMessageFnV(GetFocus(), id, extra);
}

void TqConvLogFnV(const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    s_printd("%s\n", line);
}
