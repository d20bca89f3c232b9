// What the item conversions measure with: their own roman font, the extent
// of a text in it, and the block sizes of roman and kanji text items.
#include "fontint.h"

RomanFontSt g_ConvFont = {INVALID_HANDLE_VALUE, 0, 0, FALSE, 0, 0};

int DmmToDots120(int v)
{
    double d = v * 120 * 0.01;
    return (int)(d + (v >= 0 ? 0.5 : -0.5));
}

int Dots120ToDmm(int dots)
{
    double d = dots * 100 / 120.0;
    return (int)(d + (dots >= 0 ? 0.5 : -0.5));
}

// TQ5000.FNT as the conversions read it: taken by the first item that
// measures after a load of the font lists and kept (or its failure
// remembered) until the next load, so that the items of one format cost one
// settings read and one read of the file between them. A file that has
// settled is kept as bytes in memory (OpenKeptFontFile), which holds no file
// open; a file written just now is read through a handle that the item
// closes when its conversion ends. Either way no font file stays open
// between conversions, and a new one can be installed at any time.
// g_ConvFont.hFile is that handle while a font is selected from it.
static const FontImageSt *s_ConvImage = NULL;
static HANDLE s_ConvFile = INVALID_HANDLE_VALUE;
static BOOL s_ConvFileFailed = FALSE;
static char s_ConvFileFailure[MAX_PATH + 64];   // the trace of a failed open, repeated per item
static BOOL s_ConvSelected = FALSE;

void CloseConversionRomanHandle(void)
{
    if (s_ConvFile != INVALID_HANDLE_VALUE) CloseHandle(s_ConvFile);
    s_ConvFile = INVALID_HANDLE_VALUE;
    s_ConvSelected = FALSE;
    g_ConvFont.hFile = INVALID_HANDLE_VALUE;
}

void ReleaseConversionRomanFile(void)
{
    CloseConversionRomanHandle();
    ReleaseFontImage(s_ConvImage);
    s_ConvImage = NULL;
    s_ConvFileFailed = FALSE;
}

short OpenConversionRomanFont(const TextItemSt *item, WORD printerType, BOOL exact)
{
    // Whatever the family, the conversions name roman fonts by their V2
    // names and match them tolerantly.
    (void)printerType;
    (void)exact;
    CloseConversionRomanHandle();
    if (s_ConvFileFailed) {
        s_printd("%s", s_ConvFileFailure);
        return -1;
    }
    if (!s_ConvImage) {
        s_ConvFile = OpenRomanFontFile(s_ConvFileFailure, sizeof s_ConvFileFailure, nullptr, &s_ConvImage);
        if (s_ConvFile == INVALID_HANDLE_VALUE && !s_ConvImage) {
            s_ConvFileFailed = TRUE;
            return -1;
        }
    }
    int found = FindRomanFont(item, 8, TRUE);
    if (found < 0) {
        CloseConversionRomanHandle();
        return -1;
    }
    SelectRomanFont(&g_ConvFont, s_ConvFile, found, item);
    s_ConvSelected = TRUE;
    return 0;
}

// The file of the selected conversion font: its kept bytes, or its handle.
static FontFileSt ConversionFontFile(void)
{
    FontFileSt file = FontFileOfHandle(s_ConvFile);
    if (s_ConvImage) {
        file.pbBytes = s_ConvImage->bytes.data();
        file.dwBytes = (DWORD)s_ConvImage->bytes.size();
    }
    return file;
}

DWORD MeasureConversionText(const TextItemSt *item, const char *text, WORD length, WORD *state)
{
    if (!s_ConvSelected) return 0;
    const RomanDirSt &cell = g_FontCat.dir[g_ConvFont.nFont];
    DWORD kind = (item->dwFlags & TXF_DEVFONT_MASK) >> TXF_DEVFONT_SHIFT;
    if (state) *state = 1;
    if (kind == TXF_DEVFONT_ROMAN_F) return ((DWORD)cell.wHeight2 << 16) | cell.wWidth2;
    if (!text) return ((DWORD)cell.wHeight1 << 16) | cell.wWidth1;
    if (kind == 0 && g_ConvFont.nFont >= 7 && g_ConvFont.nFont <= 11)
        return ((DWORD)cell.wHeight1 << 16) | cell.wWidth1;
    const FontFileSt file = ConversionFontFile();
    int width = 0;
    for (WORD i = 0; i < length; i++) {
        BYTE c = (BYTE)text[i];
        RmGlyphEntrySt e;
        if (c >= 0x21 && c <= 0x7F && ReadRomanFontGlyphEntry(&file, g_ConvFont.nFont, c, &e))
            width += e.cLeft + e.bWidth;
        else
            width += cell.wWidth2;
    }
    return ((DWORD)cell.wHeight1 << 16) | (WORD)width;
}

static DWORD PackBlock(TextItemSt *item, int width, int height)
{
    item->sWidth = (short)width;
    item->sHeight = (short)height;
    if (item->wDirection & 1) return ((DWORD)(WORD)width << 16) | (WORD)height;
    return ((DWORD)(WORD)height << 16) | (WORD)width;
}

DWORD RomanTextBlockSize(TextItemSt *item, BOOL fixedCells)
{
    WORD options = item->prt.wPrtOptions;
    WORD length = item->wLength;
    int pitch = DmmToDots120(item->sCharPitch), linePitch = DmmToDots120(item->sLinePitch);
    if ((options & 1) && (options & 0x30) == 0x20)
        return PackBlock(item, DmmToDots120(item->sWidth), DmmToDots120(item->sHeight));

    int n = length;
    if ((options & 1) && (options & 0x30) == 0x10 && length != 0) n = item->wCharsPerLine;
    if (n == 0 || length == 0) return 0;

    const RomanDirSt &cell = g_FontCat.dir[g_ConvFont.nFont];
    int rw = item->wWidthPercent, rh = item->wHeightPercent;
    int charWidth, charHeight;
    WORD state = 0;
    if (fixedCells) {
        charWidth = cell.wWidth2 * rw / 100;
        charHeight = HIWORD(MeasureConversionText(item, "A", 1, &state));
    } else if (g_ConvFont.nFont >= 7 && g_ConvFont.nFont <= 10) {
        charWidth = cell.wWidth1 * rw / 100;
        charHeight = cell.wHeight1 * rh / 100;
    } else {
        DWORD w = MeasureConversionText(item, "W", 1, &state);
        charWidth = LOWORD(w);
        charHeight = HIWORD(w);
    }
    if (!(options & 1))
        return PackBlock(item, length * charWidth + (length - 1) * pitch, charHeight);
    int lines = (length + n - 1) / n;
    return PackBlock(item, (n - 1) * pitch + n * charWidth, (lines - 1) * linePitch + lines * charHeight);
}

DWORD KanjiTextBlockSize(TextItemSt *item, int cellWidth, int cellHeight)
{
    WORD options = item->prt.wPrtOptions;
    if ((options & 0x30) == 0x20)
        return PackBlock(item, DmmToDots120(item->sWidth), DmmToDots120(item->sHeight));
    int length = item->wLength;
    int n = length;
    if ((options & 0x30) == 0x10 && length != 0 && item->wCharsPerLine != 0) n = item->wCharsPerLine;
    int k = (n + 1) / 2;
    if (k == 0) return 0;
    if (item->wWidthPercent < 100) item->wWidthPercent = 100;
    if (item->wHeightPercent < 100) item->wHeightPercent = 100;
    int charWidth = cellWidth * item->wWidthPercent / 100;
    int charHeight = cellHeight * item->wHeightPercent / 100;
    int pitch = DmmToDots120(item->sCharPitch), linePitch = DmmToDots120(item->sLinePitch);
    int lines = ((length + 1) / 2 - 1 + k) / k;
    if (item->dwFlags & TXF_VERTICAL)
        return PackBlock(item, (lines - 1) * linePitch + lines * charWidth, (k - 1) * pitch + k * charHeight);
    return PackBlock(item, (k - 1) * pitch + k * charWidth, (lines - 1) * linePitch + lines * charHeight);
}
