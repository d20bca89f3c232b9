// QvDrw.dll as a host loads it: beside the utility library and the
// resource library, called through its exports with the stdcall convention
// (the outside check QvDrw_exports reads its export table), and with the
// allocations of it, its picture decoders and its makers made to fail.
#include "lbtest.h"
#include "bmpbuild.h"
#include "childtest.h"
#include "modulealloc.h"
#include "qr3.h"
#include "qvdecoders.h"
#include <string.h>
#include <functional>
#include <memory>
#include <vector>

TEST(Library, LoadsWithItsLibrariesAndServesByName)
{
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "QvDrw.dll").c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    EXPECT_NE(GetModuleHandleA("QVLIB.dll"), nullptr);
    EXPECT_NE(GetModuleHandleA("QvRes.dll"), nullptr);
    typedef void(WINAPI * SetHeadDpm)(WORD);
    typedef void(WINAPI * SetRate)(double);
    typedef short(WINAPI * Dmm2DotEx)(short, BYTE);
    typedef WORD(WINAPI * TimeString)(char *, DateTimeSt, const TimeStrTemplate *, BYTE);
    auto setHead = (SetHeadDpm)(void *)GetProcAddress(lib, "SetHeadDpmFnV");
    auto setRate = (SetRate)(void *)GetProcAddress(lib, "SetDispRateFnV");
    auto dmm2dot = (Dmm2DotEx)(void *)GetProcAddress(lib, "DrwDmm2DotEx");
    auto timeString = (TimeString)(void *)GetProcAddress(lib, "GetTimeStringFnUW");
    ASSERT_TRUE(setHead && setRate && dmm2dot && timeString);
    setHead(120);
    setRate(1.0);
    EXPECT_EQ(dmm2dot(125, 2), 15);
    EXPECT_EQ(dmm2dot(-10, 1), -12);
    BYTE tmpl[] = {8, 0, TIMESTR_ESC, '0', '/', TIMESTR_ESC, 'K'};
    tmpl[0] = sizeof tmpl;
    char out[16];
    DateTimeSt dt = {5, 2, 2016, 5, 0, 0, 0, 0};
    EXPECT_EQ(timeString(out, dt, (const TimeStrTemplate *)tmpl, 128), 8);
    EXPECT_STREQ(out, "2016/FRI");
    FreeLibrary(lib);
}

namespace {

template <class Fn> Fn *Bound(HMODULE lib, const char *name)
{
    return (Fn *)(void *)GetProcAddress(lib, name);
}

// Where a drawer put an item: the anchor and extent it wrote into the
// record's common head.
struct PlaceSt {
    short x, y, w, h;
};
template <class Item> PlaceSt PlaceOf(const Item &item)
{
    return {item.sX, item.sY, item.sWidth, item.sHeight};
}

// A label the drawing calls draw on: a 1-bit DIB section, or a monochrome
// device bitmap as the print engine's canvases are (its dots read through
// a 1-bit section of the same size). Its mix mode is not the default one,
// so that a drawing that leaves its own behind shows.
class Label {
public:
    Label(int w, int h, bool device) : view_(w, h)
    {
        if (device) device_.reset(new DeviceMonoCanvas(w, h));
        SetROP2(dc(), R2_MASKPEN);
    }
    HDC dc() const { return device_ ? device_->dc() : view_.dc(); }
    void Clear()
    {
        view_.Clear();
        if (device_) PatBlt(device_->dc(), 0, 0, view_.width(), view_.height(), WHITENESS);
    }
    std::string Dots()
    {
        if (device_) {
            EXPECT_TRUE(device_->ReadInto(&view_));
        }
        return view_.Rows();
    }

private:
    MonoCanvas view_;
    std::unique_ptr<DeviceMonoCanvas> device_;
};

// What a drawing call may change of its label's context for its length and
// must give back, whatever it answers.
struct DcStateSt {
    int mix, background, stretch, fill;
    UINT align;
    COLORREF text, back;
    HGDIOBJ font, brush, pen;
    bool operator==(const DcStateSt &o) const
    {
        return mix == o.mix && background == o.background && stretch == o.stretch && fill == o.fill &&
               align == o.align && text == o.text && back == o.back && font == o.font && brush == o.brush &&
               pen == o.pen;
    }
};
DcStateSt DcStateOf(HDC dc)
{
    return {GetROP2(dc),
            GetBkMode(dc),
            GetStretchBltMode(dc),
            GetPolyFillMode(dc),
            GetTextAlign(dc),
            GetTextColor(dc),
            GetBkColor(dc),
            GetCurrentObject(dc, OBJ_FONT),
            GetCurrentObject(dc, OBJ_BRUSH),
            GetCurrentObject(dc, OBJ_PEN)};
}
std::ostream &operator<<(std::ostream &out, const DcStateSt &s)
{
    return out << "mix " << s.mix << ", background mode " << s.background << ", stretch mode " << s.stretch
               << ", fill mode " << s.fill << ", alignment " << s.align << ", colours " << s.text << "/" << s.back
               << ", font " << s.font << ", brush " << s.brush << ", pen " << s.pen;
}

// The answer of a drawing call, where it put the item and every dot of its
// label.
std::string Drawn(short answer, const PlaceSt &place, Label &label)
{
    return std::string((const char *)&answer, sizeof answer) + std::string((const char *)&place, sizeof place) +
           label.Dots();
}

// A packed DIB's bytes (a decoder's result), freed.
std::string DibBytes(HGLOBAL dib)
{
    std::string bytes((const char *)GlobalLock(dib), GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return bytes;
}

// A library whose blocks of `least` bytes or more the process cannot give
// it, as a 32-bit process whose address space holds no stretch that large:
// its malloc, calloc and realloc answer NULL for them while the object
// lives, and serve every smaller block.
class LargeBlocksRefused {
public:
    LargeBlocksRefused(const char *module, size_t least)
    {
        HMODULE m = GetModuleHandleA(module);
        s_least = least;
        malloc_.reset(new ImportPatch(m, "msvcrt.dll", "malloc", (void *)&Malloc));
        calloc_.reset(new ImportPatch(m, "msvcrt.dll", "calloc", (void *)&Calloc));
        realloc_.reset(new ImportPatch(m, "msvcrt.dll", "realloc", (void *)&Realloc));
        s_malloc = malloc_->original<MallocFn>();
        s_calloc = calloc_->original<CallocFn>();
        s_realloc = realloc_->original<ReallocFn>();
    }
    bool ok() const { return malloc_->ok(); }

private:
    typedef void *(__cdecl *MallocFn)(size_t);
    typedef void *(__cdecl *CallocFn)(size_t, size_t);
    typedef void *(__cdecl *ReallocFn)(void *, size_t);
    static void *__cdecl Malloc(size_t n) { return n >= s_least ? nullptr : s_malloc(n); }
    static void *__cdecl Calloc(size_t n, size_t size)
    {
        return (unsigned long long)n * size >= s_least ? nullptr : s_calloc(n, size);
    }
    static void *__cdecl Realloc(void *p, size_t n) { return n >= s_least ? nullptr : s_realloc(p, n); }
    static size_t s_least;
    static MallocFn s_malloc;
    static CallocFn s_calloc;
    static ReallocFn s_realloc;
    std::unique_ptr<ImportPatch> malloc_, calloc_, realloc_;
};
size_t LargeBlocksRefused::s_least;
LargeBlocksRefused::MallocFn LargeBlocksRefused::s_malloc;
LargeBlocksRefused::CallocFn LargeBlocksRefused::s_calloc;
LargeBlocksRefused::ReallocFn LargeBlocksRefused::s_realloc;

// The exports of QvDrw.dll the sweeps call, by name from the library.
struct QvDrwExports {
    explicit QvDrwExports(HMODULE lib)
        : setHead(Bound<decltype(SetHeadDpmFnV)>(lib, "SetHeadDpmFnV")),
          setRate(Bound<decltype(SetDispRateFnV)>(lib, "SetDispRateFnV")),
          lastError(Bound<decltype(GetErrorCodeFnUW)>(lib, "GetErrorCodeFnUW")),
          stringSize(Bound<decltype(GetStringSizeFnDW)>(lib, "GetStringSizeFnDW")),
          loadImage(Bound<decltype(DrwLoadImageFileFnHB)>(lib, "DrwLoadImageFileFnHB")),
          drawImage(Bound<decltype(DrawImageFnSW)>(lib, "DrawImageFnSW")),
          drawString(Bound<decltype(DrawStringFnSW)>(lib, "DrawStringFnSW")),
          drawLine(Bound<decltype(DrawLineStringFnSW)>(lib, "DrawLineStringFnSW")),
          createFont(Bound<decltype(CreateUserFontFnSW)>(lib, "CreateUserFontFnSW")),
          deleteFont(Bound<decltype(DeleteUserFontFnV)>(lib, "DeleteUserFontFnV")),
          stretch(Bound<decltype(StrentchBitmapFnUW)>(lib, "StrentchBitmapFnUW")),
          drawLineBox(Bound<decltype(DrawLineBoxFnSW)>(lib, "DrawLineBoxFnSW")),
          drawCircle(Bound<decltype(DrawCircleFnSW)>(lib, "DrawCircleFnSW")),
          drawPolygon(Bound<decltype(DrawPolygonFnSW)>(lib, "DrawPolygonFnSW")),
          drawBarcode(Bound<decltype(DrawBarcodeFnSW)>(lib, "DrawBarcodeFnSW")),
          loadMaker(Bound<decltype(LoadQRMakerDLL)>(lib, "LoadQRMakerDLL")),
          unloadMaker(Bound<decltype(UnLoadQRMakerDLL)>(lib, "UnLoadQRMakerDLL")),
          drawQr(Bound<decltype(DrawQrCodeFnSW)>(lib, "DrawQrCodeFnSW")),
          drawPdf(Bound<decltype(DrawPdfCodeFnSW)>(lib, "DrawPdfCodeFnSW")),
          drawDataMatrix(Bound<decltype(DrawDataMatrixFnSW)>(lib, "DrawDataMatrixFnSW"))
    {
    }
    bool ok() const
    {
        return setHead && setRate && lastError && stringSize && loadImage && drawImage && drawString && drawLine &&
               createFont && deleteFont && stretch && drawLineBox && drawCircle && drawPolygon && drawBarcode &&
               loadMaker && unloadMaker && drawQr && drawPdf && drawDataMatrix;
    }
    // A refusal of another code, so that the code read after a call is the
    // call's.
    void ClearLastError() const
    {
        ImageItemSt item = {};
        drawImage(nullptr, &item, (const BYTE *)"", 0);
    }
    decltype(SetHeadDpmFnV) *setHead;
    decltype(SetDispRateFnV) *setRate;
    decltype(GetErrorCodeFnUW) *lastError;
    decltype(GetStringSizeFnDW) *stringSize;
    decltype(DrwLoadImageFileFnHB) *loadImage;
    decltype(DrawImageFnSW) *drawImage;
    decltype(DrawStringFnSW) *drawString;
    decltype(DrawLineStringFnSW) *drawLine;
    decltype(CreateUserFontFnSW) *createFont;
    decltype(DeleteUserFontFnV) *deleteFont;
    decltype(StrentchBitmapFnUW) *stretch;
    decltype(DrawLineBoxFnSW) *drawLineBox;
    decltype(DrawCircleFnSW) *drawCircle;
    decltype(DrawPolygonFnSW) *drawPolygon;
    decltype(DrawBarcodeFnSW) *drawBarcode;
    decltype(LoadQRMakerDLL) *loadMaker;
    decltype(UnLoadQRMakerDLL) *unloadMaker;
    decltype(DrawQrCodeFnSW) *drawQr;
    decltype(DrawPdfCodeFnSW) *drawPdf;
    decltype(DrawDataMatrixFnSW) *drawDataMatrix;
};

// The items of the drawing calls, each at (2 mm, 2 mm) of a 1-bit label.
BarcodeItemSt BarcodeItem(BYTE type, const std::string &data)
{
    BarcodeItemSt item = {};
    item.sX = item.sY = 20;
    item.bBarcodeType = type;
    item.dwFlags = BCF_TEXT_BELOW;
    item.wNarrowWidth = 250;
    item.wBarHeight = 100;
    item.wRatio = 25;
    item.wDataLength = (WORD)data.size();
    item.sDataBarParam1 = 25;
    return item;
}

Code2DItemSt Code2DItem(const std::string &data)
{
    Code2DItemSt item = {};
    item.sX = item.sY = 20;
    item.wCellWidth = 500;
    item.wDataLength = (WORD)data.size();
    return item;
}

TextItemSt TextItem(const char *text)
{
    TextItemSt item = {};
    item.sX = item.sY = 20;
    strcpy(item.szFaceName, "IPAGothic");
    item.wSize = 100;
    item.wWidthPercent = item.wHeightPercent = 100;
    item.wLength = (WORD)strlen(text);
    item.bCharset = SHIFTJIS_CHARSET;
    return item;
}

const std::string kCodeData40 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";

// A call of a drawing export on the label, its answer and record compared
// run by run; a failing run answers -1 with the code `failure`.
ResultCall<> DrawingCall(const char *what, const QvDrwExports &x, Label &canvas, WORD failure,
                       std::function<short(PlaceSt *place)> draw, bool servesWhole = false)
{
    return {what,
            [&x, &canvas] {
                canvas.Clear();
                x.ClearLastError();
            },
            [=, &x, &canvas](std::string *result) {
                PlaceSt place = {};
                const DcStateSt before = DcStateOf(canvas.dc());
                short answer = draw(&place);
                EXPECT_EQ(DcStateOf(canvas.dc()), before) << what << " answered " << answer;
                if (answer != 0) {
                    EXPECT_EQ(answer, -1) << what;
                    EXPECT_EQ(x.lastError(), failure) << what;
                    return false;
                }
                *result = Drawn(answer, place, canvas);
                return true;
            },
            servesWhole};
}

// The 1-D and 2-D code items of the tables, drawn through the library.
ResultCall<> BarcodeCall(const char *what, const QvDrwExports &x, Label &canvas, WORD failure, BYTE type,
                       const std::string &data)
{
    return DrawingCall(what, x, canvas, failure, [&x, &canvas, type, data](PlaceSt *place) {
        BarcodeItemSt item = BarcodeItem(type, data);
        std::string buffer = data + std::string(8, '\0');
        short answer = x.drawBarcode(canvas.dc(), &item, &buffer[0], "");
        *place = PlaceOf(item);
        return answer;
    });
}

ResultCall<> Code2DCall(const char *what, const QvDrwExports &x, Label &canvas, WORD failure, char kind,
                      bool servesWhole = false)
{
    return DrawingCall(
        what, x, canvas, failure,
        [&x, &canvas, kind](PlaceSt *place) {
            Code2DItemSt item = Code2DItem(kCodeData40);
            const BYTE *data = (const BYTE *)kCodeData40.c_str();
            short answer;
            switch (kind) {
            case 'L':   // the maker loaded afresh, then a QR Code
                EXPECT_EQ(x.loadMaker(), 1);
                answer = x.drawQr(canvas.dc(), &item, data);
                break;
            case 'Q': answer = x.drawQr(canvas.dc(), &item, data); break;
            case 'P': answer = x.drawPdf(canvas.dc(), &item, data); break;
            default: answer = x.drawDataMatrix(canvas.dc(), &item, data, 0); break;
            }
            *place = PlaceOf(item);
            return answer;
        },
        servesWhole);
}

// The blocks a library holds of its C runtime's malloc, calloc and realloc,
// counted at its imports while the object lives (made before a
// ModuleAllocFailure of the library, whose runs it then counts).
class HeldMallocBlocks {
public:
    explicit HeldMallocBlocks(const char *module)
        : malloc_(GetModuleHandleA(module), "msvcrt.dll", "malloc", (void *)&Malloc),
          calloc_(GetModuleHandleA(module), "msvcrt.dll", "calloc", (void *)&Calloc),
          realloc_(GetModuleHandleA(module), "msvcrt.dll", "realloc", (void *)&Realloc),
          free_(GetModuleHandleA(module), "msvcrt.dll", "free", (void *)&Free)
    {
        s_malloc = malloc_.original<MallocFn>();
        s_calloc = calloc_.original<CallocFn>();
        s_realloc = realloc_.original<ReallocFn>();
        s_free = free_.original<FreeFn>();
        s_held = 0;
    }
    bool ok() const { return malloc_.ok() && calloc_.ok() && realloc_.ok() && free_.ok(); }
    static int Count() { return s_held; }

private:
    typedef void *(__cdecl *MallocFn)(size_t);
    typedef void *(__cdecl *CallocFn)(size_t, size_t);
    typedef void *(__cdecl *ReallocFn)(void *, size_t);
    typedef void(__cdecl *FreeFn)(void *);
    static void *__cdecl Malloc(size_t n)
    {
        void *p = s_malloc(n);
        if (p) s_held++;
        return p;
    }
    static void *__cdecl Calloc(size_t n, size_t size)
    {
        void *p = s_calloc(n, size);
        if (p) s_held++;
        return p;
    }
    static void *__cdecl Realloc(void *p, size_t n)
    {
        void *q = s_realloc(p, n);
        if (!p && q) s_held++;
        if (p && n == 0) s_held--;
        return q;
    }
    static void __cdecl Free(void *p)
    {
        if (p) s_held--;
        s_free(p);
    }
    static MallocFn s_malloc;
    static CallocFn s_calloc;
    static ReallocFn s_realloc;
    static FreeFn s_free;
    static int s_held;
    ImportPatch malloc_, calloc_, realloc_, free_;
};
HeldMallocBlocks::MallocFn HeldMallocBlocks::s_malloc;
HeldMallocBlocks::CallocFn HeldMallocBlocks::s_calloc;
HeldMallocBlocks::ReallocFn HeldMallocBlocks::s_realloc;
HeldMallocBlocks::FreeFn HeldMallocBlocks::s_free;
int HeldMallocBlocks::s_held;

// The picture decoders QVJPG.dll and QVGIF.dll, their own allocations
// failing: a baseline JPEG and a GIF that Pillow made before the program
// runs.
void SweepDecoders()
{
    const std::string in = ProgramFolder() + "pictures_in\\";
    HMODULE jpg = GetModuleHandleA("QVJPG.dll"), gif = GetModuleHandleA("QVGIF.dll");
    ASSERT_TRUE(jpg && gif);
    auto readJpeg = Bound<decltype(ReadJPEGFile)>(jpg, "ReadJPEGFile");
    auto readGif = Bound<decltype(LoadGifImageMemFnHB)>(gif, "LoadGifImageMemFnHB");
    ASSERT_TRUE(readJpeg && readGif);
    const std::string jpeg = in + "base420.jpg", plain = in + "plain.gif";
    {
        ModuleAllocFailure fail("QVJPG.dll");
        ASSERT_TRUE(fail.ok());
        SweepToWhole(fail, WHOLE_LAST, {{"ReadJPEGFile of a baseline JPEG", nullptr, [&](std::string *result) {
                                             HGLOBAL dib = readJpeg(jpeg.c_str());
                                             if (!dib) return false;
                                             *result = DibBytes(dib);
                                             return true;
                                         }}});
    }
    {
        ModuleAllocFailure fail("QVGIF.dll");
        ASSERT_TRUE(fail.ok());
        SweepToWhole(fail, WHOLE_LAST, {{"LoadGifImageMemFnHB of a GIF", nullptr, [&](std::string *result) {
                                             HGLOBAL dib = readGif(plain.c_str(), 0, 0);
                                             if (!dib) return false;
                                             *result = DibBytes(dib);
                                             return true;
                                         }}});
    }
}

// The 2-D code maker qr3.dll and the DataBar makers of Rss.dll, their own
// allocations failing, through the drawing exports as the host calls them:
// a maker that fails makes the drawer fail with QVERR_CODE_FAILED.
void SweepMakers(const QvDrwExports &x, Label &canvas)
{
    ASSERT_EQ(x.loadMaker(), 1);
    // Held beside the library's binding, so that the allocations made to
    // fail stay those of one loaded maker while it is loaded again.
    HMODULE maker = LoadLibraryA((SuiteBinFolder() + "qr3.dll").c_str());
    ASSERT_NE(maker, nullptr);
    {
        ModuleAllocFailure fail("qr3.dll");
        ASSERT_TRUE(fail.ok());
        // The maker's warm-up symbols while it is loaded may fail unseen:
        // the drawing after it is whole.
        SweepToWhole(fail, WHOLE_LAST,
                     {Code2DCall("LoadQRMakerDLL and a QR Code of 40 bytes", x, canvas, QVERR_CODE_FAILED, 'L', true),
                      Code2DCall("a Data Matrix", x, canvas, QVERR_CODE_FAILED, 'D'),
                      Code2DCall("a PDF417", x, canvas, QVERR_CODE_FAILED, 'P'),
                      Code2DCall("a QR Code of 40 bytes", x, canvas, QVERR_CODE_FAILED, 'Q')});
    }
    // A Data Matrix of a size no symbol took before: the layout of its
    // modules is kept for the symbols after it once it is whole, and given
    // back when it cannot be made whole.
    ScratchDir dir("lbmaker");
    {
        auto drawDm = (Qr3DrawDataMatrixFn)(void *)GetProcAddress(maker, "denso_DrawDataMatrix");
        ASSERT_NE(drawDm, nullptr);
        HeldMallocBlocks held("qr3.dll");
        ASSERT_TRUE(held.ok());
        ModuleAllocFailure fail("qr3.dll");
        ASSERT_TRUE(fail.ok());
        const std::string path = dir.file("matrix.bmp");
        SweepAllocations(fail, {{"denso_DrawDataMatrix of 16 x 48 modules", nullptr, [&] {
                                     std::unique_ptr<DmMakerBlock> block(new DmMakerBlock());
                                     block->lSize = 30;
                                     block->lDataLength = 4;
                                     memcpy(block->bData, "1234", 4);
                                     block->wResolution = 203;
                                     block->wCell = 2;
                                     strcpy(block->szPath, path.c_str());
                                     int r = drawDm(block.get());
                                     EXPECT_LE(held.Count(), 1) << "a layout was left behind";
                                     return r != QR3_FAILED;
                                 }}});
        EXPECT_EQ(held.Count(), 1) << "the layout of the size is kept once";
    }
    {
        ModuleAllocFailure fail("Rss.dll");
        ASSERT_TRUE(fail.ok());
        SweepToWhole(fail, WHOLE_LAST,
                     {BarcodeCall("a GS1 DataBar", x, canvas, QVERR_CODE_FAILED, BT_DATABAR, "(01)04912345123459")});
    }

    // A symbol whose picture (here 32745 dots a side, 128 MB) the process
    // cannot give the maker is refused, and the same symbol of a small
    // picture is made.
    auto drawQr = (Qr3DrawQrFn)(void *)GetProcAddress(maker, "denso_DrawQR");
    ASSERT_NE(drawQr, nullptr);
    struct {
        WORD cell;
        bool made;
    } sizes[] = {{185, false}, {2, true}};
    for (auto &c : sizes) {
        std::unique_ptr<QrMakerBlock> block(new QrMakerBlock());
        block->lVersion = 40;
        block->lLevel = 1;
        block->lDataLength = 7;
        memcpy(block->bData, "picture", 7);
        block->wResolution = 203;
        block->wCell = c.cell;
        const std::string path = dir.file("symbol.bmp");
        strcpy(block->szPath, path.c_str());
        int r;
        {
            LargeBlocksRefused refused("qr3.dll", 64 << 20);
            ASSERT_TRUE(refused.ok());
            r = drawQr(block.get());
        }
        EXPECT_EQ(r != QR3_FAILED, c.made) << "cell " << c.cell;
        EXPECT_EQ(FileExists(path), c.made) << "cell " << c.cell;
        DeleteFileA(path.c_str());
    }
    FreeLibrary(maker);
}

}  // namespace

// The exports that allocate, each allocation of their library made to fail
// in turn: the picture decoders, the makers and QvDrw.dll itself. Each call
// gives its failure answer (and the library's code), and with no failure
// left the same call its whole result; a success is compared with that
// result dot for dot. Run in a child process of this program
// (Library.DISABLED_AllocationsThatFailInChild): what a library would throw
// past its exports, or a fault on a failed allocation, would end the
// process. The decoders and the makers come first: their sweeps must reach
// the first use of each of their paths in the process.
TEST(Library, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "QvDrw.dll").c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    const QvDrwExports x(lib);
    ASSERT_TRUE(x.ok());
    x.setHead(80);
    x.setRate(1.0);
    Label canvas(1200, 400, false), engineCanvas(400, 400, true);

    SweepDecoders();
    SweepMakers(x, canvas);

    ModuleAllocFailure fail("QvDrw.dll");
    ASSERT_TRUE(fail.ok()) << "QvDrw.dll imports no malloc that can be replaced";
    ScratchDir dir("lballoc");
    // An 8-bit picture turned a quarter: its colour table becomes a palette.
    const std::vector<Rgb> table = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const std::string picture = dir.file("turned.bmp"), notPicture = dir.file("text.bmp");
    const std::string stretched = dir.file("stretched.bmp");
    ASSERT_TRUE(WriteBytes(picture, Bmp(5, 3, 8, table, [](int x, int y) { return (DWORD)(x + y) % 4; })));
    ASSERT_TRUE(WriteBytes(notPicture, "plain text, no picture"));
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    TextItemSt item = TextItem("ABC");
    const DWORD whole = x.stringSize(dc, &item, "ABC", 1, 0);
    ASSERT_NE(whole, 0u);

    ASSERT_EQ(x.loadMaker(), 1);   // the maker of the 2-D codes below
    SweepAllocations(
        fail, {
                  {"GetStringSizeFnDW", nullptr,
                   [&] {
                       DWORD size = x.stringSize(dc, &item, "ABC", 1, 0);
                       if (size == 0) return false;
                       EXPECT_EQ(size, whole) << "a size measured in part";
                       return true;
                   }},
                  {"DrwLoadImageFileFnHB",
                   // A refusal of another code first, so that the code read is the call's.
                   [&] { EXPECT_EQ(x.loadImage(notPicture.c_str(), 0, 0), nullptr); },
                   [&] {
                       HBITMAP b = x.loadImage(picture.c_str(), 1, 0);
                       if (!b) {
                           EXPECT_TRUE(x.lastError() == QVERR_NO_MEMORY || x.lastError() == QVERR_FILE_OPEN)
                               << x.lastError();
                           return false;
                       }
                       BITMAP bm = {};
                       GetObjectA(b, sizeof bm, &bm);
                       EXPECT_EQ(bm.bmWidth, 3);
                       EXPECT_EQ(bm.bmHeight, 5);
                       DeleteObject(b);
                       return true;
                   }},
              });
    SweepToWhole(fail, WHOLE_FIRST,
                 {
                     DrawingCall("a text item", x, canvas, QVERR_NO_MEMORY,
                                 [&](PlaceSt *place) {
                                     // A count of characters a line as long as the
                                     // text counts as none; it is given back, as the
                                     // length is.
                                     TextItemSt text = TextItem("ABC");
                                     text.wCharsPerLine = 3;
                                     short answer = x.drawString(canvas.dc(), &text, "ABC", 1, 0);
                                     EXPECT_TRUE(text.wLength == 3 && text.wCharsPerLine == 3)
                                         << "length " << text.wLength << ", characters a line "
                                         << text.wCharsPerLine << ", answered " << answer;
                                     *place = PlaceOf(text);
                                     return answer;
                                 }),
                     DrawingCall("a line of text in its box", x, canvas, QVERR_NO_MEMORY,
                                 [&](PlaceSt *place) {
                                     // Its trailing blanks are left out of the line
                                     // drawn, and its length is given back.
                                     TextItemSt line = TextItem("ABC  ");
                                     line.sX = line.sY = 16;
                                     line.sWidth = 300;
                                     line.sHeight = 60;
                                     line.dwFlags = 0x08;   // centred in the box
                                     EXPECT_EQ(x.createFont(canvas.dc(), &line), 0);
                                     const TextItemSt given = line;
                                     short answer = x.drawLine(canvas.dc(), &line, "ABC  ");
                                     EXPECT_EQ(memcmp(&line, &given, sizeof line), 0)
                                         << "the line's record changed, answered " << answer;
                                     x.deleteFont(canvas.dc());
                                     *place = PlaceOf(line);
                                     return answer;
                                 }),
                     DrawingCall("a picture item made black and white", x, canvas, QVERR_NO_MEMORY,
                                 [&](PlaceSt *place) {
                                     ImageItemSt image = {};
                                     image.sX = image.sY = 20;
                                     image.dwFlags = IMF_MONO;
                                     image.bHalftone = 2;
                                     image.wDirection = 1;
                                     short answer = x.drawImage(canvas.dc(), &image, (const BYTE *)picture.c_str(), 0);
                                     *place = PlaceOf(image);
                                     return answer;
                                 }),
                     {"StrentchBitmapFnUW", [&] { DeleteFileA(stretched.c_str()); },
                      [&](std::string *result) {
                          WORD code = x.stretch(picture.c_str(), stretched.c_str(), 2.5);
                          if (code) {
                              EXPECT_EQ(code, QVERR_NO_MEMORY);
                              EXPECT_FALSE(FileExists(stretched));
                              return false;
                          }
                          return ReadBytes(stretched, result);
                      }},
                     BarcodeCall("a Code 128 item", x, canvas, QVERR_NO_MEMORY, BT_CODE128, "ABCDEFGHIJ0123456789"),
                     BarcodeCall("a Code 39 item of 20 characters", x, canvas, QVERR_NO_MEMORY, BT_CODE39,
                                 "ABCDEFGHIJ0123456789"),
                     BarcodeCall("a GS1 DataBar item", x, canvas, QVERR_NO_MEMORY, BT_DATABAR, "(01)04912345123459"),
                     Code2DCall("LoadQRMakerDLL and a QR Code of 40 bytes", x, canvas, QVERR_NO_MEMORY, 'L'),
                     Code2DCall("a PDF417", x, canvas, QVERR_NO_MEMORY, 'P'),
                     Code2DCall("a Data Matrix", x, canvas, QVERR_NO_MEMORY, 'D'),
                     Code2DCall("a QR Code on a monochrome device bitmap", x, engineCanvas, QVERR_NO_MEMORY, 'Q'),
                 });
    // Shapes filled with patterns the library has not made yet: a pattern
    // kept for the next fill is passed by when it cannot be kept.
    ShapeItemSt shape = {};
    shape.sX = shape.sY = 20;
    shape.sWidth = 300;
    shape.sHeight = 200;
    shape.wLineWidth = 3;
    const PolygonPointSt points[] = {{20, 20}, {320, 60}, {120, 220}};
    SweepToWhole(fail, WHOLE_LAST,
                 {
                     DrawingCall("a box filled with a pattern", x, canvas, QVERR_NO_MEMORY,
                                 [&](PlaceSt *place) {
                                     ShapeItemSt box = shape;
                                     box.dwFlags = SHF_FILLED_BOX;
                                     box.bPattern = 5;
                                     short answer = x.drawLineBox(canvas.dc(), &box, nullptr, nullptr, 0, 0, 1);
                                     *place = PlaceOf(box);
                                     return answer;
                                 },
                                 true),
                     DrawingCall("an ellipse filled with a pattern", x, canvas, QVERR_NO_MEMORY,
                                 [&](PlaceSt *place) {
                                     ShapeItemSt ellipse = shape;
                                     ellipse.dwFlags = SHF_FILLED | SHF_CIRCLE_ELLIPSE;
                                     ellipse.bPattern = 6;
                                     short answer = x.drawCircle(canvas.dc(), &ellipse, nullptr, nullptr, 0, 0, 1);
                                     *place = PlaceOf(ellipse);
                                     return answer;
                                 },
                                 true),
                     DrawingCall("a polygon filled with a pattern", x, canvas, QVERR_NO_MEMORY,
                                 [&](PlaceSt *place) {
                                     ShapeItemSt polygon = shape;
                                     polygon.dwFlags = SHF_FILLED;
                                     polygon.bPattern = 7;
                                     polygon.wParam1 = 3;
                                     short answer = x.drawPolygon(canvas.dc(), &polygon, points, 0, 0, 1);
                                     *place = PlaceOf(polygon);
                                     return answer;
                                 },
                                 true),
                 });
    x.unloadMaker();
    DeleteDC(dc);
    FreeLibrary(lib);
}

TEST(Library, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("Library.DISABLED_AllocationsThatFailInChild", 120000));
}
