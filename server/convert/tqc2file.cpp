/* The TQC2 form of TqFmtFile (printer types 3 to 7): a 198-byte header
 * marked 0xFFFF with a generation other than 4, text-like bodies with a
 * 16-byte common block and their value at 32, an index of 10-byte entries. */
#include "tqfmtform.h"
#include "msgids.h"

static void InitHeader(TqFmtImageSt *img)
{
    TqC2FmtHeaderSt &h = img->header.tqc2;
    h.wSign = TQC2_SIGN;
    h.wHeaderSize = TQC2_HEADER_SIZE;
    h.nEndMarkItem = -1;
}

/* Generation 4 marks the TQ3K form, whose header starts the same way. */
static UINT CheckHeader(const TqFmtImageSt *img)
{
    const TqC2FmtHeaderSt &h = img->header.tqc2;
    return h.wSign == TQC2_SIGN && h.bGeneration != TQ3K_GENERATION ? 0 : ZS_MSG_BAD_FORMAT_HEADER;
}

static void GetCounts(const TqFmtImageSt *img, DWORD *count, DWORD *dataSize)
{
    *count = img->header.tqc2.wItemCount;
    *dataSize = img->header.tqc2.wDataSize;
}

static void PrepareHeader(TqFmtImageSt *img)
{
    TqC2FmtHeaderSt &h = img->header.tqc2;
    h.wSign = TQC2_SIGN;
    h.wHeaderSize = TQC2_HEADER_SIZE;
    h.wItemCount = img->wItemCount;
    h.wDataSize = (WORD)img->dwDataSize;
}

/* The least body size of each kind code: the end of its last fixed field.
 * Codes 26 to 30 are not laid out; such entries are read as they are. */
static DWORD FixedPart(BYTE code, WORD source)
{
    switch (code) {
    case PKIND_CODE(PKIND_TEXT):
    case PKIND_CODE(PKIND_KTEXT):
    case PKIND_CODE(PKIND_QUANTITY):
    case PKIND_CODE(PKIND_DBFIELD):    return sizeof(TqC2TextBlockSt);
    case PKIND_CODE(PKIND_BARCODE):    return TQ_END_OF(TqBarcodeBodySt, bHriOffset);
    case PKIND_CODE(PKIND_FRAME):      return TQ_END_OF(TqFrameBodySt, nHeight);
    case PKIND_CODE(PKIND_IMAGE):      return TQ_END_OF(TqImageBodySt, nHeight);
    case PKIND_CODE(PKIND_BOX):        return TQ_END_OF(TqBoxBodySt, nHeight);
    case PKIND_CODE(PKIND_DATE):       return TQ_END_OF(TqC2DateBodySt, bMonthStyle);
    case PKIND_CODE(PKIND_KDATE):      return TQ_END_OF(TqC2KDateBodySt, achEra);
    case PKIND_CODE(PKIND_TIME):
    case PKIND_CODE(PKIND_KTIME):      return TQ_END_OF(TqC2TimeBodySt, bLeadField);
    case PKIND_CODE(PKIND_SHIFTDATE):  return TQ_END_OF(TqC2ShiftDateBodySt, bSetting85);
    case PKIND_CODE(PKIND_KSHIFTDATE): return TQ_END_OF(TqC2KShiftDateBodySt, bSetting85);
    case PKIND_CODE(PKIND_SERIAL):     return TQ_END_OF(TqC2NumBodySt, u.serial.nStart);
    case PKIND_CODE(PKIND_COUNTER):
        return source == PSRC_COUNTER_FMT ? TQ_END_OF(TqC2CounterBodySt, dwMaximum)
                                          : sizeof(TqC2TextBlockSt);
    case PKIND_CODE(PKIND_PRTVALUE):   return TQ_END_OF(TqC2NumBodySt, u.prtvalue.bSetting77);
    case PKIND_CODE(PKIND_TOTAL):      return TQ_END_OF(TqC2NumBodySt, u.total.bDecimals);
    case PKIND_CODE(PKIND_CALC):       return TQ_END_OF(TqC2NumBodySt, u.calc.bItem2);
    case PKIND_CODE(PKIND_LINK):       return TQ_END_OF(TqC2LinkBodySt, bItem);
    case PKIND_CODE(PKIND_DBLOOKUP):
    case PKIND_CODE(PKIND_KDBLOOKUP):  return TQ_END_OF(TqC2LookupBodySt, szDbRef);
    case PKIND_CODE(PKIND_LINE):       return TQ_END_OF(TqLineBodySt, nY2);
    case PKIND_CODE(PKIND_PDF417):     return TQ_END_OF(TqPdf417BodySt, bPrinted);
    case PKIND_CODE(PKIND_QR):         return TQ_END_OF(TqQrBodySt, nHeightDots);
    default:                           return 0;
    }
}

static BOOL CheckBody(const TqFmtEntrySt *e, const BYTE *body)
{
    BYTE code = PKIND_CODE(e->bKind);
    DWORD size = e->dwBodySize;
    if (size < FixedPart(code, e->wSource)) return FALSE;
    switch (code) {
    case PKIND_CODE(PKIND_BARCODE):
        return TqBarcodeBodyFits(body, size);
    case PKIND_CODE(PKIND_LINK):
        return TqTextEndsInBody(body, size, offsetof(TqC2LinkBodySt, szName));
    default:
        return TRUE;
    }
}

const TqFormSt g_TqC2Form = {
    TQC2_HEADER_SIZE, sizeof(TqFmtItemSt), 0xFFFC,
    InitHeader, CheckHeader, GetCounts, PrepareHeader, CheckBody,
};
