// The outline kanji fonts of the TQ3K and TQ7K printers, drawn with the
// Windows font that the caller selected into the device context.
#include "textint.h"
#include <string.h>

TQDRW_API INT32 WINAPI CalTQ3KOutLineFontFnPUL(HDC dc, BYTE *out, WORD code, BYTE fontNumber, TextItemSt *item,
                                               DWORD reserved)
try {
    (void)reserved;
    if ((code >> 8) == 0) return 0;
    DWORD lineBytes = (g_DevFont.glyph.wCellWidth + 7u) / 8;
    if (lineBytes * g_DevFont.glyph.wCellHeight > GLYPH_BYTES_MAX) return -1;
    if (fontNumber == 0 || fontNumber == 1) GetTQ3KOutLineFontFnPBL(dc, out, code, fontNumber, item);
    return 0;
} catch (...) {
    return ExportFailed<INT32>(-1);
}

// The glyph drawn at the top left of the caller's own two-colour bitmap
// (the emulated text's drawing) is read from that bitmap's first rows,
// without a bitmap of the glyph's size to copy it into: the same bits,
// the pixels past the glyph's width in its last byte set as that copy
// leaves them. FALSE when the caller's bitmap is no such bitmap.
static BOOL ReadFromOwnBitmap(HDC dc, BYTE *out, WORD code, int cx, int cy)
{
    BITMAP own = {};
    HGDIOBJ drawing = GetCurrentObject(dc, OBJ_BITMAP);
    if (!drawing || GetObjectA(drawing, sizeof own, &own) != sizeof own) return FALSE;
    if (own.bmBitsPixel != 1 || own.bmPlanes != 1 || own.bmBits || own.bmWidth < cx || own.bmHeight < cy)
        return FALSE;
    const int lineBytes = (cx + 7) / 8;
    BYTE *rows = (BYTE *)GetTmpBufFnPV(cy * own.bmWidthBytes);
    if (!rows) return FALSE;
    PatBlt(dc, 0, 0, cx, cy, WHITENESS);
    char text[2] = {(char)(code >> 8), (char)code};
    TextOutA(dc, 0, 0, text, 2);
    LONG want = own.bmWidthBytes * cy;
    if (GetBitmapBits((HBITMAP)drawing, want, rows) != want) {
        s_printd("<TQ3000> OutLine 02: GetBMPB failed, LE=%d.\r\n", (int)GetLastError());
    } else {
        // A fresh bitmap is black: past the width the copy kept 0 bits,
        // which the inversion makes ink.
        const BYTE past = (BYTE)(cx % 8 ? 0xFF >> (cx % 8) : 0);
        for (int y = 0; y < cy; y++) {
            const BYTE *row = rows + (size_t)y * own.bmWidthBytes;
            BYTE *to = out + (size_t)y * lineBytes;
            for (int k = 0; k < lineBytes; k++) to[k] = (BYTE)~row[k];
            to[lineBytes - 1] |= past;
        }
    }
    FreeTmpBufFnV(rows);
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) DeleteUserFontFnV(dc);
    return TRUE;
}

TQDRW_API INT32 WINAPI GetTQ3KOutLineFontFnPBL(HDC dc, BYTE *out, WORD code, BYTE fontNumber, TextItemSt *item)
try {
    (void)fontNumber;
    if (!dc || !out || !item) return 0;
    int cx = item->wWidthPercent * g_DevFont.glyph.wCellWidth / 100;
    int cy = item->wHeightPercent * g_DevFont.glyph.wCellHeight / 100;
    int lineBytes = (cx + 7) / 8;
    if (cx <= 0 || cy <= 0 || (INT64)lineBytes * cy > GLYPH_BYTES_MAX) return 0;

    if (ReadFromOwnBitmap(dc, out, code, cx, cy)) return 0;

    BYTE *glyph = (BYTE *)GetTmpBufFnPV(cy * lineBytes);
    if (!glyph) return 0;
    memset(glyph, 0, (size_t)cy * lineBytes);
    int bmpLine = (cx + 15) / 16 * 2;
    BYTE *bits = (BYTE *)GetTmpBufFnPV(cy * bmpLine);
    if (!bits) {
        s_printd("<TQ3000> OutLine: GetBuffer failed, LE=%d.\r\n", (int)GetLastError());
        FreeTmpBufFnV(glyph);
        return 0;
    }
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = mem ? CreateCompatibleBitmap(mem, cx, cy) : NULL;
    if (bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        PatBlt(dc, 0, 0, cx, cy, WHITENESS);
        char text[2] = {(char)(code >> 8), (char)code};
        TextOutA(dc, 0, 0, text, 2);
        BitBlt(mem, 0, 0, cx, cy, dc, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        LONG want = bmpLine * cy;
        if (GetBitmapBits(bmp, want, bits) != want) {
            s_printd("<TQ3000> OutLine 02: GetBMPB failed, LE=%d.\r\n", (int)GetLastError());
        } else {
            // Paper came out as 1: invert so that 1 is ink.
            for (int y = 0; y < cy; y++)
                for (int k = 0; k < lineBytes; k++) glyph[y * lineBytes + k] = (BYTE)~bits[y * bmpLine + k];
            memcpy(out, glyph, (size_t)cy * lineBytes);
        }
        DeleteObject(bmp);
    }
    if (mem) {
        if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) DeleteUserFontFnV(mem);
        DeleteDC(mem);
    }
    FreeTmpBufFnV(bits);
    FreeTmpBufFnV(glyph);
    return 0;
} catch (...) {
    return ExportFailed<INT32>(-1);
}
