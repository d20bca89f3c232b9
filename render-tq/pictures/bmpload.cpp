// The BMP loader of picture items: a file read into a turned, mirrored
// 1-bit image and made a monochrome bitmap.
#include <string.h>
#include <vector>
#include "tqdrw_internal.h"
#include "bmpload.h"
#include "itembody.h"

namespace {

const int GREY_THRESHOLD = 144;
const int MAX_COLOURS = 256;

/* Reads the whole file; 0, or the error code when it cannot be opened or
 * read, or when there is no memory for its bytes. */
WORD ReadWholeFile(const char *path, std::vector<BYTE> *bytes)
{
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return DRWERR_FILE_OPEN;
    DWORD high = 0, size = GetFileSize(f, &high);
    WORD failure = size != INVALID_FILE_SIZE && high == 0 ? 0 : DRWERR_FILE_OPEN;
    if (!failure) {
        try {
            bytes->resize(size);
        } catch (...) {
            failure = DRWERR_NO_MEMORY;
        }
    }
    DWORD got = 0;
    if (!failure && size && !(ReadFile(f, bytes->data(), size, &got, NULL) && got == size)) failure = DRWERR_FILE_OPEN;
    CloseHandle(f);
    return failure;
}

}  // namespace

bool IsBlackColour(BYTE red, BYTE green, BYTE blue)
{
    /* 0.30 R + 0.59 G + 0.11 B in whole hundredths: exact, where floating
     * point would make a grey of 145 come out as 144.999... */
    int grey = (30 * red + 59 * green + 11 * blue) / 100;
    return grey <= GREY_THRESHOLD;
}

HBITMAP LoadBmpAsMonochrome(const char *path, WORD direction, DWORD flags, WORD *failure)
{
    auto Fail = [failure](WORD code) -> HBITMAP {
        SetDrwErrorCode(code);
        if (failure) *failure = code;
        return NULL;
    };
    std::vector<BYTE> file;
    if (!path) return Fail(DRWERR_FILE_OPEN);
    if (WORD code = ReadWholeFile(path, &file)) return Fail(code);
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    if (file.size() < sizeof fh + sizeof ih) return Fail(DRWERR_NOT_BITMAP);
    memcpy(&fh, file.data(), sizeof fh);
    memcpy(&ih, file.data() + sizeof fh, sizeof ih);
    if (fh.bfType != 0x4D42 || ih.biSize != sizeof ih) return Fail(DRWERR_NOT_BITMAP);
    if (ih.biCompression != BI_RGB) return Fail(DRWERR_COMPRESSED);

    const int bits = ih.biBitCount;
    /* Sizes come from outside: a top-down file (negative height), an empty
     * picture or one larger than an image of 16-bit sides is refused. */
    if (ih.biWidth <= 0 || ih.biHeight <= 0 || ih.biWidth > 0xFFFF || ih.biHeight > 0xFFFF)
        return Fail(DRWERR_NOT_BITMAP);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return Fail(DRWERR_NOT_BITMAP);

    DWORD colours = ih.biClrUsed ? ih.biClrUsed : bits < 24 ? 1u << bits : 0;
    if (colours > MAX_COLOURS) return Fail(DRWERR_NOT_BITMAP);
    const size_t tableAt = sizeof fh + sizeof ih, tableEnd = tableAt + colours * sizeof(RGBQUAD);
    if (tableEnd > file.size()) return Fail(DRWERR_NOT_BITMAP);
    bool black[MAX_COLOURS];
    for (int i = 0; i < MAX_COLOURS; i++) black[i] = false;
    for (DWORD i = 0; i < colours; i++) {
        const BYTE *e = &file[tableAt + i * sizeof(RGBQUAD)];
        black[i] = IsBlackColour(e[2], e[1], e[0]);
    }

    const unsigned width = (unsigned)ih.biWidth, height = (unsigned)ih.biHeight;
    const unsigned long long rowBytes = ((unsigned long long)width * bits + 31) / 32 * 4;
    /* The rows start at the file header's pixel offset, which must lie past
     * the headers and the colour table, with every row inside the file. */
    if (fh.bfOffBits < tableEnd || fh.bfOffBits > file.size() ||
        rowBytes * height > file.size() - fh.bfOffBits)
        return Fail(DRWERR_NOT_BITMAP);

    const bool turned = direction == 1 || direction == 3;
    const unsigned outW = turned ? height : width, outH = turned ? width : height;
    const unsigned outRow = MONO_ROW_BYTES(outW);
    std::vector<BYTE> image;
    try {
        image.assign((size_t)outRow * outH, 0xFF);
    } catch (...) {
        return Fail(DRWERR_NO_MEMORY);
    }

    for (unsigned fileRow = 0; fileRow < height; fileRow++) {
        const BYTE *row = &file[fh.bfOffBits + (size_t)(rowBytes * fileRow)];
        const unsigned y = height - 1 - fileRow;  /* rows are stored bottom-up */
        for (unsigned x = 0; x < width; x++) {
            bool isBlack;
            switch (bits) {
            case 24: isBlack = IsBlackColour(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
            case 8: isBlack = black[row[x]]; break;
            case 4: isBlack = black[(row[x / 2] >> (x & 1 ? 0 : 4)) & 15]; break;
            default: isBlack = !(row[x / 8] & (0x80 >> (x & 7))); break;
            }
            if (!isBlack) continue;
            unsigned tx, ty;
            switch (direction) {
            case 1: tx = y; ty = width - 1 - x; break;
            case 2: tx = width - 1 - x; ty = height - 1 - y; break;
            case 3: tx = height - 1 - y; ty = x; break;
            default: tx = x; ty = y; break;
            }
            image[(size_t)ty * outRow + tx / 8] &= (BYTE)~(0x80 >> (tx & 7));
        }
    }
    /* A 1-bit file whose second colour is black has its values the other
     * way round. */
    if (bits == 1 && colours >= 2) {
        const BYTE *second = &file[tableAt + sizeof(RGBQUAD)];
        if (second[0] == 0 && second[1] == 0 && second[2] == 0)
            for (BYTE &b : image) b = (BYTE)~b;
    }
    if (flags & IMF_MIRROR_H) MirrorImageFnV((WORD)outW, (WORD)outH, 0, image.data(), (WORD)outRow);
    if (flags & IMF_MIRROR_V) MirrorImageFnV((WORD)outW, (WORD)outH, 1, image.data(), (WORD)outRow);

    HBITMAP bitmap = CreateBitmap((int)outW, (int)outH, 1, 1, image.data());
    if (!bitmap) return Fail(DRWERR_NO_MEMORY);
    return bitmap;
}
