// Picture files as outside data: read whole, their kind told by the first
// bytes, and a BMP's headers checked against its own size before anything
// is read through them.
#include <string.h>
#include <memory>
#include "picint.h"
#include "picturebudget.h"

namespace {

/* The largest BMP file of a picture within the budget: its headers, a
 * full colour table and 32-bit rows. */
const unsigned long long MAX_BMP_FILE = 14 + 40 + 256 * 4 + PICTURE_MAX_PIXELS * 4 + PICTURE_MAX_SIDE * 4;

}  // namespace

int DrwGreyOf(BYTE red, BYTE green, BYTE blue)
{
    /* In whole hundredths: exact where floating point would make 145 come
     * out as 144.999... */
    return (30 * red + 59 * green + 11 * blue) / 100;
}

BOOL DrwReadWholeFile(const char *path, std::vector<BYTE> *bytes)
{
    if (!path || !path[0]) return FALSE;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return FALSE;
    std::unique_ptr<void, BOOL(WINAPI *)(HANDLE)> open(f, CloseHandle);
    DWORD high = 0, size = GetFileSize(f, &high);
    BOOL ok = size != INVALID_FILE_SIZE && high == 0 && size <= MAX_BMP_FILE;
    if (ok) bytes->resize(size);
    DWORD got = 0;
    if (ok && size) ok = ReadFile(f, bytes->data(), size, &got, NULL) && got == size;
    return ok;
}

int DrwImageFileKindFnI(const char *path)
{
    if (!path) return -1;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return -1;
    BYTE head[4] = {};
    DWORD got = 0;
    ReadFile(f, head, sizeof head, &got, NULL);
    CloseHandle(f);
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') return 1;
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) return 2;
    if (got == 4 && memcmp(head, "GIF8", 4) == 0) return 3;
    return 0;
}

WORD DrwCheckBmp(const BYTE *file, size_t size, BmpViewSt *v)
{
    memset(v, 0, sizeof *v);
    if (!file || size < sizeof v->fh + sizeof v->ih) return QVERR_NOT_BMP;
    memcpy(&v->fh, file, sizeof v->fh);
    memcpy(&v->ih, file + sizeof v->fh, sizeof v->ih);
    const BITMAPINFOHEADER &ih = v->ih;
    if (v->fh.bfType != 0x4D42 || ih.biSize != sizeof ih) return QVERR_NOT_BMP;
    if (ih.biCompression != BI_RGB && ih.biCompression != BI_BITFIELDS) return QVERR_COMPRESSED;
    const WORD bits = ih.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return QVERR_NOT_BMP;
    if (ih.biCompression == BI_BITFIELDS && bits != 16 && bits != 32) return QVERR_NOT_BMP;
    /* Rows stored top-down (a negative height), empty pictures and those
     * beyond the picture budget are refused. */
    if (ih.biWidth <= 0 || ih.biHeight <= 0 || !PictureWithinBudget((unsigned)ih.biWidth, (unsigned)ih.biHeight) ||
        ih.biPlanes != 1)
        return QVERR_NOT_BMP;

    /* A colour table of at most 2^bits entries, and never more than 256. */
    DWORD colours;
    if (ih.biCompression == BI_BITFIELDS) {
        colours = 3;
    } else {
        const DWORD most = bits <= 8 ? 1u << bits : 256;
        if (ih.biClrUsed > most) return QVERR_NOT_BMP;
        colours = ih.biClrUsed ? ih.biClrUsed : bits <= 8 ? 1u << bits : 0;
    }
    const size_t tableAt = sizeof v->fh + sizeof ih, tableEnd = tableAt + (size_t)colours * sizeof(RGBQUAD);
    if (tableEnd > size) return QVERR_NOT_BMP;
    /* The rows start at the file header's pixel offset: past the headers
     * and the colour table, every row inside the file. */
    const unsigned long long rowBytes = ((unsigned long long)ih.biWidth * bits + 31) / 32 * 4;
    if (v->fh.bfOffBits < tableEnd || v->fh.bfOffBits > size ||
        rowBytes * (unsigned long long)ih.biHeight > size - v->fh.bfOffBits)
        return QVERR_NOT_BMP;
    v->table = file + tableAt;
    v->colours = colours;
    v->pixels = file + v->fh.bfOffBits;
    v->rowBytes = (DWORD)rowBytes;
    return 0;
}
