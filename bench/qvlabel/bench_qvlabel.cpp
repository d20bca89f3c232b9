// Times a label of the labeller side, 100 x 150 mm at 12 dots/mm (a 1-bit
// DIB section of 1200 x 1800 dots), drawn through QvDrw's exports as the
// print engine draws it: the context set first, then every item from a fresh
// copy of its record. The label holds twenty text items: TrueType items
// with style tags and line breaks, vertical writing, at-sign (vertical)
// faces and roman device fonts (from the test fixture writer). In the same
// run a peer draws the same texts into the same DIB section with plain GDI
// doing the least a text item needs: a font made for each item, and each
// character measured (GetTextExtentPoint32A) and drawn (TextOutA) by
// itself. Prints the median milliseconds a label for both, their ratio and
// how the 32-bit code runs. Run it under Wine:
//   tools/wine-session build cmake/wine-run build/bin/bench_qvlabel.exe [labels]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "qvdrw.h"
#include "tqlib.h"
#include "fontfixture.h"
#include "testutil.h"
#include "../benchutil.h"

namespace {

struct LabelItem {
    TextItemSt body;
    std::string text;
    int sizeFromText;
    DWORD entryFlags;
};

TextItemSt Body(const char *face, DWORD flags, int x, int y, WORD size, WORD direction)
{
    TextItemSt item = {};
    strncpy(item.szFaceName, face, sizeof item.szFaceName - 1);
    item.dwFlags = flags;
    item.sX = (short)x;  // 0.1 mm
    item.sY = (short)y;
    item.wSize = size;   // 0.1 pt
    item.wDirection = direction;
    item.wWidthPercent = 100;
    item.wHeightPercent = 100;
    item.bCharset = SHIFTJIS_CHARSET;
    return item;
}

// Twenty items of five kinds, four each, spread over the label.
std::vector<LabelItem> MakeLabel()
{
    static const char *const texts[] = {
        "^B\x8F\xA4\x95\x69\x96\xBC^B \x83\x8A\x83\x93\x83\x53 ^U\x92\xB7\x96\xEC\x8C\xA7\x8E\x59^U",  // 商品名 リンゴ 長野県産
        "\x89\xBF\x8A\x69^R^H\x90\xC5\x8D\x9E^H 298\x89\x7E",                                          // 価格 税込 298円
        "\x8F\xDC\x96\xA1\x8A\xFA\x8C\xC0 2026.12.31",                                                  // 賞味期限
        "\x93\xE0\x97\x65\x97\xCA 500g",                                                                // 内容量
    };
    std::vector<LabelItem> items;
    for (int i = 0; i < 20; i++) {
        int x = 40 + (i % 4) * 240, y = 60 + (i / 4) * 280;
        LabelItem it;
        it.sizeFromText = 1;
        it.entryFlags = 0;
        switch (i % 5) {
        case 0:  // tagged TrueType, two lines by a count
            it.text = texts[i % 4];
            it.body = Body("IPAGothic", 0x2000, x, y, 100, 0);
            it.body.wCharsPerLine = 16;
            it.entryFlags = 0x40;
            break;
        case 1:  // vertical writing in a horizontal face
            it.text = texts[(i + 1) % 4];
            it.body = Body("IPAMincho", TXF_VERTICAL, x, y, 90, 0);
            break;
        case 2:  // an at-sign face, turned a quarter
            it.text = texts[(i + 2) % 4];
            it.body = Body("@IPAGothic", TXF_VERTICAL | TXF_BOLD, x, y + 200, 90, 1);
            break;
        case 3:  // a roman device font
            it.text = "LOT 2026-1215-A";
            it.body = Body("#Sans-Narrow-Bold 10", 0, x, y, 100, (WORD)(i & 2));
            break;
        case 4:  // a single-byte TrueType text wrapped by width
            it.text = "Keep refrigerated below 10 degrees (store dry)";
            it.body = Body("IPAGothic", 0x08, x, y, 80, 0);
            it.body.wCharsPerLine = 24;
            break;
        }
        it.body.wLength = (WORD)it.text.size();
        items.push_back(it);
    }
    return items;
}

bool DrawLabel(HDC dc, const std::vector<LabelItem> &items)
{
    SetHeadDpmFnV(120);
    SetDispRateFnV(1.0);
    bool ok = true;
    for (const LabelItem &it : items) {
        TextItemSt body = it.body;
        std::vector<char> buf(it.text.begin(), it.text.end());
        buf.push_back('\0');
        ok = DrawStringFnSW(dc, &body, buf.data(), it.sizeFromText, it.entryFlags) == 0 && ok;
    }
    return ok;
}

// The peer: a font an item at the item's height, each character measured
// and drawn by itself (the tags drawn as text: the least the items allow).
void DrawPeer(HDC dc, const std::vector<LabelItem> &items)
{
    SetBkMode(dc, TRANSPARENT);
    for (const LabelItem &it : items) {
        int height = (int)(it.body.wSize * 12 * 0.0353 + 0.5);
        const char *face = it.body.szFaceName[0] == '#' ? "IPAGothic" : it.body.szFaceName;
        int escapement = (it.body.wDirection & 3) * 900;
        HFONT font = CreateFontA(height, 0, escapement, 0, (it.body.dwFlags & TXF_BOLD) ? 700 : 400, 0, 0, 0,
                                 SHIFTJIS_CHARSET, 0, 0, PROOF_QUALITY, 4, face);
        HGDIOBJ old = SelectObject(dc, font);
        int x = it.body.sX * 12 / 10, y = it.body.sY * 12 / 10;
        bool vertical = (it.body.dwFlags & TXF_VERTICAL) != 0;
        for (size_t p = 0; p < it.text.size();) {
            int unit = IsDBCSLeadByteEx(932, (BYTE)it.text[p]) && p + 1 < it.text.size() ? 2 : 1;
            SIZE size;
            GetTextExtentPoint32A(dc, it.text.data() + p, unit, &size);
            TextOutA(dc, x, y, it.text.data() + p, unit);
            if (vertical)
                y += size.cy;
            else
                x += size.cx;
            p += (size_t)unit;
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    int labels = argc > 1 ? atoi(argv[1]) : 30;
    if (labels < 1) labels = 1;
    printf("%s\n", ExecutionNote());

    // The roman device fonts in a scratch folder that the settings name.
    ScratchDir dir("qvlabel");
    std::string fonts = dir.path() + "\\fonts\\";
    CreateDirectoryA(fonts.c_str(), NULL);
    WriteBytes(fonts + "TQ5000.FNT", BuildRmFontFile(StandardRomanFonts(false)));
    WritePrivateProfileStringA("System Data", "DevFontPath", fonts.c_str(), ZOLGetIniFileName());
    GetTQFontFamiliesFnV(1);

    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } bi = {};
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = 1200;
    bi.h.biHeight = -1800;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 1;
    bi.colours[1] = {255, 255, 255, 0};
    HDC dc = CreateCompatibleDC(NULL);
    void *bits = NULL;
    HBITMAP dib = CreateDIBSection(dc, (BITMAPINFO *)&bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ oldBmp = SelectObject(dc, dib);
    SetTextColor(dc, RGB(0, 0, 0));

    std::vector<LabelItem> items = MakeLabel();
    std::vector<double> qv, gdi;
    bool ok = true;
    for (int n = 0; n < labels; n++) {
        PatBlt(dc, 0, 0, 1200, 1800, WHITENESS);
        double t0 = Now();
        ok = DrawLabel(dc, items) && ok;
        GdiFlush();
        double t1 = Now();
        PatBlt(dc, 0, 0, 1200, 1800, WHITENESS);
        double t2 = Now();
        DrawPeer(dc, items);
        GdiFlush();
        double t3 = Now();
        qv.push_back((t1 - t0) * 1000.0);
        gdi.push_back((t3 - t2) * 1000.0);
    }
    double a = Median(qv), b = Median(gdi);
    printf("label 1200 x 1800 dots, 20 text items, %d labels%s\n", labels, ok ? "" : " (SOME ITEMS FAILED)");
    printf("QvDrw text items:            %8.2f ms a label (median)\n", a);
    printf("GDI, a font an item, by char: %7.2f ms a label (median)\n", b);
    printf("ratio QvDrw / plain GDI:     %8.2f (target: within 3x)\n", b > 0 ? a / b : 0.0);

    SelectObject(dc, oldBmp);
    DeleteObject(dib);
    DeleteDC(dc);
    WritePrivateProfileStringA("System Data", "DevFontPath", NULL, ZOLGetIniFileName());
    return ok ? 0 : 1;
}
