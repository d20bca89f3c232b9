// Reading a picture file whole for the decoders.
#include "decodecore.h"

// On success the caller owns *bytes, taken from the process heap, and frees it with HeapFree; on
// every failure *bytes stays NULL and *size 0.
bool ReadDecoderInput(const char *path, BYTE **bytes, DWORD *size)
{
    *bytes = NULL;
    *size = 0;
    if (!path) return false;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0, n = GetFileSize(f, &high);
    // A file of 4 GiB or more, or over 256 MiB, is refused before anything is allocated.
    bool ok = n != INVALID_FILE_SIZE && high == 0 && n <= (256u << 20);
    BYTE *buffer = NULL;
    if (ok) {
        // An empty file still gets a one-byte buffer, so success always hands back a non-NULL
        // pointer, here with size 0.
        buffer = (BYTE *)HeapAlloc(GetProcessHeap(), 0, n ? n : 1);
        ok = buffer != NULL;
    }
    DWORD got = 0;
    if (ok && n) ok = ReadFile(f, buffer, n, &got, NULL) && got == n;
    CloseHandle(f);
    if (!ok) {
        if (buffer) HeapFree(GetProcessHeap(), 0, buffer);
        return false;
    }
    *bytes = buffer;
    *size = n;
    return true;
}
