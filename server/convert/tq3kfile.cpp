/* The TQ3K form of TqFmtFile (TQ3K and TQ7K printers): a 352-byte header
 * marked 0xFFFF and generation 4, bodies with a 32-byte text head, an index
 * of 10-byte entries. */
#include "tqfmtform.h"
#include "msgids.h"

// Fills the fixed marks of a new header image before items are added: sign, sub-version,
// generation, header size, an end mark item of -1, and the printer model in the prefix.
static void InitHeader(TqFmtImageSt *img)
{
    TqFmtHeaderSt &h = img->header.tq3k;
    h.wSign = TQ3K_SIGN;
    h.bSubVersion = TQ3K_SUBVERSION;
    h.bGeneration = TQ3K_GENERATION;
    h.wHeaderSize = TQ3K_HEADER_SIZE;
    h.nEndMarkItem = -1;
    img->prefix.bModel = TQ3K_MODEL;
}

/* A TQ3K or a TQ7K header: byte 2 tells them apart and is not checked. */
static UINT CheckHeader(const TqFmtImageSt *img)
{
    // Only the sign and the generation are tested, so both printer types pass; the result is 0 or
    // the message id of a bad header.
    const TqFmtHeaderSt &h = img->header.tq3k;
    return h.wSign == TQ3K_SIGN && h.bGeneration == TQ3K_GENERATION ? 0 : ZS_MSG_BAD_FORMAT_HEADER;
}

static void GetCounts(const TqFmtImageSt *img, DWORD *count, DWORD *dataSize)
{
    *count = img->header.tq3k.wItemCount;
    *dataSize = img->header.tq3k.wDataSize;
}

// Copies the image's item count and data size into the header before writing, and sets the marks
// again; the cast keeps only the low 16 bits of the data size.
static void PrepareHeader(TqFmtImageSt *img)
{
    TqFmtHeaderSt &h = img->header.tq3k;
    h.wSign = TQ3K_SIGN;
    h.bGeneration = TQ3K_GENERATION;
    h.wHeaderSize = TQ3K_HEADER_SIZE;
    h.wItemCount = img->wItemCount;
    h.wDataSize = (WORD)img->dwDataSize;
}

/* The least body size of each kind code: the end of its last fixed field.
 * Codes 26 to 30 are not laid out; such entries are read as they are. */
static DWORD FixedPart(BYTE code, WORD source)
{
    switch (code) {
    case PKIND_CODE(PKIND_TEXT):
    case PKIND_CODE(PKIND_KTEXT):      return TQ_END_OF(TqTextHeadSt, wLayout);
    case PKIND_CODE(PKIND_BARCODE):    return TQ_END_OF(TqBarcodeBodySt, bHriOffset);
    case PKIND_CODE(PKIND_FRAME):      return TQ_END_OF(TqFrameBodySt, nHeight);
    case PKIND_CODE(PKIND_IMAGE):      return TQ_END_OF(TqImageBodySt, nHeight);
    case PKIND_CODE(PKIND_BOX):        return TQ_END_OF(TqBoxBodySt, nHeight);
    case PKIND_CODE(PKIND_DATE):       return TQ_END_OF(Tq3KDateBodySt, bMonthStyle);
    case PKIND_CODE(PKIND_KDATE):      return TQ_END_OF(Tq3KKDateBodySt, achEra);
    case PKIND_CODE(PKIND_TIME):
    case PKIND_CODE(PKIND_KTIME):      return TQ_END_OF(Tq3KTimeBodySt, bLeadField);
    case PKIND_CODE(PKIND_SHIFTDATE):  return TQ_END_OF(Tq3KShiftDateBodySt, abShift);
    case PKIND_CODE(PKIND_KSHIFTDATE): return TQ_END_OF(Tq3KKShiftDateBodySt, abShift);
    case PKIND_CODE(PKIND_QUANTITY):   return TQ_END_OF(Tq3KQuantityBodySt, abOperandSlot);
    case PKIND_CODE(PKIND_SERIAL):     return TQ_END_OF(Tq3KSerialBodySt, wStart);
    // Counter bodies have their own layout only with the format-counter source; other sources use
    // a text head.
    case PKIND_CODE(PKIND_COUNTER):
        return source == PSRC_COUNTER_FMT ? TQ_END_OF(Tq3KCounterBodySt, dwMaximum)
                                          : TQ_END_OF(TqTextHeadSt, wLayout);
    case PKIND_CODE(PKIND_PRTVALUE):   return TQ_END_OF(Tq3KPrtValueBodySt, bSetting38);
    case PKIND_CODE(PKIND_TOTAL):      return TQ_END_OF(Tq3KTotalBodySt, bDecimals);
    case PKIND_CODE(PKIND_CALC):       return TQ_END_OF(Tq3KCalcBodySt, dwSetting);
    case PKIND_CODE(PKIND_LINK):       return TQ_END_OF(Tq3KLinkBodySt, wItem);
    case PKIND_CODE(PKIND_DBLOOKUP):
    case PKIND_CODE(PKIND_KDBLOOKUP):  return TQ_END_OF(Tq3KLookupBodySt, szDbRef);
    case PKIND_CODE(PKIND_LINE):       return TQ_END_OF(TqLineBodySt, nY2);
    case PKIND_CODE(PKIND_PDF417):     return TQ_END_OF(TqPdf417BodySt, bPrinted);
    case PKIND_CODE(PKIND_QR):         return TQ_END_OF(TqQrBodySt, nHeightDots);
    case PKIND_CODE(PKIND_IFTEXT):     return sizeof(Tq3KIfTextBodySt);
    // Kinds without a layout return 0, so CheckBody's size test passes them at any size.
    default:                           return 0;
    }
}

static BOOL CheckBody(const TqFmtEntrySt *e, const BYTE *body)
{
    BYTE code = PKIND_CODE(e->bKind);
    DWORD size = e->dwBodySize;
    // A body shorter than its kind's fixed part is rejected before any of its fields are read.
    if (size < FixedPart(code, e->wSource)) return FALSE;
    switch (code) {
    case PKIND_CODE(PKIND_BARCODE):
        // Barcode bodies are further checked by TqBarcodeBodyFits against the size.
        return TqBarcodeBodyFits(body, size);
    case PKIND_CODE(PKIND_LINK):
        // The name at szName is checked by TqTextEndsInBody against the body size.
        return TqTextEndsInBody(body, size, offsetof(Tq3KLinkBodySt, szName));
    case PKIND_CODE(PKIND_IFTEXT):
        // The size test above already holds the whole Tq3KIfTextBodySt inside the body, so
        // wResultLength can be read; the result text must then fit after it, e.g. 20 result bytes
        // need sizeof plus 20.
        return sizeof(Tq3KIfTextBodySt) + ((const Tq3KIfTextBodySt *)body)->wResultLength <= size;
    default:
        return TRUE;
    }
}

// Hands this form's header size, index entry size and 0xFFFC, then the header and body callbacks
// above, to the code that takes a TqFormSt.
const TqFormSt g_Tq3KForm = {
    TQ3K_HEADER_SIZE, sizeof(TqFmtItemSt), 0xFFFC,
    InitHeader, CheckHeader, GetCounts, PrepareHeader, CheckBody,
};
