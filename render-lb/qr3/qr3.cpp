// qr3.dll: the 2-D code maker. Each drawing call checks its block, encodes
// the data into a grid of modules and writes the grid as a BMP file to the
// block's path (symbolbmp.cpp). The encoders keep module-wide work areas,
// so the maker serves one call at a time, as its one caller does.
#include "qr3.h"
#include "exportboundary.h"
#include "symbolbmp.h"
#include "qrencode.h"
#include "pdf417kit.h"
#include "dmencode.h"

#include <string.h>

#define QR3_EXPORT extern "C" __declspec(dllexport)

namespace {

int g_lastQrVersion;

// The block's path when it is terminated within its field.
const char *BlockPath(const char *field)
{
    return memchr(field, 0, QR3_PATH_SIZE) && field[0] ? field : NULL;
}

bool CommonFieldsValid(int32_t rotation, int32_t length, uint16_t module)
{
    return rotation >= 0 && rotation <= 3 && length > 0 && length <= QR3_MAX_DATA && module >= 1;
}

// The include mode of a block: a value past the three kinds names none and
// reads as text.
int IncludeKind(uint8_t mode)
{
    return mode == QR3_INCLUDE_BINARY || mode == QR3_INCLUDE_MIXED ? mode : QR3_INCLUDE_TEXT;
}

int PdfCompaction(const PdfMakerBlock *b)
{
    if (IncludeKind(b->bIncludeMode) == QR3_INCLUDE_BINARY) return 2;
    if (IncludeKind(b->bIncludeMode) == QR3_INCLUDE_MIXED) return 0;
    switch (b->wCompaction) {
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}

// The kit's symbol as a grid of modules, each symbol row one module high.
bool PdfGrid(const PdfMakerBlock *b, SymbolGrid *grid)
{
    int rows = b->sRows > 0 ? b->sRows : 0;
    PdfKitSetup(1, b->wColumns, b->lLevel, rows, 0, "1:1", b->lKind == 2, b->lKind == 3, PdfCompaction(b), 0);
    return PdfKitEncodeGrid(b->lDataLength, b->bData, &grid->dark, &grid->columns, &grid->rows) == PDFKIT_OK;
}

}  // namespace

// Nothing to set up: the encoders need no object. Kept for the callers'
// order of calls.
QR3_EXPORT void WINAPI CreateObjectOCX(void)
try {
    g_lastQrVersion = 0;
} catch (...) {
    ExportFailed();
}

QR3_EXPORT void WINAPI DeleteObjectOCX(int)
try {
    g_lastQrVersion = 0;
} catch (...) {
    ExportFailed();
}

QR3_EXPORT int WINAPI denso_DrawQR(QrMakerBlock *b)
try {
    if (!b || !CommonFieldsValid(b->lRotation, b->lDataLength, b->wCell) || b->lVersion < 1 ||
        b->lVersion > 40 || b->lLevel < 0 || b->lLevel > 3 || b->wOption > 8)
        return QR3_FAILED;
    const char *path = BlockPath(b->szPath);
    if (!path) return QR3_FAILED;
    static const int kSegmentation[3] = {QR_SEGMENT_AUTO, QR_SEGMENT_BYTES, QR_SEGMENT_NO_KANJI};
    static const int kLevel[4] = {QR_LEVEL_L, QR_LEVEL_M, QR_LEVEL_Q, QR_LEVEL_H};
    int rc = QrEncodeData(kLevel[b->lLevel], (int)b->wOption - 1, b->lVersion, kSegmentation[IncludeKind(b->bIncludeMode)],
                          b->lDataLength, b->bData);
    if (rc != QR_OK) return QR3_FAILED;
    SymbolGrid grid;
    grid.columns = grid.rows = g_qr.size;
    grid.dark.resize((size_t)g_qr.size * g_qr.size);
    for (int y = 0; y < g_qr.size; y++)
        for (int x = 0; x < g_qr.size; x++) grid.dark[(size_t)y * g_qr.size + x] = QrModuleDark(x, y);
    if (!WriteSymbolBmp(grid, b->wCell, b->wCell, b->lRotation, b->sMargin, b->wResolution, path))
        return QR3_FAILED;
    g_lastQrVersion = g_qr.version;
    return g_qr.version;
} catch (...) {
    return ExportFailed<int>(QR3_FAILED);
}

QR3_EXPORT int WINAPI GetQRversionEx(void)
try {
    return g_lastQrVersion;
} catch (...) {
    return ExportFailed<int>(0);
}

QR3_EXPORT int WINAPI denso_DrawPDF(PdfMakerBlock *b)
try {
    if (!b || !CommonFieldsValid(b->lRotation, b->lDataLength, b->wModule) || b->lKind < 1 ||
        b->lKind > 3 || b->lLevel < 0 || b->lLevel > 8 || b->wColumns > 30 || b->sRows > 90 ||
        (b->sRows > 0 && b->sRows < 3) || b->wRowHeight > 99)
        return QR3_FAILED;
    const char *path = BlockPath(b->szPath);
    if (!path) return QR3_FAILED;
    SymbolGrid grid;
    if (!PdfGrid(b, &grid)) return QR3_FAILED;
    int rowHeight = b->wRowHeight < 3 ? 3 : b->wRowHeight;
    long long height = (long long)b->wModule * rowHeight;
    if (height > 32767) return QR3_FAILED;
    if (!WriteSymbolBmp(grid, b->wModule, (int)height, b->lRotation, b->wMargin, b->wResolution, path))
        return QR3_FAILED;
    return 0;
} catch (...) {
    return ExportFailed<int>(QR3_FAILED);
}

QR3_EXPORT int WINAPI denso_DrawDataMatrix(DmMakerBlock *b)
try {
    if (!b || !CommonFieldsValid(b->lRotation, b->lDataLength, b->wCell) || b->lSize < 0 ||
        b->lSize > DM_SIZE_COUNT)
        return QR3_FAILED;
    const char *path = BlockPath(b->szPath);
    if (!path) return QR3_FAILED;
    DmSymbol symbol;
    int encoding = IncludeKind(b->bIncludeMode) == QR3_INCLUDE_BINARY ? DM_ENCODE_BASE256 : DM_ENCODE_AUTO;
    if (DmEncode(b->bData, b->lDataLength, b->lSize, encoding, &symbol) != DM_OK) return QR3_FAILED;
    SymbolGrid grid;
    grid.columns = symbol.cols;
    grid.rows = symbol.rows;
    grid.dark.swap(symbol.dark);
    if (!WriteSymbolBmp(grid, b->wCell, b->wCell, b->lRotation, b->sMargin, b->wResolution, path))
        return QR3_FAILED;
    return symbol.size;
} catch (...) {
    return ExportFailed<int>(QR3_FAILED);
}
