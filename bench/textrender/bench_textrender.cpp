// Times a label of 100 x 150 mm at 12 dots/mm (a 1200 x 1800 DIB section)
// with twenty text items of 10 to 30 characters: kanji and roman items in
// device fonts through DrawStringFnSW, and kanji and roman items rasterised
// as the TQ3K printers build them (one of them in an outline face, one
// turned), with fonts made by the test fixture writer. In the same run the
// same strings are drawn with plain GDI TextOut in an IPA face of the same
// height into the same DIB section. Prints the median milliseconds a label
// for both and their ratio. Run it under Wine:
//   tools/wine-session build tools/wine-run build/bin/bench_textrender.exe [labels]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "tqdrw.h"
#include "tqlib.h"
#include "fontfixture.h"
#include "testutil.h"
#include "../benchutil.h"

namespace {

const DWORD kKanji = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;

enum Kind { DEVICE_KANJI, DEVICE_ROMAN, EMULATED_KANJI, EMULATED_ROMAN };

struct LabelItem {
    Kind kind;
    TextItemSt body;
    std::string text;
    int glyphHeight;  // dots, for the TextOut face
};

// Kanji of the fixture font's row: JIS 0x3021 onwards (Shift-JIS 0x889F on).
std::string KanjiText(int chars, int seed)
{
    std::string s;
    for (int i = 0; i < chars; i++) {
        s += (char)0x88;
        s += (char)(0x9F + (i + seed) % 20);
    }
    return s;
}

std::string RomanText(int chars, int seed)
{
    static const char pool[] = "AWxAxWWAxA";
    std::string s;
    for (int i = 0; i < chars; i++) s += pool[(i + seed) % 10];
    return s;
}

TextItemSt Body(const char *face, DWORD flags, int x, int y, WORD length)
{
    TextItemSt item = {};
    strncpy(item.szFaceName, face, sizeof item.szFaceName - 1);
    item.dwFlags = flags;
    item.wWidthPercent = 100;
    item.wHeightPercent = 100;
    item.sX = (short)x;  // 0.1 mm
    item.sY = (short)y;
    item.wLength = length;
    item.wSize = 100;
    return item;
}

std::vector<LabelItem> MakeLabel()
{
    std::vector<LabelItem> items;
    for (int i = 0; i < 20; i++) {
        Kind kind = (Kind)(i % 4);
        int chars = 10 + (i * 7) % 21;  // 10 to 30 characters
        int x = 30 + (i % 2) * 80, y = 40 + i * 70;
        LabelItem it;
        it.kind = kind;
        switch (kind) {
        case DEVICE_KANJI:
            chars = std::min(chars, 16);  // 24-dot cells across half the label
            it.text = KanjiText(chars, i);
            it.body = Body("標準２４×２４", kKanji, x, y, (WORD)it.text.size());
            it.glyphHeight = 24;
            break;
        case DEVICE_ROMAN:
            it.text = RomanText(chars, i);
            it.body = Body("Sans-Narrow-Bold 6.5", 0, x, y, (WORD)it.text.size());
            it.glyphHeight = 21;
            break;
        case EMULATED_KANJI:
            chars = std::min(chars, 16);
            it.text = KanjiText(chars, i);
            // One item in an outline face, one turned a quarter.
            it.body = Body(i == 2 ? "アウトライン ゴシック" : "標準２４×２４", kKanji, x, y, (WORD)it.text.size());
            if (i == 6) {
                it.body.dwFlags |= TXF_VERTICAL;
                it.body.wDirection = 1;
            }
            it.body.prt.wPrtType = 8;
            it.glyphHeight = i == 2 ? 32 : 24;
            break;
        case EMULATED_ROMAN:
            it.text = RomanText(chars, i);
            it.body = Body("Sans-Narrow-Bold 6.5", 0, x, y, (WORD)it.text.size());
            it.body.prt.wPrtType = 8;
            it.glyphHeight = 21;
            break;
        }
        items.push_back(it);
    }
    return items;
}

// A fresh body and text buffer for each item, as a host passes them.
bool DrawLabel(HDC dc, const std::vector<LabelItem> &items)
{
    bool ok = true;
    for (const LabelItem &it : items) {
        TextItemSt body = it.body;
        std::vector<char> buf(it.text.begin(), it.text.end());
        buf.resize(buf.size() + 1, '\0');
        short type = 8, r = 0;
        switch (it.kind) {
        case DEVICE_KANJI: r = DrawStringFnSW(dc, &body, buf.data(), TRUE, 1, FALSE, &type); break;
        case DEVICE_ROMAN: r = DrawStringFnSW(dc, &body, buf.data(), TRUE, 0, FALSE, &type); break;
        case EMULATED_KANJI: r = DrawStringTQ3K_KANJI_FnSW(dc, &body, buf.data(), 0, 0, 0, &type); break;
        case EMULATED_ROMAN: r = DrawStringTQ3K_ROMA_FnSW(dc, &body, buf.data(), 0, FALSE, &type); break;
        }
        ok = ok && r == 0;
    }
    return ok;
}

// The same strings with TextOut, a font per item height made once.
void DrawBaseline(HDC dc, const std::vector<LabelItem> &items, const std::vector<HFONT> &fonts)
{
    for (size_t i = 0; i < items.size(); i++) {
        const LabelItem &it = items[i];
        HGDIOBJ old = SelectObject(dc, fonts[i]);
        TextOutA(dc, it.body.sX * 12 / 10, it.body.sY * 12 / 10, it.text.data(), (int)it.text.size());
        SelectObject(dc, old);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    int labels = argc > 1 ? atoi(argv[1]) : 30;
    if (labels < 1) labels = 1;
    printf("%s\n", ExecutionNote());

    // Fixture fonts in a scratch folder that the library's settings name.
    ScratchDir dir("textbench");
    std::string fonts = dir.path() + "\\fonts\\";
    CreateDirectoryA(fonts.c_str(), NULL);
    KjFontDesc kanji;
    for (int k = 0; k < 20; k++) kanji.glyphs.push_back({15, (BYTE)k, FixtureBitmap(24, 24, 100 + k)});
    WriteBytes(fonts + "標準２４×２４.fon", BuildKjFont(kanji));
    WriteBytes(fonts + "TQ5000.FNT", BuildRmFontFile(StandardRomanFonts(true)));
    WritePrivateProfileStringA("System Data", "DevFontPath", fonts.c_str(), ZOLGetIniFileName());
    SetHeadDpmFnV(120);
    SetDispRateFnV(1.0);
    if (GetFontFamiliesFnV(8) != 1) {
        printf("the fixture fonts could not be listed\n");
        return 1;
    }
    // The library keeps settings and font files in memory once they have
    // been unchanged for two seconds, as an installation's are; the fonts
    // and settings written just now are read from their files until then.
    Sleep(2100);

    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 1200;
    bi.bmiHeader.biHeight = -1800;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(NULL);
    void *bits = NULL;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ oldBmp = SelectObject(dc, dib);

    std::vector<LabelItem> items = MakeLabel();
    std::vector<HFONT> faces;
    for (const LabelItem &it : items)
        faces.push_back(CreateFontA(it.glyphHeight, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "IPAGothic"));

    std::vector<double> tq, gdi;
    bool ok = true;
    for (int n = 0; n < labels; n++) {
        PatBlt(dc, 0, 0, 1200, 1800, WHITENESS);
        double t0 = Now();
        ok = DrawLabel(dc, items) && ok;
        GdiFlush();
        double t1 = Now();
        PatBlt(dc, 0, 0, 1200, 1800, WHITENESS);
        double t2 = Now();
        DrawBaseline(dc, items, faces);
        GdiFlush();
        double t3 = Now();
        tq.push_back((t1 - t0) * 1000.0);
        gdi.push_back((t3 - t2) * 1000.0);
    }
    double a = Median(tq), b = Median(gdi);
    printf("label 1200 x 1800 dots, 20 text items, %d labels%s\n", labels, ok ? "" : " (SOME ITEMS FAILED)");
    printf("TQDrw text items:          %8.2f ms a label (median)\n", a);
    printf("GDI TextOut, IPA face:     %8.2f ms a label (median)\n", b);
    printf("ratio TQDrw / TextOut:     %8.2f (targets: under 20 ms a label, within 3x)\n", b > 0 ? a / b : 0.0);

    for (HFONT f : faces) DeleteObject(f);
    SelectObject(dc, oldBmp);
    DeleteObject(dib);
    DeleteDC(dc);
    WritePrivateProfileStringA("System Data", "DevFontPath", NULL, ZOLGetIniFileName());
    return ok ? 0 : 1;
}
