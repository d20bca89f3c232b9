// Designer formats fuzzed on the labeller side: a format of items of every
// drawing kind with an embedded picture, and a format that includes another
// with its own picture as a sub-format, mutated under a fixed seed (each of
// the three files in turn) and opened through the front end's
// VB_OpenFmtFile on the stand-in driver, which loads the items and draws
// the label and the previews. Every open must answer within a second of
// native time (FuzzAnswerLimitMs), a failure with a message box of its own;
// the files are read-only and must keep their bytes; closing the format
// must leave no temporary picture file and no GDI object behind. The test
// runs a few rounds; the benchmark folder's tool runs it with thousands.
#include "host.h"
#include <string.h>
#include <set>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "fmtfixture.h"
#include "fuzzrun.h"
#include "gdiwatch.h"
#include "mutation.h"
#include "openfixture.h"
#include "testutil.h"
#include "tqbarcode.h"
#include "tqlib.h"

namespace {

// An item of the format being built: its entry (with the value length)
// and its body followed by its value.
void AddItem(FmtBytes &f, unsigned kindSrc, const void *body, size_t size, const std::string &value)
{
    std::string b((const char *)body, size);
    b += value + std::string(1, '\0');
    f.Item(kindSrc, b);
    PutU16(f.items.back(), 4, (unsigned)value.size());
}

// The fields of a built format worth setting to extremes: header counts
// and sizes, each entry's kind, flags, lengths and body offset, the
// picture blocks' lengths, and the first fields of every body.
std::vector<FuzzField> FormatFields(const FmtBytes &f)
{
    std::vector<FuzzField> fields = {{2, 2},  {4, 4},  {32, 4}, {36, 2}, {38, 2}, {72, 2},
                                     {74, 2}, {76, 2}, {78, 2}, {86, 2}, {856, 2}};
    const size_t entries = 1024, data = entries + 16 * f.items.size();
    for (size_t i = 0; i < f.items.size(); i++) {
        size_t e = entries + 16 * i;
        fields.insert(fields.end(), {{e, 1}, {e + 2, 2}, {e + 4, 2}, {e + 6, 2}, {e + 8, 4}});
        size_t body = data + GetU32(f.items[i], 8);
        for (size_t at : {8, 12, 14, 16, 20, 22, 24, 33, 35, 44, 46, 64, 66})
            fields.push_back({body + at, at == 33 || at == 35 ? 1 : 2});
    }
    size_t block = data + f.data.size();
    for (const std::string &p : f.pictures) {
        fields.push_back({block, 4});
        block += 4 + p.size();
    }
    return fields;
}

// A small 8-bit BMP of a grey ramp for the embedded pictures.
std::string RampBmp()
{
    const int w = 12, h = 9, row = 12;
    std::string f(14 + 40 + 1024 + row * h, '\0');
    PutU16(f, 0, 0x4D42);
    PutU32(f, 2, (uint32_t)f.size());
    PutU32(f, 10, 14 + 40 + 1024);
    PutU32(f, 14, 40);
    PutU32(f, 18, w);
    PutU32(f, 22, h);
    PutU16(f, 26, 1);
    PutU16(f, 28, 8);
    for (int i = 0; i < 256; i++) f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = (char)i;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) f[54 + 1024 + y * row + x] = (char)(x * 20 + y * 5);
    return f;
}

TextItemSt Text(int x, int y, const char *face, DWORD flags, WORD size, WORD direction, size_t length)
{
    TextItemSt t = {};
    t.dwFlags = flags;
    t.sX = (int16_t)x;
    t.sY = (int16_t)y;
    strncpy(t.szFaceName, face, sizeof t.szFaceName - 1);
    t.wSize = size;
    t.wDirection = direction;
    t.wWidthPercent = t.wHeightPercent = 100;
    t.wLength = (WORD)length;
    t.bCharset = SHIFTJIS_CHARSET;
    return t;
}

ShapeItemSt Shape(DWORD flags, int x, int y, int w, int h, WORD line)
{
    ShapeItemSt s = {};
    s.dwFlags = flags;
    s.sX = (int16_t)x;
    s.sY = (int16_t)y;
    s.sWidth = (int16_t)w;
    s.sHeight = (int16_t)h;
    s.wLineWidth = line;
    return s;
}

// A label of every drawing kind: texts, an EAN-13 and a Code 128, a QR
// Code and a PDF417, a picture embedded in the format, a box, a circle.
FmtBytes ItemsFormat()
{
    FmtBytes f = LoadableLabel();
    f.items.clear();
    f.data.clear();
    TextItemSt t = Text(20, 20, "IPAGothic", 0x80, 100, 0, 9);
    AddItem(f, ITEM_KIND_TEXT, &t, sizeof t, "^BFUZZ^B 1");
    t = Text(200, 300, "IPAMincho", 0x40, 90, 1, 6);
    AddItem(f, ITEM_KIND_TEXT, &t, sizeof t, "\x93\xfa\x96\x7b\x8c\xea");
    BarcodeItemSt ean = {};
    ean.dwFlags = BCF_CHECK | BCF_TEXT_BELOW;
    ean.sX = 20, ean.sY = 120;
    ean.bBarcodeType = BT_EAN13;
    ean.wNarrowWidth = 250;
    ean.wBarHeight = 100;
    ean.wDataLength = 12;
    AddItem(f, ITEM_KIND_BARCODE, &ean, sizeof ean, "490123456789");
    BarcodeItemSt c128 = ean;
    c128.bBarcodeType = BT_CODE128;
    c128.sY = 260;
    c128.wDataLength = 9;
    AddItem(f, ITEM_KIND_BARCODE, &c128, sizeof c128, "ABC-12345");
    Code2DItemSt qr = {};
    qr.sX = 250, qr.sY = 20;
    qr.wCellWidth = 250;
    qr.bErrorLevel = 2;
    qr.wDataLength = 11;
    AddItem(f, ITEM_KIND_QR, &qr, sizeof qr, "QR 2026-123");
    Code2DItemSt pdf = qr;
    pdf.sY = 420;
    AddItem(f, ITEM_KIND_PDF417, &pdf, sizeof pdf, "PDF 2026-123");
    ImageItemSt pic = {};
    pic.dwFlags = IMF_EMBEDDED | IMF_MONO | IMF_KEEP_ASPECT;
    pic.sX = 300, pic.sY = 200;
    pic.sBoxWidth = 60, pic.sBoxHeight = 40;
    AddItem(f, ITEM_KIND_IMAGE, &pic, sizeof pic, "designer.bmp");
    ShapeItemSt box = Shape(0x03, 10, 10, 380, 560, 3);
    box.bPattern = 3;
    AddItem(f, ITEM_KIND_BOX, &box, sizeof box, "");
    ShapeItemSt circle = Shape(0x01 | 0x02, 300, 480, 60, 60, 2);
    AddItem(f, ITEM_KIND_CIRCLE, &circle, sizeof circle, "");
    f.pictures = {RampBmp()};
    return f;
}

// A format including sub (at its path) as a sub-format, and a text of its
// own; the included format has a text and an embedded picture.
FmtBytes MainFormat(const std::string &sub)
{
    FmtBytes f = LoadableLabel();
    SubFmtItemSt s = {};
    s.sX = 50;
    s.sY = 60;
    s.wQuarterTurns = 1;
    std::string body((const char *)&s, sizeof s);
    f.Item(ITEM_KIND_SUBFMT, body + sub + std::string(1, '\0'), 0);
    return f;
}
FmtBytes SubFormat()
{
    FmtBytes f = LoadableLabel();
    TextItemSt t = Text(5, 5, "IPAGothic", 0, 80, 2, 3);
    AddItem(f, ITEM_KIND_TEXT, &t, sizeof t, "SUB");
    ImageItemSt pic = {};
    pic.dwFlags = IMF_EMBEDDED;
    pic.sX = 40, pic.sY = 40;
    AddItem(f, ITEM_KIND_IMAGE, &pic, sizeof pic, "sub.bmp");
    f.pictures = {RampBmp()};
    return f;
}

std::set<std::string> TemporaryPictures()
{
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((std::string(GetTempPathFnPUB()) + "BMR*.tmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.insert(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

bool WriteReadOnly(const std::string &path, const std::string &bytes)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return WriteBytes(path, bytes) && SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

class LabellerFuzz : public LabellersOpening {
protected:
    // Opens mutated formats for labeller 0 for the rounds given.
    void Run(unsigned seed, long rounds, FuzzReport *report)
    {
        const std::string items = dir.file("ITEMS.FMT"), main = dir.file("MAIN.FMT"), sub = dir.file("SUB.FMT");
        struct Seed {
            const char *name;
            std::string path, bytes;
            std::vector<FuzzField> fields;
            std::string open;   // the format opened when this one is mutated
        };
        FmtBytes itemsFmt = ItemsFormat(), mainFmt = MainFormat(sub), subFmt = SubFormat();
        std::vector<Seed> seeds = {
            {"items", items, itemsFmt.Bytes(), FormatFields(itemsFmt), items},
            {"including", main, mainFmt.Bytes(), FormatFields(mainFmt), main},
            {"included", sub, subFmt.Bytes(), FormatFields(subFmt), main},
        };
        const std::set<std::string> picturesBefore = TemporaryPictures();
        const DWORD limit = FuzzAnswerLimitMs();
        DWORD gdiBefore = 0;
        // A count that does not follow a brush would pass every leak.
        const testing::AssertionResult counted = GdiCountMoves();
        if (!counted) report->Find(counted.message());
        FuzzRandom r(seed);
        for (long round = 0; round < rounds; round++) {
            if (round == 1) gdiBefore = GdiObjectCount();
            for (const Seed &s : seeds) {
                for (const Seed &other : seeds)
                    if (!WriteReadOnly(other.path, other.bytes)) report->Find(std::string(other.name) + ": not written");
                std::string bytes = s.bytes, mutation = "as it is";
                if (round > 0 || r.Below(3) != 0) MutateForFuzz(bytes, s.fields, r, &mutation);
                const std::string what = std::string(s.name) + ", " + mutation;
                if (!WriteReadOnly(s.path, bytes)) report->Find(what + ": not written");
                int opened;
                size_t boxes;
                bool boxesHaveText = true;
                DWORD start = GetTickCount();
                {
                    BoxWatch watch;
                    opened = VB_OpenFmtFile(0, s.open.c_str());
                    boxes = watch.seen.size();
                    for (const auto &b : watch.seen) boxesHaveText = boxesHaveText && !b.text.empty();
                }
                DWORD ms = FuzzElapsed(start);
                report->Count("format open", opened == 1);
                if (ms > limit) report->Find(what + ": the open took " + std::to_string(ms) + " ms");
                if (opened != 0 && opened != 1) report->Find(what + ": the open returned " + std::to_string(opened));
                if (opened == 0 && boxes == 0) report->Find(what + ": refused without a message");
                if (!boxesHaveText) report->Find(what + ": a message box without a text");
                CloseLabellerFmtFnV(0);
                g_MacRecords[0].ResetRecordFnV();
                g_MacRecords[0].IsOpen = 1;
                for (const Seed &other : seeds) {
                    std::string after;
                    const std::string &want = &other == &s ? bytes : other.bytes;
                    if (!ReadBytes(other.path, &after) || after != want)
                        report->Find(what + ": " + other.name + " was changed");
                }
                for (const std::string &name : TemporaryPictures())
                    if (!picturesBefore.count(name)) report->Find(what + ": a picture file left behind: " + name);
            }
        }
        for (const Seed &s : seeds) SetFileAttributesA(s.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DWORD gdiAfter = GdiObjectCount();
        if (rounds > 1 && gdiAfter > gdiBefore + 2)
            report->Find("GDI objects left behind: " + std::to_string(gdiAfter - gdiBefore));
    }

    ScratchDir dir{"fmtfuzz"};
};

}  // namespace

TEST_F(LabellerFuzz, DesignerFormatsThroughTheOpen)
{
    FuzzReport report;
    Run(FuzzSeed(20261216), FuzzRounds(6), &report);
    PrintFuzzReport("formats", report);
    for (const std::string &f : report.findings) ADD_FAILURE() << f;
    EXPECT_GT(report.perKind["format open"].second, 0) << "no format opened at all";
    EXPECT_LT(report.perKind["format open"].second, report.perKind["format open"].first) << "no mutation was refused";
}
