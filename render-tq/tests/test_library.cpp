// TQDrw.dll as a host loads it, with its allocations made to fail one at a
// time (modulealloc.h): each export that takes memory answers its own
// failure when one of its allocations fails and its whole result when none
// does, leaving no GDI object and no open file behind. Run in a child
// process of this program, which anything thrown past an export, or a
// failed allocation that the library cannot survive, would end.
#include "fontenv.h"
#include "canvas.h"
#include "childtest.h"
#include "gdiwatch.h"
#include "modulealloc.h"
#include "tqbarcode.h"
#include <string.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// An export of the library loaded, typed as its declaration.
#define FROM_LIBRARY(lib, name) ((decltype(&name))(void *)GetProcAddress(lib, #name))

const DWORD kKanji = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;

// Glyphs of the characters the items print, a pattern of their own each.
std::vector<RmFixtureGlyph> Glyphs(const char *codes, BYTE width, BYTE height)
{
    std::vector<RmFixtureGlyph> glyphs;
    for (const char *c = codes; *c; c++) {
        RmFixtureGlyph g;
        g.code = (BYTE)*c;
        g.left = 0;
        g.vertical = 2;
        g.width = width;
        g.height = height;
        g.bits = FixtureBitmap(width, height, (unsigned)*c * 7u);
        glyphs.push_back(g);
    }
    return glyphs;
}

class Library : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Roman fonts named as printer type 0 names them; the OCR-B faces
        // of the barcode texts draw digits and parentheses.
        std::vector<RmFixtureFont> fonts = StandardRomanFonts(false);
        for (int k : {7, 9, 10}) fonts[k].glyphs = Glyphs("0123456789()", (BYTE)fonts[k].w1, 14);
        WriteRoman(fonts);
        KjFontDesc kanji;
        kanji.glyphs = {{15, 0, FixtureBitmap(24, 24, 5)}};  // 亜
        WriteStandard("標準２４×２４", BuildKjFont(kanji));
    }
};

// A drawing surface's dots, and the item written back, of one call.
struct Drawn {
    short result;
    std::vector<uint32_t> dots;
    std::string item;

    bool operator==(const Drawn &o) const { return result == o.result && dots == o.dots && item == o.item; }
};

template <typename Item> std::string Bytes(const Item &item)
{
    return std::string((const char *)&item, sizeof item);
}

}  // namespace

// The exports that take memory, each with a call that draws (or gives) its
// whole result, swept one allocation at a time. A drawing is compared dot
// for dot, with the item it writes back, to the same call with nothing
// failing; a failed drawing answers -1, and the drawings that keep an error
// code the no-memory code. Then the font file and the settings that the
// library keeps are made new to it, so that it keeps them anew with each
// allocation of its caches failing: a cache that cannot keep them is passed
// by with the same result; and a text item is drawn as the first drawing of
// a thread. No GDI object and no open font file are left behind.
TEST_F(Library, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ASSERT_TRUE(GdiCountMoves());
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "TQDrw.dll").c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    auto setHead = FROM_LIBRARY(lib, SetHeadDpmFnV);
    auto setRate = FROM_LIBRARY(lib, SetDispRateFnV);
    auto lastError = FROM_LIBRARY(lib, GetErrorCodeFnUW);
    auto families = FROM_LIBRARY(lib, GetFontFamiliesFnV);
    auto romanCount = FROM_LIBRARY(lib, TQGetRomanFontNumFn);
    auto drawBarcode = FROM_LIBRARY(lib, DrawBarcodeFnSW);
    auto drawQr = FROM_LIBRARY(lib, DrawQrCodeFnSW);
    auto drawPdf = FROM_LIBRARY(lib, DrawPdfCodeFnSW);
    auto drawImage = FROM_LIBRARY(lib, DrawImageFnSW);
    auto drawCircle = FROM_LIBRARY(lib, DrawCircleFnSW);
    auto drawPolygon = FROM_LIBRARY(lib, DrawPolygonFnSW);
    auto drawString = FROM_LIBRARY(lib, DrawStringFnSW);
    auto drawKanjiItem = FROM_LIBRARY(lib, DrawStringTQ3K_KANJI_FnSW);
    auto drawRomanItem = FROM_LIBRARY(lib, DrawStringTQ3K_ROMA_FnSW);
    auto drawKanjiStr = FROM_LIBRARY(lib, DrawKanjiStrFnSW);
    auto drawRomanStr = FROM_LIBRARY(lib, DrawRomanStrFnSW);
    auto drawLine = FROM_LIBRARY(lib, DrawLineStringFnSW);
    auto outputGlyph = FROM_LIBRARY(lib, OutputDevTextFnV);
    auto openFont = FROM_LIBRARY(lib, OpenDeviceFontFnSW);
    auto closeFont = FROM_LIBRARY(lib, CloseDeviceFontFnV);
    auto readGlyph = FROM_LIBRARY(lib, CalTQ3KRMFontAdrFnPUL);
    auto rotateFile = FROM_LIBRARY(lib, RotateFile);
    auto checkDigit = FROM_LIBRARY(lib, CalChkDgtStrFnUB);
    ASSERT_TRUE(setHead && setRate && lastError && families && romanCount && drawBarcode && drawQr && drawPdf &&
                drawImage && drawCircle && drawPolygon && drawString && drawKanjiItem && drawRomanItem &&
                drawKanjiStr && drawRomanStr && drawLine && outputGlyph && openFont && closeFont && readGlyph &&
                rotateFile && checkDigit);
    setHead(80);
    setRate(1.0);

    // The settings file as an installed one: the library keeps its values.
    Backdate(ZOLGetIniFileName());
    ASSERT_EQ(families(0), 1);
    ASSERT_EQ(romanCount(), 14);
    ScratchDir dir("tqalloc");
    const std::string picture = dir.file("picture.bmp");
    {
        Canvas pattern(13, 9);
        for (int y = 0; y < 9; y++)
            for (int x = 0; x < 13; x++)
                if ((x * y + x) % 3 == 0) SetPixel(pattern.dc(), x, y, RGB(0, 0, 0));
        ASSERT_TRUE(pattern.SaveBmp(picture));
    }

    Canvas canvas(640, 360);
    const std::vector<uint32_t> white(640 * 360, 0xFFFFFF);
    // One item drawn afresh onto a white canvas: its result, dots and item.
    auto drawn = [&](short result, const std::string &item) { return Drawn{result, canvas.Pixels(), item}; };
    // The roman and kanji text items of the device-font rows.
    auto roman = [](const char *face, const char *text) {
        TextItemSt item = Item(face);
        item.wLength = (WORD)strlen(text);
        item.sX = 100;
        item.sY = 120;
        return item;
    };
    auto kanjiItem = [](const char *text) {
        TextItemSt item = Item("標準２４×２４", kKanji);
        item.wLength = (WORD)strlen(text);
        item.prt.wPrtType = 8;
        item.sX = 150;
        item.sY = 100;
        return item;
    };

    auto romanString = [&] {
        TextItemSt item = roman("Sans-Narrow-Bold 10", "AWx WAx");
        char text[] = "AWx WAx";
        short type = 0;
        short r = drawString(canvas.dc(), &item, text, TRUE, TEXT_PAD_BLANKS, FALSE, &type);
        return drawn(r, Bytes(item) + text);
    };

    struct Row {
        const char *what;
        std::function<void()> before;       // with every allocation had
        std::function<Drawn()> draw;        // onto the cleared canvas
        WORD failureCode;                   // the error code a failure leaves, 0: none kept
    };
    const std::vector<Row> rows = {
        {"DrawBarcodeFnSW, Code 128 with its text", nullptr,
         [&] {
             BarcodeItemSt item = {};
             item.dwFlags = BCF_TEXT_BELOW;
             item.sX = 250;
             item.sY = 250;
             item.bBarcodeType = BT_CODE128;
             item.wNarrowWidth = 250;
             item.wBarHeight = 100;
             const char *data = "20240613123456";
             item.wDataLength = (WORD)strlen(data);
             WORD type = 0;
             short r = drawBarcode(canvas.dc(), &item, (const BYTE *)data, "", &type, NULL);
             return drawn(r, Bytes(item));
         },
         DRWERR_NO_MEMORY},
        {"DrawBarcodeFnSW, GS1 DataBar with its text", nullptr,
         [&] {
             BarcodeItemSt item = {};
             item.dwFlags = BCF_TEXT_BELOW;
             item.sX = 250;
             item.sY = 250;
             item.bBarcodeType = BT_DATABAR;
             item.sDataBarParam1 = 25;
             item.wDataLength = 1;
             WORD type = 8;
             short r = drawBarcode(canvas.dc(), &item, (const BYTE *)"1", "", &type, "(01)04912345123459");
             return drawn(r, Bytes(item));
         },
         DRWERR_NO_MEMORY},
        {"DrawQrCodeFnSW", nullptr,
         [&] {
             Code2DItemSt item = {};
             item.sX = 250;
             item.sY = 250;
             item.wCellWidth = 250;
             const char *data = "QR Code of forty bytes, 0123456789ABCDEF";
             item.wDataLength = (WORD)strlen(data);
             short r = drawQr(canvas.dc(), &item, (const BYTE *)data);
             return drawn(r, Bytes(item));
         },
         DRWERR_NO_MEMORY},
        {"DrawPdfCodeFnSW", nullptr,
         [&] {
             Code2DItemSt item = {};
             item.sX = 250;
             item.sY = 250;
             item.wCellWidth = 250;
             item.bErrorLevel = 2;
             item.wModuleRatio = 3;
             const char *data = "PDF417 of the boundary sweep 0123456789";
             item.wDataLength = (WORD)strlen(data);
             short r = drawPdf(canvas.dc(), &item, (const BYTE *)data);
             return drawn(r, Bytes(item));
         },
         DRWERR_NO_MEMORY},
        {"DrawImageFnSW", nullptr,
         [&] {
             ImageItemSt item = {};
             item.sX = 250;
             item.sY = 250;
             item.wDirection = 1;
             short r = drawImage(canvas.dc(), &item, (const BYTE *)picture.c_str());
             return drawn(r, Bytes(item));
         },
         DRWERR_NO_MEMORY},
        {"DrawCircleFnSW, filled", nullptr,
         [&] {
             ShapeItemSt item = {};
             item.dwFlags = SHF_FILLED | SHF_CIRCLE_ELLIPSE;
             item.sX = 100;
             item.sY = 100;
             item.sWidth = 300;
             item.sHeight = 200;
             item.bPattern = 5;
             item.wLineWidth = 5;
             short r = drawCircle(canvas.dc(), &item);
             return drawn(r, Bytes(item));
         },
         0},
        {"DrawPolygonFnSW, filled", nullptr,
         [&] {
             ShapeItemSt item = {};
             item.dwFlags = SHF_FILLED;
             item.bPattern = 9;
             item.wLineWidth = 5;
             PolygonPointSt points[] = {{100, 100}, {500, 150}, {300, 400}};
             item.wParam1 = 3;
             short r = drawPolygon(canvas.dc(), &item, points);
             return drawn(r, Bytes(item));
         },
         0},
        {"DrawStringFnSW, roman", nullptr, romanString, 0},
        {"DrawStringTQ3K_KANJI_FnSW", nullptr,
         [&] {
             TextItemSt item = kanjiItem("亜亜亜");
             char text[] = "亜亜亜";
             short type = 8;
             short r = drawKanjiItem(canvas.dc(), &item, text, 0, 0, 0, &type);
             return drawn(r, Bytes(item) + text);
         },
         0},
        {"DrawStringTQ3K_ROMA_FnSW", nullptr,
         [&] {
             TextItemSt item = roman("Sans-Narrow-Bold 6.5", "AW^BxA");
             item.prt.wPrtType = 8;
             char text[] = "AW^BxA";
             short type = 8;
             short r = drawRomanItem(canvas.dc(), &item, text, 0, FALSE, &type);
             return drawn(r, Bytes(item) + text);
         },
         0},
        {"DrawKanjiStrFnSW", nullptr,
         [&] {
             TextItemSt item = kanjiItem("亜亜^X亜");
             item.sX = item.sY = 0;
             item.sWidth = 80;
             item.sHeight = 60;
             char text[] = "亜亜^X亜";
             short type = 8;
             short r = drawKanjiStr(canvas.dc(), &item, text, &type, TRUE);
             return drawn(r, Bytes(item) + text);
         },
         0},
        {"DrawRomanStrFnSW",
         [&] {
             TextItemSt item = roman("Sans-Narrow-Bold 6.5", "AWxA");
             short type = 8;
             ASSERT_EQ(openFont(&item, (WORD *)&type, TRUE), 0);
         },
         [&] {
             TextItemSt item = roman("Sans-Narrow-Bold 6.5", "AW xA^UWA");
             item.prt.wPrtType = 8;
             item.sX = item.sY = 0;
             item.sWidth = 120;
             item.sHeight = 40;
             char text[] = "AW xA^UWA";
             short type = 8;
             short r = drawRomanStr(canvas.dc(), &item, text, FALSE, &type, FALSE);
             return drawn(r, Bytes(item) + text);
         },
         0},
        {"DrawLineStringFnSW",
         [&] {
             TextItemSt item = roman("Sans-Narrow-Bold 10", "AWxA");
             short type = 0;
             ASSERT_EQ(openFont(&item, (WORD *)&type, FALSE), 0);
         },
         [&] {
             TextItemSt item = roman("Sans-Narrow-Bold 10", "xAW AW");
             item.sX = 20;
             item.sY = 30;
             item.sWidth = 300;
             item.sHeight = 80;
             char text[] = "xAW AW";
             short type = 0;
             short r = drawLine(canvas.dc(), &item, text, &type);
             return drawn(r, Bytes(item) + text);
         },
         0},
        {"OutputDevTextFnV",
         [&] {
             TextItemSt item = roman("Sans-Narrow-Bold 10", "W");
             short type = 0;
             ASSERT_EQ(openFont(&item, (WORD *)&type, FALSE), 0);
         },
         [&] {
             TextItemSt item = roman("Sans-Narrow-Bold 10", "W");
             short r = outputGlyph(canvas.dc(), 40, 50, 'W', &item, NULL);
             return drawn(r, Bytes(item));
         },
         0},
    };
    std::vector<ResultCall<Drawn>> drawings;
    for (const Row &row : rows) {
        // A refusal of another code first, so that the code read is the call's.
        auto before = [&, row] {
            if (row.before) row.before();
            drawImage(canvas.dc(), NULL, NULL);
        };
        drawings.push_back({row.what, before, [&, row](Drawn *d) {
                                canvas.Clear();
                                *d = row.draw();
                                if (d->result == 0) {
                                    EXPECT_NE(d->dots, white) << row.what << " draws nothing";
                                    return true;
                                }
                                EXPECT_EQ(d->result, -1) << row.what;
                                if (row.failureCode) {
                                    EXPECT_EQ(lastError(), row.failureCode) << row.what;
                                }
                                return false;
                            }});
    }
    // The whole drawings, made before any allocation fails.
    std::vector<Drawn> wholes;
    ASSERT_NO_FATAL_FAILURE(MakeWholeResults(drawings, &wholes));
    std::vector<AllocationCall> calls;

    // The bitmap rotation and the check digits of a long string.
    std::vector<BYTE> pixels(40 * 24);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (BYTE)(i * 37 % 251);
    BYTE *turned = NULL;
    INT32 tw = 0, th = 0;
    ASSERT_EQ(rotateFile(pixels.data(), 40, 24, &turned, &tw, &th, 8, (HPALETTE)GetStockObject(DEFAULT_PALETTE), 30.0),
              0);
    const DWORD turnedRow = ((DWORD)tw * 8 + 31) / 32 * 4;
    const std::string wholeTurn((const char *)turned, (size_t)turnedRow * th);
    VirtualFree(turned, 0, MEM_RELEASE);
    calls.push_back({"RotateFile", nullptr, [&] {
                         BYTE *out = (BYTE *)1;
                         INT32 w = 0, h = 0;
                         WORD r = rotateFile(pixels.data(), 40, 24, &out, &w, &h, 8,
                                             (HPALETTE)GetStockObject(DEFAULT_PALETTE), 30.0);
                         if (r != 0) {
                             EXPECT_EQ(r, ROTATE_FAILED);
                             EXPECT_EQ(out, nullptr);
                             return false;
                         }
                         EXPECT_EQ(w, tw);
                         EXPECT_EQ(h, th);
                         EXPECT_EQ(std::string((const char *)out, (size_t)turnedRow * th), wholeTurn)
                             << "a rotation in part";
                         VirtualFree(out, 0, MEM_RELEASE);
                         return true;
                     }});
    std::string digits(150, '0');
    for (size_t i = 0; i < digits.size(); i++) digits[i] = (char)('0' + i * 7 % 10);
    const BYTE wholeDigit = checkDigit(CHKDGT_MOD10_W31, (WORD)digits.size(), digits.c_str());
    ASSERT_NE(wholeDigit, CHKDGT_REFUSED);
    calls.push_back({"CalChkDgtStrFnUB, 150 digits", nullptr, [&] {
                         BYTE d = checkDigit(CHKDGT_MOD10_W31, (WORD)digits.size(), digits.c_str());
                         if (d == CHKDGT_REFUSED) return false;
                         EXPECT_EQ(d, wholeDigit);
                         return true;
                     }});

    // The font file and the settings made new: each call keeps them anew.
    // The font opened is read for the glyph of 'W' (no allocation).
    const std::string fontFile = fonts_ + "TQ5000.FNT";
    const TextItemSt opened = roman("Sans-Narrow-Bold 10", "W");
    short type0 = 0;
    auto glyphOfW = [&] {
        TextItemSt item = opened;
        std::string glyph(KJF_GLYPH_MAX + sizeof(RmGlyphEntrySt), '\0');
        if (openFont(&item, (WORD *)&type0, FALSE) != 0 ||
            readGlyph((RmGlyphEntrySt *)&glyph[0], (BYTE *)&glyph[sizeof(RmGlyphEntrySt)], 'W') != 0)
            glyph.clear();
        closeFont();
        return glyph;
    };
    const std::string wholeGlyph = glyphOfW();
    ASSERT_FALSE(wholeGlyph.empty());
    calls.push_back({"OpenDeviceFontFnSW of a font file new to the library", [&] { Backdate(fontFile); },
                     [&] {
                         // A file that could not be kept is read through its handle.
                         EXPECT_EQ(glyphOfW(), wholeGlyph) << "the font is not open as it was";
                         return true;
                     },
                     true});
    calls.push_back({"GetFontFamiliesFnV of a settings file new to the library",
                     [&] { Backdate(ZOLGetIniFileName()); },
                     [&] {
                         INT32 r = families(0);
                         EXPECT_EQ(r, 1) << "settings that were not kept are read from the file";
                         EXPECT_EQ(romanCount(), 14);
                         return r == 1;
                     },
                     true});

    closeFont();
    const DWORD gdiBefore = GdiObjectCount();
    ModuleAllocFailure fail("TQDrw.dll");
    ASSERT_TRUE(fail.ok()) << "TQDrw.dll imports no malloc that can be replaced";
    SweepToWhole(fail, wholes, drawings);
    SweepAllocations(fail, calls);
    // The first item that a thread of the host draws, each of its
    // allocations failing in turn, each time on a thread that has drawn
    // nothing before.
    canvas.Clear();
    const Drawn wholeString = romanString();
    for (int n = 1;; n++) {
        Drawn d;
        bool failed = false;
        std::thread([&] {
            fail.Arm(n);
            canvas.Clear();
            d = romanString();
            failed = fail.Failed();
        }).join();
        if (!failed) {
            EXPECT_TRUE(d == wholeString) << "a thread's first drawing in part";
            break;
        }
        EXPECT_EQ(d.result, -1) << "a thread's first drawing with allocation " << n << " failed";
        ASSERT_LT(n, 100);
    }
    closeFont();
    EXPECT_EQ(GdiObjectCount(), gdiBefore) << "GDI objects left behind by the failed calls";
    // No file of the library stays open: the font file can be replaced.
    HANDLE h = CreateFileA(fontFile.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the font file is held open, error " << GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    FreeLibrary(lib);
}

TEST_F(Library, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("Library.DISABLED_AllocationsThatFailInChild"));
}
