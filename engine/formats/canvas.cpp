// Label canvases and their geometry.
#include "canvas.h"
#include <stdlib.h>
#include <string.h>
#include <new>
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "prdriver.h"
#include "tqlib.h"
#include "trace.h"

// DirtyRects goes to the driver cast to PrRectSt*, which needs both rectangle types to have the
// same size.
static_assert(sizeof(MacRectSt) == sizeof(PrRectSt), "dirty rectangles go to the driver as they are");

namespace {

// The parts of one canvas in the record.
struct CanvasParts {
    // Pointers into the record's fields for one mode, so the helpers create and reset them in
    // place.
    HDC *dc;
    HBITMAP *bitmap, *old;
    HANDLE *file, *mapping;
    char *bufFile;
};

CanvasParts PartsOf(MacRecSt *r, int printMode)
{
    if (printMode)
        return {&r->PrintDc, &r->PrintBitmap, &r->PrintOldBitmap, &r->PrintFileHandle, &r->PrintMapping,
                r->PrintBufFile};
    return {&r->PreviewDc, &r->PreviewBitmap, &r->PreviewOldBitmap, &r->PreviewFileHandle, &r->PreviewMapping,
            r->PreviewBufFile};
}

int Width16(int dots)
{
    // Rounds up to a multiple of 16: 100 dots give 112.
    return (dots + 15) / 16 * 16;
}

int Dot(int units)
{
    return UnitToDotFnSW((int16_t)units);
}

void FreeParts(const CanvasParts &p)
{
    // The original bitmap is selected back first, because GDI does not delete a bitmap still
    // selected into a DC.
    if (*p.dc && *p.old)
        SelectObject(*p.dc, *p.old);
    if (*p.bitmap)
        DeleteObject(*p.bitmap);
    if (*p.mapping)
        CloseHandle(*p.mapping);
    // The file was opened delete-on-close, so closing it removes it; the DeleteFileA below covers
    // a name whose file GetTempFileNameA created but was never opened.
    if (*p.file != INVALID_HANDLE_VALUE)
        CloseHandle(*p.file);
    if (p.bufFile[0])
        DeleteFileA(p.bufFile);
    if (*p.dc)
        DeleteDC(*p.dc);
    *p.dc = nullptr;
    *p.bitmap = *p.old = nullptr;
    *p.mapping = nullptr;
    *p.file = INVALID_HANDLE_VALUE;
    // With every field reset, a second FreeParts on the same parts frees nothing.
    p.bufFile[0] = '\0';
}

// A DIB section on a "Buf" temporary file: colour in the screen's format,
// or monochrome with white at 1.
HBITMAP MakeFileBitmap(HDC screen, bool colour, int width, int height, const CanvasParts &p)
{
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biCompression = BI_RGB;
    if (colour) {
        // A colour canvas takes the screen's planes and bit depth and copies the system palette
        // into the colour table in RGBQUAD order.
        info.header.biPlanes = (WORD)GetDeviceCaps(screen, PLANES);
        info.header.biBitCount = (WORD)GetDeviceCaps(screen, BITSPIXEL);
        PALETTEENTRY entries[256] = {};
        UINT n = GetSystemPaletteEntries(screen, 0, 256, entries);
        for (UINT k = 0; k < n && k < 256; k++)
            info.colours[k] = {entries[k].peBlue, entries[k].peGreen, entries[k].peRed, 0};
    } else {
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.colours[1] = {0xFF, 0xFF, 0xFF, 0};
    }
    // Bytes of pixel data, each row padded to 4 bytes: 1 bit, 100 dots wide and 50 high gives 16 *
    // 50 = 800.
    DWORD size = (DWORD)((info.header.biBitCount * width + 31) / 32 * 4) * (DWORD)height;
    info.header.biSizeImage = size;
    // With 0 as the unique number GetTempFileNameA creates the file, so its name must be deleted
    // on any later failure; FreeParts does that.
    if (!GetTempFileNameA(GetTempPathFnPUB(), "Buf", 0, p.bufFile)) {
        p.bufFile[0] = '\0';
        return nullptr;
    }
    // The system deletes the file once the canvas lets it go, whatever
    // ends the process.
    *p.file = CreateFileA(p.bufFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // Failures return null with the handles made so far left in the parts; the caller frees them
    // through FreeParts.
    if (*p.file == INVALID_HANDLE_VALUE)
        return nullptr;
    static const char zeros[4096] = {};
    // The file is written full of zeros in 4096-byte pieces, so it has the full size behind the
    // mapping before the DIB section is created on it.
    for (DWORD done = 0; done < size;) {
        DWORD n = size - done < sizeof zeros ? size - done : (DWORD)sizeof zeros, wrote = 0;
        if (!WriteFile(*p.file, zeros, n, &wrote, nullptr) || wrote != n)
            return nullptr;
        done += n;
    }
    *p.mapping = CreateFileMappingA(*p.file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    if (!*p.mapping)
        return nullptr;
    void *bits = nullptr;
    // The pixels live in the mapping at offset 0; the bits pointer itself is not kept.
    return CreateDIBSection(screen, (BITMAPINFO *)&info, DIB_RGB_COLORS, &bits, *p.mapping, 0);
}

uint32_t PrinterType()
{
    return g_PrintDataB.wPrinterType;
}

void OrderRect(MacRectSt *rect)
{
    if (rect->left > rect->right) {
        int32_t t = rect->left;
        rect->left = rect->right;
        rect->right = t;
    }
    if (rect->top > rect->bottom) {
        int32_t t = rect->top;
        rect->top = rect->bottom;
        rect->bottom = t;
    }
}

}  // namespace

HBITMAP MakeMonoCanvasFnH(int width, int height)
{
    return CreateBitmap(width, height, 1, 1, nullptr);
}

void CanvasSizeFnV(const MacRecSt *r, int printMode, int *width, int *height)
{
    // A preview turned one or three quarter turns swaps width and length and is not padded;
    // otherwise the width is padded to 16.
    if (!printMode && (r->Rotation == 1 || r->Rotation == 3)) {
        *width = r->LabelLengthDots;
        *height = r->LabelWidthDots;
    } else {
        *width = Width16(r->LabelWidthDots);
        *height = r->LabelLengthDots;
    }
}

void CreateCanvasFnV(MacRecSt *r)
{
    // Each mode has its own cache slot: 0 for the preview, 1 for print.
    int mode = r->PrintMode ? 1 : 0;
    int width, height;
    CanvasSizeFnV(r, mode, &width, &height);
    // The preview is made at its zoomed size, and zoomed no further.
    double zoom = mode ? 1.0 : r->Zoom;
    width = (int)(width * zoom);
    height = (int)(height * zoom);
    CanvasCacheSt &cache = r->CanvasCache;
    int32_t type = (int32_t)PrinterType();
    CanvasParts p = PartsOf(r, mode);
    // An existing bitmap is kept when size, printer type and zoom all match; zoom is compared for
    // the print canvas too.
    if (*p.bitmap && cache.width[mode] == width && cache.height[mode] == height && cache.printerType[mode] == type &&
        cache.zoom[mode] == r->Zoom)
        return;
    // A zero or negative size returns before the cache or the old canvas is touched.
    if (width <= 0 || height <= 0)
        return;
    // The cache is filled before the canvas is made; on failure it is reset to -1 below, so the
    // next call tries again.
    cache.width[mode] = width;
    cache.height[mode] = height;
    cache.printerType[mode] = type;
    cache.zoom[mode] = r->Zoom;
    SetWaitCursorFnV(1);
    if (*p.bitmap || *p.dc)
        FreeParts(p);
    HDC screen = GetDC(g_Engine.OwnerWindow);
    *p.dc = screen ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP bitmap = nullptr;
    if (*p.dc) {
        SetBkMode(*p.dc, TRANSPARENT);
        SetStretchBltMode(*p.dc, BLACKONWHITE);
        // Monochrome labellers first try a plain device bitmap; colour ones, or a failed device
        // bitmap, get the DIB section on a temporary file.
        bool colour = IsColorPrintFnBL(PrinterType()) != FALSE;
        if (!colour)
            bitmap = MakeMonoCanvasFnH(width, height);
        if (!bitmap)
            bitmap = MakeFileBitmap(screen, colour, width, height, p);
    }
    if (bitmap) {
        *p.bitmap = bitmap;
        *p.old = (HBITMAP)SelectObject(*p.dc, bitmap);
        SetBkMode(*p.dc, TRANSPARENT);
        SetStretchBltMode(*p.dc, BLACKONWHITE);
    } else {
        // Whatever parts were made are freed, the buffer file included.
        FreeParts(p);
        cache.width[mode] = cache.height[mode] = cache.printerType[mode] = -1;
        cache.zoom[mode] = -1;
    }
    if (screen)
        ReleaseDC(g_Engine.OwnerWindow, screen);
    SetWaitCursorFnV(0);
    // Shown after the screen DC is released and the wait cursor restored.
    if (!bitmap)
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_CANVAS, nullptr);
}

void FreeCanvasFnV(MacRecSt *r)
{
    SetWaitCursorFnV(1);
    int mode = r->PrintMode ? 1 : 0;
    FreeParts(PartsOf(r, mode));
    // Resetting the cache to -1 makes the next CreateCanvasFnV build a new canvas.
    r->CanvasCache.width[mode] = r->CanvasCache.height[mode] = r->CanvasCache.printerType[mode] = -1;
    r->CanvasCache.zoom[mode] = -1;
    // TargetDc is cleared along with the canvas, so no DC handle is left in it.
    r->TargetDc = nullptr;
    SetWaitCursorFnV(0);
}

void ReleaseCanvasesFnV(MacRecSt *r)
{
    // Unlike FreeCanvasesFnV, PrintMode and the size cache are left as they are.
    for (int mode = 0; mode < 2; mode++)
        FreeParts(PartsOf(r, mode));
    r->TargetDc = nullptr;
}

void FreeCanvasesFnV(MacRecSt *r)
{
    // FreeCanvasFnV acts on the current mode, so PrintMode is switched to free the preview and
    // then the print canvas.
    r->PrintMode = 0;
    FreeCanvasFnV(r);
    r->PrintMode = 1;
    FreeCanvasFnV(r);
}

void ClearCanvasFnV(MacRecSt *r)
{
    if (r->PrintMode) {
        // The print canvas width is padded to 16, so the padding is whitened too.
        if (r->PrintDc)
            PatBlt(r->PrintDc, 0, 0, Width16(r->LabelWidthDots), r->LabelLengthDots, WHITENESS);
        return;
    }
    // The whole canvas: unturned, its width is padded like the print
    // canvas's, and the padding would otherwise show in the preview.
    if (r->PreviewDc)
        PatBlt(r->PreviewDc, 0, 0, r->CanvasCache.width[0], r->CanvasCache.height[0], WHITENESS);
}

void SetLabelSizeFnV(MacRecSt *r, int width, int length)
{
    // A zero width or length leaves the sizes and the canvas unchanged.
    if (!width || !length)
        return;
    r->LabelWidthDots = (uint16_t)Dot(width);
    r->LabelLengthDots = (uint16_t)Dot(length);
    // The canvas is made before it is cleared; ClearCanvasFnV does nothing when no DC exists.
    CreateCanvasFnV(r);
    ClearCanvasFnV(r);
}

void RotateLabelGeometryFnV(MacRecSt *r, int direction)
{
    // Rotation outside 0 to 3 counts as no turn.
    int turns = (r->Rotation >= 0 && r->Rotation <= 3) ? r->Rotation : 0;
    FmtHeaderSt &h = r->Header;
    for (int k = 0; k < turns; k++) {
        uint16_t d = r->LabelWidthDots;
        r->LabelWidthDots = r->LabelLengthDots;
        r->LabelLengthDots = d;
        uint16_t s = h.wLabelWidth;
        h.wLabelWidth = h.wLabelLength;
        h.wLabelLength = s;
        uint16_t f = h.wFactorX;
        h.wFactorX = h.wFactorY;
        h.wFactorY = f;
        // Each turn rotates the four side values one place: direction 1 moves sOffsetY into
        // sOffsetX, sSide80 into sOffsetY, sPrePrintHeight into sSide80 and sOffsetX into
        // sPrePrintHeight; direction 0 runs the other way, so it undoes a call with 1 for the same
        // Rotation.
        int16_t v76 = h.sOffsetX, v78 = h.sOffsetY, v80 = h.sSide80, v82 = h.sPrePrintHeight;
        if (direction) {
            h.sOffsetX = v78;
            h.sOffsetY = v80;
            h.sSide80 = v82;
            h.sPrePrintHeight = v76;
        } else {
            h.sOffsetX = v82;
            h.sOffsetY = v76;
            h.sSide80 = v78;
            h.sPrePrintHeight = v80;
        }
    }
}

MacRectSt *RotateRectFnP(const MacRecSt *r, MacRectSt *out, int l, int t, int rt, int b)
{
    MacRectSt rect = {l, t, rt, b};
    for (int c = 0; c < r->Rotation && c < 4; c++) {
        // Each quarter turn maps (l, t, r, b) to (t, S - l, b, S - r), S alternating between width
        // and length because the sides swap each turn. With Rotation 1 and a width of 100, (10,
        // 20, 30, 40) becomes (20, 90, 40, 70) and is ordered to (20, 70, 40, 90).
        int32_t S = (c & 1) ? r->LabelLengthDots : r->LabelWidthDots;
        rect = {rect.top, S - rect.left, rect.bottom, S - rect.right};
    }
    OrderRect(&rect);
    *out = rect;
    return out;
}

void ClipRectFnV(const MacRecSt *r, MacRectSt *rect)
{
    const FmtHeaderSt &h = r->Header;
    // The label area in dots starts at the header offsets and ends one dot inside, so both bounds
    // are inclusive.
    int x0 = Dot(h.sOffsetX), x1 = Dot(h.wLabelWidth + h.sOffsetX) - 1;
    int y0 = Dot(h.sOffsetY), y1 = Dot(h.wLabelLength + h.sOffsetY) - 1;
    auto clamp = [](int32_t v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // Each low edge is clamped against the high edge first, so the result stays ordered even
    // outside the area: with x1 at 99, left 120 and right 150 both become 99.
    rect->left = clamp(rect->left, x0, rect->right < x1 ? rect->right : x1);
    rect->right = clamp(rect->right, rect->left, x1);
    rect->top = clamp(rect->top, y0, rect->bottom < y1 ? rect->bottom : y1);
    rect->bottom = clamp(rect->bottom, rect->top, y1);
}

void ClearDirtyRectsFnV(MacRecSt *r)
{
    r->DirtyCount = 0;
    memset(r->DirtyRects, 0, sizeof r->DirtyRects);
}

void ClearItemRectsFnV(MacRecSt *r)
{
    memset(r->ItemRects, 0, sizeof r->ItemRects);
}

int16_t AddDirtyRectFnSW(MacRecSt *r, int l, int t, int rt, int b)
{
    // The list holds at most MAC_ITEMS_MAX entries; further rectangles are dropped with -1.
    if (!r->PrintMode || !r->PartialMode || r->DirtyCount >= MAC_ITEMS_MAX)
        return -1;
    MacRectSt &rect = r->DirtyRects[r->DirtyCount];
    rect = {l, t, rt, b};
    OrderRect(&rect);
    ClipRectFnV(r, &rect);
    // The index is returned before DirtyCount counts the new entry.
    return (int16_t)r->DirtyCount++;
}

int StoreItemRectFnI(MacRecSt *r, int i, int x, int y, int w, int h)
{
    if (!r->PrintMode || i < 0 || i >= MAC_ITEMS_MAX)
        return 0;
    MacRectSt &rect = r->ItemRects[i];
    // Right and bottom are x + w and y + h; negative sizes are put in order by OrderRect.
    rect = {x, y, x + w, y + h};
    OrderRect(&rect);
    ClipRectFnV(r, &rect);
    return 1;
}

void EraseItemRectFnV(MacRecSt *r, int i)
{
    if (!r->PartialMode || i < 0 || i >= MAC_ITEMS_MAX)
        return;
    const MacRectSt &rect = r->ItemRects[i];
    if (r->PrintMode) {
        // Rectangles are inclusive, so width and height take one dot more.
        if (r->PrintDc)
            PatBlt(r->PrintDc, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1,
                   WHITENESS);
        return;
    }
    // Item rectangles are in print-canvas coordinates, so for the preview they are turned by
    // Rotation and scaled by Zoom.
    MacRectSt turned;
    RotateRectFnP(r, &turned, rect.left, rect.top, rect.right, rect.bottom);
    double z = r->Zoom;
    if (r->PreviewDc)
        PatBlt(r->PreviewDc, (int)(turned.left * z), (int)(turned.top * z),
               (int)((turned.right - turned.left + 1) * z), (int)((turned.bottom - turned.top + 1) * z), WHITENESS);
}

void MarkOverlapsFnV(MacRecSt *r, int i)
{
    if (i < 0 || i >= MAC_ITEMS_MAX)
        return;
    const MacRectSt &a = r->ItemRects[i];
    for (int j = r->FirstItem; j < r->EndItem && j < MAC_ITEMS_MAX; j++) {
        // Items with any of the low three RedrawClass bits set are skipped; the rest that touch or
        // overlap item i get bit 8, the comparisons being inclusive.
        if (j == i || (r->RedrawClass[j] & 7))
            continue;
        const MacRectSt &b = r->ItemRects[j];
        if (a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom)
            r->RedrawClass[j] |= 8;
    }
}

BOOL HasNoDirtyRectsFnBL(const MacRecSt *r)
{
    return r->DirtyCount == 0 ? TRUE : FALSE;
}

int SendDirtyRectsFnSW(MacRecSt *r)
{
    // With no dirty rectangles nothing is sent, and that counts as success.
    if (r->DirtyCount == 0)
        return 1;
    PrRectListSt list = {r->DirtyCount, (PrRectSt *)r->DirtyRects};
    return DrvSendBmpDataFnI(r->LabellerNo, r->PrintBitmap, 0, &list, 0);
}

BOOL CheckPrePrintBufFnBL(MacRecSt *r)
{
    // The ini setting is read once per process; -1 marks it as not yet read.
    static int logPrePrint = -1;
    if (logPrePrint < 0)
        logPrePrint = (int)GetPrivateProfileIntA("QVUSB", "LOG_PREBUF", 0, "QVUSB.INI");
    if (r->Header.bPrePrintArea != 1 || !r->PrePrintBuf)
        return FALSE;
    // The buffer is zeroed and 64 bytes longer than the compared size; a failed grab is logged,
    // but the comparison still runs on it.
    uint8_t *now = new (std::nothrow) uint8_t[r->PrePrintSize + 64]();
    if (!now)
        return FALSE;
    if (!GrabDcBitsFnBL(r->PrintDc, now, r->PrePrintSize, r->PrePrintLeft, r->PrePrintTop, r->PrePrintRight,
                        r->PrePrintBottom))
        TraceLogFnV("GetPartBmpBufFnBL failed!");
    bool differs = memcmp(now, r->PrePrintBuf, r->PrePrintSize) != 0;
    if (differs && logPrePrint) {
        TraceLogFnV("PrePrint Buffer Different! buflen:%d; x:%d; y:%d; w:%d; h:%d; ", (int)r->PrePrintSize,
                    (int)r->PrePrintLeft, (int)r->PrePrintTop, (int)(r->PrePrintRight - r->PrePrintLeft),
                    (int)(r->PrePrintBottom - r->PrePrintTop));
        DumpPrePrintBufferFnBL(r->PrintDc, now, r->PrePrintSize, r->PrePrintLeft, r->PrePrintTop, r->PrePrintRight,
                               r->PrePrintBottom);
        DumpPrePrintBufferFnBL(r->PrintDc, r->PrePrintBuf, r->PrePrintSize, r->PrePrintLeft, r->PrePrintTop,
                               r->PrePrintRight, r->PrePrintBottom);
    }
    // The new contents replace the old in every case, so the next call compares against this one.
    memcpy(r->PrePrintBuf, now, r->PrePrintSize);
    delete[] now;
    return differs ? TRUE : FALSE;
}

HBITMAP MakeStripeBitmapFnH(MacRecSt *r)
{
    // Any earlier stripe bitmap is deleted first.
    DeleteStripeBitmapFnV(r);
    FmtHeaderSt &h = r->Header;
    BITMAP info = {};
    // With a print canvas, the stripe starts as a monochrome copy of it.
    if (r->PrintBitmap && GetObjectA(r->PrintBitmap, sizeof info, &info)) {
        // A monochrome copy of the print canvas (selected into its own
        // device context).
        r->StripeBitmap = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
        HDC to = r->StripeBitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (to) {
            HGDIOBJ before = SelectObject(to, r->StripeBitmap);
            if (r->PrintDc)
                BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, r->PrintDc, 0, 0, SRCCOPY);
            SelectObject(to, before);
            DeleteDC(to);
        }
    } else {
        // Without one, the labeller's condition is loaded into this record's header and its
        // pre-print height set to 0, so the stripe covers the whole label length.
        PrParaSt para = {};
        int labeller = r->LabellerNo;
        FillPrintRequestFnV(labeller, &para);
        // The condition goes into this record's header, whichever record
        // it is.
        para.pHeader = &h;
        LoadLabellerCondFnV(labeller, &para);
        h.sPrePrintHeight = 0;
        r->StripeBitmap = CreateBitmap(Dot(h.wLabelWidth), Dot(h.wLabelLength), 1, 1, nullptr);
    }
    if (!r->StripeBitmap)
        return nullptr;
    // When the size cannot be read or no DC can be made, the bitmap is returned undrawn.
    if (!GetObjectA(r->StripeBitmap, sizeof info, &info))
        return r->StripeBitmap;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return r->StripeBitmap;
    HGDIOBJ old = SelectObject(dc, r->StripeBitmap);
    int W = info.bmWidth, H = info.bmHeight, P = Dot(h.sPrePrintHeight);
    // Only the rows above the pre-print area, H - P of them, are whitened and drawn on.
    PatBlt(dc, 0, 0, W, H - P, WHITENESS);
    // B is 2/16 of the label width in dots (160 dots give 20); A is 25 when the length outside the
    // pre-print area exceeds 200 dots, otherwise 2/16 of the drawable height.
    int B = Dot(h.wLabelWidth) * 2 / 16;
    int A = Dot(h.wLabelLength - h.sPrePrintHeight) > 200 ? 25 : 2 * (H - P) / 16;
    double x = 0, y = (H - P) - A;
    // Fifteen black blocks B by A are drawn, each half a block right of and half a block above the
    // last, starting at the bottom left of the drawable area: a diagonal staircase.
    for (int k = 0; k < 15; k++) {
        PatBlt(dc, (int)x, (int)y, (int)(B + 0.5), (int)(A + 0.5), BLACKNESS);
        x += B / 2.0;
        y -= A / 2.0;
    }
    // The DC's original object is selected back before the DC is deleted, leaving the bitmap free
    // for the caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    return r->StripeBitmap;
}

void DeleteStripeBitmapFnV(MacRecSt *r)
{
    if (r->StripeBitmap)
        DeleteObject(r->StripeBitmap);
    // Null afterwards, so a second call deletes nothing.
    r->StripeBitmap = nullptr;
}
