// Label bitmaps to a labeller: the whole label and rectangles packed as the
// labeller takes them (a set bit black), the refusals that send nothing,
// the print request that may follow; and the firmware download.
#include "driverhost.h"
#include <stdio.h>
#include <string.h>
#include <functional>
#include "childtest.h"
#include "qvusb_hooks.h"
#include "fmtfile.h"
#include "testutil.h"
#include "dibhelpers.h"
#include "modulealloc.h"

namespace {

class Bitmaps : public DriverTest {};

// The test picture: diagonal stripes, a frame on the last column and row.
bool Black(int x, int y, int w, int h) { return (x * 7 + y * 3) % 5 == 0 || x == w - 1 || y == h - 1; }

// A monochrome bitmap of the picture (0 = black in a bitmap's bits); the
// bits past the width are white.
HBITMAP Picture(int w, int h)
{
    const int stride = (w + 15) / 16 * 2;
    std::vector<uint8_t> bits((size_t)stride * h, 0xFF);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (Black(x, y, w, h)) bits[(size_t)y * stride + x / 8] &= (uint8_t)~(0x80 >> (x % 8));
    return CreateBitmap(w, h, 1, 1, bits.data());
}

// The picture in a 1-bit DIB section (index 0 black), as the engine's
// fallback canvas and some hosts hand it in: its rows run bottom up in
// 32-bit words, while GetBitmapBits gives them top down in 16-bit words.
HBITMAP DibPicture(int w, int h)
{
    void *bits = nullptr;
    HBITMAP bmp = MonoDibSection(w, h, &bits);
    if (!bmp) return nullptr;
    const int stride = (w + 31) / 32 * 4;
    uint8_t *rows = (uint8_t *)bits;
    memset(rows, 0xFF, (size_t)stride * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (Black(x, y, w, h)) rows[(size_t)(h - 1 - y) * stride + x / 8] &= (uint8_t)~(0x80 >> (x % 8));
    return bmp;
}

// What the labeller must receive for the rectangle: one bit per pixel from
// the left edge, a set bit black, rows padded to whole bytes with clear bits.
std::string Expected(int w, int h, int left, int top, int right, int bottom, int padTo = 0)
{
    const int rowBytes = padTo ? padTo : (right - left + 8) / 8;
    std::string data;
    for (int y = top; y <= bottom; y++) {
        std::string row((size_t)rowBytes, '\0');
        for (int x = left; x <= right; x++)
            if (Black(x, y, w, h)) row[(size_t)(x - left) / 8] |= (char)(0x80 >> ((x - left) % 8));
        data += row;
    }
    return data;
}

std::string Fields(int x1, int y1, int x2, int y2, int mode)
{
    char f[20];
    snprintf(f, sizeof f, "%04d%04d%04d%04d%d", x1, y1, x2, y2, mode);
    return f;
}

std::string TestFolder()
{
    return ProgramFolder();
}

}  // namespace

// A whole label: its rows inverted, as wide as the bitmap; x2 from the
// stored label width at the labeller's density, rounded half up.
TEST_F(Bitmaps, WholeLabel)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    struct {
        int width, height;
        int labelWidth;    // tenths of a millimetre
        bool dpi300;
        int x2;
    } cases[] = {
        {560, 20, 700, false, 559},
        {53, 7, 703, false, 561},    // 562.4 dots
        {61, 9, 707, false, 565},    // 565.6 dots
        {847, 5, 706, true, 846},    // 847.2 dots
        {8, 1, 7, true, 7},          // 8.4 dots
    };
    for (auto &c : cases) {
        FmtHeaderSt header = {};
        header.wLabelWidth = (uint16_t)c.labelWidth;
        PrParaSt para = {};
        para.pHeader = &header;
        QvPrSetPrtPara(0, &para, 1);
        char dpi = c.dpi300 ? '1' : '0';
        QvPrIoControl(0, PRIO_SET_300DPI, &dpi, 0);
        HBITMAP bmp = Picture(c.width, c.height);
        rig[0].ClearRecords();
        EXPECT_EQ(QvPrSendBmpData(0, bmp, 0, nullptr, 0), 1) << c.width;
        const std::vector<SimRecord> r = rig[0].Requests();
        ASSERT_EQ(r.size(), 1u) << c.width;
        // The bits past the width are the bitmap's padding, whatever it holds.
        std::string got = r[0].bytes;
        const int rowBytes = (c.width + 7) / 8;
        if (c.width % 8 && got.size() == 29 + (size_t)rowBytes * c.height)
            for (int y = 0; y < c.height; y++) got[29 + (size_t)y * rowBytes + rowBytes - 1] &= (char)(0xFF00 >> (c.width % 8));
        const std::string data = Expected(c.width, c.height, 0, 0, c.width - 1, c.height - 1);
        EXPECT_EQ(got, LabellerFrame(0, "0021", Fields(0, 0, c.x2, c.height - 1, 0) + data)) << c.width;
        DeleteObject(bmp);
    }
}

// Rectangles: lefts that are no multiple of 8, narrow and wide, a rectangle
// on the last column, one pixel, the two kinds that are skipped.
TEST_F(Bitmaps, Rectangles)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const int w = 53, h = 41;
    HBITMAP bmp = Picture(w, h);
    PrRectSt rects[] = {
        {0, 0, 52, 4},      // the whole width: the last column
        {3, 2, 20, 6},      // left 3: shifted
        {45, 30, 52, 40},   // left 45 up to the last column and row
        {9, 2, 9, 2},       // one pixel
        {10, 10, 11, 40},   // right = left + 1: skipped
        {5, 1, 20, 2},      // bottom = top + 1: skipped
        {15, 0, 15, 40},    // one column
        {17, 5, 40, 5},     // one row, 24 pixels
        {5, 20, 52, 22},    // rows of 6 bytes shifted, up to the last column
        {11, 23, 50, 25},   // rows of 5 bytes shifted, within the row
    };
    PrRectListSt list = {(int32_t)(sizeof rects / sizeof rects[0]), rects};
    rig[0].ClearRecords();
    EXPECT_EQ(QvPrSendBmpData(0, bmp, 0, &list, 0), 1);
    std::vector<std::string> want;
    for (const PrRectSt &r : rects) {
        if (r.lRight == r.lLeft + 1 || r.lBottom == r.lTop + 1) continue;
        want.push_back(LabellerFrame(0, "0021",
                                     Fields(r.lLeft, r.lTop, r.lRight, r.lBottom, 1) +
                                         Expected(w, h, r.lLeft, r.lTop, r.lRight, r.lBottom)));
    }
    std::vector<std::string> got;
    for (const SimRecord &r : rig[0].Requests()) got.push_back(r.bytes);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(got[i], want[i]) << "rectangle " << i;
    DeleteObject(bmp);
}

// DIB sections of widths whose rows of 16-bit words are shorter than their
// rows of 32-bit words (33, 40, 48), and two whose are not: whole and as
// rectangles, every label arrives with its dots.
TEST_F(Bitmaps, DibSectionsOfEveryWidth)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const int h = 11;
    for (int w : {33, 40, 48, 32, 50}) {
        FmtHeaderSt header = {};
        header.wLabelWidth = (uint16_t)(w * 5 / 4);   // tenths of a millimetre: w dots at 8 a millimetre
        PrParaSt para = {};
        para.pHeader = &header;
        QvPrSetPrtPara(0, &para, 1);
        char dpi = '0';
        QvPrIoControl(0, PRIO_SET_300DPI, &dpi, 0);
        HBITMAP bmp = DibPicture(w, h);
        ASSERT_NE(bmp, nullptr) << w;
        rig[0].ClearRecords();
        EXPECT_EQ(QvPrSendBmpData(0, bmp, 0, nullptr, 0), 1) << w;
        PrRectSt rects[] = {{0, 0, w - 1, h - 1}, {w - 9, 3, w - 1, 7}};
        PrRectListSt list = {2, rects};
        EXPECT_EQ(QvPrSendBmpData(0, bmp, 0, &list, 0), 1) << w;
        std::vector<std::string> want = {
            LabellerFrame(0, "0021", Fields(0, 0, w - 1, h - 1, 0) + Expected(w, h, 0, 0, w - 1, h - 1))};
        for (const PrRectSt &r : rects)
            want.push_back(LabellerFrame(0, "0021", Fields(r.lLeft, r.lTop, r.lRight, r.lBottom, 1) +
                                                        Expected(w, h, r.lLeft, r.lTop, r.lRight, r.lBottom)));
        std::vector<std::string> got;
        for (const SimRecord &r : rig[0].Requests()) got.push_back(r.bytes);
        EXPECT_EQ(got, want) << w;
        DeleteObject(bmp);
    }
}

// Refused before anything goes out: no bitmap of one bit per pixel, an
// object that is no bitmap, a rectangle outside the bitmap or turned over,
// a payload too large for the send buffer. A failing rectangle ends the
// list.
TEST_F(Bitmaps, RefusalsSendNothing)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    HBITMAP small = Picture(53, 41);
    HBITMAP colour = CreateBitmap(16, 4, 1, 8, nullptr);
    HBITMAP huge = CreateBitmap(4800, 500, 1, 1, nullptr);   // 300,000 bytes of rows
    // A font reads as a BITMAP of its own fields: planes and bits per pixel
    // 1 from its weight, 2^31 - 16 dots wide from its width, 7 rows from its
    // escapement. Sized as a bitmap it would ask for 1.8 GB.
    LOGFONTA lf = {};
    lf.lfHeight = 12;
    lf.lfWidth = 0x7FFFFFF0;
    lf.lfEscapement = 7;
    lf.lfOrientation = 0x10000000;
    lf.lfWeight = 0x10001;
    strcpy(lf.lfFaceName, "Arial");
    HBITMAP font = (HBITMAP)CreateFontIndirectA(&lf);
    BITMAP seen = {};
    ASSERT_EQ(GetObjectA(font, sizeof seen, &seen), (int)sizeof seen);
    ASSERT_EQ(seen.bmPlanes * 100 + seen.bmBitsPixel, 101);
    PrRectSt good = {0, 0, 7, 7};
    struct {
        const char *what;
        HBITMAP bmp;
        std::vector<PrRectSt> rects;   // empty: the whole label
    } cases[] = {
        {"eight bits per pixel", colour, {}},
        {"payload over the send buffer", huge, {}},
        {"rectangle past the right edge", small, {good, {40, 0, 53, 5}}},
        {"rectangle past the bottom", small, {good, {0, 30, 8, 41}}},
        {"negative left", small, {good, {-1, 0, 8, 5}}},
        {"right below left", small, {good, {20, 0, 12, 5}}},
        {"bottom above top", small, {good, {0, 9, 8, 3}}},
        {"rectangle over the send buffer", huge, {good, {0, 0, 4799, 499}}},
        {"a font", font, {good}},
    };
    for (auto &c : cases) {
        rig[0].ClearRecords();
        PrRectListSt list = {(int32_t)c.rects.size(), c.rects.data()};
        EXPECT_EQ(QvPrSendBmpData(0, c.bmp, 0, c.rects.empty() ? nullptr : &list, 1), 0) << c.what;
        Pump(20);
        EXPECT_TRUE(rig[0].Requests().empty()) << c.what;
    }
    // Nothing was sized from the font.
    EXPECT_EQ(DriverLog().find("no memory"), std::string::npos) << DriverLog();
    // A rectangle the labeller refuses ends the list there.
    PrRectSt two[] = {good, {8, 0, 15, 7}};
    PrRectListSt list = {2, two};
    rig[0].ClearRecords();
    rig[0].Script("0021", LabellerSim::kGarble);
    EXPECT_EQ(QvPrSendBmpData(0, small, 0, &list, 1), 0);
    EXPECT_EQ(rig[0].RequestCodes(), std::vector<std::string>{"0021"});
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 0);
    DeleteObject(small);
    DeleteObject(colour);
    DeleteObject(huge);
    DeleteObject(font);
}

// No memory for a labeller's buffer of fetched bits (the host's address
// space is taken): the call fails and the host goes on. A child runs it,
// whose address space it fills.
TEST_F(Bitmaps, NoRoomForTheBitsFailsTheCall)
{
    EXPECT_TRUE(ChildTestPasses("Bitmaps.DISABLED_NoRoomForTheBitsInChild", 120000));
}

TEST_F(Bitmaps, DISABLED_NoRoomForTheBitsInChild)
{
    HBITMAP big = CreateBitmap(16000, 12000, 1, 1, nullptr);   // 24,000,000 bytes of rows
    ASSERT_NE(big, nullptr);
    // Every block of address space reserved, down to pieces of 1 MB; the
    // last few pieces given back, so that small allocations still find room.
    std::vector<void *> taken;
    for (SIZE_T size = (SIZE_T)256 << 20; size >= ((SIZE_T)1 << 20); size /= 2)
        while (void *block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) taken.push_back(block);
    for (int i = 0; i < 8 && !taken.empty(); i++) {
        VirtualFree(taken.back(), 0, MEM_RELEASE);
        taken.pop_back();
    }
    PrRectSt rect = {0, 0, 7, 7};
    PrRectListSt list = {1, &rect};
    const int result = QvPrSendBmpData(0, big, 0, &list, 0);
    for (void *block : taken) VirtualFree(block, 0, MEM_RELEASE);
    EXPECT_EQ(result, 0);
    // Refused for want of room, not for want of a link further on.
    EXPECT_NE(DriverLog().find("no memory for the 24000000 bytes"), std::string::npos) << DriverLog();
    DeleteObject(big);
}

// The print request that follows a bitmap sent with the print flag, and
// its four characters from their arguments and the cassette print flag.
TEST_F(Bitmaps, PrintAfterTheBitmap)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const char m86 = rig[0].Requests()[2].bytes[12 + 86];
    HBITMAP bmp = Picture(16, 4);
    rig[0].ClearRecords();
    EXPECT_EQ(QvPrSendBmpData(0, bmp, 0, nullptr, 1), 1);
    ASSERT_EQ(rig[0].RequestCodes(), (std::vector<std::string>{"0021", "0025"}));
    const char d = m86 == '0' || m86 == '2' ? m86 : '1';
    EXPECT_EQ(rig[0].Requests()[1].bytes, LabellerFrame(0, "0025", std::string("001") + d));
    DeleteObject(bmp);
}

// The images the labeller received, for the outside check against the
// bitmaps they came from: each PBM beside the BMP of its source and the
// rectangle it shows.
TEST_F(Bitmaps, ImagesForTheOutsideCheck)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    // The folder starts empty: nothing of an earlier run is judged.
    const std::string folder = TestFolder() + "sent_images";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    rig[0].SetImageFolder(folder);
    std::string manifest;
    int image = 0;
    struct {
        int w, h, labelWidth;
        std::vector<PrRectSt> rects;
    } cases[] = {
        {560, 120, 700, {}},
        {203, 77, 254, {}},
        {203, 77, 254, {{0, 0, 202, 76}, {3, 5, 130, 40}, {191, 60, 202, 76}, {77, 3, 77, 70}}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        auto &c = cases[i];
        FmtHeaderSt header = {};
        header.wLabelWidth = (uint16_t)c.labelWidth;
        PrParaSt para = {};
        para.pHeader = &header;
        QvPrSetPrtPara(0, &para, 1);
        char dpi = '0';
        QvPrIoControl(0, PRIO_SET_300DPI, &dpi, 0);
        HBITMAP bmp = Picture(c.w, c.h);
        const std::string bmpName = folder + "\\source" + std::to_string(i) + ".bmp";
        ASSERT_NE(WriteBitmapFile(bmp, bmpName.c_str(), nullptr, DIB_MASKS_AS_COLOURS), 0);
        PrRectListSt list = {(int32_t)c.rects.size(), c.rects.data()};
        ASSERT_EQ(QvPrSendBmpData(0, bmp, 0, c.rects.empty() ? nullptr : &list, 0), 1);
        std::vector<PrRectSt> shown = c.rects;
        if (shown.empty()) shown.push_back({0, 0, c.w - 1, c.h - 1});
        for (const PrRectSt &r : shown) {
            char line[256];
            snprintf(line, sizeof line, "sim0_%d.pbm source%d.bmp %ld %ld %ld %ld\n", image++, (int)i, (long)r.lLeft,
                     (long)r.lTop, (long)r.lRight, (long)r.lBottom);
            manifest += line;
        }
        DeleteObject(bmp);
    }
    ASSERT_TRUE(WriteBytes(folder + "\\images.txt", manifest));
}

// ---- allocations that fail ----

namespace {

// The codes of the requests a labeller received, a whole label's bitmap
// request as "0021 whole" when it carried every dot of the picture of
// w x h (the bits past the width are the bitmap's padding, whatever it
// holds), else as "0021 in part".
std::vector<std::string> CodesAndDots(LabellerSim &sim, int w, int h)
{
    const std::string dots = Expected(w, h, 0, 0, w - 1, h - 1);
    const size_t rowBytes = (size_t)(w + 7) / 8;
    std::vector<std::string> out;
    for (const SimRecord &r : sim.Requests()) {
        std::string code = r.Code();
        if (code == "0021") {
            std::string got = r.Payload().size() > 17 ? r.Payload().substr(17) : std::string();
            if (w % 8 && got.size() == dots.size())
                for (size_t y = 0; y < (size_t)h; y++) got[y * rowBytes + rowBytes - 1] &= (char)(0xFF00 >> (w % 8));
            code += got == dots ? " whole" : " in part";
        }
        out.push_back(code);
    }
    return out;
}

}  // namespace

// The driver's exports whose path makes a buffer (a label's bits fetched
// from a bitmap whose rows are padded, and rectangles), each allocation of
// the driver made to fail in turn: the call gives its failure answer with
// nothing of the label sent and the labeller's own density and label
// header back, and with no failure left its whole label. Each row's
// picture is twice as tall as the one before, so that the labeller's
// buffer of fetched bits has to grow in every row. Run in a child of this
// program: what the driver would throw past its exports would end it.
TEST_F(Bitmaps, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    Rig rig(1);
    InitWith(rig, '1', '0');
    char on = '1';
    QvPrIoControl(0, PRIO_SET_ENABLE, &on, 0);
    // A label of 64 x 8 mm with its pre-print area, the labeller's own.
    FmtHeaderSt stored = {};
    stored.wLabelWidth = 640;
    stored.wLabelLength = 80;
    stored.bPrePrintArea = 1;
    PrParaSt storedPara = {};
    storedPara.pHeader = &stored;
    ASSERT_EQ(QvPrSetPrtPara(0, &storedPara, 0), 1);
    // The labeller's own label from a bitmap whose rows are not padded,
    // which goes without a buffer of fetched bits.
    HBITMAP unpadded = CreateBitmap(64, 8, 1, 1, nullptr);
    rig[0].ClearRecords();
    ASSERT_EQ(QvPrSendBmpData(0, unpadded, 0, nullptr, 0), 1);
    const std::string own = rig[0].Requests().back().bytes;
    const WORD ownType = QvPrGetPrintType(0);
    // Another label, for a test print at 300 dpi.
    FmtHeaderSt other = {};
    other.wLabelWidth = 320;
    other.wLabelLength = 100;
    other.wPrtType = PRT_TYPE_LM510_300;
    PrParaSt otherPara = {};
    otherPara.pHeader = &other;

    const int w = 53;   // rows of 7 bytes, padded to 8
    enum { RECTS, WHOLE, TEST_PRINT, CALL_CODE, FEED, FEED_RESULT, CASSETTE, ROWS };
    int heights[ROWS];
    HBITMAP pictures[ROWS];
    for (int k = 0; k < ROWS; k++) {
        heights[k] = 10 << k;
        pictures[k] = Picture(w, heights[k]);
    }
    const HBITMAP engineOwn = rig.window.label;
    int row = 0;
    // Each try of a row starts from the labeller's own label; rows of the
    // engine's label have it answer with the row's picture.
    auto start = [&](int k, bool engine) {
        row = k;
        rig[0].ClearRecords();
        rig.window.events.clear();
        QvPrSetPrtPara(0, &storedPara, 0);
        QvPrPrintNotify(0, 1, "");
        rig.window.label = engine ? pictures[k] : engineOwn;
    };
    typedef std::vector<std::string> V;
    auto sent = [&] { return CodesAndDots(rig[0], w, heights[row]); };
    // A failed call sent the requests before its bitmap, and the labeller
    // keeps its own density and label.
    auto failedAfter = [&](const V &before) {
        EXPECT_EQ(sent(), before);
        EXPECT_EQ(QvPrGetPrintType(0), ownType);
        rig[0].ClearRecords();
        EXPECT_EQ(QvPrSendBmpData(0, unpadded, 0, nullptr, 0), 1);
        EXPECT_EQ(rig[0].Requests().back().bytes, own) << "the labeller's own label";
        return false;
    };
    const int rectsH = heights[RECTS];
    PrRectSt rects[2] = {{0, 0, w - 1, rectsH - 1}, {3, 2, 20, 6}};
    PrRectListSt list = {2, rects};
    ModuleAllocFailure fail("QVPRVTR.dll");
    ASSERT_TRUE(fail.ok()) << "QVPRVTR.dll imports no malloc that can be replaced";
    SweepAllocations(fail, {
        {"QvPrSendBmpData of rectangles", [&] { start(RECTS, false); },
         [&] {
             if (!QvPrSendBmpData(0, pictures[RECTS], 0, &list, 0)) return failedAfter({});
             V got;
             for (const SimRecord &r : rig[0].Requests()) got.push_back(r.bytes);
             EXPECT_EQ(got, (V{LabellerFrame(0, "0021", Fields(0, 0, w - 1, rectsH - 1, 1) +
                                                            Expected(w, rectsH, 0, 0, w - 1, rectsH - 1)),
                               LabellerFrame(0, "0021", Fields(3, 2, 20, 6, 1) + Expected(w, rectsH, 3, 2, 20, 6))}));
             return true;
         }},
        {"QvPrSendBmpData of a whole label", [&] { start(WHOLE, false); },
         [&] {
             if (!QvPrSendBmpData(0, pictures[WHOLE], 0, nullptr, 1)) return failedAfter({});
             EXPECT_EQ(sent(), (V{"0021 whole", "0025"}));
             return true;
         }},
        {"QvPrPrintTestLabel of a bitmap", [&] { start(TEST_PRINT, false); },
         [&] {
             if (QvPrPrintTestLabel(0, 1, pictures[TEST_PRINT], &otherPara) != PRRES_OK) return failedAfter({"0020"});
             EXPECT_EQ(sent(), (V{"0020", "0021 whole", "0025"}));
             return true;
         }},
        {"QvPrCallCode", [&] { start(CALL_CODE, false); },
         [&] {
             if (!QvPrCallCode(0, &storedPara, pictures[CALL_CODE], 0)) return failedAfter({"0027", "0020", "0028"});
             EXPECT_EQ(sent(), (V{"0027", "0020", "0028", "0021 whole", "0025", "0027"}));
             return true;
         }},
        {"QvPrFeedLabel with the pre-print area",
         [&] {
             start(FEED, true);
             rig[0].SetReplyPayload("0032", "0100");
         },
         [&] {
             if (!QvPrFeedLabel(0, nullptr, 1)) {
                 EXPECT_NE(QvPrGetPrintError(0, 0, 0), 0);
                 return failedAfter({"0027", "0031", "0032"});
             }
             EXPECT_EQ(sent(), (V{"0027", "0031", "0032", "0021 whole", "0025", "0027"}));
             return true;
         }},
        {"QvPrGetFeedResult with the pre-print area",
         [&] {
             start(FEED_RESULT, true);
             QvPrPrintNotify(0, 1, "C:\\labels\\A.FMT");
         },
         [&] {
             char text[256] = "";
             const int result = QvPrGetFeedResult(0, text);
             if (result == -1) return failedAfter({"0032"});
             EXPECT_EQ(sent(), (V{"0032", "0021 whole", "0025", "0025", "0027"}));
             return result == 1;
         }},
        {"QvPrGetCasseteInsertResult",
         [&] {
             start(CASSETTE, true);
             rig[0].SetReplyPayload("0042", "0");
         },
         [&] {
             char text[256] = "";
             const int result = QvPrGetCasseteInsertResult(0, text);
             if (result == -1) return failedAfter({"0042"});
             EXPECT_EQ(sent(), (V{"0042", "0021 whole", "0025", "0027"}));
             return result == 1;
         }},
    });
    rig.window.label = engineOwn;
    for (HBITMAP picture : pictures) DeleteObject(picture);
    DeleteObject(unpadded);
}

TEST_F(Bitmaps, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("Bitmaps.DISABLED_AllocationsThatFailInChild", 120000));
}

// ---- firmware download ----

namespace {

std::string FirmwareFile(const std::string &name, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) bytes[i] = (char)(i * 31 + 7);
    std::string path = ProgramFolder() + name;
    WriteBytes(path, bytes);
    return path;
}


}  // namespace

TEST_F(Bitmaps, FirmwareGoesOutInBlocks)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    struct {
        size_t size;
        int pauses;
    } cases[] = {{2500, 2}, {1024, 0}, {1, 0}, {3073, 3}};
    for (auto &c : cases) {
        const std::string path = FirmwareFile("firmware.bin", c.size);
        std::string file;
        ReadBytes(path, &file);
        rig[0].ClearRecords();
        char text[256] = "untouched";
        EXPECT_EQ(QvPrDownLoadCommand(0, path.c_str(), text), 1) << c.size;
        EXPECT_STREQ(text, "untouched");
        const std::vector<SimRecord> r = rig[0].Requests();
        ASSERT_EQ(rig[0].RequestCodes(), (std::vector<std::string>{"0012", "0013", "0014"})) << c.size;
        EXPECT_EQ(r[0].bytes, "000000040012");
        char head[32];
        snprintf(head, sizeof head, "00%06d0013%08d", (int)c.size + 12, (int)c.size);
        EXPECT_EQ(r[1].bytes, head + file) << c.size;
        // The raw blocks came at least 30 ms apart (less a little for the clock).
        EXPECT_GE(r[1].ms - r[1].startMs, (DWORD)(c.pauses * 30 - 16 * (c.pauses ? 1 : 0))) << c.size;
        EXPECT_EQ(r[2].bytes, "000000040014");
    }
}

TEST_F(Bitmaps, FirmwareVerdicts)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const std::string path = FirmwareFile("firmware.bin", 2000);
    struct {
        const char *what;
        std::string dataStatus;              // the 0013 reply
        std::vector<std::string> verdicts;   // the 0014 replies
        int result;
        UINT text;                           // 0: untouched
        bool endSent;
    } cases[] = {
        {"accepted", "0", {"0"}, 1, 0, true},
        {"decided after some waits", "0", {"5", "7", "0"}, 1, 0, true},
        {"write failed", "0", {"1"}, 0, 60119, true},
        {"check failed", "0", {"4", "2"}, 0, 60121, true},
        {"not this machine's", "0", {"3"}, 0, 60125, true},
        {"36 receives undecided", "0", std::vector<std::string>(36, "5"), 1, 0, true},
        {"data refused", "1", {}, 0, 60120, false},
        {"data status other than 1", "4", {"0"}, 1, 0, true},
    };
    for (auto &c : cases) {
        rig[0].ClearRecords();
        rig[0].SetReplyPayload("0013", c.dataStatus);
        if (!c.verdicts.empty()) rig[0].SetReplies("0014", c.verdicts);
        char text[256] = "untouched";
        EXPECT_EQ(QvPrDownLoadCommand(0, path.c_str(), text), c.result) << c.what;
        EXPECT_EQ(text, c.text ? ResText(c.text, {1}) : std::string("untouched")) << c.what;
        EXPECT_EQ(rig[0].RequestCodes().size(), c.endSent ? 3u : 2u) << c.what;
        EXPECT_EQ(QvPrGetDownLoadStatus(0), 0) << c.what;
    }
    EXPECT_NE(ResText(60119, {1}), "");
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 0);

    // The labeller's later report of the result.
    rig[0].SetReplyPayload("0013", "0");
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2014", "0")));
    EXPECT_TRUE(PumpUntil([&] { return QvPrGetDownLoadStatus(0) == 1; }, 3000));
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2014", "1")));
    EXPECT_TRUE(PumpUntil([&] { return QvPrGetDownLoadStatus(0) == -1; }, 3000));
    rig[0].ClearRecords();
    char text[256] = "";
    EXPECT_EQ(QvPrDownLoadCommand(0, path.c_str(), text), 1);
    EXPECT_EQ(QvPrGetDownLoadStatus(0), 0) << "a download starts with no result";
}

// Files that are refused before the labeller hears of a download.
TEST_F(Bitmaps, FirmwareFilesRefused)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const std::string empty = FirmwareFile("empty.bin", 0);
    // Files of a size without writing them all: one whose frame's 6-digit
    // length (the size and 12) cannot hold, and one of a size more than
    // the 8-digit size field holds.
    auto sized = [](const char *name, LONGLONG size) {
        const std::string path = ProgramFolder() + name;
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = size;
        SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
        SetEndOfFile(f);
        CloseHandle(f);
        return path;
    };
    const std::string frameTooLong = sized("frame.bin", 999988), large = sized("large.bin", 100000000LL);
    const std::string missing = ProgramFolder() + "missing.bin";
    for (const std::string &path : {empty, frameTooLong, large, missing}) {
        rig[0].ClearRecords();
        char text[256] = "untouched";
        EXPECT_EQ(QvPrDownLoadCommand(0, path.c_str(), text), 0) << path;
        EXPECT_STREQ(text, "untouched");
        Pump(20);
        EXPECT_TRUE(rig[0].Requests().empty()) << path;
    }
    DeleteFileA(frameTooLong.c_str());
    DeleteFileA(large.c_str());
}
