// The labeller side's picture loaders fuzzed: valid BMP files of every depth
// (written here from their layouts), baseline and progressive JPEG files and
// GIF files (made by Pillow before the program runs), mutated under a fixed
// seed and read through the three exports that take picture files: the
// colour load, the black-and-white load and the picture item drawer. Every
// call must answer within a second of native time (FuzzAnswerLimitMs), a
// failure with a code of the loader's own, a success with a bitmap; the
// file must keep its bytes, and no temporary file or GDI object may stay
// behind. The test runs a few rounds; the benchmark folder's tool runs it
// with thousands.
#include "lbtest.h"
#include "bmpbuild.h"
#include "fuzzrun.h"
#include "gdiwatch.h"
#include "itembody.h"
#include "mutation.h"
#include <algorithm>
#include <set>

namespace {

struct PictureSeed {
    std::string name;   // its extension tells the file kind
    std::string bytes;
    std::vector<FuzzField> fields;
};

// The header fields of a BMP and its first colour table entries (or masks).
std::vector<FuzzField> BmpFields(const std::string &b)
{
    std::vector<FuzzField> f = {{2, 4}, {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4}, {34, 4}, {46, 4}};
    for (size_t at = 54; at + 4 <= b.size() && at < 66; at += 4) f.push_back({at, 4});
    return f;
}

// Segment lengths, frame and scan fields, restart interval and table
// counts wherever their markers stand.
std::vector<FuzzField> JpegFields(const std::string &b)
{
    std::vector<FuzzField> f;
    for (size_t p = 0; p + 12 <= b.size(); p++) {
        if ((BYTE)b[p] != 0xFF) continue;
        switch ((BYTE)b[p + 1]) {
        case 0xC0: case 0xC2:
            f.insert(f.end(), {{p + 2, 2}, {p + 5, 2}, {p + 7, 2}, {p + 9, 1}, {p + 11, 1}});
            break;
        case 0xC4: case 0xDB: f.insert(f.end(), {{p + 2, 2}, {p + 4, 1}, {p + 5, 1}}); break;
        case 0xDA: f.insert(f.end(), {{p + 2, 2}, {p + 4, 1}, {p + 6, 1}, {p + 7, 1}, {p + 8, 1}, {p + 9, 1}}); break;
        case 0xDD: f.insert(f.end(), {{p + 2, 2}, {p + 4, 2}}); break;
        default: break;
        }
    }
    return f;
}

// The logical screen, the first image's place and size, and its code size.
std::vector<FuzzField> GifFields(const std::string &b)
{
    std::vector<FuzzField> f = {{6, 2}, {8, 2}, {10, 1}};
    size_t table = b.size() > 10 && (b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0;
    size_t at = b.find('\x2C', 13 + table);
    if (at != std::string::npos && at + 11 <= b.size())
        f.insert(f.end(), {{at + 1, 2}, {at + 3, 2}, {at + 5, 2}, {at + 7, 2}, {at + 9, 1}, {at + 10, 1}});
    return f;
}

std::vector<PictureSeed> Seeds(std::string *missing)
{
    std::vector<PictureSeed> seeds;
    auto pattern = [](int x, int y) { return (DWORD)((x * 7 + y * 3) % 16); };
    std::vector<Rgb> two = {{0, 0, 0}, {255, 255, 255}}, sixteen, all;
    for (int i = 0; i < 256; i++) (i < 16 ? sixteen : all).push_back({(BYTE)(i * 17 % 256), (BYTE)i, (BYTE)(255 - i)});
    all.insert(all.begin(), sixteen.begin(), sixteen.end());
    struct {
        const char *name;
        std::string bytes;
    } bmps[] = {
        {"1bit.bmp", Bmp(23, 17, 1, two, [&](int x, int y) { return pattern(x, y) & 1; })},
        {"4bit.bmp", Bmp(23, 17, 4, sixteen, pattern)},
        {"8bit.bmp", Bmp(23, 17, 8, all, [&](int x, int y) { return pattern(x, y) * 13; })},
        {"16bit.bmp", Bmp(23, 17, 16, {}, [&](int x, int y) { return pattern(x, y) * 0x0843; })},
        {"24bit.bmp", Bmp(23, 17, 24, {}, [&](int x, int y) { return pattern(x, y) * 0x0F0E0D; })},
        {"32bit.bmp", Bmp(23, 17, 32, {}, [&](int x, int y) { return pattern(x, y) * 0x0D0E0F; })},
    };
    for (auto &b : bmps) seeds.push_back({b.name, b.bytes, BmpFields(b.bytes)});
    // A 32-bit picture of bit fields: the three masks after the header.
    std::string fields = Bmp(23, 17, 32, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}, pattern);
    ((BITMAPINFOHEADER *)&fields[14])->biCompression = BI_BITFIELDS;
    seeds.push_back({"bitfields.bmp", fields, BmpFields(fields)});

    const std::string in = ProgramFolder() + "pictures_in\\";
    for (const char *name : {"base420.jpg", "base444.jpg", "progressive.jpg", "restartprog.jpg", "plain.gif",
                             "interlaced.gif", "transparent.gif"}) {
        std::string bytes;
        if (!ReadBytes(in + name, &bytes)) {
            *missing += std::string(" ") + name;
            continue;
        }
        bool gif = strstr(name, ".gif") != nullptr;
        seeds.push_back({name, bytes, gif ? GifFields(bytes) : JpegFields(bytes)});
    }
    return seeds;
}

// One call's outcome judged: answered within the time limit; a failure
// with one of the codes allowed.
void Judge(FuzzReport &report, const std::string &what, const char *kind, bool succeeded, DWORD start,
           std::initializer_list<WORD> allowed)
{
    static const DWORD limit = FuzzAnswerLimitMs();
    report.Count(kind, succeeded);
    DWORD ms = FuzzElapsed(start);
    if (ms > limit) report.Find(what + ": " + kind + " took " + std::to_string(ms) + " ms");
    WORD code = GetErrorCodeFnUW();
    if (!succeeded && std::find(allowed.begin(), allowed.end(), code) == allowed.end())
        report.Find(what + ": " + kind + " failed with code " + std::to_string(code));
}

}  // namespace

// Every mutated picture through the colour load, the black-and-white load
// and the item drawer.
void FuzzPictureLoaders(unsigned seed, long rounds, FuzzReport *report)
{
    std::string missing;
    std::vector<PictureSeed> seeds = Seeds(&missing);
    if (!missing.empty()) report->Find("seed pictures missing:" + missing);
    ScratchDir dir("lbfuzz");
    const std::string temp = GetTempPathFnPUB();
    const std::set<std::string> tempBefore = FuzzFilesOf(temp);
    FuzzRandom r(seed);
    MonoCanvas canvas(300, 300);
    // GDI objects are counted from the end of the first round on: by then
    // whatever the system makes once (stock objects, cached fonts) exists.
    DWORD gdiBefore = 0;
    const testing::AssertionResult counted = GdiCountMoves();
    if (!counted) report->Find(counted.message());
    for (long round = 0; round < rounds; round++) {
        if (round == 1) gdiBefore = GdiObjectCount();
        for (const PictureSeed &s : seeds) {
            std::string bytes = s.bytes, mutation;
            if (round > 0 || r.Below(4) != 0) MutateForFuzz(bytes, s.fields, r, &mutation);
            else mutation = "as it is";
            const std::string what = s.name + ", " + mutation;
            const std::string path = dir.file("picture" + s.name.substr(s.name.rfind('.')));
            if (!WriteBytes(path, bytes)) {
                report->Find(what + ": cannot be written");
                continue;
            }
            const WORD direction = (WORD)r.Below(4), flags = (WORD)(r.Below(4) * 8);

            SetDrwLastError(0);
            DWORD start = GetTickCount();
            HBITMAP colour = DrwLoadImageFileFnHB(path.c_str(), direction, flags);
            Judge(*report, what, "colour load", colour != nullptr, start,
                  {QVERR_NO_MEMORY, QVERR_FILE_OPEN, QVERR_NOT_BMP, QVERR_COMPRESSED, QVERR_JPEG, QVERR_GIF});
            if (colour && GetObjectType(colour) != OBJ_BITMAP) report->Find(what + ": the colour load gave no bitmap");
            if (colour) DeleteObject(colour);

            SetDrwLastError(0);
            start = GetTickCount();
            HBITMAP mono = LoadImageFnHB(path.c_str(), direction, flags, (WORD)r.Below(5));
            Judge(*report, what, "black-and-white load", mono != nullptr, start,
                  {QVERR_NO_MEMORY, QVERR_FILE_OPEN, QVERR_NOT_BMP, QVERR_COMPRESSED});
            if (mono && GetObjectType(mono) != OBJ_BITMAP) report->Find(what + ": the black-and-white load gave no bitmap");
            if (mono) DeleteObject(mono);

            ImageItemSt item = {};
            item.dwFlags = (r.Below(2) ? IMF_INVERT : 0) | r.Below(4) * 2 | (r.Below(2) ? IMF_MIRROR_H : 0) |
                           (r.Below(2) ? IMF_MIRROR_V : 0) | (r.Below(2) ? IMF_MONO : 0);
            item.sX = (int16_t)r.Below(200);
            item.sY = (int16_t)r.Below(200);
            item.sBoxWidth = (int16_t)r.Below(300);
            item.sBoxHeight = (int16_t)r.Below(300);
            item.bHalftone = (BYTE)r.Below(4);
            item.wDirection = direction;
            SetDispRateFnV(r.Below(4) ? 1.0 : 0.5);
            SetDrwLastError(0);
            start = GetTickCount();
            short drawn = DrawImageFnSW(canvas.dc(), &item, (const BYTE *)path.c_str(), 0);
            Judge(*report, what, "item drawer", drawn == 0, start,
                  {QVERR_NO_MEMORY, QVERR_FILE_OPEN, QVERR_NOT_BMP, QVERR_COMPRESSED, QVERR_BMP_WRITE, QVERR_JPEG,
                   QVERR_GIF});
            if (drawn != 0 && drawn != -1) report->Find(what + ": the item drawer returned " + std::to_string(drawn));

            std::string after;
            if (!ReadBytes(path, &after) || after != bytes) report->Find(what + ": the file was changed");
            if (!DeleteFileA(path.c_str())) report->Find(what + ": the file is still open");
        }
    }
    SetDispRateFnV(1.0);
    for (const std::string &name : FuzzFilesOf(temp))
        if (!tempBefore.count(name)) report->Find("a temporary file left behind: " + name);
    DWORD gdiAfter = GdiObjectCount();
    if (rounds > 1 && gdiAfter > gdiBefore + 2)
        report->Find("GDI objects left behind: " + std::to_string(gdiAfter - gdiBefore));
}

TEST(LabellerFuzz, PictureFilesThroughTheLoadersAndTheDrawer)
{
    ContextScope scope(100, 1.0);
    FuzzReport report;
    FuzzPictureLoaders(FuzzSeed(20261216), FuzzRounds(10), &report);
    PrintFuzzReport("pictures", report);
    for (const std::string &f : report.findings) ADD_FAILURE() << f;
    EXPECT_GT(report.perKind["colour load"].second, 0) << "no picture was loaded at all";
    EXPECT_LT(report.perKind["item drawer"].second, report.perKind["item drawer"].first) << "no mutation was refused";
}
