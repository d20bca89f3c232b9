// The blank-band shrink of the liner-less labeller: items moved or
// shortened by the cut strips, blank rows measured in the print canvas
// with the shortest label kept, shrink and restore giving back the format
// exactly; and the preview files.
#include "host.h"
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "bands.h"
#include "canvas.h"
#include "driver.h"
#include "engine.h"
#include "filebytes.h"
#include "fmtload.h"
#include "tqlib.h"
#include "itemfixture.h"
#include "prdriver.h"
#include "testutil.h"
#include "dibhelpers.h"
#include "valuepass.h"

using namespace itemfix;

namespace {

ShapeItemSt Box(int x, int y, int w, int h, uint32_t kind = SHF_BOX)
{
    ShapeItemSt s = {};
    s.dwFlags = kind;
    s.sX = (int16_t)x;
    s.sY = (int16_t)y;
    s.sWidth = (int16_t)w;
    s.sHeight = (int16_t)h;
    s.wLineWidth = 5;
    return s;
}

template <typename T> Body BodyOf(const T &rec, size_t size = sizeof(T))
{
    Body b(size);
    memcpy(&b.b[0], &rec, sizeof rec);
    return b;
}

// A record of 400 x length format units, a dot a unit, printing.
class Bands : public testing::Test {
protected:
    // The files the outside check opens, in a folder of their own that each
    // run starts empty.
    static std::string Out() { return ProgramFolder() + "bands_out"; }
    static void SetUpTestSuite()
    {
        RemoveTree(Out());
        CreateDirectoryA(Out().c_str(), nullptr);
    }
    void SetUp() override
    {
        saved_ = g_PrintDataB;
        g_PrintDataB.wDensity = 100;
        g_PrintDataB.wPrinterType = PRT_TYPE_LM510_200;
    }
    void TearDown() override
    {
        r.reset();
        g_PrintDataB = saved_;
    }
    void Make(int length)
    {
        r = NewRecord();
        r->IsOpen = 1;
        r->PrintMode = 1;
        r->Header.wLabelWidth = 400;
        r->Header.wLabelLength = (uint16_t)length;
        SetLabelSizeFnV(r.get(), 400, length);
    }
    void Band(int b, int top, int bottom, int dir)
    {
        r->BandOn[b] = 1;
        r->BandTop[b] = (uint16_t)top;
        r->BandBottom[b] = (uint16_t)bottom;
        r->BandDir[b] = (uint8_t)dir;
    }
    int Add(unsigned kind, const Body &body, uint16_t len = 0)
    {
        int i = AddItem(r.get(), kind, len, body, ITEM_FLAG_PRINT);
        r->EndItem = r->Header.wItemCount;
        return i;
    }
    int CanvasHeight() const
    {
        BITMAP bm = {};
        GetObjectA(r->PrintBitmap, sizeof bm, &bm);
        return bm.bmHeight;
    }
    Record r;

private:
    PrPrintDataSt saved_;
};

TEST_F(Bands, ItemsMovedOrShortenedByTheCutStrips)
{
    Make(500);
    // Band 0 cuts [100, 150] (counted down from its top); band 1, up from
    // its bottom, cuts [370, 400], which the first cut moves to [320, 350].
    Band(0, 100, 200, 0);
    Band(1, 300, 400, 1);
    r->BandShrink[0] = 50;
    r->BandShrink[1] = 30;
    struct { const char *name; int x, y, w, h, inclusive, wantY, wantH; } cases[] = {
        {"above both", 10, 20, 50, 30, 0, 20, 30},
        {"below the first strip", 10, 160, 50, 20, 0, 110, 20},
        {"below both", 10, 405, 50, 20, 0, 325, 20},
        {"between them, clear of the second", 10, 360, 50, 10, 0, 310, 10},
        {"reaching into the strip from above", 10, 80, 50, 40, 0, 80, 20},
        {"... upward from y", 10, 120, 50, -40, 0, 100, -20},
        {"... a line with its end point", 10, 80, 50, 40, 1, 80, 21},
        {"... upward, with its end point", 10, 120, 50, -40, 1, 100, -21},
        {"starting inside the strip", 10, 120, 50, 50, 0, 70, 50},
        {"starting inside, a line", 10, 120, 50, 50, 1, 100, 21},
        {"left of the label", -60, 160, 50, 20, 0, 160, 20},
        {"right of the label", 401, 160, 50, 20, 0, 160, 20},
    };
    for (auto &c : cases) {
        int y = c.y, h = c.h;
        AdjustForBandsFnV(r.get(), c.x, &y, c.w, &h, c.inclusive);
        EXPECT_EQ(y, c.wantY) << c.name;
        EXPECT_EQ(h, c.wantH) << c.name;
    }
    // The band table itself is not moved.
    EXPECT_EQ(r->BandTop[1], 300);
}

// Blank rows of each band, measured in the print canvas: a blank band is
// cut whole while the label stays 28 mm long; marks end the cut.
TEST_F(Bands, BlankRowsMeasured)
{
    struct { const char *name; int length, top, bottom, dir, markTop, markRows; uint16_t want; } cases[] = {
        {"blank band, long label", 500, 100, 200, 0, -1, 0, 100},
        {"blank band, label of 30 mm", 300, 100, 200, 0, -1, 0, 20},
        {"label under 28 mm: nothing cut", 250, 100, 200, 0, -1, 0, 0},
        {"a mark, counted down from the top", 500, 100, 200, 0, 150, 10, 50},
        {"a mark, counted up from the bottom", 500, 100, 200, 1, 150, 10, 41},
        {"a mark on the band's first row", 500, 100, 200, 0, 100, 1, 0},
        {"band beyond the label's end", 300, 250, 400, 0, -1, 0, 20},
    };
    for (auto &c : cases) {
        Make(c.length);
        Band(0, c.top, c.bottom, c.dir);
        if (c.markTop >= 0)
            PatBlt(r->PrintDc, 30, c.markTop, 300, c.markRows, BLACKNESS);
        ScanBlankBandsFnV(r.get());
        EXPECT_EQ(r->BandShrink[0], c.want) << c.name;
    }
    // Two bands: the second is cut only down to the shortest label.
    Make(400);
    Band(0, 50, 100, 0);
    Band(1, 200, 300, 1);
    ScanBlankBandsFnV(r.get());
    EXPECT_EQ(r->BandShrink[0], 50);
    EXPECT_EQ(r->BandShrink[1], 70);
}

// Shrink then restore: the label length, the canvas, the pre-print rows and
// every item body (polygon points included) are those of before.
TEST_F(Bands, ShrinkAndRestoreExactly)
{
    Make(600);
    r->Header.bPrePrintArea = 1;
    r->Header.sPrePrintHeight = 50;
    Band(0, 100, 200, 0);
    Band(2, 300, 350, 1);
    int above = Add(ITEM_KIND_BOX, BodyOf(Box(20, 20, 100, 60)));
    int below = Add(ITEM_KIND_BOX, BodyOf(Box(20, 400, 100, 60)));
    // A picture with nothing to show reaches into the first band.
    ImageItemSt picture = {};
    picture.sX = 200;
    picture.sY = 80;
    picture.sWidth = 50;
    picture.sHeight = 60;
    int into = Add(ITEM_KIND_IMAGE, BodyOf(picture), 10);
    int hidden = AddItem(r.get(), ITEM_KIND_BOX, 0, BodyOf(Box(20, 450, 100, 60)), 0);
    r->EndItem = r->Header.wItemCount;
    ShapeItemSt poly = Box(0, 0, 0, 0, SHF_FILLED);
    poly.wParam1 = 3;
    Body pb = BodyOf(poly, SHAPE_AT_EXTRA + 12);
    int16_t pts[6] = {250, 500, 350, 500, 300, 560};
    memcpy(&pb.b[SHAPE_AT_EXTRA], pts, sizeof pts);
    int polygon = Add(ITEM_KIND_POLYGON, pb);
    ASSERT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
    std::vector<uint8_t> before(r->Data, r->Data + r->Header.dwDataSize);
    // The shrunk and restored canvases, with the sizes they must have.
    FILE *sizes = fopen((Out() + "\\canvas_sizes.txt").c_str(), "w");
    ASSERT_NE(sizes, nullptr);
    auto keep = [&](const char *name, int height) {
        EXPECT_GT(WriteBitmapFile(r->PrintBitmap, (Out() + "\\" + name).c_str(), nullptr, DIB_MASKS_AS_COLOURS), 0)
            << name;
        fprintf(sizes, "%s 400 %d\n", name, height);
    };

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ShrinkBlankBandsFnV(r.get());
        EXPECT_EQ(r->BandShrink[0], 100);
        EXPECT_EQ(r->BandShrink[2], 50);
        EXPECT_EQ(r->BandsApplied, 600);
        EXPECT_EQ(r->Header.wLabelLength, 450);
        EXPECT_EQ(CanvasHeight(), 450);
        EXPECT_EQ(r->PrePrintTop, 400);
        EXPECT_EQ(r->PrePrintBottom, 450);
        auto at = [&](int i) { return (const ShapeItemSt *)r->GetItemDataFnP(i); };
        EXPECT_EQ(at(above)->sY, 20);
        EXPECT_EQ(at(below)->sY, 250);
        EXPECT_EQ(at(into)->sY, 80);
        EXPECT_EQ(at(into)->sHeight, 20) << "shortened by its part in the cut";
        EXPECT_EQ(at(hidden)->sY, 450) << "an item not printed stays";
        int16_t moved[6];
        memcpy(moved, r->GetItemDataFnP(polygon) + SHAPE_AT_EXTRA, sizeof moved);
        EXPECT_EQ(moved[1], 350);
        EXPECT_EQ(moved[5], 410);
        if (round == 0)
            keep("shrunk.bmp", 450);

        RestoreBandsFnV(r.get());
        EXPECT_EQ(r->BandsApplied, 0);
        EXPECT_EQ(r->Header.wLabelLength, 600);
        EXPECT_EQ(CanvasHeight(), 600);
        EXPECT_EQ(r->PrePrintTop, 550);
        EXPECT_EQ(r->PrePrintBottom, 600);
        EXPECT_EQ(std::vector<uint8_t>(r->Data, r->Data + r->Header.dwDataSize), before);
        ASSERT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
        if (round == 0)
            keep("restored.bmp", 600);
    }
    fclose(sizes);
    ForgetSavedGeometryFnV(r.get());
}

// A format closed while its label is shrunk takes its bands and the saved
// positions with it: a default format loaded next (whose header's bands
// are never read) has no band, and its polygon keeps its own points.
TEST_F(Bands, AClosedFormatTakesItsBandsAlong)
{
    Make(600);
    Band(0, 100, 200, 0);
    ShapeItemSt poly = Box(0, 0, 0, 0, SHF_FILLED);
    poly.wParam1 = 3;
    Body pb = BodyOf(poly, SHAPE_AT_EXTRA + 12);
    int16_t pts[6] = {250, 500, 350, 500, 300, 560};
    memcpy(&pb.b[SHAPE_AT_EXTRA], pts, sizeof pts);
    ASSERT_EQ(Add(ITEM_KIND_POLYGON, pb), 0);
    ASSERT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
    ShrinkBlankBandsFnV(r.get());
    ASSERT_EQ(r->BandsApplied, 600);

    r->ResetRecordFnV();
    EXPECT_EQ(std::vector<uint32_t>(r->BandOn, r->BandOn + MAC_BANDS), std::vector<uint32_t>(MAC_BANDS, 0));
    EXPECT_EQ(r->BandsApplied, 0);
    EXPECT_EQ(std::string((const char *)r->SavedGeom, sizeof r->SavedGeom).find_first_not_of('\0'), std::string::npos)
        << "a saved position is left";

    // The default format: liner-less, with a band in its header, and a
    // polygon of 40 points as its first item.
    ScratchDir dir{"bands_default"};
    FmtBytes f('3', PRT_TYPE_LM510LL);
    PutU16(f.header, 36, 400);
    PutU16(f.header, 38, 600);
    PutU16(f.header, 86, 0xFFFF);
    f.header[884] = (char)0xFF;
    PutU16(f.header, 976, 300);
    ShapeItemSt many = Box(0, 0, 0, 0, SHF_FILLED);
    many.wParam1 = 40;
    std::string body((size_t)SHAPE_AT_EXTRA + 40 * 4, '\0');
    memcpy(&body[0], &many, sizeof many);
    for (int k = 0; k < 40; k++) {
        PutU16(body, SHAPE_AT_EXTRA + 4 * (size_t)k, (unsigned)(10 + k));
        PutU16(body, SHAPE_AT_EXTRA + 4 * (size_t)k + 2, (unsigned)(300 + k));
    }
    f.Item(ITEM_KIND_POLYGON, body, ITEM_FLAG_PRINT);
    std::string path = dir.file("DEFAULT.FMT");
    ASSERT_TRUE(WriteBytes(path, f.Bytes()));
    WritePrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", path.c_str(), ZOLGetIniFileName());
    r->IsOpen = 1;
    int16_t loaded = OpenFormatFnSW(r.get(), path.c_str());
    WritePrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", nullptr, ZOLGetIniFileName());
    ASSERT_EQ(loaded, 0);
    EXPECT_EQ(std::vector<uint32_t>(r->BandOn, r->BandOn + MAC_BANDS), std::vector<uint32_t>(MAC_BANDS, 0));
    RestoreBandsFnV(r.get());
    EXPECT_TRUE(std::string((const char *)r->GetItemDataFnP(0), body.size()) == body) << "the polygon's points";
}

// The preview file: a BMP of the label's dots times the zoom, its axes
// exchanged for quarter turns; a partial redraw that changed nothing keeps
// the file.
TEST_F(Bands, PreviewFiles)
{
    struct { int rotation; double zoom; int w, h; } cases[] = {
        {0, 1.0, 400, 300}, {0, 0.5, 200, 150}, {1, 0.5, 150, 200}, {3, 1.0, 300, 400},
    };
    FILE *out = fopen((Out() + "\\preview_sizes.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (auto &c : cases) {
        Make(300);
        r->Rotation = c.rotation;
        r->Zoom = c.zoom;
        Add(ITEM_KIND_BOX, BodyOf(Box(20, 20, 100, 60, SHF_FILLED_BOX)));
        ASSERT_EQ(MakePreviewFileFnSW(r.get()), 1) << c.rotation;
        EXPECT_EQ(r->PrintMode, 1u);
        std::string file = r->PreviewFile;
        ASSERT_FALSE(file.empty());
        HBITMAP b = (HBITMAP)LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        ASSERT_NE(b, nullptr) << file;
        BITMAP bm = {};
        GetObjectA(b, sizeof bm, &bm);
        DeleteObject(b);
        EXPECT_EQ(bm.bmWidth, c.w) << c.rotation << " " << c.zoom;
        EXPECT_EQ(bm.bmHeight, c.h) << c.rotation << " " << c.zoom;
        // A copy for the outside check, with the size it must have.
        std::string copy = Out() + "\\preview_" + std::to_string(c.rotation) + "_" +
                           std::to_string((int)(c.zoom * 10)) + ".bmp";
        CopyFileA(file.c_str(), copy.c_str(), FALSE);
        fprintf(out, "%s %d %d\n", copy.substr(copy.rfind('\\') + 1).c_str(), c.w, c.h);

        // Partial redraw with nothing changed: the file stays as it is.
        r->PartialMode = 1;
        r->DirtyCount = 0;
        EXPECT_EQ(MakePreviewFileFnSW(r.get()), 0);
        EXPECT_EQ(std::string(r->PreviewFile), file);
        r->PartialMode = 0;
        // A new file each time; the old one is deleted.
        ASSERT_EQ(MakePreviewFileFnSW(r.get()), 1);
        EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileA(r->PreviewFile);
        r->PreviewFile[0] = '\0';
    }
    fclose(out);
    Make(300);
    r->IsLoaded = 0;
    EXPECT_EQ(MakePreviewFileFnSW(r.get()), (int16_t)0xFFFF);
}

} // namespace
