// Text items drawn exactly as the TQ3K printers rasterise them: the text is
// prepared like a device-font item, handed whole to the printer rasteriser
// into a 1-bit memory bitmap and copied to the host's device context. Items
// that the printer turns differently from the rasteriser are rasterised
// unturned and the finished bitmap is turned afterwards.
#include "textint.h"
#include <string.h>
#include <utility>

namespace {

// The turning area of finished items; a larger bitmap gets an area of its own.
const size_t kTurnArea = 327680;
BYTE s_turnArea[kTurnArea];

inline BOOL IsOutlineFace(const char *face)
{
    return strcmp(face, "ＭＳ ゴシック") == 0 || strcmp(face, "ＭＳ 明朝") == 0;
}

// Whether the text holds a ^X pair: the reverse attribute that the
// rasterisers give the whole item. Pairs are read as the printers read
// them, two bytes a pair and kanji characters skipped whole.
BOOL HoldsReversePair(const BYTE *text, int len, BOOL kanji)
{
    for (int i = 0; len - i >= 2 && text[i];) {
        if (kanji && iskanji(text[i]) && text[i + 1]) {
            i += 2;
            continue;
        }
        if (text[i] == '^' && text[i + 1] && strchr(kanji ? "BXKUMDRFH" : "BXKUMDR", text[i + 1])) {
            if (text[i + 1] == 'X') return TRUE;
            i += 2;
            continue;
        }
        i++;
    }
    return FALSE;
}

// Cut, control bytes and padding of the text to n bytes.
void PrepareText(TextItemSt *item, char *text, int n, BOOL kanji, BOOL numeric)
{
    int length = lstrlenA(text);
    if (length > n && (item->dwFlags & TXF_ALIGN_MASK) == TXF_KEEP_RIGHT_END) memmove(text, text + length - n, n);
    for (int i = 0; i < n; i++)
        if (text[i] == '\t' || text[i] == '\n' || text[i] == '\r') text[i] = ' ';
    int s = lstrlenA(text);
    if (kanji) {
        for (int i = 0; i < n; i += 2)
            if (text[i] == '\0' || i > s) {
                text[i] = (char)0x81;
                if (i + 1 < n) text[i + 1] = 0x40;
            }
    } else if (numeric) {
        // Control pairs stay with their caret; every other byte that is no
        // part of a number becomes a blank.
        for (int i = 0; i < n; i++) {
            if (i > s) {
                text[i] = ' ';
            } else if (!IsNumericCharFnB((BYTE)text[i])) {
                if (text[i] == '^' && i + 1 < n && i + 1 < s && TQIsRomaEscChar((BYTE)text[i + 1]))
                    i++;
                else
                    text[i] = ' ';
            }
        }
    } else {
        for (int i = 0; i < n; i++)
            if (text[i] == '\0' || i > s) text[i] = ' ';
    }
    text[n] = '\0';
}

struct Messages {
    const char *getBuffer, *getBits, *getBuffer2, *getBits2, *getBuffer3, *getBits3;
};
const Messages kRomanMessages = {
    "<TQ3000> DrawRoma 01: GetBuffer failed, LE=%d.\r\n", "<TQ3000> DrawRoma 02: GetBMPB failed, LE=%d.\r\n",
    "<TQ3000> DrawRoma 03: GetBuffer failed, LE=%d.\r\n", "<TQ3000> DrawRoma 04: GetBMPB failed, LE=%d.\r\n",
    "<TQ3000> DrawRoma 05: GetBuffer failed, LE=%d.\r\n", "<TQ3000> DrawRoma 06: GetBMPB failed, LE=%d.\r\n",
};
const Messages kKanjiMessages = {
    "<TQReWrite> POL: GetBuffer failed, LE=%d.\r\n", "<TQReWrite> POL: GetBMPB failed, LE=%d.\r\n",
    kRomanMessages.getBuffer2, kRomanMessages.getBits2, kRomanMessages.getBuffer3, kRomanMessages.getBits3,
};

// A zeroed movable block, locked while it lives.
struct Block {
    HGLOBAL mem = NULL;
    BYTE *p = NULL;
    explicit Block(size_t n)
    {
        mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
        p = mem ? (BYTE *)GlobalLock(mem) : NULL;
    }
    ~Block()
    {
        if (p) GlobalUnlock(mem);
        if (mem) GlobalFree(mem);
    }
};

// Everything one drawing takes, released on every path.
struct EmuWork {
    HDC mem = NULL, under = NULL;
    HBITMAP bmp = NULL, underBmp = NULL;
    HGDIOBJ oldBmp = NULL, oldUnderBmp = NULL;
    HGDIOBJ oldFont = NULL;  // the DC's own font while a Windows font is selected
    BOOL fontOpen = FALSE, keepFont = FALSE;

    ~EmuWork()
    {
        if (oldFont) {
            DeleteObject(SelectObject(mem, oldFont));
            g_UserFontResult = 0;
        }
        if (fontOpen && !keepFont) CloseDeviceFontFnV();
        if (oldBmp) SelectObject(mem, oldBmp);
        if (bmp) DeleteObject(bmp);
        if (oldUnderBmp) SelectObject(under, oldUnderBmp);
        if (underBmp) DeleteObject(underBmp);
        if (under) DeleteDC(under);
        GiveMemoryDc(mem);
    }
};

// Turns the item's bitmap by dir quarter turns; FALSE after a logged failure.
BOOL TurnBitmap(EmuWork &work, int w, int h, int dir, const Messages &msg)
{
    LONG size = MONO_ROW_BYTES(w) * h;
    Block bits(size + 32);
    if (!bits.p) {
        s_printd(msg.getBuffer, (int)GetLastError());
        return FALSE;
    }
    if (GetBitmapBits(work.bmp, size, bits.p) != size) {
        s_printd(msg.getBits, (int)GetLastError());
        return FALSE;
    }
    int tw = (dir & 1) ? h : w, th = (dir & 1) ? w : h;
    size_t need = (size_t)MONO_ROW_BYTES(tw) * th;
    // A bitmap too big for the turning area is turned in one of its size.
    Block own(need + 32 > kTurnArea ? need + 32 : 0);
    BYTE *area = s_turnArea;
    if (need + 32 > kTurnArea) {
        if (!own.p) {
            s_printd(msg.getBuffer, (int)GetLastError());
            return FALSE;
        }
        area = own.p;
    } else {
        memset(s_turnArea, 0, kTurnArea);
    }
    RotateImageFnV((WORD)w, (WORD)h, bits.p, area, (WORD)dir);
    HBITMAP turned = CreateBitmap(tw, th, 1, 1, area);
    if (!turned) {
        s_printd("DrawString - CreateCompatibleBitmap() failed, LE=%li\n", (long)GetLastError());
        return FALSE;
    }
    SelectObject(work.mem, turned);
    DeleteObject(work.bmp);
    work.bmp = turned;
    return TRUE;
}

// Combines the item with what the target holds under it: every rendered
// byte becomes NOT rendered XOR target, so paper leaves the target as it
// is and ink inverts it.
BOOL CombineBackground(EmuWork &work, HDC dc, int ax, int ay, int w, int h, const Messages &msg)
{
    double rate = g_Drw.dDispRate;
    work.under = CreateCompatibleDC(work.mem);
    work.underBmp = work.under ? CreateCompatibleBitmap(work.mem, w, h) : NULL;
    if (!work.underBmp) {
        s_printd("DrawString - CreateCompatibleBitmap() failed, LE=%li\n", (long)GetLastError());
        return FALSE;
    }
    work.oldUnderBmp = SelectObject(work.under, work.underBmp);
    if (rate != 1.0)
        StretchBlt(work.under, 0, 0, w, h, dc, (int)(rate * ax), (int)(rate * ay), (int)(rate * w), (int)(rate * h),
                   SRCCOPY);
    else
        BitBlt(work.under, 0, 0, w, h, dc, ax, ay, SRCCOPY);
    LONG size = MONO_ROW_BYTES(w) * h;
    Block mine(size + 32);
    if (!mine.p) {
        s_printd(msg.getBuffer2, (int)GetLastError());
        return FALSE;
    }
    if (GetBitmapBits(work.bmp, size, mine.p) != size) {
        s_printd(msg.getBits2, (int)GetLastError());
        return FALSE;
    }
    Block theirs(size + 32);
    if (!theirs.p) {
        s_printd(msg.getBuffer3, (int)GetLastError());
        return FALSE;
    }
    if (GetBitmapBits(work.underBmp, size, theirs.p) != size) {
        s_printd(msg.getBits3, (int)GetLastError());
        return FALSE;
    }
    for (LONG i = 0; i < size; i++) mine.p[i] = (BYTE)(~mine.p[i] ^ theirs.p[i]);
    SetBitmapBits(work.bmp, size, mine.p);
    return TRUE;
}

short DrawEmulated(HDC dc, TextItemSt *item, char *text, BOOL kanji, BOOL numeric, short *printerType)
{
    FileStampScope stamps;
    if (!item || !text) {
        s_printd("DrawStringTQ3K: no item or no text\n");
        return -1;
    }
    BOOL emptyOnEntry = text[0] == '\0';
    int n = item->wLength;
    PrepareText(item, text, n, kanji, numeric);
    if (n == 0) {
        s_printd("DrawStringTQ3K: InfoPST->NumUW==0\n");
        return 0;
    }
    if (n == 1 && nthctype(text, 0) == 1) {
        s_printd("DrawStringTQ3K: a single lead byte\n");
        return 0;
    }

    short x = DmmToDots(item->sX), y = DmmToDots(item->sY);
    item->sX = x;
    item->sY = y;
    item->sLinePitch = DmmToDots(item->sLinePitch);
    item->sCharPitch = DmmToDots(item->sCharPitch);
    WORD charsPerLine = item->wCharsPerLine;
    if (item->wCharsPerLine >= n) item->wCharsPerLine = 0;

    EmuWork work;
    work.mem = TakeMemoryDc(dc);
    if (!work.mem) {
        s_printd("DrawString - CreateCompatibleDC() failed, LE=%i\n", (int)GetLastError());
        return -1;
    }
    if (kanji) {
        // The outline faces are drawn with the Windows fonts of their names.
        if (strcmp(item->szFaceName, "アウトライン ゴシック") == 0) strcpy(item->szFaceName, "ＭＳ ゴシック");
        else if (strcmp(item->szFaceName, "アウトライン 明朝") == 0) strcpy(item->szFaceName, "ＭＳ 明朝");
    }
    if (CreateUserFontFnSW(work.mem, item, printerType, 0) == -1) {
        s_printd("[ERR]DrawString - CreateUserFont() failed!\n");
        return -1;
    }
    work.fontOpen = TRUE;
    // A raster printer keeps the device font open for the items that follow.
    work.keepFont = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER;

    WORD options = item->prt.wPrtOptions;
    BOOL boxFromWH = (options & TXP_LAYOUT_MASK) == TXP_LAYOUT_BOX;
    BOOL clearedBox = boxFromWH && (item->sWidth == 0 || item->sHeight == 0);
    if (clearedBox) item->prt.wPrtOptions &= (WORD)~TXP_LAYOUT_MASK;

    int dir = item->wDirection & TXD_DIRECTION_MASK;
    BOOL outline = kanji && IsOutlineFace(item->szFaceName);
    BOOL turn = FALSE;
    if (dir != 0) {
        BOOL odd = (dir & 1) != 0;
        if (kanji) {
            UINT control = GetKJStringControlFlgFnV((const BYTE *)text, n);
            turn = ((item->dwFlags & TXF_DOUBLE_SIZE) && odd) ||
                   ((options & TXP_BOX_MODE) && boxFromWH && (options & TXP_VALIGN_MASK) && odd) ||
                   (item->dwFlags & TXF_VERTICAL) || (control & (0x02 | 0x80 | 0x100)) || outline;
        } else {
            UINT control = GetRMStringControlFlgFnV((const BYTE *)text, n);
            turn = ((options & TXP_BOX_MODE) && (options & TXP_PROPORTIONAL) && (dir == 1 || dir == 2)) ||
                   (control & 0x02);
        }
    }
    if (turn) item->wDirection = (WORD)(item->wDirection & ~TXD_DIRECTION_MASK);
    if (outline) {
        // The outline glyphs come from the Windows font in the memory DC;
        // the font slot then keeps the device font open between glyphs.
        INT_PTR slot = g_UserFontResult;
        if (CreateWindowFontFnSW(work.mem, item) == 0) work.oldFont = (HGDIOBJ)g_UserFontResult;
        else g_UserFontResult = slot;
    }

    DWORD size = kanji ? GetStringSizeExFnDW(work.mem, item, text, NULL, 0)
                       : GetStringSizeFnDW(work.mem, item, NULL, numeric);
    short w = (short)LOWORD(size), h = (short)HIWORD(size);
    item->sWidth = w;
    item->sHeight = h;
    if (kanji && (item->dwFlags & TXF_VERTICAL)) VerticalBars(text, item->bCharset);
    // A bitmap of the fresh memory DC is 1-bit: the turning reads its bits
    // as such.
    work.bmp = CreateCompatibleBitmap(work.mem, w, h);
    if (!work.bmp) {
        s_printd("DrawString - CreateCompatibleBitmap() failed, LE=%li\n", (long)GetLastError());
        return -1;
    }
    work.oldBmp = SelectObject(work.mem, work.bmp);
    PatBlt(work.mem, 0, 0, w, h, WHITENESS);
    item->sX = 0;
    item->sY = 0;
    BOOL combine = (item->prt.wPrtOptions & TXP_BACKGROUND) && emptyOnEntry;

    int length = TrimTextBlanks(item, text, n, kanji);
    item->wLength = (WORD)length;

    switch (item->wDirection & TXD_DIRECTION_MASK) {
    case 1: case 3: item->sX = w; break;
    case 2: item->sX = w; item->sY = h; break;
    }
    BOOL reverseTag = HoldsReversePair((const BYTE *)text, length, kanji);
    if (kanji) {
        if (DrawKanjiStr(work.mem, item, text, reverseTag) == -1) {
            s_printd("DrawKanjiStrFnSW: draw Kenji string failed\n");
            return -1;
        }
    } else if (DrawRomanStr(work.mem, item, text, numeric, reverseTag) == -1) {
        s_printd("DrawRomanStrFnSW: Draw Roma string failed\n");
        return -1;
    }

    item->wLength = (WORD)n;
    item->wCharsPerLine = charsPerLine;
    item->wDirection = (WORD)((item->wDirection & ~TXD_DIRECTION_MASK) | dir);
    if (clearedBox) item->prt.wPrtOptions = (WORD)((item->prt.wPrtOptions & ~TXP_LAYOUT_MASK) | TXP_LAYOUT_BOX);
    const Messages &msg = kanji ? kKanjiMessages : kRomanMessages;
    if (turn) {
        if (!TurnBitmap(work, w, h, dir, msg)) return -1;
        if (dir & 1) std::swap(w, h);
    }
    short ax = x, ay = y, sw = w, sh = h;
    switch (dir) {
    case 1: ay -= h; sh = -h; break;
    case 2: ax -= w; ay -= h; sw = -w; sh = -h; break;
    case 3: ax -= w; sw = -w; break;
    }
    if (combine && !CombineBackground(work, dc, ax, ay, w, h, msg)) return -1;

    double rate = g_Drw.dDispRate;
    if (rate != 1.0)
        StretchBlt(dc, (int)(rate * ax), (int)(rate * ay), (int)(rate * w), (int)(rate * h), work.mem, 0, 0, w, h,
                   SRCCOPY);
    else
        BitBlt(dc, ax, ay, w, h, work.mem, 0, 0, SRCCOPY);

    item->sX = x;
    item->sY = y;
    item->sWidth = sw;
    item->sHeight = sh;
    return 0;
}

}  // namespace

TQDRW_API short WINAPI DrawStringTQ3K_ROMA_FnSW(HDC dc, TextItemSt *item, char *text, DWORD reserved, BOOL numeric,
                                                short *printerType)
try {
    (void)reserved;
    return DrawEmulated(dc, item, text, FALSE, numeric, printerType);
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API short WINAPI DrawStringTQ3K_KANJI_FnSW(HDC dc, TextItemSt *item, char *text, DWORD reserved1,
                                                 DWORD reserved2, DWORD reserved3, short *printerType)
try {
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    return DrawEmulated(dc, item, text, TRUE, FALSE, printerType);
} catch (...) {
    return ExportFailed<short>(-1);
}
