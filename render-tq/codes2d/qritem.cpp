// QR Code items: the command for the encoder, the symbol as a 1-bit image
// turned by the direction, and its copy onto the host's device context.
#include <stdlib.h>
#include <string.h>
#include "code2dcommon.h"
#include "itembody.h"
#include "qrencode.h"

namespace {

// The longest data one manual byte segment can carry in a command of at
// most QR_COMMAND_MAX bytes: level, "M", ",", "B", four digits, 0xFF.
constexpr int QR_COMMAND_MAX = 7370;
constexpr int QR_ITEM_DATA_MAX = QR_COMMAND_MAX - 8;

BYTE g_command[QR_COMMAND_MAX + 1];

int BuildCommand(BYTE level, const BYTE *data, int n)
{
    static const char kLetters[4] = {'H', 'Q', 'M', 'L'};
    int k = 0;
    g_command[k++] = (BYTE)(level < 4 ? kLetters[level] : 'M');
    g_command[k++] = 'M';
    g_command[k++] = ',';
    g_command[k++] = 'B';
    for (int div = 1000; div > 0; div /= 10) g_command[k++] = (BYTE)('0' + n / div % 10);
    memcpy(g_command + k, data, n);
    k += n;
    g_command[k++] = 0xFF;
    return k;
}

}  // namespace

TQDRW_API short WINAPI DrawQrCodeFnSW(HDC dc, Code2DItemSt *item, const BYTE *data)
try {
    if (!item) return RefuseCode2D();
    const BYTE *p = data;
    int n = p ? TrimCode2DData(item, &p) : 0;
    if (n <= 0) return 0;

    item->sWidth = item->sHeight = 0;
    short x = DmmToDots(item->sX), y = DmmToDots(item->sY);
    int module = Code2DModuleDots(item->wCellWidth);

    if (n > QR_ITEM_DATA_MAX) return RefuseCode2D();
    int length = BuildCommand(item->bErrorLevel, p, n);
    if (QrEncodeCommand(length, g_command) != QR_OK) return RefuseCode2D();

    if (module == 0) module = 1;
    int size = g_qr.size;
    if ((long)size * module > 32767 || module > 65535) return RefuseCode2D();
    item->wCellWidth = (WORD)module;
    int extent = size * module;

    // Rows of the image: most significant bit first, dark modules as 0.
    unsigned row = MONO_ROW_BYTES(size);
    BYTE *image = (BYTE *)calloc(2, (size_t)row * size);
    if (!image) return Code2DWithoutMemory();
    BYTE *turned = image + (size_t)row * size;
    memset(image, 0xFF, (size_t)row * size);
    for (int yy = 0; yy < size; yy++)
        for (int b = 0; b < (size + 7) / 8; b++) {
            BYTE v = g_qr.matrix[yy][b], r = 0;
            for (int i = 0; i < 8; i++)
                if (v & (1 << i)) r |= (BYTE)(0x80 >> i);
            image[yy * row + b] = (BYTE)~r;
        }
    int dir = item->wDirection & 3;
    const BYTE *bits = image;
    if (dir != 0) {
        RotateImageFnV((WORD)size, (WORD)size, image, turned, (WORD)dir);
        bits = turned;
    }
    HBITMAP bitmap = CreateBitmap(size, size, 1, 1, bits);
    free(image);
    if (!bitmap) return RefuseCode2D();
    BOOL ok = PlaceCode2DBitmap(dc, item, bitmap, size, size, x, y, extent, extent);
    DeleteObject(bitmap);
    return ok ? 0 : RefuseCode2D();
} catch (...) {
    return ExportFailed<short>(Code2DWithoutMemory());
}
