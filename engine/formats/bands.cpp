// Blank-band shrink, the items' saved positions and the preview file
// (bands.h).
#include "bands.h"
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "canvas.h"
#include "driver.h"
#include "dibhelpers.h"
#include "heldstate.h"
#include "itemkinds.h"
#include "tqlib.h"
#include "valuepass.h"

namespace {

// Converts format units to dots through UnitToDotFnSW; the value is cast to 16 bits first.
int Dot(int units)
{
    return UnitToDotFnSW((int16_t)units);
}

// SavedGeomSt: u32 saved at 0, u32 polygon copy held at 4, u16 y at 8 and
// u16 height at 10; a polygon keeps its copy's address in the last four.
struct GeomFields {
    uint32_t saved, held;
    int16_t y, h;
    void *copy;
};

// Reads the twelve stored bytes field by field with memcpy, so no alignment is assumed. When held
// is set, the bytes from offset 8 are the copy's address, and y and h then hold those address
// bytes rather than a position.
GeomFields ReadGeom(const SavedGeomSt &g)
{
    GeomFields f = {};
    memcpy(&f.saved, g.bytes, 4);
    memcpy(&f.held, g.bytes + 4, 4);
    memcpy(&f.y, g.bytes + 8, 2);
    memcpy(&f.h, g.bytes + 10, 2);
    if (f.held)
        memcpy(&f.copy, g.bytes + 8, sizeof f.copy);
    return f;
}

// Mirror of ReadGeom: held decides whether offset 8 receives the copy's address or the y and
// height, so a held entry carries no y and height.
void WriteGeom(SavedGeomSt *g, const GeomFields &f)
{
    memcpy(g->bytes, &f.saved, 4);
    memcpy(g->bytes + 4, &f.held, 4);
    if (f.held) {
        memcpy(g->bytes + 8, &f.copy, sizeof f.copy);
    } else {
        memcpy(g->bytes + 8, &f.y, 2);
        memcpy(g->bytes + 10, &f.h, 2);
    }
}

// The pre-print rows follow the label's end.
void SetPrePrintRowsFnV(MacRecSt *r)
{
    // Pre-print rows exist only when the header's flag is exactly 1; otherwise the previous values
    // stay as they are.
    if (r->Header.bPrePrintArea != 1)
        return;
    // Both ends are counted from the label's end in dots, so after a shrink shortens wLabelLength
    // the pre-print strip moves up with it.
    r->PrePrintTop = Dot(r->Header.wLabelLength) - Dot(r->Header.sPrePrintHeight);
    r->PrePrintBottom = Dot(r->Header.wLabelLength);
}

// x at 4, y at 6, width at 8, height at 10 of every positioned body.
struct BoxSt {
    int16_t x, y, w, h;
};

// Fails when the item has fewer than 12 body bytes, so an item without a full box is never moved.
bool ReadBoxFnB(MacRecSt *r, int i, BoxSt *box)
{
    const uint8_t *body = r->ItemBodyFnP(i, 12);
    if (!body || r->Items[i].wBodySize < 12)
        return false;
    memcpy(box, body + 4, sizeof *box);
    return true;
}

// Writes only y (offset 6) and height (offset 10); x and width stay as they are.
void WriteYH(MacRecSt *r, int i, int16_t y, int16_t h)
{
    uint8_t *body = r->ItemBodyFnP(i, 12);
    if (!body)
        return;
    memcpy(body + 6, &y, 2);
    memcpy(body + 10, &h, 2);
}

// The rule every member but the polygon's shares.
void SavePos(MacRecSt *r, int i, int restore, bool hasSomething, int inclusive)
{
    SavedGeomSt &g = r->SavedGeom[i];
    GeomFields f = ReadGeom(g);
    // Restore puts back the y and height kept at save time; saved is cleared first, so a second
    // restore does nothing.
    if (restore) {
        if (!f.saved)
            return;
        f.saved = 0;
        WriteGeom(&g, f);
        WriteYH(r, i, f.y, f.h);
        return;
    }
    BoxSt box;
    // Nothing is kept when the item has nothing to draw or no box, so saved stays 0 and a later
    // restore skips it.
    if (!hasSomething || !ReadBoxFnB(r, i, &box))
        return;
    f.saved = 1;
    f.y = box.y;
    f.h = box.h;
    WriteGeom(&g, f);
    int y = box.y, h = box.h;
    // AdjustForBandsFnV works on ints, and its result is cast back to the 16-bit body fields.
    AdjustForBandsFnV(r, box.x, &y, box.w, &h, inclusive);
    WriteYH(r, i, (int16_t)y, (int16_t)h);
}

const char *FirstPart(MacRecSt *r, int i)
{
    // A missing value is treated as an empty string, so IsEmptyStrFnB gets a real pointer.
    return r->ValuePtr[i] ? r->ValuePtr[i] : "";
}

} // namespace

/* ---- band scan ---- */

void ScanBlankBandsFnV(MacRecSt *r)
{
    // With no band switched on or no print canvas there is nothing to measure, and BandShrink
    // keeps its old values.
    bool any = false;
    for (int b = 0; b < MAC_BANDS; b++)
        any = any || r->BandOn[b];
    if (!any || !r->PrintBitmap)
        return;
    BITMAP bm;
    if (!GetObject(r->PrintBitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    int height = bm.bmHeight;
    // Rows as one bit a dot, white 1, top row first.
    int rowBytes = (bm.bmWidth + 31) / 32 * 4;
    // One extra row, filled with 0xFF (white), lies beyond what GetDIBits fills, so a band end
    // clamped to height reads as a blank row within the buffer.
    std::vector<uint8_t> bits((size_t)(height + 1) * rowBytes, 0xFF);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = bm.bmWidth;
    // A negative height asks for a top-down DIB, so row 0 in bits is the top of the label.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    // colours[0] stays zero (black) and colours[1] is white, so a set bit is a white dot and a
    // blank byte is 0xFF.
    info.colours[1] = {0xFF, 0xFF, 0xFF, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    int got = dc ? GetDIBits(dc, r->PrintBitmap, 0, (UINT)height, bits.data(), (BITMAPINFO *)&info, DIB_RGB_COLORS)
                 : 0;
    if (dc)
        DeleteDC(dc);
    // A partial or failed read leaves BandShrink as it was rather than cutting on incomplete rows.
    if (got != height)
        return;
    int fullBytes = bm.bmWidth / 8, restBits = bm.bmWidth % 8;
    // Selects the used high bits of the last byte: with restBits 3, 0xFF00 >> 3 is 0x1FE0, whose
    // low byte 0xE0 covers the three leftmost dots, so the padding bits past the width are
    // ignored.
    uint8_t restMask = (uint8_t)(0xFF00 >> restBits);
    auto blank = [&](int row) {
        const uint8_t *p = bits.data() + (size_t)row * rowBytes;
        for (int k = 0; k < fullBytes; k++)
            if (p[k] != 0xFF)
                return false;
        return restBits == 0 || (p[fullBytes] & restMask) == restMask;
    };
    auto clampRow = [&](int row) { return row < 0 ? 0 : (row > height ? height : row); };
    // total counts the dots already cut by earlier bands, so the minimum is checked against the
    // label as it shrinks band by band.
    int total = 0, minimum = Dot(BAND_MIN_LENGTH);
    for (int b = 0; b < MAC_BANDS; b++) {
        if (!r->BandOn[b])
            continue;
        int top = clampRow(Dot(r->BandTop[b])), bottom = clampRow(Dot(r->BandBottom[b]));
        int cut = bottom - top;
        // A nonzero BandDir collapses the band from its bottom up: cut is the number of blank rows
        // met before the first inked one. With top 100, bottom 150 and ink first found at row 140,
        // cut is 10; a band with no ink keeps cut = bottom - top.
        if (r->BandDir[b]) {
            for (int row = bottom; row >= top; row--)
                if (!blank(row)) {
                    cut = bottom - row;
                    break;
                }
        } else {
            for (int row = top; row <= bottom; row++)
                if (!blank(row)) {
                    cut = row - top;
                    break;
                }
        }
        // Limits the cut so the label keeps at least the minimum: with a height of 400, 50 dots
        // already cut and a minimum of 300, cut becomes at most 50.
        if (height - cut - total < minimum)
            cut = height - total - minimum;
        // A label already below the shortest length is not lengthened.
        if (cut < 0)
            cut = 0;
        // BandShrink is stored in format units, while total stays in dots.
        r->BandShrink[b] = (uint16_t)DotToUnitFnSW((int16_t)cut);
        total += cut;
    }
}

/* ---- moving one item ---- */

void AdjustForBandsFnV(const MacRecSt *r, int x, int *y, int w, int *h, int inclusive)
{
    int width = r->Header.wLabelWidth;
    // Items lying wholly left of the label (both edges below 1) or wholly right of its width are
    // left in place.
    if ((x < 1 && x + w < 1) || (x > width && x + w >= width))
        return;
    // Local copies of the band ends, because each cut band moves the bands after it up by its
    // shrink, while the record's own values must stay unchanged.
    int top[MAC_BANDS], bottom[MAC_BANDS];
    for (int b = 0; b < MAC_BANDS; b++) {
        top[b] = r->BandTop[b];
        bottom[b] = r->BandBottom[b];
    }
    int yy = *y, hh = *h;
    for (int b = 0; b < MAC_BANDS; b++) {
        int s = r->BandShrink[b];
        if (!r->BandOn[b] || s == 0)
            continue;
        // [c0, c1] is the cut strip: the bottom s units of a band collapsing upward (BandDir),
        // otherwise its top s units.
        int c0 = r->BandDir[b] ? bottom[b] - s : top[b];
        int c1 = r->BandDir[b] ? bottom[b] : top[b] + s;
        // lo and hi are the item's upper and lower edges whatever the sign of the height; end is
        // where the item's part within or above the strip stops.
        int lo = yy < yy + hh ? yy : yy + hh;
        int hi = yy < yy + hh ? yy + hh : yy;
        int end = hi < c1 ? hi : c1;
        // An item starting at or below the strip's end moves up by the whole cut.
        if (lo >= c1) {
            yy -= s;
        } else if (lo > c0) {
            if (!inclusive) {
                yy += c0 - end;
            } else {
                yy += c0 - lo;
                if (hh < 0) {
                    hh = (end - lo) + hh - 1;
                    yy += lo - end;
                } else {
                    hh += (lo - end) + 1;
                }
            }
        } else {
            // Starting above the strip, the item is shortened by its part inside it: with c0 100,
            // c1 120, y 90 and h 50, overlap is 20 and h becomes 30. For a negative height y is
            // the lower edge, so it moves up by the overlap too.
            int overlap = end - c0;
            if (overlap > 0) {
                if (hh < 0) {
                    hh += overlap;
                    yy -= overlap;
                } else {
                    hh -= overlap;
                }
                // Inclusive items get one unit back in the direction of their height.
                if (inclusive)
                    hh += hh < 0 ? -1 : 1;
            }
        }
        // Later bands lie below this one's cut, so their copies move up by s before they are
        // tested.
        for (int k = b + 1; k < MAC_BANDS; k++)
            if (r->BandOn[k]) {
                top[k] -= s;
                bottom[k] -= s;
            }
    }
    *y = yy;
    *h = hh;
}

/* ---- the save/restore family ---- */

void SaveTextPosFnV(MacRecSt *r, int i, int restore)
{
    // Text moves only when its value is not empty.
    SavePos(r, i, restore, !IsEmptyStrFnB(FirstPart(r, i), r->Items[i].wValueLength), 0);
}

void SaveImagePosFnV(MacRecSt *r, int i, int restore)
{
    SavePos(r, i, restore, true, 0);
}

void SaveBarcodePosFnV(MacRecSt *r, int i, int restore)
{
    // A barcode moves only when it has a non-empty value.
    const char *value = r->GetItemValueFnP(i);
    SavePos(r, i, restore, value && value[0], 0);
}

void SaveCodePosFnV(MacRecSt *r, int i, int restore)
{
    const char *value = r->GetItemValueFnP(i);
    const uint8_t *body = r->ItemBodyFnP(i, 26);
    uint16_t length = 0;
    // A code item also needs a nonzero 16-bit length at body offset 24; a body shorter than 26
    // bytes leaves it 0, so the item is not moved.
    if (body && r->Items[i].wBodySize >= 26)
        memcpy(&length, body + 24, 2);
    SavePos(r, i, restore, value && value[0] && length != 0, 0);
}

void SaveLinePosFnV(MacRecSt *r, int i, int restore)
{
    // Lines use the inclusive rule of AdjustForBandsFnV.
    SavePos(r, i, restore, true, 1);
}

void SavePolygonPosFnV(MacRecSt *r, int i, int restore)
{
    // Instead of y and height, the point list is copied to a heap block kept in the entry, and the
    // whole shape moves up without being shortened.
    SavedGeomSt &g = r->SavedGeom[i];
    GeomFields f = ReadGeom(g);
    const uint8_t *countAt = r->ItemBodyFnP(i, 18);
    if (!countAt || r->Items[i].wBodySize < 18)
        return;
    uint16_t count;
    // The point count is the 16-bit value at body offset 16.
    memcpy(&count, countAt + 16, 2);
    size_t bytes = (size_t)count * sizeof(PolygonPointSt);
    // More points than a polygon draws, or points outside the body, are
    // neither copied nor moved.
    if (count > POLYGON_MAX_POINTS || SHAPE_AT_EXTRA + bytes > r->Items[i].wBodySize)
        return;
    uint8_t *points = r->ItemBodyFnP(i, (uint32_t)(SHAPE_AT_EXTRA + bytes));
    if (!points)
        return;
    points += SHAPE_AT_EXTRA;
    if (restore) {
        // Restore copies the saved points back over the body and clears saved; held and the copy
        // stay until ForgetSavedGeometryFnV frees them.
        if (!f.saved)
            return;
        f.saved = 0;
        if (f.held && f.copy)
            memcpy(points, f.copy, bytes);
        WriteGeom(&g, f);
        return;
    }
    // A copy left from an earlier save is freed before a new one is taken.
    if (f.held)
        free(f.copy);
    f.held = 0;
    f.copy = nullptr;
    // At least one byte is requested, so a polygon with no points still gets a non-null copy and
    // counts as saved.
    void *copy = malloc(bytes ? bytes : 1);
    // When allocation fails the entry is written with held 0 and nothing is moved.
    if (!copy) {
        WriteGeom(&g, f);
        return;
    }
    memcpy(copy, points, bytes);
    f.saved = 1;
    f.held = 1;
    f.copy = copy;
    WriteGeom(&g, f);
    if (count == 0)
        return;
    // Points are taken 4 bytes apart with their 16-bit y at offset 2; topmost ends as the smallest
    // y.
    int topmost = INT32_MAX;
    for (unsigned k = 0; k < count; k++) {
        int16_t y;
        memcpy(&y, points + k * 4 + 2, 2);
        topmost = y < topmost ? y : topmost;
    }
    for (int b = 0; b < MAC_BANDS; b++) {
        // The shape moves up by the shrink of every cut band whose bottom is at or above its
        // topmost point; bands it reaches into or lies above are skipped.
        if (!r->BandOn[b] || r->BandShrink[b] == 0 || r->BandBottom[b] > topmost)
            continue;
        for (unsigned k = 0; k < count; k++) {
            int16_t y;
            memcpy(&y, points + k * 4 + 2, 2);
            y = (int16_t)(y - r->BandShrink[b]);
            memcpy(points + k * 4 + 2, &y, 2);
        }
    }
}

void SaveItemPosFnV(MacRecSt *r, int i, int restore)
{
    // Dispatches through the item kind's table; a kind with no savePos member is not moved.
    ItemSavePosFn save = ItemKindFnR(FMT_ITEM_KIND(&r->Items[i])).savePos;
    if (save)
        save(r, i, restore);
}

void ForgetSavedGeometryFnV(MacRecSt *r)
{
    // Copies are freed before the memset erases the only pointers to them.
    for (SavedGeomSt &g : r->SavedGeom) {
        GeomFields f = ReadGeom(g);
        if (f.held)
            free(f.copy);
    }
    memset(r->SavedGeom, 0, sizeof r->SavedGeom);
}

/* ---- shrink and restore ---- */

void ShrinkBlankBandsFnV(MacRecSt *r)
{
    // The scan reads the print canvas drawn at full length, so it comes before SetLabelSizeFnV
    // makes the shorter canvas.
    ScanBlankBandsFnV(r);
    // Old entries are dropped so a later restore touches only items moved by this shrink.
    ForgetSavedGeometryFnV(r);
    // The full length is kept for RestoreBandsFnV; a nonzero value marks a shrink in force.
    r->BandsApplied = r->Header.wLabelLength;
    int cut = 0;
    for (int b = 0; b < MAC_BANDS; b++)
        if (r->BandOn[b])
            cut += r->BandShrink[b];
    // Only bands switched on count toward the cut.
    r->Header.wLabelLength = (uint16_t)(r->Header.wLabelLength - cut);
    // Pre-print rows are recomputed from the shorter length before the canvas is remade.
    SetPrePrintRowsFnV(r);
    SetLabelSizeFnV(r, r->Header.wLabelWidth, r->Header.wLabelLength);
    // Items move only from FirstItem up to the smaller of EndItem and the item count, and below
    // MAC_ITEMS_MAX.
    int end = r->EndItem < r->Header.wItemCount ? r->EndItem : r->Header.wItemCount;
    for (int i = r->FirstItem; i < end && i < MAC_ITEMS_MAX; i++)
        if (IsPrintableItemFnB(r, i))
            SaveItemPosFnV(r, i, 0);
}

void RestoreBandsFnV(MacRecSt *r)
{
    // With BandsApplied 0 no length was kept, so only the canvas is remade and saved items put
    // back.
    if (r->BandsApplied) {
        r->Header.wLabelLength = r->BandsApplied;
        r->BandsApplied = 0;
        SetPrePrintRowsFnV(r);
    }
    SetLabelSizeFnV(r, r->Header.wLabelWidth, r->Header.wLabelLength);
    // Every slot is checked, not only the current item range, so items moved under an earlier
    // range are put back as well.
    for (int i = 0; i < MAC_ITEMS_MAX; i++)
        if (ReadGeom(r->SavedGeom[i]).saved == 1)
            SaveItemPosFnV(r, i, 1);
}

/* ---- preview file ---- */

int16_t MakePreviewFileFnSW(MacRecSt *r)
{
    if (!r->IsLoaded)
        return (int16_t)0xFFFF;
    int16_t drawn;
    {
        // The preview object lives only within the braces, so it ends before the file is written.
        auto preview = PreviewPassOf(r);
        // In partial mode the canvas is not remade or cleared here.
        if (!r->PartialMode)
            SetLabelSizeFnV(r, r->Header.wLabelWidth, r->Header.wLabelLength);
        drawn = DrawItemsFnSW(r, 1, 0);
    }
    if (drawn != 0)
        return (int16_t)0xFFFF;
    // A partial redraw with no dirty rectangles keeps the existing file and its name.
    if (r->PartialMode && HasNoDirtyRectsFnBL(r))
        return 0;
    // The old file is removed and its name cleared first, so a failure below leaves no name
    // pointing at a stale file.
    if (r->PreviewFile[0])
        DeleteFileA(r->PreviewFile);
    r->PreviewFile[0] = '\0';
    char name[MAX_PATH];
    if (!GetTempFileNameFnPUB(name))
        return -1;
    // A name too long for PreviewFile is deleted rather than truncated, so no temporary file is
    // left behind.
    if (strlen(name) >= sizeof r->PreviewFile) {
        DeleteFileA(name);
        return -1;
    }
    strcpy(r->PreviewFile, name);
    // Any positive result of WriteBitmapFile counts as written.
    return WriteBitmapFile(r->PreviewBitmap, r->PreviewFile, nullptr, DIB_MASKS_AS_COLOURS) > 0 ? 1 : -1;
}
