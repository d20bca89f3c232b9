/* Designer label format files to the TQ3K and TQ7K printer forms: read the
 * FmtFile, write the printer file. */
#include "convert/conversions.h"
#include "convert/fmtfileio.h"
#include "tq3kconv.h"
#include "msgids.h"
#include "tqlib.h"

// Reads a designer FmtFile into heap buffers and hands them to the TQ3K or TQ7K writer.
// ConvertWith allocates the header, an item table of FMT_SERVER_MAX_ITEMS entries and
// FMT_MAX_DATA_SIZE data bytes, reads the file into them and calls the writer. It then frees
// whatever was allocated, on every path. The two exports differ only in the writer they pass.
typedef short (*Tq3KWriterFn)(const char *, FmtHeaderSt *, FmtItemSt *, BYTE *, int);

static short ConvertWith(Tq3KWriterFn writer, const char *fmtPath, const char *printerPath, int prefixFlag)
{
    FmtHeaderSt *hdr = (FmtHeaderSt *)HeapAlloc(GetProcessHeap(), 0, sizeof(FmtHeaderSt));
    FmtItemSt *items = (FmtItemSt *)HeapAlloc(GetProcessHeap(), 0, FMT_SERVER_MAX_ITEMS * sizeof(FmtItemSt));
    BYTE *data = (BYTE *)HeapAlloc(GetProcessHeap(), 0, FMT_MAX_DATA_SIZE);
    short result = -1;
    if (!hdr || !items || !data) {
        QvSetLastError(ZS_MSG_NO_MEMORY);
    } else if (ReadZolFmtFileFnSW(fmtPath, hdr, items, FMT_SERVER_MAX_ITEMS, data, FMT_MAX_DATA_SIZE) == 0) {
        // The writer's 0xFFFF comes back as -1; a failed allocation or read also leaves -1.
        result = writer(printerPath, hdr, items, data, prefixFlag) == 0 ? 0 : -1;
    }
    if (hdr) HeapFree(GetProcessHeap(), 0, hdr);
    if (items) HeapFree(GetProcessHeap(), 0, items);
    if (data) HeapFree(GetProcessHeap(), 0, data);
    return result;
}

short ConvertZoltoTq3KFmtFnSW(const char *fmtPath, const char *printerPath, int prefixFlag)
{
    return ConvertWith(WriteTq3KFmtFnSW, fmtPath, printerPath, prefixFlag);
}

short ConvertZoltoTq7KFmtFnSW(const char *fmtPath, const char *printerPath, int prefixFlag)
{
    return ConvertWith(WriteTq7KFmtFnSW, fmtPath, printerPath, prefixFlag);
}
