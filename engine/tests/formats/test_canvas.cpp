// Label canvases: sizes in both modes, the colour canvas on its "Buf" file,
// geometry turns, clipping, dirty and item rectangles, the pre-print
// comparison, the stripe bitmap, and the preview geometry. The canvases and
// the stripe are written as BMP files for Pillow.
#include "host.h"
#include "canvas.h"
#include "driver.h"
#include "engine.h"
#include "fmtfixture.h"
#include "preview.h"
#include "dibhelpers.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// Fixture for the canvas tests. Each test gets a fresh record, print data with a density of 100
// and the LM510_200 type, and no ColorFlag key, so canvases are monochrome device bitmaps unless a
// test writes the key itself. TearDown restores all three.
class Canvas : public testing::Test {
protected:
    void SetUp() override
    {
        // A copy of the global print data, which the tests change and TearDown writes back.
        saved_ = g_PrintDataB;
        g_PrintDataB.wDensity = 100;   // a dot per format unit
        g_PrintDataB.wPrinterType = PRT_TYPE_LM510_200;
        // A null value deletes the key, so the canvas code finds no colour setting. TearDown
        // deletes it again after AColourCanvasLivesOnAFileOfItsOwn has set it.
        WritePrivateProfileStringA("System Data", "ColorFlag", nullptr, ZOLGetIniFileName());
        r = NewTestRecord();
    }
    void TearDown() override
    {
        // The record is released before the print data is restored, so its release runs under the
        // settings it was made with.
        r.reset();
        g_PrintDataB = saved_;
        WritePrivateProfileStringA("System Data", "ColorFlag", nullptr, ZOLGetIniFileName());
    }
    // Sets the header size and calls SetLabelSizeFnV, which makes the canvas for the current mode;
    // the tests read PrintBitmap or PreviewBitmap right after it.
    void Size(int width, int length)
    {
        r->Header.wLabelWidth = (uint16_t)width;
        r->Header.wLabelLength = (uint16_t)length;
        SetLabelSizeFnV(r.get(), width, length);
    }
    // GetObject returns 0 for a handle it cannot read. The expectation reports that, and the
    // zeroed BITMAP then fails the caller's size checks.
    static BITMAP Info(HBITMAP b)
    {
        BITMAP info = {};
        EXPECT_NE(GetObjectA(b, sizeof info, &info), 0);
        return info;
    }
    RecordPtr r;

private:
    PrPrintDataSt saved_;
};

TEST_F(Canvas, SizesOfBothCanvases)
{
    // Print canvases pad the width to a multiple of 16 dots and ignore the zoom: 801 becomes 816
    // and 800 stays. Preview canvases scale by the zoom and swap sides for turns 1 and 3: 400 x
    // 600 at 0.5 gives 200 x 300, and turned it gives 300 x 200. Turn 2 keeps the sides, so 401
    // pads to 416.
    struct { int width, length, rotation; double zoom; int printMode, w, h; } cases[] = {
        {801, 1200, 0, 1.0, 1, 816, 1200},
        {800, 1200, 0, 1.0, 1, 800, 1200},
        {400, 600, 0, 0.5, 1, 400, 600},   // printing ignores the zoom
        {400, 600, 1, 0.5, 0, 300, 200},
        {400, 600, 3, 0.5, 0, 300, 200},
        {400, 600, 0, 0.5, 0, 200, 300},
        {401, 600, 2, 1.0, 0, 416, 600},
    };
    for (auto c : cases) {
        // A new record for each case, since a record keeps its canvas while the size stays the
        // same.
        r = NewTestRecord();
        r->Rotation = c.rotation;
        r->Zoom = c.zoom;
        r->PrintMode = (uint32_t)c.printMode;
        Size(c.width, c.length);
        // PrintMode decides which of the two canvases SetLabelSizeFnV made.
        HBITMAP b = c.printMode ? r->PrintBitmap : r->PreviewBitmap;
        ASSERT_NE(b, nullptr) << c.width;
        BITMAP info = Info(b);
        EXPECT_EQ(info.bmWidth, c.w) << c.width << " turn " << c.rotation;
        EXPECT_EQ(info.bmHeight, c.h) << c.width << " turn " << c.rotation;
        EXPECT_EQ(info.bmBitsPixel, 1);
        // A device bitmap, whose rows the labeller driver reads at the
        // width GetObject gives (a DIB section gives whole 32-bit words,
        // GetBitmapBits whole 16-bit words).
        DIBSECTION section = {};
        // For a device bitmap GetObject fills only a BITMAP and returns its size. For a DIB
        // section it returns the size of DIBSECTION, as in the colour test.
        EXPECT_EQ(GetObjectA(b, sizeof section, &section), (int)sizeof(BITMAP)) << c.width << " turn " << c.rotation;
        // Rows are whole 16-bit words: 816 dots give (816 + 15) / 16 * 2 = 102 bytes.
        EXPECT_EQ(info.bmWidthBytes, (c.w + 15) / 16 * 2) << c.width << " turn " << c.rotation;
        // Cleared white.
        HDC dc = c.printMode ? r->PrintDc : r->PreviewDc;
        // The last pixel of the padded width on the last row, so the clearing covered the whole
        // bitmap.
        EXPECT_EQ(GetPixel(dc, c.w - 1, c.h - 1), RGB(255, 255, 255)) << c.width << " turn " << c.rotation;
    }
    // For Pillow: a print canvas with a black square at (10, 20).
    r = NewTestRecord();
    Size(801, 300);
    // BLACKNESS fills the 30 x 30 block at (10, 20) with 0 bits.
    PatBlt(r->PrintDc, 10, 20, 30, 30, BLACKNESS);
    // The bitmap leaves its DC for the write and goes back afterwards, with PrintOldBitmap again
    // holding the handle SelectObject returns.
    SelectObject(r->PrintDc, r->PrintOldBitmap);
    WriteBitmapFile(r->PrintBitmap, (ProgramFolder() + "canvas_print.bmp").c_str(), nullptr, DIB_MASKS_AS_COLOURS);
    r->PrintOldBitmap = (HBITMAP)SelectObject(r->PrintDc, r->PrintBitmap);
}

TEST_F(Canvas, ACanvasIsMadeOnceForTheSameSize)
{
    // Same size keeps the same handle, and a new length makes a bitmap of 700 rows. The preview
    // follows the same rule, with the zoom as part of its size.
    Size(400, 600);
    HBITMAP first = r->PrintBitmap;
    // Called again with nothing changed, it keeps the existing bitmap.
    CreateCanvasFnV(r.get());
    EXPECT_EQ(r->PrintBitmap, first);
    Size(400, 700);
    EXPECT_NE(r->PrintBitmap, nullptr);
    EXPECT_EQ(Info(r->PrintBitmap).bmHeight, 700);
    r->PrintMode = 0;
    r->Zoom = 1.0;
    CreateCanvasFnV(r.get());
    HBITMAP preview = r->PreviewBitmap;
    CreateCanvasFnV(r.get());
    EXPECT_EQ(r->PreviewBitmap, preview);
    // Halving the zoom remakes the preview: 400 * 0.5 = 200 dots wide.
    r->Zoom = 0.5;
    CreateCanvasFnV(r.get());
    EXPECT_EQ(Info(r->PreviewBitmap).bmWidth, 200);
    // Both canvases go, and PrintMode returns to 1 even though the preview was current.
    FreeCanvasesFnV(r.get());
    EXPECT_EQ(r->PrintBitmap, nullptr);
    EXPECT_EQ(r->PreviewBitmap, nullptr);
    EXPECT_EQ(r->PrintMode, 1u);
}

TEST_F(Canvas, AColourCanvasLivesOnAFileOfItsOwn)
{
    // ColorFlag 2 selects the colour canvas: a DIB section whose bits lie in a file named from
    // "Buf".
    WritePrivateProfileStringA("System Data", "ColorFlag", "2", ZOLGetIniFileName());
    r->Zoom = 1.0;
    Size(160, 100);
    ASSERT_NE(r->PrintBitmap, nullptr);
    std::string printBuf = r->PrintBufFile;
    ASSERT_FALSE(printBuf.empty());
    EXPECT_EQ(printBuf.substr(printBuf.rfind('\\') + 1, 3), "Buf");
    EXPECT_TRUE(FileExists(printBuf));
    DIBSECTION dib = {};
    // Only a DIB section makes GetObject return the full DIBSECTION size, unlike the device
    // bitmaps of the first test.
    EXPECT_EQ(GetObjectA(r->PrintBitmap, sizeof dib, &dib), (int)sizeof dib) << "a DIB section";
    EXPECT_EQ(dib.dsBm.bmWidth, 160);

    // The preview's backing file is not its image file.
    strcpy(r->PreviewFile, "preview image");
    r->PrintMode = 0;
    // The preview gets a Buf file of its own, separate from the print one, while PreviewFile, its
    // image name, stays as set.
    CreateCanvasFnV(r.get());
    ASSERT_NE(r->PreviewBitmap, nullptr);
    std::string previewBuf = r->PreviewBufFile;
    EXPECT_NE(previewBuf, printBuf);
    EXPECT_STREQ(r->PreviewFile, "preview image");
    // Freeing one canvas leaves the other's file.
    FreeCanvasFnV(r.get());
    EXPECT_FALSE(FileExists(previewBuf));
    EXPECT_TRUE(FileExists(printBuf));
    memset(r->PreviewFile, 0, sizeof r->PreviewFile);
    // Resetting the record frees the print canvas and deletes its Buf file as well.
    r->ResetRecordFnV();
    EXPECT_FALSE(FileExists(printBuf)) << "no Buf file is left behind";
}

TEST_F(Canvas, GeometryTurnsAndRectangles)
{
    r->LabelWidthDots = 400;
    r->LabelLengthDots = 600;
    // For a 400 x 600 label, turn 1 maps (l, t, r, b) to (t, 400 - r, b, 400 - l), so (10, 20, 30,
    // 40) becomes (20, 370, 40, 390). Turn 2 gives (400 - r, 600 - b, 400 - l, 600 - t), and turn
    // 3 gives (600 - b, l, 600 - t, r).
    struct { int rotation; MacRectSt in, want; } cases[] = {
        {0, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {1, {10, 20, 30, 40}, {20, 370, 40, 390}},
        {2, {10, 20, 30, 40}, {370, 560, 390, 580}},
        {3, {10, 20, 30, 40}, {560, 10, 580, 30}},
        {5, {30, 40, 10, 20}, {10, 20, 30, 40}},   // outside 0 to 3: not turned, ordered
    };
    for (auto c : cases) {
        r->Rotation = c.rotation;
        MacRectSt out;
        // The result comes back with left not past right and top not past bottom, as the turn-5
        // case with swapped corners shows.
        RotateRectFnP(r.get(), &out, c.in.left, c.in.top, c.in.right, c.in.bottom);
        EXPECT_EQ(std::vector<int>({out.left, out.top, out.right, out.bottom}),
                  std::vector<int>({c.want.left, c.want.top, c.want.right, c.want.bottom}))
            << "turn " << c.rotation;
    }

    // The label geometry turns and comes back.
    r->Rotation = 1;
    r->Header.wLabelWidth = 400;
    r->Header.wLabelLength = 600;
    r->Header.wFactorX = 2;
    r->Header.wFactorY = 3;
    r->Header.sOffsetX = 76;
    r->Header.sOffsetY = 78;
    r->Header.sSide80 = 80;
    r->Header.sPrePrintHeight = 82;
    // Turning to 1 swaps width and length, both in dots and in the header, and swaps the two
    // factors. The four side values each move one place: X offset takes the Y offset, Y offset
    // takes sSide80, sSide80 takes the pre-print height, and the pre-print height takes the X
    // offset.
    RotateLabelGeometryFnV(r.get(), 1);
    EXPECT_EQ(r->LabelWidthDots, 600);
    EXPECT_EQ(r->Header.wLabelWidth, 600);
    EXPECT_EQ(r->Header.wFactorX, 3);
    EXPECT_EQ(std::vector<int>({r->Header.sOffsetX, r->Header.sOffsetY, r->Header.sSide80, r->Header.sPrePrintHeight}),
              std::vector<int>({78, 80, 82, 76}));
    // Turning back to 0 puts every value where it started.
    RotateLabelGeometryFnV(r.get(), 0);
    EXPECT_EQ(r->LabelWidthDots, 400);
    EXPECT_EQ(std::vector<int>({r->Header.sOffsetX, r->Header.sOffsetY, r->Header.sSide80, r->Header.sPrePrintHeight}),
              std::vector<int>({76, 78, 80, 82}));
}

TEST_F(Canvas, RectanglesAreClippedToTheLabel)
{
    r->Header.wLabelWidth = 400;
    r->Header.wLabelLength = 600;
    r->Header.sOffsetX = 10;
    r->Header.sOffsetY = 20;
    // The limits run from each offset to offset plus size less one: x from 10 to 10 + 400 - 1 =
    // 409, y from 20 to 619. A rectangle wholly outside collapses to a point on the far corner.
    struct { MacRectSt in, want; } cases[] = {
        {{50, 60, 100, 120}, {50, 60, 100, 120}},
        {{300, 60, 500, 120}, {300, 60, 409, 120}},     // beyond the right edge
        {{0, 0, 5, 5}, {10, 20, 10, 20}},               // before the offsets
        {{450, 700, 480, 800}, {409, 619, 409, 619}},   // wholly outside
    };
    for (auto c : cases) {
        MacRectSt rect = c.in;
        ClipRectFnV(r.get(), &rect);
        EXPECT_EQ(std::vector<int>({rect.left, rect.top, rect.right, rect.bottom}),
                  std::vector<int>({c.want.left, c.want.top, c.want.right, c.want.bottom}))
            << c.in.left << "," << c.in.top;
    }
}

TEST_F(Canvas, DirtyListAndItemRectangles)
{
    // The fake records driver calls, and binding the LM510_200 driver gives the send a driver to
    // call.
    FakeDriver fake;
    ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
    Size(400, 600);
    r->LabellerNo = 2;
    // Not in partial mode: nothing is listed.
    EXPECT_EQ(AddDirtyRectFnSW(r.get(), 1, 2, 3, 4), -1);
    EXPECT_TRUE(HasNoDirtyRectsFnBL(r.get()));
    fake.ClearCalls();
    EXPECT_EQ(SendDirtyRectsFnSW(r.get()), 1);
    EXPECT_TRUE(fake.CallsOf("QvPrSendBmpData").empty());
    r->PartialMode = 1;
    // In partial mode each rectangle gets the next index. The first comes back ordered as
    // [10,20,30,40], and the second is clipped to the 400-dot width, with 450 becoming 399.
    EXPECT_EQ(AddDirtyRectFnSW(r.get(), 30, 40, 10, 20), 0);
    EXPECT_EQ(AddDirtyRectFnSW(r.get(), 390, 0, 450, 5), 1);
    EXPECT_FALSE(HasNoDirtyRectsFnBL(r.get()));
    EXPECT_EQ(SendDirtyRectsFnSW(r.get()), 1);
    auto calls = fake.CallsOf("QvPrSendBmpData");
    ASSERT_EQ(calls.size(), 1u);
    // A single send carries the labeller number and both rectangles.
    EXPECT_NE(calls[0].find("2:[10,20,30,40][390,0,399,5]"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[0].compare(0, 18, "QvPrSendBmpData(2,"), 0) << calls[0];
    // The preview canvas keeps no dirty list, and StoreItemRectFnI returns 0 there instead of 1.
    r->PrintMode = 0;
    EXPECT_EQ(AddDirtyRectFnSW(r.get(), 1, 2, 3, 4), -1);
    EXPECT_EQ(StoreItemRectFnI(r.get(), 0, 1, 2, 3, 4), 0);
    r->PrintMode = 1;
    ClearDirtyRectsFnV(r.get());
    EXPECT_TRUE(HasNoDirtyRectsFnBL(r.get()));

    // Three items: 0 drawn over 1; 2 apart. Erasing 0 whitens its
    // rectangle; its static neighbour 1 is marked, the changing one not.
    r->Header.wItemCount = 4;
    r->FirstItem = 0;
    r->EndItem = 4;
    // The arguments are x, y, width and height, and the stored rectangle includes x + width and y
    // + height. Item 0 covers 10 to 60 across and 10 to 40 down, so items 1 and 3 touch it and
    // item 2 does not.
    EXPECT_EQ(StoreItemRectFnI(r.get(), 0, 10, 10, 50, 30), 1);
    StoreItemRectFnI(r.get(), 1, 40, 30, 20, 20);
    StoreItemRectFnI(r.get(), 2, 200, 200, 10, 10);
    StoreItemRectFnI(r.get(), 3, 20, 20, 5, 5);
    r->RedrawClass[0] = 1;
    r->RedrawClass[3] = 2;
    // A black canvas, so the erase shows as white.
    PatBlt(r->PrintDc, 0, 0, 400, 600, BLACKNESS);
    EraseItemRectFnV(r.get(), 0);
    EXPECT_EQ(GetPixel(r->PrintDc, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(r->PrintDc, 60, 40), RGB(255, 255, 255)) << "the rectangle includes its right and bottom";
    EXPECT_EQ(GetPixel(r->PrintDc, 61, 40), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(r->PrintDc, 9, 10), RGB(0, 0, 0));
    // Item 1 overlaps and is not changing itself, so it gets class 8. Item 3, already class 2, and
    // the distant item 2 keep their values.
    MarkOverlapsFnV(r.get(), 0);
    EXPECT_EQ(std::vector<int>(r->RedrawClass, r->RedrawClass + 4), std::vector<int>({1, 8, 0, 2}));
    // The driver is released so no later test finds it bound.
    UnbindPrinterDriverFnBL(&g_Driver);
}

TEST_F(Canvas, PrePrintAreaIsComparedWithTheLastOne)
{
    Size(160, 100);
    // GivePrePrintArea gives the record a pre-print area over the lower rows of the 100-row
    // canvas.
    GivePrePrintArea(r.get());
    // The white canvas differs from the zeroed buffer, then matches itself.
    EXPECT_TRUE(CheckPrePrintBufFnBL(r.get()));
    EXPECT_FALSE(CheckPrePrintBufFnBL(r.get()));
    // A mark above the area changes nothing; one inside does.
    PatBlt(r->PrintDc, 0, 80, 10, 5, BLACKNESS);
    EXPECT_FALSE(CheckPrePrintBufFnBL(r.get()));
    PatBlt(r->PrintDc, 5, 95, 3, 3, BLACKNESS);
    EXPECT_TRUE(CheckPrePrintBufFnBL(r.get()));
    EXPECT_FALSE(CheckPrePrintBufFnBL(r.get()));
    // With the header's area flag cleared, the check returns false whatever the canvas holds.
    r->Header.bPrePrintArea = 0;
    EXPECT_FALSE(CheckPrePrintBufFnBL(r.get()));
}

TEST_F(Canvas, StripeBitmap)
{
    // Without a print canvas: a blank label of 1000 x 1600 dots.
    r->Header.wLabelWidth = 1000;
    r->Header.wLabelLength = 1600;
    r->Header.sPrePrintHeight = 50;   // set to 0 on the way
    // With no print canvas, the stripe is made at the header's size.
    HBITMAP stripe = MakeStripeBitmapFnH(r.get());
    ASSERT_NE(stripe, nullptr);
    EXPECT_EQ(r->Header.sPrePrintHeight, 0);
    BITMAP info = Info(stripe);
    EXPECT_EQ(info.bmWidth, 1000);
    EXPECT_EQ(info.bmHeight, 1600);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // A memory DC to read pixels from; the old bitmap goes back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, stripe);
    // Two black blocks of 125 x 25 dots: columns 0 to 124 on rows 1575 to 1599, and columns 875 to
    // 999 on rows 1400 to 1424. The pixels just outside each block stay white.
    struct { int x, y; bool black; } pixels[] = {
        {0, 1575, true}, {124, 1599, true}, {125, 1599, false}, {0, 1574, false},
        {875, 1400, true}, {999, 1424, true}, {874, 1400, false}, {875, 1399, false},
    };
    for (auto p : pixels)
        EXPECT_EQ(GetPixel(dc, p.x, p.y), p.black ? RGB(0, 0, 0) : RGB(255, 255, 255)) << p.x << "," << p.y;
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_GT(WriteBitmapFile(stripe, (ProgramFolder() + "stripe_1000x1600.bmp").c_str(), nullptr,
                              DIB_MASKS_AS_COLOURS), 0);

    // From a print canvas, with a pre-print area of 40 rows kept as drawn.
    Size(320, 150);
    r->Header.sPrePrintHeight = 40;
    // The whole canvas is blackened so the stripe made from it shows which rows it keeps.
    PatBlt(r->PrintDc, 0, 0, 320, 150, BLACKNESS);
    stripe = MakeStripeBitmapFnH(r.get());
    ASSERT_NE(stripe, nullptr);
    EXPECT_GT(WriteBitmapFile(stripe, (ProgramFolder() + "stripe_320x150_p40.bmp").c_str(), nullptr,
                              DIB_MASKS_AS_COLOURS), 0);
    // Frees the stripe the record holds and clears its handle.
    DeleteStripeBitmapFnV(r.get());
    EXPECT_EQ(r->StripeBitmap, nullptr);
}

TEST_F(Canvas, PreviewFitAndScroll)
{
    g_PrintDataB.wDensity = 100;
    // The fit zoom is the smaller of box over label on each side, with the label's sides swapped
    // for turns 1 and 3. A 400 x 800 label in an 800 x 400 box gives min(2, 0.5) = 0.5 and a 200 x
    // 400 preview; turned, the label is 800 x 400 and fits at 1.0. Turn 2 swaps nothing: 600 x 900
    // in 300 x 900 gives 0.5.
    struct { int rotation; int boxW, boxH; int width, length; double zoom; int pw, ph; bool scroll; } cases[] = {
        // The label's width lies along the box's width unless turned.
        {0, 400, 800, 400, 800, 1.0, 400, 800, false},
        {0, 800, 400, 400, 800, 0.5, 200, 400, false},
        {1, 800, 400, 400, 800, 1.0, 800, 400, false},
        {3, 400, 400, 400, 800, 0.5, 400, 200, false},
        {2, 300, 900, 600, 900, 0.5, 300, 450, false},
    };
    for (auto c : cases) {
        r = NewTestRecord();
        r->Rotation = c.rotation;
        SetPreviewSizeFnV(r.get(), c.boxW, c.boxH);
        r->Header.wLabelWidth = (uint16_t)c.width;
        r->Header.wLabelLength = (uint16_t)c.length;
        r->LabelWidthDots = (uint16_t)c.width;
        r->LabelLengthDots = (uint16_t)c.length;
        // GetMacZoomFnDB also stores its result as FitZoom and sets ZoomFitted.
        EXPECT_DOUBLE_EQ(GetMacZoomFnDB(r.get()), c.zoom) << c.rotation << " " << c.boxW;
        EXPECT_DOUBLE_EQ(r->FitZoom, c.zoom);
        EXPECT_EQ(r->ZoomFitted, 1u);
        EXPECT_EQ(GetPreviewWidthFnI(r.get()), c.pw);
        EXPECT_EQ(GetPreviewHeightFnI(r.get()), c.ph);
        // At the fitted zoom the preview is no larger than the box, so no scrolling is asked for.
        CheckScrollFnV(r.get());
        EXPECT_EQ(r->NeedsScroll, c.scroll ? 1u : 0u);
        // Zoomed in beyond the fit, the front end scrolls.
        r->Zoom = c.zoom * 2;
        CheckScrollFnV(r.get());
        EXPECT_EQ(r->NeedsScroll, 1u);
    }
}

}  // namespace
