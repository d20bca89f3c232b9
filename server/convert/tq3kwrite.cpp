/* The TQ3K and TQ7K format writer: the printer header from the designer
 * header, every designer item into its printer entry, and the file. */
#include "tq3kwriter.h"
#include "msgids.h"
#include "tqlib.h"
#include <string.h>

/* Trims blanks at both ends of the text in a field of size bytes, in
 * place. */
static void TrimField(char *field, size_t size)
{
    size_t n = strnlen(field, size);
    size_t from = 0;
    while (from < n && (field[from] == ' ' || field[from] == '\t')) from++;
    while (n > from && (field[n - 1] == ' ' || field[n - 1] == '\t')) n--;
    memmove(field, field + from, n - from);
    if (n - from < size) field[n - from] = '\0';
}

/* Header fields that come from the designer header; the carried ranges
 * run across several designer fields and are copied as bytes. */
static short BuildHeader(Tq3KWriterSt *w)
{
    FmtHeaderSt *F = w->hdr;
    TqFmtHeaderSt &P = w->img.header.tq3k;
    P.bSubVersion = w->wPrinterType == PRT_TYPE_TQ7000 ? TQ7K_SUBVERSION : TQ3K_SUBVERSION;
    P.wWidthMm = F->wLabelWidth / 10;
    P.wLengthMm = F->wLabelLength / 10;
    P.wSideMm = F->wSide84 / 10;
    P.nOffsetX = dmm2dot(F->sOffsetX, TQ3K_DENSITY);
    P.nOffsetY = (int16_t)-dmm2dot(F->sOffsetY, TQ3K_DENSITY);
    P.nEndMarkItem = F->sEndItem;
    P.bPrtValue = F->bPrtSetting963;
    const BYTE *f = (const BYTE *)F;
    memcpy(P.abCarried92, f + offsetof(FmtHeaderSt, tq3k.bPrtBlock990), sizeof P.abCarried92);
    P.bSetting858 = F->bPrtSetting858;
    P.bSetting860 = F->bPrtSetting860;
    P.bPrintFlags = TqPrintFlagsFromFmtFnUB((uint16_t)(F->wPrintFlags & FMT_PF_PRINTER_BYTE));
    P.bPrintFlags2 = (F->wPrintFlags & FMT_PF_SETTING_1000) ? 1 : 0;
    P.bSetting868 = F->bPrtSetting868;
    P.bSetting869 = F->bPrtSetting869;
    memcpy(P.abCarried122, f + offsetof(FmtHeaderSt, dwPrtValue), sizeof P.abCarried122);
    memcpy(P.abCarried171, f + offsetof(FmtHeaderSt, v4.bPrtBlock), sizeof P.abCarried171);
    P.nSetting862 = F->sPrtSetting862;

    /* The database references, trimmed in the caller's header; the third
     * slot's field is cut short by the printer settings behind it. */
    char *refs[3] = {F->v4.szDbsFile12[0], F->v4.szDbsFile12[1], F->v4.szDbsFile3};
    size_t sizes[3] = {sizeof F->v4.szDbsFile12[0], sizeof F->v4.szDbsFile12[1], sizeof F->v4.szDbsFile3};
    for (int k = 0; k < 3; k++) {
        TrimField(refs[k], sizes[k]);
        char ref[sizeof F->v4.szDbsFile12[0] + 1];
        size_t n = strnlen(refs[k], sizes[k]);
        memcpy(ref, refs[k], n);
        ref[n] = '\0';
        if (Tq3KNormalizeRefFnSW(ref, ".DBS", P.aszDbRef[k]) != 0) return -1;
    }
    return 0;
}

/* The view of item i's body: -1 (20075) when it does not lie in the item
 * data area. */
static short ViewBody(Tq3KWriterSt *w, const FmtItemSt *it, FmtBodyViewSt *view)
{
    DWORD size = it->wBodySize, off = it->dwBodyOffset;
    if (size && (off > w->dwDataSize || size > w->dwDataSize - off)) return Tq3KRefuseFnSW();
    if (size) memcpy(w->pCopy, w->data + off, size);
    memset(w->pCopy + size, 0, TQ3K_BODY_PAD);
    view->pCopy = w->pCopy;
    view->pOrig = size ? w->data + off : NULL;
    view->dwSize = size;
    return 0;
}

enum ItemFailure { ITEM_OK, ITEM_REFUSED, ITEM_FAILED };

/* One designer item into the next printer entry. */
static ItemFailure ConvertItem(Tq3KWriterSt *w, int i)
{
    const FmtItemSt *it = &w->items[i];
    const BYTE kind = it->bKindSrc & ITEM_KIND_MASK;
    /* A printer body holds at most its fixed fields, the designer body and
     * a value of the item's value length or text length. */
    WORD textLength = 0;
    if (it->wBodySize >= offsetof(TextItemSt, wLength) + 2 && it->dwBodyOffset < w->dwDataSize &&
        w->dwDataSize - it->dwBodyOffset >= offsetof(TextItemSt, wLength) + 2u)
        memcpy(&textLength, w->data + it->dwBodyOffset + offsetof(TextItemSt, wLength), sizeof textLength);
    DWORD need = TQ3K_BODY_PAD + it->wBodySize + it->wValueLength + textLength;
    DWORD roomSize = 0;
    BYTE *room = BeginTqFmtItemWithinFnPUB(&w->img, need, &roomSize);
    if (!room) return ITEM_FAILED;   /* shown by the image */

    Tq3KItemOutSt out = {};
    FmtBodyViewSt body = {};
    short r = 0;
    switch (kind) {
    case ITEM_KIND_NONE:
        out.wSource = (it->bKindSrc & ITEM_SRC_PRINTER) ? TQ3K_NONE_PRINTER_SOURCE : 0;
        break;
    case ITEM_KIND_END:
        out.bKind = PKIND_END;
        w->img.header.tq3k.bEndMarkFlag = TQ3K_HEADER_ENDMARK;
        break;
    case ITEM_KIND_BARCODE:
    case ITEM_KIND_LINE:
    case ITEM_KIND_BOX:
    case ITEM_KIND_IMAGE:
    case ITEM_KIND_QR:
    case ITEM_KIND_PDF417:
        r = ViewBody(w, it, &body);
        if (r == 0)
            r = Tq3KGraphicFromFmtFnSW(it, &body, (short)w->hdr->wLabelLength, room, roomSize, &out);
        break;
    case ITEM_KIND_TEXT:
    case ITEM_KIND_DATE:
    case ITEM_KIND_SHIFTDATE:
    case ITEM_KIND_COUNTER:
    case ITEM_KIND_CALC:
    case ITEM_KIND_SERIAL:
    case ITEM_KIND_TOTAL:
    case ITEM_KIND_QUANTITY:
    case ITEM_KIND_DBLOOKUP:
    case ITEM_KIND_LINK:
    case ITEM_KIND_PRTVALUE:
    case ITEM_KIND_IFTEXT:
        r = ViewBody(w, it, &body);
        if (r == 0) r = Tq3KTextItemFnSW(w, i, &body, room, roomSize, &out);
        break;
    default:
        /* Kinds the printers do not have: an empty entry. */
        break;
    }
    if (r != 0) return QvGetLastError() == ZS_MSG_OVERFLOW ? ITEM_REFUSED : ITEM_FAILED;
    if (EndTqFmtItemFnSW(&w->img, out.bKind, out.wSource, out.wValueLength, out.dwUsed) != 0)
        return ITEM_FAILED;   /* shown by the image */
    return ITEM_OK;
}

/* 20075 and 20078 take the wait cursor away. */
static void CursorOffAfter(void)
{
    DWORD e = QvGetLastError();
    if (e == ZS_MSG_OVERFLOW || e == ZS_MSG_SHORT_WRITE) SetWaitCursorFnV(0);
}

short WriteTq3KFormFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data,
                        int prefixFlag, WORD printerType, Tq3KTextFontFn textFont)
{
    if (!printerPath || !hdr || (hdr->wItemCount && (!items || !data))) return SW_ERROR;
    if (!CheckPrinterNameLen(printerPath)) return SW_ERROR;

    hdr->wPrtType = printerType;
    Tq3KLoadFontListsFnV(printerType);

    Tq3KWriterSt w = {};
    w.hdr = hdr;
    w.items = items;
    w.data = data;
    w.dwDataSize = hdr->dwDataSize < FMT_MAX_DATA_SIZE ? hdr->dwDataSize : FMT_MAX_DATA_SIZE;
    w.wPrinterType = printerType;
    w.textFont = textFont ? textFont : Tq3KTextFontFnSW;
    if (InitTqFmtImageFnSW(&w.img, TQFORM_TQ3K, TQFMT_QUIET) != 0) return SW_ERROR;
    w.pCopy = (BYTE *)HeapAlloc(GetProcessHeap(), 0, 0x10000 + TQ3K_BODY_PAD);
    if (!w.pCopy) {
        FreeTqFmtImageFnV(&w.img);
        QvSetLastError(ZS_MSG_NO_MEMORY);
        return SW_ERROR;
    }

    short result = SW_ERROR;
    if (BuildHeader(&w) != 0) {
        ErrorMessageFnV(GetFocus(), ZS_MSG_OVERFLOW, NULL);
        CursorOffAfter();
        goto done;
    }
    for (int i = 0; i < (int)hdr->wItemCount; i++) {
        ItemFailure f = ConvertItem(&w, i);
        if (f == ITEM_REFUSED) {
            /* A value its printer field cannot hold, or a body outside the
             * designer's data. */
            ErrorMessageFnV(GetFocus(), ZS_MSG_OVERFLOW, NULL);
            QvSetLastError(ZS_MSG_OVERFLOW);
        }
        if (f != ITEM_OK) {
            CursorOffAfter();
            goto done;
        }
    }
    w.img.bPrefix = prefixFlag ? TRUE : FALSE;
    w.img.prefix.bModel = (BYTE)printerType;
    if (WriteTqFmtImageFnSW(printerPath, &w.img) != 0) {
        CursorOffAfter();
        goto done;
    }
    result = SW_OK;
    QvSetLastError(0);
done:
    HeapFree(GetProcessHeap(), 0, w.pCopy);
    FreeTqFmtImageFnV(&w.img);
    return result;
}

short WriteTq3KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data,
                       int prefixFlag)
{
    return WriteTq3KFormFnSW(printerPath, hdr, items, data, prefixFlag, PRT_TYPE_TQ3000A, Tq3KTextFontFnSW);
}

short WriteTq7KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data,
                       int prefixFlag)
{
    return WriteTq3KFormFnSW(printerPath, hdr, items, data, prefixFlag, PRT_TYPE_TQ7000, Tq3KTextFontFnSW);
}
