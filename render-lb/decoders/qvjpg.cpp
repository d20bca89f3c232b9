// QVJPG.dll: a JPEG file read whole and decoded (jpeg.cpp).
#include "decodecore.h"
#include "exportboundary.h"
#include "qvdecoders.h"

extern "C" HGLOBAL WINAPI ReadJPEGFile(const char *path)
try {
    BYTE *data = NULL;
    DWORD size = 0;
    if (!ReadDecoderInput(path, &data, &size)) return NULL;
    HGLOBAL result = DecodeJpegBytes(data, size);
    HeapFree(GetProcessHeap(), 0, data);
    return result;
} catch (...) {
    return ExportFailed<HGLOBAL>(NULL);
}
