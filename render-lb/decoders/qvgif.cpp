// QVGIF.dll: a GIF file read whole and its first image decoded (gif.cpp).
#include "decodecore.h"
#include "exportboundary.h"
#include "qvdecoders.h"

extern "C" HGLOBAL WINAPI LoadGifImageMemFnHB(const char *path, WORD direction, WORD flags)
try {
    (void)direction;
    (void)flags;
    BYTE *data = NULL;
    DWORD size = 0;
    if (!ReadDecoderInput(path, &data, &size)) return NULL;
    HGLOBAL result = DecodeGifBytes(data, size);
    HeapFree(GetProcessHeap(), 0, data);
    return result;
} catch (...) {
    return ExportFailed<HGLOBAL>(NULL);
}
