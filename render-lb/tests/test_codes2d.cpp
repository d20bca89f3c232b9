// 2-D code items: the data preparation and its include rules, the
// resolution rule, the maker's binding and the blocks it is handed (through
// a copy of QvDrw.dll beside a stand-in qr3.dll that records them), and the
// symbols the real maker draws on 1-bit DIB sections, written into
// codes2d_out/ for the outside checks (decoders, segno, zint).
#include "lbtest.h"
#include "boxwatch.h"
#include "codes2d/codes2d.h"
#include "gdiwatch.h"
#include "fulldisk.h"
#include "tempnames.h"
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// ---- A QvDrw.dll loaded from a file, called through its exports --------

struct QvDrwDll {
    HMODULE h = nullptr;
    void(WINAPI *setHead)(WORD) = nullptr;
    void(WINAPI *setRate)(double) = nullptr;
    WORD(WINAPI *lastError)(void) = nullptr;
    int(WINAPI *load)(void) = nullptr;
    void(WINAPI *unload)(void) = nullptr;
    short(WINAPI *qr)(HDC, Code2DItemSt *, const BYTE *) = nullptr;
    short(WINAPI *pdf)(HDC, Code2DItemSt *, const BYTE *) = nullptr;
    short(WINAPI *dm)(HDC, Code2DItemSt *, const BYTE *, int) = nullptr;
    short(WINAPI *text)(HDC, TextItemSt *, const char *, int, DWORD) = nullptr;

    explicit QvDrwDll(const std::string &path)
    {
        h = LoadLibraryA(path.c_str());
        if (!h) return;
        Bind(setHead, "SetHeadDpmFnV");
        Bind(setRate, "SetDispRateFnV");
        Bind(lastError, "GetErrorCodeFnUW");
        Bind(load, "LoadQRMakerDLL");
        Bind(unload, "UnLoadQRMakerDLL");
        Bind(qr, "DrawQrCodeFnSW");
        Bind(pdf, "DrawPdfCodeFnSW");
        Bind(dm, "DrawDataMatrixFnSW");
        Bind(text, "DrawStringFnSW");
    }
    ~QvDrwDll()
    {
        if (h) FreeLibrary(h);
    }
    bool ok() const { return h && setHead && setRate && lastError && load && unload && qr && pdf && dm && text; }
    template <class F> void Bind(F &f, const char *name) { f = (F)(void *)GetProcAddress(h, name); }

    // Draws with the drawer of a kind: 'Q', 'P' or 'D'.
    short Draw(char kind, HDC dc, Code2DItemSt *item, const std::string &data) const
    {
        const BYTE *d = (const BYTE *)data.c_str();
        return kind == 'Q' ? qr(dc, item, d) : kind == 'P' ? pdf(dc, item, d) : dm(dc, item, d, 0);
    }
};

// The test program's folder for a stand-in variant, with a fresh copy of
// QvDrw.dll put beside its qr3.dll.
std::string StubFolder(const char *variant)
{
    std::string folder = ProgramFolder() + "qr3stub-" + variant + "\\";
    CopyFileA((SuiteBinFolder() + "QvDrw.dll").c_str(), (folder + "QvDrw.dll").c_str(), FALSE);
    return folder;
}

// One call the stand-in recorded.
struct MakerCall {
    std::string entry;
    std::string block;
};

std::vector<MakerCall> ReadCalls(const std::string &log)
{
    std::vector<MakerCall> calls;
    std::string bytes;
    if (!ReadBytes(log, &bytes)) return calls;
    size_t p = 0;
    while (p < bytes.size()) {
        size_t end = bytes.find('\0', p);
        if (end == std::string::npos || end + 4 > bytes.size()) break;
        MakerCall c;
        c.entry = bytes.substr(p, end - p);
        DWORD size;
        memcpy(&size, &bytes[end + 1], 4);
        c.block = bytes.substr(end + 5, size);
        calls.push_back(c);
        p = end + 5 + size;
    }
    return calls;
}

// BMP*.tmp files in the utility library's temporary folder.
int TempBmpCount()
{
    WIN32_FIND_DATAA fd;
    std::string temp = GetTempPathFnPUB();
    if (temp.back() != '\\') temp += "\\";
    HANDLE f = FindFirstFileA((temp + "BMP*.tmp").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do n++;
    while (FindNextFileA(f, &fd));
    FindClose(f);
    return n;
}

// A stand-in session: the variant's QvDrw, the log of its maker, the
// environment the stand-in reads; everything put back afterwards.
class StubSession {
public:
    explicit StubSession(const char *variant)
        : folder_(StubFolder(variant)), dll(folder_ + "QvDrw.dll"), log_("qr3stub.log")
    {
        DeleteFileA(log_.path().c_str());
        SetEnvironmentVariableA("QR3STUB_LOG", log_.path().c_str());
        SetEnvironmentVariableA("QR3STUB_FAIL", nullptr);
        SetEnvironmentVariableA("QR3STUB_NOFILE", nullptr);
        SetEnvironmentVariableA("QR3STUB_VERSION", nullptr);
        if (dll.ok()) {
            dll.setHead(80);
            dll.setRate(1.0);
        }
    }
    ~StubSession()
    {
        if (dll.ok()) dll.unload();
        // A stand-in without a release entry stays loaded after the release;
        // it goes with its QvDrw, so that no other test meets it.
        if (dll.h) FreeLibrary(dll.h);
        dll.h = nullptr;
        for (int i = 0; i < 4; i++) {
            HMODULE stub = GetModuleHandleA((folder_ + "qr3.dll").c_str());
            if (!stub) break;
            FreeLibrary(stub);
        }
        SetEnvironmentVariableA("QR3STUB_LOG", nullptr);
        SetEnvironmentVariableA("QR3STUB_FAIL", nullptr);
        SetEnvironmentVariableA("QR3STUB_NOFILE", nullptr);
        SetEnvironmentVariableA("QR3STUB_VERSION", nullptr);
    }
    std::vector<MakerCall> Calls() const { return ReadCalls(log_.path()); }
    void ClearLog() const { DeleteFileA(log_.path().c_str()); }

private:
    std::string folder_;

public:
    QvDrwDll dll;

private:
    struct LogFile {
        explicit LogFile(const char *name) : path_(dir_.file(name)) {}
        const std::string &path() const { return path_; }
        ScratchDir dir_{"qr3log"};
        std::string path_;
    } log_;
};

Code2DItemSt Item(int x, int y, WORD cellUm, WORD direction = 0)
{
    Code2DItemSt item = {};
    item.sX = (int16_t)x;
    item.sY = (int16_t)y;
    item.wCellWidth = cellUm;
    item.wDirection = direction;
    return item;
}

Code2DItemSt WithData(Code2DItemSt item, const std::string &data)
{
    item.wDataLength = (uint16_t)data.size();
    return item;
}

template <class Block> Block BlockOf(const MakerCall &c)
{
    Block b = {};
    memcpy(&b, c.block.data(), c.block.size() < sizeof b ? c.block.size() : sizeof b);
    return b;
}

// The block as the drawer must have filled it: fields given, the path taken
// from the recorded one (checked apart), every other byte 0.
template <class Block> void ExpectSameBlock(const MakerCall &c, Block want, const char *what)
{
    ASSERT_EQ(c.block.size(), sizeof(Block)) << what;
    Block got = BlockOf<Block>(c);
    memcpy(want.szPath, got.szPath, sizeof want.szPath);
    EXPECT_EQ(memcmp(&got, &want, sizeof want), 0) << what;
    std::string path = got.szPath;
    std::string temp = GetTempPathFnPUB();
    size_t name = path.rfind('\\') + 1;
    EXPECT_EQ(path.substr(0, name), temp.back() == '\\' ? temp : temp + "\\") << what;
    EXPECT_EQ(path.compare(name, 3, "BMP"), 0) << what << ": " << path;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

}  // namespace

// ---- Data preparation -------------------------------------------------

TEST(Codes2DData, TrimsBlanksAndCopiesCaretPairs)
{
    const std::string wide = "\x81\x40";   // the full-width space
    struct {
        const char *name;
        DWORD flags;
        std::string data;
        std::string want;
    } cases[] = {
        {"spaces", C2F_TRIM, "  AB  ", "AB"},
        {"no trim", 0, "  AB  ", "  AB  "},
        {"full-width", C2F_TRIM, wide + "A" + wide + "B " + wide, "A" + wide + "B"},
        {"only blanks", C2F_TRIM, "  " + wide + " ", ""},
        // 0x40 as the trail byte of a double-byte character is no blank.
        {"trail 0x40", C2F_TRIM, " \x83\x40", "\x83\x40"},
        {"trail 0x81 0x40", C2F_TRIM, "\x88\x81\x40 ", "\x88\x81\x40"},
        {"caret pairs", 0, "^A^^x^", "^A^^x^"},
        {"stops at zero", 0, std::string("AB\0CD", 5), "AB"},
    };
    for (const auto &c : cases) {
        Code2DItemSt item = WithData(Item(0, 0, 330), c.data);
        item.dwFlags = c.flags;
        std::string out;
        ASSERT_TRUE(DrwPrepare2DData(&item, (const BYTE *)c.data.c_str(), &out)) << c.name;
        EXPECT_EQ(out, c.want) << c.name;
        if (c.flags & C2F_TRIM) {
            EXPECT_EQ(item.wDataLength, c.want.size()) << c.name;
        }
    }
    // The declared length bounds the data.
    Code2DItemSt item = WithData(Item(0, 0, 330), "ABCD");
    item.wDataLength = 2;
    std::string out;
    ASSERT_TRUE(DrwPrepare2DData(&item, (const BYTE *)"ABCD", &out));
    EXPECT_EQ(out, "AB");
}

TEST(Codes2DData, IncludesFilesOfOneKind)
{
    ScratchDir dir("inc");
    std::string a = dir.file("A.TXT"), b = dir.file("B.BIN");
    ASSERT_TRUE(WriteBytes(a, "file-a"));
    ASSERT_TRUE(WriteBytes(b, std::string("\xFF\x00\x01^T", 5)));
    struct {
        const char *name;
        std::string data;
        bool ok;
        std::string want;
        int mode;
    } cases[] = {
        {"^T", "X^T" + a + "^TY", true, "Xfile-aY", 0},
        {"^U", "^U" + a + "^U", true, "file-a", 1},
        {"^V binary", "^V" + b + "^V!", true, std::string("\xFF\x00\x01^T!", 6), 2},
        {"twice one kind", "^T" + a + "^T-^T" + a + "^T", true, "file-a-file-a", 0},
        {"two kinds", "^T" + a + "^T^U" + a + "^U", false, "", -1},
        {"no closing pair", "^T" + a, false, "", -1},
        {"closed by another kind", "^T" + a + "^U", false, "", -1},
    };
    for (const auto &c : cases) {
        Code2DItemSt item = WithData(Item(0, 0, 330), c.data);
        item.lbl.bIncludeMode = 9;
        std::string out;
        EXPECT_EQ(DrwPrepare2DData(&item, (const BYTE *)c.data.data(), &out), (BOOL)c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(out, c.want) << c.name << ": " << Hex(out);
        EXPECT_EQ(item.lbl.bIncludeMode, c.mode) << c.name;
    }
    // Without an include the format's value stays.
    Code2DItemSt plain = WithData(Item(0, 0, 330), "ABC");
    plain.lbl.bIncludeMode = 2;
    std::string out;
    ASSERT_TRUE(DrwPrepare2DData(&plain, (const BYTE *)"ABC", &out));
    EXPECT_EQ(plain.lbl.bIncludeMode, 2);
}

TEST(Codes2DData, StopsAtTheMakersLimit)
{
    ScratchDir dir("big");
    std::string big = dir.file("BIG.BIN");
    ASSERT_TRUE(WriteBytes(big, Repeat('b', 3 * 1024 * 1024)));
    struct {
        const char *name;
        std::string data;
        std::string want;
    } cases[] = {
        {"literal", Repeat('x', 8000), Repeat('x', QR3_MAX_DATA)},
        {"large file", "head^T" + big + "^T", "head" + Repeat('b', QR3_MAX_DATA - 4)},
        {"text after a full include", "^T" + big + "^Ttail", Repeat('b', QR3_MAX_DATA)},
    };
    for (const auto &c : cases) {
        Code2DItemSt item = Item(0, 0, 330);
        item.wDataLength = (uint16_t)(c.data.size() > 65535 ? 65535 : c.data.size());
        std::string out;
        ASSERT_TRUE(DrwPrepare2DData(&item, (const BYTE *)c.data.c_str(), &out)) << c.name;
        EXPECT_EQ(out.size(), c.want.size()) << c.name;
        EXPECT_TRUE(out == c.want) << c.name;
    }
}

TEST(Codes2DData, MissingAndRefusedFilesShowTheirBox)
{
    char text[256] = "";
    LoadStringA(GetModuleHandleA("QvRes.dll"), QVERR_INCLUDE_MISSING, text, sizeof text);
    ASSERT_NE(text[0], '\0');
    ScratchDir dir("ref");
    std::string longPath = "C:\\" + Repeat('d', 1100) + ".txt";
    const char *paths[] = {
        "C:\\no\\such\\file.txt",
        "\\\\server\\share\\data.txt",
        "//server/share/data.txt",
        "\\\\.\\COM1",
        "\\\\?\\C:\\windows\\win.ini",
        "C:\\windows\\win.ini:stream",
        "NUL",
        "com1.txt",
        "C:\\temp\\LPT1",
        longPath.c_str(),
    };
    for (const char *p : paths) {
        std::string data = std::string("^T") + p + "^T";
        BoxWatch watch;
        Code2DItemSt item = WithData(Item(0, 0, 330), data);
        std::string out;
        EXPECT_FALSE(DrwPrepare2DData(&item, (const BYTE *)data.c_str(), &out)) << p;
        ASSERT_EQ(watch.seen.size(), 1u) << p;
        EXPECT_NE(watch.seen[0].text.find(text), std::string::npos) << p << ": " << watch.seen[0].text;
    }
    // A folder is no file either; a local file is allowed.
    EXPECT_FALSE(DrwIncludePathAllowed(""));
    EXPECT_TRUE(DrwIncludePathAllowed(dir.file("x.txt").c_str()));
    EXPECT_TRUE(DrwIncludePathAllowed("relative\\x.txt"));
    BoxWatch watch;
    std::string data = "^T" + dir.path() + "^T";
    Code2DItemSt item = WithData(Item(0, 0, 330), data);
    std::string out;
    EXPECT_FALSE(DrwPrepare2DData(&item, (const BYTE *)data.c_str(), &out));
    EXPECT_EQ(watch.seen.size(), 1u);
}

TEST(Codes2DData, ResolutionFromDensity)
{
    struct {
        WORD density, dpi;
    } cases[] = {{80, 203}, {118, 299}, {120, 304}, {235, 598}, {240, 609}, {160, 406}};
    for (auto c : cases) {
        ContextScope scope(c.density, 1.0);
        EXPECT_EQ(DrwDpiFromDensityFnUW(), c.dpi) << c.density;
    }
}

// ---- The maker's binding, through stand-ins ---------------------------

TEST(Codes2DMaker, LoadsSetsUpAndWarmsUp)
{
    int tempBefore = TempBmpCount();
    StubSession s("full");
    ASSERT_TRUE(s.dll.ok());
    EXPECT_EQ(s.dll.load(), 1);
    std::vector<MakerCall> calls = s.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].entry, "CreateObjectOCX");
    QrMakerBlock warm = {};
    warm.lVersion = 1;
    warm.lRotation = 1;
    warm.lLevel = 0;
    warm.lDataLength = 7;
    memcpy(warm.bData, "initial", 7);
    warm.wResolution = 200;
    warm.wCell = 6;
    std::string paths;
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(calls[i].entry, "denso_DrawQR");
        ExpectSameBlock(calls[i], warm, "warm-up");
        paths += BlockOf<QrMakerBlock>(calls[i]).szPath + std::string("|");
        EXPECT_FALSE(FileExists(BlockOf<QrMakerBlock>(calls[i]).szPath));
    }
    EXPECT_EQ(TempBmpCount(), tempBefore) << paths;

    // Released: every drawer fails at once, the last error as it was.
    s.dll.unload();
    calls = s.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].entry, "DeleteObjectOCX");
    EXPECT_EQ(calls[4].block, std::string(4, '\0'));
    MonoCanvas c(200, 200);
    WORD before = s.dll.lastError();
    for (char kind : {'Q', 'P', 'D'}) {
        Code2DItemSt item = WithData(Item(10, 10, 330), "ABC");
        EXPECT_EQ(s.dll.Draw(kind, c.dc(), &item, "ABC"), -1) << kind;
        EXPECT_EQ(item.sX, 10) << kind;
    }
    EXPECT_EQ(s.dll.lastError(), before);
    EXPECT_EQ(s.Calls().size(), 5u);

    // Loaded again, it draws again.
    EXPECT_EQ(s.dll.load(), 1);
    Code2DItemSt item = WithData(Item(10, 10, 330), "ABC");
    EXPECT_EQ(s.dll.Draw('Q', c.dc(), &item, "ABC"), 0);
}

TEST(Codes2DMaker, OptionalAndRequiredEntries)
{
    MonoCanvas c(300, 300);
    {
        // Without the release and Data Matrix entries: loaded, Data Matrix
        // refused, and the release leaves the maker bound.
        StubSession s("required");
        ASSERT_TRUE(s.dll.ok());
        EXPECT_EQ(s.dll.load(), 1);
        WORD before = s.dll.lastError();
        Code2DItemSt item = WithData(Item(10, 10, 330), "ABC");
        EXPECT_EQ(s.dll.Draw('D', c.dc(), &item, "ABC"), -1);
        EXPECT_EQ(s.dll.lastError(), before);
        s.dll.unload();
        item = WithData(Item(10, 10, 330), "ABC");
        EXPECT_EQ(s.dll.Draw('Q', c.dc(), &item, "ABC"), 0);
        item = WithData(Item(10, 10, 330), "ABC");
        EXPECT_EQ(s.dll.Draw('P', c.dc(), &item, "ABC"), 0);
    }
    {
        // Without the set-up entry nothing is bound and nothing called.
        StubSession s("nosetup");
        ASSERT_TRUE(s.dll.ok());
        EXPECT_EQ(s.dll.load(), 0);
        EXPECT_TRUE(s.Calls().empty());
        for (char kind : {'Q', 'P', 'D'}) {
            Code2DItemSt item = WithData(Item(10, 10, 330), "ABC");
            EXPECT_EQ(s.dll.Draw(kind, c.dc(), &item, "ABC"), -1) << kind;
        }
        EXPECT_TRUE(s.Calls().empty());
    }
}

TEST(Codes2DMaker, QrBlockAndSquare)
{
    StubSession s("full");
    ASSERT_TRUE(s.dll.ok());
    ASSERT_EQ(s.dll.load(), 1);
    MonoCanvas c(400, 400);
    // 8 dots/mm: a cell of 330 micrometres is 3 dots; version 2 chosen by
    // the maker makes the square 3 x 25 + 8 = 83 dots.
    SetEnvironmentVariableA("QR3STUB_VERSION", "2");
    struct {
        WORD direction;
        int rotation;
        int w, h;   // signed extent
        RECT ink;   // the black symbol inside its margin (4 dots each side)
    } cases[] = {
        {0, 0, 83, 83, {204, 204, 279, 279}},
        {1, 3, 83, -83, {204, 121, 279, 196}},
        {2, 2, -83, -83, {121, 121, 196, 196}},
        {3, 1, -83, 83, {121, 204, 196, 279}},
    };
    for (auto k : cases) {
        s.ClearLog();
        c.Clear();
        Code2DItemSt item = WithData(Item(250, 250, 330, k.direction), "QR data");
        item.bErrorLevel = 0;   // H
        item.lbl.bVersion = 1;
        item.lbl.cMargin = 8;
        item.lbl.bIncludeMode = 1;
        item.bParamA = 5;
        ASSERT_EQ(s.dll.Draw('Q', c.dc(), &item, "QR data"), 0) << k.direction;
        EXPECT_EQ(item.sX, 200);
        EXPECT_EQ(item.sY, 200);
        EXPECT_EQ(item.sWidth, k.w) << k.direction;
        EXPECT_EQ(item.sHeight, k.h) << k.direction;
        RECT ink = c.InkBox();
        EXPECT_TRUE(EqualRect(&ink, &k.ink)) << k.direction << ": " << ink.left << "," << ink.top << ","
                                             << ink.right << "," << ink.bottom;
        std::vector<MakerCall> calls = s.Calls();
        ASSERT_EQ(calls.size(), 1u);
        QrMakerBlock want = {};
        want.lVersion = 2;
        want.lRotation = k.rotation;
        want.lLevel = 3;
        want.lDataLength = 7;
        want.wResolution = 203;
        want.wCell = 3;
        want.sMargin = 8;
        want.wOption = 5;
        want.bIncludeMode = 1;
        memcpy(want.bData, "QR data", 7);
        ExpectSameBlock(calls[0], want, "QR");
    }
    // Levels L, M, Q from the item's 3, 2, 1; the resolution by density.
    struct {
        BYTE itemLevel;
        WORD density;
        int level, dpi;
    } levels[] = {{3, 120, 0, 304}, {2, 118, 1, 299}, {1, 235, 2, 598}};
    for (auto l : levels) {
        s.ClearLog();
        s.dll.setHead(l.density);
        Code2DItemSt item = WithData(Item(10, 10, 330), "L");
        item.bErrorLevel = l.itemLevel;
        ASSERT_EQ(s.dll.Draw('Q', c.dc(), &item, "L"), 0);
        std::vector<MakerCall> calls = s.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(BlockOf<QrMakerBlock>(calls[0]).lLevel, l.level);
        EXPECT_EQ(BlockOf<QrMakerBlock>(calls[0]).wResolution, l.dpi);
    }
}

TEST(Codes2DMaker, PdfAndDataMatrixBlocks)
{
    StubSession s("full");
    ASSERT_TRUE(s.dll.ok());
    ASSERT_EQ(s.dll.load(), 1);
    MonoCanvas c(400, 400);
    struct {
        BYTE options;
        int kind;
    } kinds[] = {{0x00, 1}, {0x04, 2}, {0x10, 3}, {0x14, 2}, {0x0B, 1}};
    for (auto k : kinds) {
        s.ClearLog();
        c.Clear();
        // 310 micrometres at 8 dots/mm: 2.48 dots, 2 to nearest.
        Code2DItemSt item = WithData(Item(125, 125, 310, 1), "PDF");
        item.bPdfOptions = k.options;
        item.bErrorLevel = 4;
        item.lbl.bVersion = 6;
        item.lbl.cMargin = -3;
        item.bParamA = 2;
        item.bParamB = 1;
        item.cParamC = -5;
        ASSERT_EQ(s.dll.Draw('P', c.dc(), &item, "PDF"), 0) << k.options;
        std::vector<MakerCall> calls = s.Calls();
        ASSERT_EQ(calls.size(), 1u);
        PdfMakerBlock want = {};
        want.lKind = k.kind;
        want.lRotation = 3;
        want.lLevel = 4;
        want.lDataLength = 3;
        want.wResolution = 203;
        want.wModule = 2;
        want.sRows = -5;
        want.wColumns = 6;
        want.wMargin = 0;   // a negative margin counts as none
        want.wCompaction = 2;
        want.wRowHeight = 3;
        memcpy(want.bData, "PDF", 3);
        ExpectSameBlock(calls[0], want, "PDF417");
        // The stand-in's picture, 40 x 20 dots turned to 20 x 40, is the
        // drawn size: anchored at (100, 100) direction 1, up from there.
        EXPECT_EQ(item.sWidth, 20);
        EXPECT_EQ(item.sHeight, -40);
        RECT ink = c.InkBox(), want_ink = {100, 60, 120, 100};
        EXPECT_TRUE(EqualRect(&ink, &want_ink)) << ink.left << "," << ink.top << "," << ink.right << ","
                                                << ink.bottom;
    }
    // A PDF417 margin is sent as an unsigned byte.
    s.ClearLog();
    Code2DItemSt pdf = WithData(Item(10, 10, 310), "P");
    pdf.lbl.cMargin = 6;
    ASSERT_EQ(s.dll.Draw('P', c.dc(), &pdf, "P"), 0);
    EXPECT_EQ(BlockOf<PdfMakerBlock>(s.Calls().at(0)).wMargin, 6);
    EXPECT_EQ(pdf.sWidth, 46);
    EXPECT_EQ(pdf.sHeight, 26);

    // Data Matrix: the size as it is, the cell to nearest (330 um: 2.64 -> 3).
    struct {
        signed char margin;
        int sent, w, h;
    } margins[] = {{4, 4, 64, 34}, {-4, 0, 60, 30}, {0, 0, 60, 30}};
    for (auto m : margins) {
        s.ClearLog();
        Code2DItemSt item = WithData(Item(10, 10, 330, 0), "DM");
        item.lbl.bVersion = 27;
        item.lbl.cMargin = m.margin;
        item.lbl.bIncludeMode = 2;
        ASSERT_EQ(s.dll.Draw('D', c.dc(), &item, "DM"), 0) << (int)m.margin;
        std::vector<MakerCall> calls = s.Calls();
        ASSERT_EQ(calls.size(), 1u);
        DmMakerBlock want = {};
        want.lSize = 27;
        want.lRotation = 0;
        want.lDataLength = 2;
        want.wResolution = 203;
        want.wCell = 3;
        want.sMargin = (int16_t)m.sent;
        want.bIncludeMode = 2;
        memcpy(want.bData, "DM", 2);
        ExpectSameBlock(calls[0], want, "Data Matrix");
        EXPECT_EQ(item.sWidth, m.w);
        EXPECT_EQ(item.sHeight, m.h);
    }
}

TEST(Codes2DMaker, FailuresLeaveNoFileAndNoDrawing)
{
    StubSession s("full");
    ASSERT_TRUE(s.dll.ok());
    ASSERT_EQ(s.dll.load(), 1);
    MonoCanvas c(300, 300);
    int tempBefore = TempBmpCount();
    std::string binary = Repeat('z', QR3_BINARY_LIMIT + 1);
    struct {
        const char *name;
        std::string data;
        BYTE includeMode;
        const char *env;   // the stand-in's behaviour
        bool makerCalled;
    } cases[] = {
        {"empty", "", 0, nullptr, false},
        {"blanks only", "   ", 0, nullptr, false},
        {"binary beyond the limit", binary, 1, nullptr, false},
        {"mixed beyond the limit", binary, 2, nullptr, false},
        {"maker fails", "ABC", 0, "QR3STUB_FAIL", true},
        {"maker writes nothing", "ABC", 0, "QR3STUB_NOFILE", true},
    };
    for (const auto &k : cases)
        for (char kind : {'Q', 'P', 'D'}) {
            s.ClearLog();
            c.Clear();
            if (k.env) SetEnvironmentVariableA(k.env, "1");
            Code2DItemSt item = WithData(Item(100, 100, 330), k.data);
            item.dwFlags = C2F_TRIM;
            item.lbl.bIncludeMode = k.includeMode;
            EXPECT_EQ(s.dll.Draw(kind, c.dc(), &item, k.data), -1) << k.name << " " << kind;
            EXPECT_EQ(s.dll.lastError(), QVERR_CODE_FAILED) << k.name << " " << kind;
            if (k.env) SetEnvironmentVariableA(k.env, nullptr);
            EXPECT_EQ(s.Calls().size(), k.makerCalled ? 1u : 0u) << k.name << " " << kind;
            EXPECT_EQ(c.InkCount(), 0) << k.name << " " << kind;
            EXPECT_EQ(TempBmpCount(), tempBefore) << k.name << " " << kind;
        }
    // Text data is not held to the binary limit; data beyond the maker's
    // limit is cut.
    for (char kind : {'Q', 'P', 'D'}) {
        s.ClearLog();
        std::string text = Repeat('t', 9000);
        Code2DItemSt item = Item(10, 10, 330);
        item.wDataLength = 9000;
        ASSERT_EQ(s.dll.Draw(kind, c.dc(), &item, text), 0) << kind;
        std::vector<MakerCall> calls = s.Calls();
        ASSERT_EQ(calls.size(), 1u);
        int32_t length;
        memcpy(&length, calls[0].block.data() + (kind == 'D' ? 8 : 12), 4);
        EXPECT_EQ(length, QR3_MAX_DATA) << kind;
    }
    EXPECT_EQ(TempBmpCount(), tempBefore);
}

// ---- The real maker ---------------------------------------------------

namespace {

// The suite's own QvDrw.dll beside the real qr3.dll, loaded and ready.
class RealMaker {
public:
    RealMaker() : dll(SuiteBinFolder() + "QvDrw.dll")
    {
        if (!dll.ok()) return;
        dll.setHead(80);
        dll.setRate(1.0);
        ready = dll.load() == 1;
    }
    ~RealMaker()
    {
        if (dll.ok()) dll.unload();
    }
    QvDrwDll dll;
    bool ready = false;
};

std::string OutFolder()
{
    static bool made = false;
    std::string folder = ProgramFolder() + "codes2d_out";
    if (!made) {
        // A fresh folder for every run, so that the outside check never
        // judges files of an earlier one.
        RemoveTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        made = true;
    }
    return folder + "\\";
}

// Writes a symbol's canvas and its data for the outside check.
void SaveForCheck(const MonoCanvas &c, const std::string &name, std::string data)
{
    // Data that includes a file is checked against the file's bytes.
    if (data.compare(0, 2, "^U") == 0) {
        std::string file;
        ReadBytes(data.substr(2, data.size() - 4), &file);
        data = file;
    }
    ASSERT_TRUE(c.Save(OutFolder() + name + ".bmp")) << name;
    ASSERT_TRUE(WriteBytes(OutFolder() + name + ".data", data)) << name;
}

// The module grid of a symbol the maker writes at one dot a module without
// a margin, unturned, read back from its BMP.
std::vector<std::string> ModuleRows(const std::string &bmpPath)
{
    std::vector<std::string> rows;
    std::string f;
    if (!ReadBytes(bmpPath, &f) || f.size() < 62) return rows;
    BITMAPINFOHEADER ih;
    memcpy(&ih, &f[14], sizeof ih);
    int rowBytes = (ih.biWidth + 31) / 32 * 4;
    for (int y = 0; y < ih.biHeight; y++) {
        const BYTE *row = (const BYTE *)&f[62 + (size_t)(ih.biHeight - 1 - y) * rowBytes];
        std::string r;
        for (int x = 0; x < ih.biWidth; x++) r += ((row[x / 8] >> (7 - x % 8)) & 1) ? '0' : '1';
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TEST(Codes2DReal, QrSquarePlacedByDirectionAndRate)
{
    RealMaker m;
    ASSERT_TRUE(m.ready);
    // "HELLO" at level L is version 1: 21 modules of 3 dots and 8 dots of
    // margin make 71 dots.
    struct {
        WORD direction;
        int w, h;
    } cases[] = {{0, 71, 71}, {1, 71, -71}, {2, -71, -71}, {3, -71, 71}};
    for (auto k : cases) {
        MonoCanvas c(300, 300);
        Code2DItemSt item = WithData(Item(188, 188, 330, k.direction), "HELLO");
        item.bErrorLevel = 3;
        item.lbl.cMargin = 8;
        ASSERT_EQ(m.dll.Draw('Q', c.dc(), &item, "HELLO"), 0) << k.direction;
        EXPECT_EQ(item.sWidth, k.w);
        EXPECT_EQ(item.sHeight, k.h);
        // The finder patterns' corners: the symbol fills the square but
        // its margin, 4 dots each side.
        RECT ink = c.InkBox();
        int left = k.w > 0 ? 150 : 79, top = k.h > 0 ? 150 : 79;
        RECT want = {left + 4, top + 4, left + 67, top + 67};
        EXPECT_TRUE(EqualRect(&ink, &want)) << k.direction << ": " << ink.left << "," << ink.top;
        SaveForCheck(c, "qr_dir" + std::to_string(k.direction), "HELLO");
    }
    // A preview at half size draws the square at half its place.
    MonoCanvas c(300, 300);
    m.dll.setRate(0.5);
    Code2DItemSt item = WithData(Item(188, 188, 330), "HELLO");
    item.bErrorLevel = 3;
    ASSERT_EQ(m.dll.Draw('Q', c.dc(), &item, "HELLO"), 0);
    m.dll.setRate(1.0);
    EXPECT_EQ(item.sWidth, 63);
    RECT ink = c.InkBox();
    EXPECT_GE(ink.left, 75);
    EXPECT_LE(ink.right, 75 + 32);
    EXPECT_GT(c.InkCount(), 200);
}

// A label's items go one after another onto one canvas: a symbol drawn
// after a white text item looks the same as one drawn on a fresh canvas,
// whatever colours the text left on the context, at full size and in a
// preview, on a 1-bit DIB section and on a monochrome device bitmap (the
// print engine's canvas). At full size both take the symbol from the
// maker's rows, and their dots are those of the symbol loaded as a picture
// and blitted, the way a colour canvas takes it: the library linked into
// this program draws, so that its count of the row path is seen.
TEST(Codes2DReal, SymbolAfterWhiteTextIsTheSame)
{
    ContextScope scope(80, 1.0);
    LinkedMaker maker;
    ASSERT_TRUE(maker.ready);
    auto draw = [](char kind, HDC dc, Code2DItemSt *item, const char *data) {
        const BYTE *d = (const BYTE *)data;
        return kind == 'Q' ? DrawQrCodeFnSW(dc, item, d) : kind == 'P' ? DrawPdfCodeFnSW(dc, item, d)
                                                                      : DrawDataMatrixFnSW(dc, item, d, 0);
    };
    const int side = 300;
    // A white 32-bit canvas: the symbol goes through a picture loaded in
    // colour and blitted.
    auto throughPicture = [&](char kind, std::vector<bool> *ink) {
        ColourCanvas c(side, side);
        Code2DItemSt item = WithData(Item(100, 100, 500), "HELLO 123");
        const bool ok = draw(kind, c.dc(), &item, "HELLO 123") == 0;
        ink->assign((size_t)side * side, false);
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) (*ink)[(size_t)y * side + x] = c.At(x, y) != RGB(255, 255, 255);
        return ok;
    };
    for (double rate : {1.0, 0.5})
        for (char kind : {'Q', 'P', 'D'}) {
            SetDispRateFnV(rate);
            std::vector<bool> picture;
            if (rate == 1.0) {
                ASSERT_TRUE(throughPicture(kind, &picture)) << kind;
            }
            for (bool device : {false, true}) {
                const std::string what = std::string(1, kind) + (device ? " on a device bitmap" : " on a DIB section") +
                                         " at rate " + std::to_string(rate);
                const LONG rowsBefore = g_DrwRowPaths.lSymbolRows;
                MonoCanvas alone(side, side), label(side, side);
                DeviceMonoCanvas aloneDevice(side, side), labelDevice(side, side);
                Code2DItemSt item = WithData(Item(100, 100, 500), "HELLO 123");
                ASSERT_EQ(draw(kind, device ? aloneDevice.dc() : alone.dc(), &item, "HELLO 123"), 0) << what;

                TextItemSt white = WhiteTextItem();
                ASSERT_EQ(DrawStringFnSW(device ? labelDevice.dc() : label.dc(), &white, "ABC", 0, 0), 0) << what;
                item = WithData(Item(100, 100, 500), "HELLO 123");
                ASSERT_EQ(draw(kind, device ? labelDevice.dc() : label.dc(), &item, "HELLO 123"), 0) << what;
                if (device) {
                    ASSERT_TRUE(aloneDevice.ReadInto(&alone)) << what;
                    ASSERT_TRUE(labelDevice.ReadInto(&label)) << what;
                }
                EXPECT_EQ(g_DrwRowPaths.lSymbolRows - rowsBefore, rate == 1.0 ? 2 : 0) << what;
                EXPECT_GT(alone.InkCount(), 100) << what;
                int differ = 0, fromPicture = 0;
                for (int y = 0; y < side; y++)
                    for (int x = 0; x < side; x++) {
                        differ += alone.Ink(x, y) != label.Ink(x, y);
                        if (!picture.empty()) fromPicture += alone.Ink(x, y) != picture[(size_t)y * side + x];
                    }
                EXPECT_EQ(differ, 0) << what;
                EXPECT_EQ(fromPicture, 0) << what;
            }
        }
}

TEST(Codes2DReal, SymbolsForTheOutsideCheck)
{
    RealMaker m;
    ASSERT_TRUE(m.ready);
    std::string kanji = "\x93\xfa\x96\x7b\x8c\xea ABC 123";   // 日本語 ABC 123
    // Every byte value: literal data ends at a zero byte, so that one comes
    // in through an included file.
    std::string binary, allBytes;
    for (int i = 1; i < 256; i++) binary += (char)i;
    allBytes = std::string(1, '\0') + binary;
    ScratchDir inc("inc2d");
    ASSERT_TRUE(WriteBytes(inc.file("ALL.BIN"), allBytes));
    std::string includeAll = "^U" + inc.file("ALL.BIN") + "^U";
    // QR Code: every level, the four directions, include modes, versions
    // from small to 40 (the version asked for is the smallest used).
    struct {
        const char *name;
        std::string data;
        BYTE level, version, includeMode;
        WORD direction;
    } qr[] = {
        {"qr_levelH", "Level H text", 0, 0, 0, 0},  {"qr_levelQ", "Level Q text", 1, 0, 0, 1},
        {"qr_levelM", "Level M text", 2, 0, 0, 2},  {"qr_levelL", "Level L text", 3, 0, 0, 3},
        {"qr_kanji", kanji, 2, 0, 0, 0},            {"qr_bytes", kanji, 2, 0, 1, 1},
        {"qr_mixed", "ABCDEF1234567890abc", 2, 0, 2, 2}, {"qr_v10", "version ten", 3, 9, 0, 0},
        {"qr_v25", "version 25", 2, 24, 0, 3},      {"qr_v40", Repeat('7', 2000) + "END", 3, 39, 0, 0},
        {"qr_long", Repeat('Q', 1500), 0, 0, 0, 1}, {"qr_include", includeAll, 2, 0, 0, 2},
    };
    for (const auto &k : qr) {
        Code2DItemSt item = WithData(Item(20, 20, 375, k.direction), k.data);
        item.bErrorLevel = k.level;
        item.lbl.bVersion = k.version;
        item.lbl.cMargin = 8;
        item.lbl.bIncludeMode = k.includeMode;
        int side = 1200;
        MonoCanvas c(side, side);
        Code2DItemSt probe = item;
        short rc = m.dll.Draw('Q', c.dc(), &probe, k.data);
        ASSERT_EQ(rc, 0) << k.name;
        int w = abs(probe.sWidth);
        EXPECT_GE(w, 3 * (4 * (k.version + 1) + 17)) << k.name;
        if (k.direction != 0) {
            // Drawn turned about its anchor: drawn again where it fits.
            MonoCanvas turned(side, side);
            Code2DItemSt again = item;
            again.sX = again.sY = (int16_t)((w + 30) * 10 / 8);
            ASSERT_EQ(m.dll.Draw('Q', turned.dc(), &again, k.data), 0) << k.name;
            SaveForCheck(turned, k.name, k.data);
        } else {
            SaveForCheck(c, k.name, k.data);
        }
    }
    // Matrices at one dot a module against segno's: byte mode (include
    // mode 1) at a given version, level and mask, the data filling the
    // version (the two encoders pad a symbol alike only where no padding
    // is left to choose).
    HMODULE qr3 = GetModuleHandleA((SuiteBinFolder() + "qr3.dll").c_str());
    ASSERT_NE(qr3, nullptr);
    auto draw = (Qr3DrawQrFn)(void *)GetProcAddress(qr3, "denso_DrawQR");
    ASSERT_NE(draw, nullptr);
    struct {
        const char *name;
        int version, level, mask;
    } matrices[] = {
        {"m_v1", 1, 0, 0}, {"m_v2", 2, 1, 3}, {"m_v7", 7, 2, 5}, {"m_v14", 14, 1, 7}, {"m_v40", 40, 3, 2},
    };
    static const char kLevels[] = "LMQH";
    for (const auto &k : matrices) {
        std::string path = OutFolder() + k.name + ".tmpbmp";
        auto block = std::make_unique<QrMakerBlock>();
        auto make = [&](int n) {
            memset(block.get(), 0, sizeof *block);
            block->lVersion = k.version;
            block->lLevel = k.level;
            block->lDataLength = n;
            block->wResolution = 203;
            block->wCell = 1;
            block->wOption = (uint16_t)(k.mask + 1);
            block->bIncludeMode = QR3_INCLUDE_BINARY;
            for (int i = 0; i < n; i++) block->bData[i] = (uint8_t)(i * 37 + k.version);
            strcpy(block->szPath, path.c_str());
            return draw(block.get());
        };
        int lo = 1, hi = QR3_BINARY_LIMIT, fill = 0;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            if (make(mid) == k.version) fill = mid, lo = mid + 1;
            else hi = mid - 1;
        }
        ASSERT_GT(fill, 0) << k.name;
        ASSERT_EQ(make(fill), k.version) << k.name;
        std::string data((const char *)block->bData, (size_t)fill);
        std::vector<std::string> rows = ModuleRows(path);
        DeleteFileA(path.c_str());
        ASSERT_EQ(rows.size(), (size_t)(17 + 4 * k.version)) << k.name;
        std::string text = std::string(1, kLevels[k.level]) + " " + std::to_string(k.mask) + " " +
                           std::to_string(k.version) + " " + HexOf(data) + "\n";
        for (const auto &r : rows) text += r + "\n";
        ASSERT_TRUE(WriteBytes(OutFolder() + k.name + ".matrix", text));
    }

    // PDF417: kinds, levels, directions, byte data.
    struct {
        const char *name;
        std::string data;
        BYTE options, level, columns;
        WORD direction;
        BYTE includeMode;
    } pdf[] = {
        {"pdf_plain", "PDF417 through qr3", 0, 2, 0, 0, 0},
        {"pdf_truncated", "truncated symbol", 0x04, 3, 4, 1, 0},
        {"pdf_raised", Repeat('9', 300), 0x10, 0, 0, 2, 0},
        {"pdf_binary", binary, 0, 4, 8, 3, 1},
        {"pdf_include", includeAll, 0, 3, 0, 0, 0},
    };
    for (const auto &k : pdf) {
        MonoCanvas c(1400, 1400);
        Code2DItemSt item = WithData(Item(875, 875, 375, k.direction), k.data);
        item.bPdfOptions = k.options;
        item.bErrorLevel = k.level;
        item.lbl.bVersion = k.columns;
        item.lbl.cMargin = 10;
        item.lbl.bIncludeMode = k.includeMode;
        ASSERT_EQ(m.dll.Draw('P', c.dc(), &item, k.data), 0) << k.name;
        SaveForCheck(c, k.name, k.data);
    }

    // Data Matrix: sizes square and rectangular, every encodation, binary
    // data, the four directions.
    std::string edifact = "EDIFACT ORDER: 12345/ABC <OK>";
    struct {
        const char *name;
        std::string data;
        BYTE size, includeMode;
        WORD direction;
    } dm[] = {
        {"dm_ascii", "Hello 2026!", 0, 0, 0},       {"dm_c40", "ABCDEFGHIJKLMNOP 0123456789", 0, 0, 1},
        {"dm_text", "lower case text only here", 0, 0, 2},
        {"dm_x12", "X12*DATA>LINE\r*MORE>12345", 0, 0, 3},
        {"dm_edifact", edifact, 0, 0, 0},           {"dm_base256", binary, 0, 1, 0},
        {"dm_mixed_bin", kanji + "\xFF\x01", 0, 2, 1},
        {"dm_10x10", "123", 1, 0, 0},               {"dm_144", Repeat('A', 1200), 24, 0, 0},
        {"dm_8x18", "12345", 25, 0, 0},             {"dm_8x32", "ABC123", 26, 0, 1},
        {"dm_12x26", "rect 12x26", 27, 0, 2},       {"dm_12x36", "twelve by 36", 28, 0, 3},
        {"dm_16x36", "sixteen by thirty-six", 29, 0, 0},
        {"dm_16x48", "sixteen by forty-eight, 48!", 30, 0, 0},
        {"dm_include", includeAll, 0, 0, 3},
    };
    for (const auto &k : dm) {
        MonoCanvas c(1000, 1000);
        Code2DItemSt item = WithData(Item(500, 500, 375, k.direction), k.data);
        item.lbl.bVersion = k.size;
        item.lbl.cMargin = 12;
        item.lbl.bIncludeMode = k.includeMode;
        ASSERT_EQ(m.dll.Draw('D', c.dc(), &item, k.data), 0) << k.name;
        SaveForCheck(c, k.name, k.data);
    }
    // Digits at fixed sizes against zint's dump: one dot a module, no margin.
    auto drawDm = (Qr3DrawDataMatrixFn)(void *)GetProcAddress(qr3, "denso_DrawDataMatrix");
    ASSERT_NE(drawDm, nullptr);
    struct {
        std::string digits;
        int size;
    } zint[] = {{"1", 1}, {"123456", 2}, {"0123456789", 5}, {Repeat('5', 100), 12}, {"42", 25},
                {"31415926535", 28}, {Repeat('8', 600), 19}, {Repeat('1', 3000), 24}};
    for (const auto &k : zint) {
        std::string name = "z_" + std::to_string(k.size) + "_" + std::to_string(k.digits.size());
        std::string path = OutFolder() + name + ".tmpbmp";
        auto block = std::make_unique<DmMakerBlock>();
        memset(block.get(), 0, sizeof *block);
        block->lSize = k.size;
        block->lDataLength = (int32_t)k.digits.size();
        block->wResolution = 203;
        block->wCell = 1;
        memcpy(block->bData, k.digits.data(), k.digits.size());
        strcpy(block->szPath, path.c_str());
        ASSERT_EQ(drawDm(block.get()), k.size) << name;
        std::vector<std::string> rows = ModuleRows(path);
        DeleteFileA(path.c_str());
        ASSERT_FALSE(rows.empty()) << name;
        std::string text = std::to_string(k.size) + " " + k.digits + "\n";
        for (const auto &r : rows) text += r + "\n";
        ASSERT_TRUE(WriteBytes(OutFolder() + name + ".dmzint", text));
    }
}

TEST(Codes2DReal, MakerRefusesWhatItCannotMake)
{
    RealMaker m;
    ASSERT_TRUE(m.ready);
    MonoCanvas c(300, 300);
    struct {
        const char *name;
        char kind;
        std::string data;
        BYTE version, level;
    } cases[] = {
        {"QR beyond version 40", 'Q', Repeat('b', 3000), 0, 0},
        {"PDF417 level 9", 'P', "abc", 0, 9},
        {"Data Matrix size 31", 'D', "abc", 31, 0},
        {"Data Matrix too small", 'D', Repeat('A', 10), 1, 0},
        {"Data Matrix beyond 144", 'D', Repeat('\x80', 2000), 0, 0},
    };
    int tempBefore = TempBmpCount();
    for (const auto &k : cases) {
        Code2DItemSt item = WithData(Item(10, 10, 330), k.data);
        item.lbl.bVersion = k.version;
        item.bErrorLevel = k.level;
        EXPECT_EQ(m.dll.Draw(k.kind, c.dc(), &item, k.data), -1) << k.name;
        EXPECT_EQ(m.dll.lastError(), QVERR_CODE_FAILED) << k.name;
    }
    EXPECT_EQ(c.InkCount(), 0);
    EXPECT_EQ(TempBmpCount(), tempBefore);
}

namespace {

// Names of the files in the utility library's temporary folder that begin
// with "BMP", whatever follows.
std::set<std::string> TempSymbolFiles()
{
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    std::string temp = GetTempPathFnPUB();
    if (temp.back() != '\\') temp += "\\";
    HANDLE f = FindFirstFileA((temp + "BMP*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    do names.insert(fd.cFileName);
    while (FindNextFileA(f, &fd));
    FindClose(f);
    return names;
}

}  // namespace

// A symbol that the maker fails to write part way (a full disk), at the
// warm-up of the binding and in a drawing of each kind, deletes no
// temporary name twice: the maker deletes what it began, and once deleted
// such a name can be handed to another writer, whose file a second delete
// would take. No file is left, and once the disk has room the symbols are
// drawn as before.
TEST(Codes2DReal, AFailedSymbolDeletesNoNameTwice)
{
    // The maker is held loaded here, so that its imports can be watched
    // from the binding's warm-up on.
    HMODULE qr3 = LoadLibraryA((SuiteBinFolder() + "qr3.dll").c_str());
    ASSERT_NE(qr3, nullptr);
    const std::set<std::string> tempsBefore = TempSymbolFiles();
    TempNameWatch names;
    {
        QvDrwDll dll(SuiteBinFolder() + "QvDrw.dll");
        ASSERT_TRUE(dll.ok());
        dll.setHead(80);
        dll.setRate(1.0);
        ASSERT_TRUE(names.WatchNames(dll.h) && names.WatchDeletes(dll.h) && names.WatchDeletes(qr3));
        MonoCanvas c(300, 300);
        {
            FillingDisk makerWrites(qr3);
            ASSERT_TRUE(makerWrites.ok());
            EXPECT_EQ(dll.load(), 1);
            EXPECT_FALSE(names.handedOut().empty()) << "the warm-up draws into a temporary file";
            for (char kind : {'Q', 'P', 'D'}) {
                Code2DItemSt item = WithData(Item(10, 10, 330), "ABC");
                EXPECT_EQ(dll.Draw(kind, c.dc(), &item, "ABC"), -1) << kind;
                EXPECT_EQ(dll.lastError(), QVERR_CODE_FAILED) << kind;
            }
            EXPECT_EQ(c.InkCount(), 0);
            EXPECT_EQ(TempSymbolFiles(), tempsBefore) << "after the full disk";
        }
        for (char kind : {'Q', 'P', 'D'}) {
            Code2DItemSt item = WithData(Item(10, 10, 330), "ABC");
            EXPECT_EQ(dll.Draw(kind, c.dc(), &item, "ABC"), 0) << kind;
        }
        EXPECT_GT(c.InkCount(), 0);
        dll.unload();
        names.Stop();
    }
    names.ExpectEachDeletedOnceAtMostAndGone();
    EXPECT_EQ(TempSymbolFiles(), tempsBefore);
    FreeLibrary(qr3);
}

TEST(Codes2DReal, ManyDrawingsLeakNoGdiObject)
{
    RealMaker m;
    ASSERT_TRUE(m.ready);
    MonoCanvas c(200, 200);
    HGDIOBJ bitmap = GetCurrentObject(c.dc(), OBJ_BITMAP);
    ASSERT_TRUE(GdiCountMoves());
    for (char kind : {'Q', 'P', 'D'}) {
        DWORD before = GdiObjectCount();
        for (int i = 0; i < 2000; i++) {
            Code2DItemSt item = WithData(Item(30, 30, 250, (WORD)(i % 4)), "leak?");
            ASSERT_EQ(m.dll.Draw(kind, c.dc(), &item, "leak?"), 0) << kind << " call " << i;
        }
        DWORD after = GdiObjectCount();
        EXPECT_LE(after, before + 2) << kind;
    }
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_BITMAP), bitmap);
}
