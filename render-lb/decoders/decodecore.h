/* The decoders of QVJPG.dll and QVGIF.dll on a file held in memory: the
 * static core the two DLLs read their files into, and through which the
 * tests feed inputs byte for byte. Each gives a packed 24-bit DIB in
 * movable global memory (GlobalFree by the caller) or NULL, and never reads
 * a byte outside [data, data + size). */
#pragma once
#include <windows.h>
#include <stddef.h>

HGLOBAL DecodeJpegBytes(const BYTE *data, size_t size);
HGLOBAL DecodeGifBytes(const BYTE *data, size_t size);

/* The whole of a file in memory for the DLLs' entries (HeapFree by the
 * caller); false when it cannot be opened or read or is larger than
 * 256 MiB (no picture of a label is). */
bool ReadDecoderInput(const char *path, BYTE **bytes, DWORD *size);
