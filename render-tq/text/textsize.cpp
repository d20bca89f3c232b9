// The size of a text item in dots as the device fonts draw it, by the four
// rules of the printer families, and the device font that an item names.
#include "textint.h"

// Holds the latest OpenDeviceFontFnSW result, starting at -1. CreateWindowFontFnSW also stores its
// replaced GDI object here, so DeleteUserFontFnV acts on whichever wrote last.
INT_PTR g_UserFontResult = -1;

TQDRW_API short WINAPI CreateUserFontFnSW(HDC dc, TextItemSt *item, short *printerType, BOOL tolerant)
try {
    (void)dc;
    // The printer type pointer is read as WORD, and the device context is not used.
    g_UserFontResult = OpenDeviceFontFnSW(item, (const WORD *)printerType, tolerant);
    return (short)g_UserFontResult;
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API void WINAPI DeleteUserFontFnV(HDC dc)
try {
    (void)dc;
    // Only a stored 0 closes the device font, so the initial -1 or a failed open closes nothing.
    if (g_UserFontResult == 0) CloseDeviceFontFnV();
} catch (...) {
    ExportFailed();
}

static void AtLeast100(WORD &percent)
{
    // The raised percent is written back into the item, so later measuring also sees at least 100.
    if (percent < 100) percent = 100;
}

static DWORD KindOf(const TextItemSt *item)
{
    return (item->dwFlags & TXF_DEVFONT_MASK) >> TXF_DEVFONT_SHIFT;
}

static DWORD Packed(const TextItemSt *item, int b, int a)
{
    // With an odd direction the item is turned, so b goes to the high word and a to the low word.
    // For b = 200 and a = 30, direction 0 packs 30 << 16 | 200.
    if (item->wDirection & 1) return ((DWORD)(WORD)b << 16) | (WORD)a;
    return ((DWORD)(WORD)a << 16) | (WORD)b;
}

// Characters per line of the box rules: the item's count when lines are
// laid out by characters, else the whole length.
static int BoxLineChars(const TextItemSt *item)
{
    int length = item->wLength;
    if ((item->prt.wPrtOptions & TXP_LAYOUT_LINES) && length != 0 && item->wCharsPerLine != 0)
        return item->wCharsPerLine;
    return length;
}

// Rule of a given text on printers other than types 8 and 9.
static void MeasureText(TextItemSt *item, const char *text, StrInfoSt *info, int &b, int &a)
{
    int length = item->wLength, pitch = item->sCharPitch;
    const BYTE *s = (const BYTE *)text;
    if (item->dwFlags & TXF_VERTICAL) {
        BOOL at = item->szFaceName[0] == '@';
        int sum = 0, widest = 0, count = 0;
        for (int i = 0; i < length;) {
            // A lead byte counts as two bytes only when its second byte is inside the length.
            int n = (iskanjiex(s[i], item->bCharset) && i + 1 < length) ? 2 : 1;
            if (info) info->dwIndex = (DWORD)i;
            DWORD size = GetDevTextSizeFnDW(item, s + i, (WORD)n, info);
            int cw = LOWORD(size), ch = HIWORD(size);
            // An '@' face lies on its side, so the character's width runs along the column.
            if (at) {
                int t = cw;
                cw = ch;
                ch = t;
            }
            sum += ch + pitch;
            if (cw > widest) widest = cw;
            count++;
            i += n;
        }
        // Each character added one pitch, so the last is taken off. For 3 characters of height 24
        // and pitch 2, the sum is 78 and a is 76.
        a = count ? sum - pitch : 0;
        b = widest;
        return;
    }
    DWORD size = GetDevTextSizeFnDW(item, s, (WORD)length, info);
    int k = btom(s, (WORD)length);
    // This adds k - 1 pitches, where k comes from btom. For k = 5 and pitch 3, 12 dots are added
    // to the measured width.
    b = LOWORD(size) + (k - 1) * pitch;
    a = HIWORD(size);
}

// Rule of a given text on printer types 8 and 9; FALSE when there is no length.
static BOOL MeasureBoxText(TextItemSt *item, const char *text, StrInfoSt *info, int &b, int &a)
{
    int length = item->wLength, pitch = item->sCharPitch, linePitch = item->sLinePitch;
    if (item->prt.wPrtOptions & TXP_LAYOUT_BOX) {
        b = DmmToDots(item->sWidth);
        a = DmmToDots(item->sHeight);
    } else {
        int c = BoxLineChars(item);
        // No characters per line gives no layout, and the caller answers 0.
        if (c == 0) return FALSE;
        WORD state = 0;
        DWORD size = GetTQ3KDevTextSizeFnDW(item, (const BYTE *)text, (WORD)length, info, &state, FALSE);
        int w = LOWORD(size), h = HIWORD(size);
        // A nonzero state keeps the measured size as it is; otherwise the cell is scaled by the
        // percents and laid out in lines.
        if (state) {
            b = w;
            a = h;
        } else {
            AtLeast100(item->wWidthPercent);
            AtLeast100(item->wHeightPercent);
            // q is two-byte cells per line and r is lines. For c = 10 and length = 25, q = 5, (25
            // + 1) / 2 = 13 cells, and r = (13 + 4) / 5 = 3.
            int q = (c + 1) / 2;
            int m = item->wHeightPercent * h / 100, o = w * item->wWidthPercent / 100;
            int r = ((length + 1) / 2 + q - 1) / q;
            if (item->dwFlags & TXF_VERTICAL) {
                a = (q - 1) * pitch + q * m;
                b = (r - 1) * linePitch + r * o;
            } else {
                a = (r - 1) * linePitch + r * m;
                b = q * o + (q - 1) * pitch;
            }
        }
    }
    // The item keeps the dots just measured.
    item->sWidth = (short)b;
    item->sHeight = (short)a;
    return TRUE;
}

// Rule of the declared length alone on printer types 8 and 9.
static BOOL MeasureBoxLength(TextItemSt *item, BOOL fixedCell, int &b, int &a)
{
    int length = item->wLength, pitch = item->sCharPitch, linePitch = item->sLinePitch;
    const RomanDirSt &cell = g_FontCat.dir[g_DevFont.nRomanFont];
    int W, H;
    if (fixedCell) {
        W = cell.wWidth2;
        H = cell.wHeight2;
    } else if (g_DevFont.nRomanFont >= 7 && g_DevFont.nRomanFont <= 10) {
        W = cell.wWidth1;
        H = cell.wHeight1;
    } else {
        WORD state = 0;
        DWORD size = GetTQ3KDevTextSizeFnDW(item, (const BYTE *)"W", 1, NULL, &state, FALSE);
        W = LOWORD(size);
        H = HIWORD(size);
    }
    AtLeast100(item->wWidthPercent);
    AtLeast100(item->wHeightPercent);
    int cw = W * item->wWidthPercent / 100, ch = H * item->wHeightPercent / 100;
    // Without box mode the text is one line of length characters.
    if (!(item->prt.wPrtOptions & TXP_BOX_MODE)) {
        a = ch;
        b = (length - 1) * pitch + length * cw;
        return TRUE;
    }
    if (item->prt.wPrtOptions & TXP_LAYOUT_BOX) {
        b = DmmToDots(item->sWidth);
        a = DmmToDots(item->sHeight);
    } else {
        int c = BoxLineChars(item);
        if (c == 0) return FALSE;
        // This rounds the line count up. For length 25 and c = 10, m = 3.
        int m = (length + c - 1) / c;
        a = (m - 1) * linePitch + m * ch;
        b = (c - 1) * pitch + c * cw;
    }
    item->sWidth = (short)b;
    item->sHeight = (short)a;
    return TRUE;
}

// Rule of the declared length alone on the other printer types.
static void MeasureLength(TextItemSt *item, StrInfoSt *info, int &b, int &a)
{
    int length = item->wLength, pitch = item->sCharPitch, linePitch = item->sLinePitch;
    DWORD kind = KindOf(item);
    int W, H;
    if (kind == TXF_DEVFONT_KANJI) {
        // A kanji font measures one two-byte character as its cell.
        DWORD size = GetDevTextSizeFnDW(item, (const BYTE *)"あ", 2, NULL);
        W = LOWORD(size);
        H = HIWORD(size);
    } else {
        const RomanDirSt &cell = g_FontCat.dir[g_DevFont.nRomanFont];
        BOOL fixed = kind == TXF_DEVFONT_ROMAN_F;
        // Unlike the box rules, the percents are applied here without first being raised to 100.
        W = item->wWidthPercent * (fixed ? cell.wWidth2 : cell.wWidth1) / 100;
        H = item->wHeightPercent * (fixed ? cell.wHeight2 : cell.wHeight1) / 100;
    }
    int c = length, l = 1;
    if (item->wCharsPerLine) {
        c = item->wCharsPerLine;
        l = (length + c - 1) / c;
    }
    // Kanji lengths count bytes, so columns are halved, rounding up.
    if (kind == TXF_DEVFONT_KANJI) c = (c + 1) / 2;
    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    if (info && info->dwHasTags) {
        int along = vertical ? H : W, s = 0;
        for (int k = 0; k < (length + 1) / 2; k++)
            s += (StrTagWord(info, 2 * k) & (STRTAG_H | STRTAG_F)) ? (along + 1) / 2 : along;
        if (vertical) {
            a = s + (c - 1) * pitch;
            b = (l - 1) * linePitch + W * l;
        } else {
            a = (l - 1) * linePitch + H * l;
            b = s + (c - 1) * pitch;
        }
        return;
    }
    if (vertical) {
        BOOL at = item->szFaceName[0] == '@';
        // An '@' face exchanges the cell's width and height along the column.
        a = (c - 1) * pitch + c * (at ? W : H);
        b = (l - 1) * linePitch + l * (at ? H : W);
    } else {
        a = (l - 1) * linePitch + H * l;
        b = (c - 1) * pitch + W * c;
    }
}

TQDRW_API DWORD WINAPI GetStringSizeExFnDW(HDC dc, TextItemSt *item, const char *text, StrInfoSt *info,
                                           BOOL fixedCell)
try {
    (void)dc;
    if (!item) return 0;
    // A text argument of 0, 1 or 2 (the pad kinds) stands for no text.
    BOOL hasText = (UINT_PTR)text > 2;
    // Printer types 8 and 9 follow the box rules, whether or not a text is given.
    BOOL boxRules = item->prt.wPrtType == 8 || item->prt.wPrtType == 9;
    int a = 0, b = 0;
    // A given text is measured character by character; without one, only the declared length is
    // used.
    if (hasText && !boxRules) MeasureText(item, text, info, b, a);
    else if (hasText) {
        if (!MeasureBoxText(item, text, info, b, a)) return 0;
    } else if (boxRules) {
        if (!MeasureBoxLength(item, fixedCell, b, a)) return 0;
    } else
        MeasureLength(item, info, b, a);
    return Packed(item, b, a);
} catch (...) {
    return ExportFailed<DWORD>(0);
}

TQDRW_API DWORD WINAPI GetStringSizeFnDW(HDC dc, TextItemSt *item, const char *text, BOOL fixedCell)
try {
    // Same as the Ex form, with no string info.
    return GetStringSizeExFnDW(dc, item, text, NULL, fixedCell);
} catch (...) {
    return ExportFailed<DWORD>(0);
}
