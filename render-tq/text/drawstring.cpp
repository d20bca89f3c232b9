// A whole text item in a device font: the text prepared as the printers
// prepare it, measured, drawn line by line into a memory bitmap and copied
// to the host's device context at the item's anchor.
#include "textint.h"
#include "dibhelpers.h"
#include "pictures/dibmessages.h"
#include "textrules.h"
#include <string.h>

// True for the digits, '+', ',', '-', '.' and byte 0x5C. The roman rasteriser's numeric mode draws
// only these, and PrepareText blanks every other byte when digitsOnly is set.
BOOL IsNumericCharFnB(BYTE c)
{
    return (c >= '0' && c <= '9') || (c >= 0x2B && c <= 0x2E) || c == 0x5C;
}

// Reads two bytes, so callers check that p[1] lies inside the text first.
static inline BOOL IsWideBlank(const char *p)
{
    return (BYTE)p[0] == 0x81 && (BYTE)p[1] == 0x40;
}

// Cut, control bytes and padding of the text to n bytes.
static void PrepareText(TextItemSt *item, char *text, int n, short padKind, BOOL digitsOnly)
{
    // text must hold at least n + 1 bytes, since text[n] is always written. With the
    // keep-right-end alignment a longer text keeps its last n bytes: "abcdef" with n = 4 becomes
    // "cdef".
    int length = lstrlenA(text);
    if (length > n && (item->dwFlags & TXF_ALIGN_MASK) == TXF_KEEP_RIGHT_END) memmove(text, text + length - n, n);
    for (int i = 0; i < n; i++)
        if (text[i] == '\t' || text[i] == '\n' || text[i] == '\r') text[i] = ' ';
    // s is the length after the move; bytes past it are treated as padding.
    int s = lstrlenA(text);
    if (digitsOnly) {
        for (int i = 0; i < n; i++)
            if (i > s || !IsNumericCharFnB((BYTE)text[i])) text[i] = ' ';
    } else if (padKind == TEXT_PAD_FULLWIDTH) {
        // Full-width padding works in byte pairs from even offsets: "ab" with n = 6 has s = 2, so
        // offsets 2 and 4 each get a wide blank.
        for (int i = 0; i < n; i += 2)
            if (text[i] == '\0' || i > s) {
                text[i] = (char)0x81;
                text[i + 1] = 0x40;
            }
    } else {
        // Single-byte padding: "ab" with n = 5 becomes "ab" followed by three spaces.
        for (int i = 0; i < n; i++)
            if (text[i] == '\0' || i > s) text[i] = ' ';
    }
    text[n] = '\0';
}

void VerticalBars(char *text, BYTE charset)
{
    // iskanjiex is passed to VerticalBarsOf as its lead-byte test; DrawStringBody calls this only
    // for vertical items.
    VerticalBarsOf(text, charset, iskanjiex);
}

int TrimTextBlanks(TextItemSt *item, char *text, int n, BOOL wide)
{
    // Cuts trailing blanks in place and returns the kept length. Leading blanks are also removed,
    // but only for the four alignments in moveLeft; otherwise they stay and count in the result. "
    // ab " with n = 5 gives lead 2 and trail 1, returning "ab" and 2 when moving left, or "  ab"
    // and 4 otherwise.
    DWORD align = item->dwFlags & TXF_ALIGN_MASK;
    BOOL moveLeft = align == 0x04 || align == 0x08 || align == 0x0C || align == 0x10;
    int lead = 0, trail = 0;
    // Trailing '\0' bytes count as blanks here. The trail scan stops at lead, so an all-blank text
    // gives lead n and trail 0, which returns 0 when moving left and n otherwise.
    if (!wide) {
        while (lead < n && text[lead] == ' ') lead++;
        while (n - trail > lead && (text[n - 1 - trail] == ' ' || text[n - 1 - trail] == '\0')) trail++;
    } else {
        // Full-width blanks, walking the text character by character.
        BYTE charset = item->bCharset;
        int i = 0;
        while (i + 1 < n && IsWideBlank(text + i)) i += 2;
        lead = i;
        int run = -1;  // start of the run of blanks that reaches the end
        while (i < n) {
            if (i + 1 < n && IsWideBlank(text + i)) {
                if (run < 0) run = i;
                i += 2;
                continue;
            }
            run = -1;
            // A lead byte steps over its trail byte, so a byte pair that straddles two characters
            // is never taken for a blank. Any non-blank character ends the current run.
            i += (iskanjiex((BYTE)text[i], charset) && i + 1 < n) ? 2 : 1;
        }
        // run marks a blank run only if nothing else followed it. "X" then two wide blanks with n
        // = 5 gives run 1 and trail 4.
        trail = run < 0 ? 0 : n - run;
    }
    int length = n - lead - trail;
    if (moveLeft) {
        memmove(text, text + lead, length);
        lead = 0;
    }
    length += lead;  // the kept leading blanks are still in front
    text[length] = '\0';
    return length;
}

// Releases in the reverse of CopyThroughMonoDib's order and touches only handles that are set, so
// a route left part way by a failure is still released.
DibRouteSt::~DibRouteSt()
{
    if (oldBmp) SelectObject(out, oldBmp);
    if (bmp) DeleteObject(bmp);
    if (out) DeleteDC(out);
    if (dibBlock) GlobalUnlock(dib);
    if (dib) GlobalFree(dib);
    if (palette) DeleteObject(palette);
}

// Turns the drawing into a two-colour DIB and writes it into a new bitmap compatible with target.
// The paper is filled black when reversed, white otherwise. On FALSE, whatever was already made
// stays in route for its destructor; on TRUE, route.out holds the result.
BOOL CopyThroughMonoDib(HDC target, HBITMAP drawing, int w, int h, BOOL reversed, DibRouteSt &route)
{
    route.palette = CreateMonoPalette();
    route.dib = route.palette ? BitmapToDibFnH(drawing, route.palette) : NULL;
    route.dibBlock = route.dib ? GlobalLock(route.dib) : NULL;
    if (!route.dibBlock) {
        s_printd("DrawString - BitmapToDib() failed\n");
        return FALSE;
    }
    route.out = CreateCompatibleDC(target);
    route.bmp = route.out ? CreateCompatibleBitmap(target, w, h) : NULL;
    if (!route.bmp) {
        s_printd("DrawString - CreateCompatibleBitmap() failed, LE=%li\n", (long)GetLastError());
        return FALSE;
    }
    route.oldBmp = SelectObject(route.out, route.bmp);
    PatBlt(route.out, 0, 0, w, h, reversed ? BLACKNESS : WHITENESS);
    SetDIBitsToDevice(route.out, 0, 0, w, h, 0, 0, 0, h, GetDibBitsFnPUB(route.dibBlock, DIB_MASKS_APART),
                      (const BITMAPINFO *)route.dibBlock, DIB_RGB_COLORS);
    return TRUE;
}

// Everything DrawStringFnSW takes, released on every path.
struct DrawWork {
    HDC screen = NULL, mem = NULL;
    HBITMAP bmp = NULL;
    HGDIOBJ oldBmp = NULL;
    BOOL fontOpen = FALSE;
    DibRouteSt route;

    // Resources go back in the reverse of how they were taken; route's own destructor runs after
    // this body.
    ~DrawWork()
    {
        if (fontOpen) CloseDeviceFontFnV();
        if (oldBmp) SelectObject(mem, oldBmp);
        if (bmp) DeleteObject(bmp);
        GiveMemoryDc(mem);
        if (screen) ReleaseDC(NULL, screen);
    }
};

static short DrawStringBody(HDC dc, TextItemSt *item, char *text, BOOL sizeFromText, short padKind,
                            BOOL digitsOnly, short *printerType)
{
    FileStampScope stamps;
    if (!item || !text) {
        s_printd("DrawStringFnSW: no item or no text\n");
        return -1;
    }
    // n is the caller's byte count. PrepareText pads or cuts the text to exactly n bytes, and
    // wLength is set back to n after drawing.
    int n = item->wLength;
    PrepareText(item, text, n, padKind, digitsOnly);

    // The extent is zeroed first, so every early return leaves the record with no size.
    item->sWidth = 0;
    item->sHeight = 0;
    if (n == 0) {
        s_printd("DrawStringFnSW: InfoPST->NumUW==0\n");
        return 0;
    }
    // nthctype returning 1 marks a lead byte, so a one-byte text that is only half a character has
    // nothing to draw.
    if (n == 1 && nthctype(text, 0) == 1) {
        s_printd("DrawStringFnSW: a single lead byte\n");
        return 0;
    }

    short x = DmmToDots(item->sX), y = DmmToDots(item->sY);
    item->sX = x;
    item->sY = y;
    item->sLinePitch = DmmToDots(item->sLinePitch);
    item->sCharPitch = DmmToDots(item->sCharPitch);
    WORD charsPerLine = item->wCharsPerLine;
    // The line count is cleared when it is at least n and is restored after drawing.
    if (item->wCharsPerLine >= n) item->wCharsPerLine = 0;

    DrawWork work;
    BOOL rasterPrinter = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER;
    if (rasterPrinter) work.screen = GetDC(NULL);
    work.mem = TakeMemoryDc(rasterPrinter ? work.screen : dc);
    if (!work.mem) {
        s_printd("DrawString - CreateCompatibleDC() failed, LE=%i\n", (int)GetLastError());
        return -1;
    }
    if (CreateUserFontFnSW(work.mem, item, printerType, 0) == -1) {
        s_printd("[ERR]DrawString - CreateUserFont() failed!\n");
        return -1;
    }
    work.fontOpen = TRUE;
    if (padKind == TEXT_PAD_FIXED_CELLS) g_DevFont.bDirection |= 0x80;

    // Without sizeFromText, padKind itself is passed in place of the text pointer. The result
    // packs the width in the low word and the height in the high word.
    DWORD size = GetStringSizeExFnDW(work.mem, item, sizeFromText ? text : (const char *)(INT_PTR)padKind, NULL, 0);
    short w = (short)LOWORD(size), h = (short)HIWORD(size);
    item->sWidth = w;
    item->sHeight = h;
    StrInfoSt *info = NULL;
    // Only full-width padding parses tags. They go into the shared g_StrInfo, which is cleared
    // first; otherwise info stays NULL for DrawLineString.
    if (padKind == TEXT_PAD_FULLWIDTH) {
        memset(&g_StrInfo, 0, sizeof g_StrInfo);
        ParseStrTagsFnV(text, &g_StrInfo, item);
        info = &g_StrInfo;
    }
    if (item->dwFlags & TXF_VERTICAL) VerticalBars(text, item->bCharset);

    BOOL reversed = (item->dwFlags & TXF_REVERSE) != 0;
    work.bmp = CreateCompatibleBitmap(work.mem, w, h);
    if (!work.bmp) {
        s_printd("DrawString - CreateCompatibleBitmap() failed, LE=%li\n", (long)GetLastError());
        return -1;
    }
    work.oldBmp = SelectObject(work.mem, work.bmp);
    PatBlt(work.mem, 0, 0, w, h, reversed ? BLACKNESS : WHITENESS);
    // The item is drawn at the bitmap's origin; its position comes back from x and y at the end.
    item->sX = 0;
    item->sY = 0;

    // After a parse the length is that of the stripped text.
    int length = TrimTextBlanks(item, text, padKind == TEXT_PAD_FULLWIDTH ? item->wLength : n,
                                padKind == TEXT_PAD_FULLWIDTH);
    item->wLength = (WORD)length;
    // Double size doubles the rate along the text, in both the item and the open font, when the
    // trimmed text fits twice into n. For example, n = 10 with length 4 doubles, but length 6 does
    // not.
    if (padKind == TEXT_PAD_FULLWIDTH && (item->dwFlags & TXF_DOUBLE_SIZE) && n >= 2 * length) {
        if (item->dwFlags & TXF_VERTICAL) {
            item->wHeightPercent = (WORD)(item->wHeightPercent * 2);
            g_DevFont.wHeightRate = (WORD)(g_DevFont.wHeightRate * 2);
        } else {
            item->wWidthPercent = (WORD)(item->wWidthPercent * 2);
            g_DevFont.wWidthRate = (WORD)(g_DevFont.wWidthRate * 2);
        }
    }

    if (DrawLineString(work.mem, item, text, info) == -1) {
        s_printd("DrawStringFnSW: draw line string failed\n");
        return -1;
    }

    item->wLength = (WORD)n;
    item->wCharsPerLine = charsPerLine;
    short ax = x, ay = y;
    short sw = w, sh = h;
    // The copy is placed so the anchor is the corner that the direction names, and the extent is
    // returned signed. Direction 2 with anchor (100, 50) and a 40 x 20 drawing copies to (60, 30)
    // and records -40 x -20.
    switch (item->wDirection & TXD_DIRECTION_MASK) {
    case 1: ay -= h; sh = -h; break;
    case 2: ax -= w; ay -= h; sw = -w; sh = -h; break;
    case 3: ax -= w; sw = -w; break;
    }

    HDC source = work.mem;
    // For a raster printer the drawing goes to the printer through a two-colour DIB instead of
    // straight from the memory DC.
    if (rasterPrinter) {
        // A printer gets the drawing as a two-colour DIB.
        SelectObject(work.mem, work.oldBmp);
        work.oldBmp = NULL;
        if (!CopyThroughMonoDib(dc, work.bmp, w, h, reversed, work.route)) return -1;
        // fontOpen is cleared so DrawWork does not close the font a second time.
        CloseDeviceFontFnV();
        work.fontOpen = FALSE;
        source = work.route.out;
    }

    // A display rate other than 1 scales the destination position and size; the source stays w x
    // h.
    double rate = g_Drw.dDispRate;
    if (rate != 1.0)
        StretchBlt(dc, (int)(rate * ax), (int)(rate * ay), (int)(rate * w), (int)(rate * h), source, 0, 0, w, h,
                   SRCCOPY);
    else
        BitBlt(dc, ax, ay, w, h, source, 0, 0, SRCCOPY);

    item->sX = x;
    item->sY = y;
    item->sWidth = sw;
    item->sHeight = sh;
    return 0;
}

TQDRW_API short WINAPI DrawStringFnSW(HDC dc, TextItemSt *item, char *text, BOOL sizeFromText, short padKind,
                                      BOOL digitsOnly, short *printerType)
try {
    // The caller's record as it was given, put back with no extent when the
    // drawing fails part way for want of memory: the call fails and leaves
    // the record as a drawing that never began.
    const TextItemSt given = item ? *item : TextItemSt{};
    try {
        return DrawStringBody(dc, item, text, sizeFromText, padKind, digitsOnly, printerType);
    } catch (...) {
        // given was copied before the conversion to dots, so position, pitches, length and
        // percentages return in the caller's own values.
        if (item) {
            *item = given;
            item->sWidth = item->sHeight = 0;
        }
        return ExportFailed<short>(-1);
    }
} catch (...) {
    return ExportFailed<short>(-1);
}
