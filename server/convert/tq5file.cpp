/* The TQ5 form of TqFmtFile (TQ5 printers and every printer type that no
 * other family claims): an 86-byte header marked by bit 0x10 of its flag
 * byte, bodies of at most 252 bytes, an index of 6-byte entries and an
 * optional settings block behind the index. */
#include "tqfmtform.h"
#include "msgids.h"

static void InitHeader(TqFmtImageSt *img)
{
    Tq5FmtHeaderSt &h = img->header.tq5;
    h.nEndMarkItem = -1;
    h.bFlags = TQ5_HF_SIGN | TQ5_HF_ALWAYS;
}

static UINT CheckHeader(const TqFmtImageSt *img)
{
    const Tq5FmtHeaderSt &h = img->header.tq5;
    return h.wItemCount <= TQ5_MAX_ITEMS_FILE && (h.bFlags & TQ5_HF_SIGN) ? 0 : ZS_MSG_BAD_FORMAT_HEADER;
}

static void GetCounts(const TqFmtImageSt *img, DWORD *count, DWORD *dataSize)
{
    *count = img->header.tq5.wItemCount;
    *dataSize = img->header.tq5.wDataSize;
}

static void PrepareHeader(TqFmtImageSt *img)
{
    Tq5FmtHeaderSt &h = img->header.tq5;
    h.wItemCount = img->wItemCount;
    h.wDataSize = (WORD)img->dwDataSize;
    h.bFlags |= TQ5_HF_SIGN | TQ5_HF_ALWAYS;
}

/* The least body size of each kind code: the end of its last fixed field.
 * Codes 23 and 27 to 30 are not laid out; such entries are read as they are. */
static DWORD FixedPart(BYTE code, WORD source)
{
    switch (code) {
    case PKIND_CODE(PKIND_TEXT):       return TQ_END_OF(Tq5RmTextBodySt, wChars);
    case PKIND_CODE(PKIND_KTEXT):      return TQ_END_OF(Tq5KjTextBodySt, wChars);
    case PKIND_CODE(PKIND_BARCODE):    return offsetof(Tq5BarcodeBodySt, dwHriOffset) + 1;
    case PKIND_CODE(PKIND_FRAME):      return TQ_END_OF(Tq5FrameBodySt, wHeight);
    case PKIND_CODE(PKIND_IMAGE):      return TQ_END_OF(Tq5ImageBodySt, nHeight);
    case PKIND_CODE(PKIND_BOX):        return TQ_END_OF(Tq5BoxBodySt, wHeight);
    case PKIND_CODE(PKIND_DATE):       return TQ_END_OF(Tq5DateBodySt, nYearBase);
    case PKIND_CODE(PKIND_KDATE):      return TQ_END_OF(Tq5KDateBodySt, achEra);
    case PKIND_CODE(PKIND_TIME):       return TQ_END_OF(Tq5TimeBodySt, bChars);
    case PKIND_CODE(PKIND_KTIME):      return TQ_END_OF(Tq5KTimeBodySt, wChars);
    case PKIND_CODE(PKIND_SHIFTDATE):  return TQ_END_OF(Tq5ShiftDateBodySt, nYearBase);
    case PKIND_CODE(PKIND_KSHIFTDATE): return TQ_END_OF(Tq5KShiftDateBodySt, achEra);
    case PKIND_CODE(PKIND_QUANTITY):
    case PKIND_CODE(PKIND_PRTVALUE):   return TQ_END_OF(Tq5NumBodySt, wChars);
    case PKIND_CODE(PKIND_SERIAL):     return TQ_END_OF(Tq5NumBodySt, u.serial.wStep);
    case PKIND_CODE(PKIND_COUNTER):
        return source == PSRC_COUNTER_FMT ? TQ_END_OF(Tq5NumBodySt, u.counter.dwMaximum)
                                          : TQ_END_OF(Tq5NumBodySt, wChars);
    case PKIND_CODE(PKIND_TOTAL):      return TQ_END_OF(Tq5NumBodySt, u.total.dwItem);
    case PKIND_CODE(PKIND_CALC):       return TQ_END_OF(Tq5NumBodySt, u.calc.bItem2);
    case PKIND_CODE(PKIND_LINK):       return TQ_END_OF(Tq5LinkBodySt, bItem);
    case PKIND_CODE(PKIND_DBLOOKUP):   return TQ_END_OF(Tq5LookupBodySt, szDbRef);
    case PKIND_CODE(PKIND_KDBLOOKUP):  return TQ_END_OF(Tq5KLookupBodySt, szDbRef);
    case PKIND_CODE(PKIND_LINE):       return TQ_END_OF(Tq5LineBodySt, nLineWidth);
    case PKIND_CODE(PKIND_TQ5_PDF417): return TQ_END_OF(Tq5Pdf417BodySt, wLength);
    case PKIND_CODE(PKIND_TQ5_QR):     return TQ_END_OF(Tq5QrBodySt, wLength);
    case PKIND_CODE(PKIND_TQ5_DBFIELD): return TQ_END_OF(Tq5RmTextBodySt, wChars);
    default:                           return 0;
    }
}

static BOOL CheckBody(const TqFmtEntrySt *e, const BYTE *body)
{
    BYTE code = PKIND_CODE(e->bKind);
    DWORD size = e->dwBodySize;
    if (size < FixedPart(code, e->wSource)) return FALSE;
    switch (code) {
    case PKIND_CODE(PKIND_BARCODE): {
        const Tq5BarcodeBodySt *b = (const Tq5BarcodeBodySt *)body;
        if (b->bSymbology == TQSYM_GS1_128)
            return size > TQ5_BODY_VALUE && CheckTqGsStructFnBL(body + TQ5_BODY_VALUE, size - TQ5_BODY_VALUE);
        /* Code 128 keeps the offset of its text in the low byte at 16. */
        if (b->bSymbology == TQSYM_CODE128) return TqHriInBody(size, body[16], b->wLength);
        return TRUE;
    }
    case PKIND_CODE(PKIND_LINK):
        return TqTextEndsInBody(body, size, offsetof(Tq5LinkBodySt, szName));
    default:
        return TRUE;
    }
}

const TqFormSt g_Tq5Form = {
    TQ5_HEADER_SIZE, sizeof(Tq5FmtItemSt), TQ5_MAX_BODY,
    InitHeader, CheckHeader, GetCounts, PrepareHeader, CheckBody,
};
