// Times a whole label of the labeller side, 100 x 150 mm at 12 dots/mm
// (1200 x 1800 dots), drawn through QvDrw's exports as the print engine
// draws it, into the canvas the engine makes for a monochrome labeller
// (MakeMonoCanvasFnH, the engine's inner library linked in) with its
// context set up as the engine sets up its own: the context set first,
// then every item from a fresh copy of its record. The label
// (wholelabel.cpp) holds twenty items: tagged TrueType and device-font
// texts (roman device fonts from the test fixture writer), EAN-13,
// Code 128, GS1-128, QR Code, Data Matrix and PDF417 through the 2-D code
// maker, a picture, boxes, a captioned circle and a polygon. In the same
// run a peer draws the same label into the same canvas with plain GDI
// doing the least the items allow: a font for each text item with each
// character measured and drawn by itself, the same bars and modules by
// PatBlt, the picture read with LoadImageA and stretched, one GDI call a
// shape. Prints the median milliseconds a label for both, their ratio and
// how the 32-bit code runs, then where the time goes: labels drawn again
// both ways with every item timed inside the label, the items' medians
// summed per kind. Last, what each side asks of GDI and the window manager:
// the calls the label's modules make into gdi32 and user32, and of them
// the objects and device contexts made or taken, a label and for each kind of
// item, counted on a few more labels (bench/gdicalls.h). Run it under Wine:
//   tools/wine-session build tools/wine-run build/bin/bench_qvlabel.exe [labels]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "../../engine/formats/canvas.h"   // not the printer-family tests' canvas.h
#include "qvdrw.h"
#include "tqlib.h"
#include "fontfixture.h"
#include "testutil.h"
#include "wholelabel.h"
#include "../benchutil.h"
#include "../gdicalls.h"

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
    bool maker = LoadQRMakerDLL() == 1;

    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(NULL, screen);
    HBITMAP canvas = MakeMonoCanvasFnH(WholeLabel::kWidth, WholeLabel::kHeight);
    if (!dc || !canvas) {
        printf("the engine's monochrome canvas could not be made\n");
        return 1;
    }
    HGDIOBJ oldBmp = SelectObject(dc, canvas);
    SetBkMode(dc, TRANSPARENT);
    SetStretchBltMode(dc, BLACKONWHITE);
    SetTextColor(dc, RGB(0, 0, 0));

    WholeLabel label(dir.path());
    bool ok = maker && label.PreparePeer(dc);
    std::vector<double> qv, gdi;
    for (int n = 0; n < labels; n++) {
        PatBlt(dc, 0, 0, WholeLabel::kWidth, WholeLabel::kHeight, WHITENESS);
        double t0 = Now();
        ok = label.Draw(dc) && ok;
        GdiFlush();
        double t1 = Now();
        PatBlt(dc, 0, 0, WholeLabel::kWidth, WholeLabel::kHeight, WHITENESS);
        double t2 = Now();
        label.DrawPeer(dc);
        GdiFlush();
        double t3 = Now();
        qv.push_back((t1 - t0) * 1000.0);
        gdi.push_back((t3 - t2) * 1000.0);
    }
    // Where the time goes: whole labels drawn again both ways with a clock
    // around every item, in the label's order (so that the fonts and
    // caches an item finds are those it finds in a label); each item's
    // median, summed per kind of item.
    static const char *const kKindNames[] = {"texts", "barcodes", "QR Code", "Data Matrix", "PDF417",
                                             "picture", "boxes", "circle", "polygon"};
    const int kinds = (int)(sizeof kKindNames / sizeof kKindNames[0]);
    const size_t items = (size_t)label.ItemCount();
    std::vector<std::vector<double>> itemQv(items), itemGdi(items);
    for (int n = 0; n < labels; n++) {
        for (int way = 0; way < 2; way++) {
            PatBlt(dc, 0, 0, WholeLabel::kWidth, WholeLabel::kHeight, WHITENESS);
            SetHeadDpmFnV(120);
            SetDispRateFnV(1.0);
            GdiFlush();
            for (size_t k = 0; k < items; k++) {
                double t0 = Now();
                if (way == 0) label.DrawItem(dc, (int)k);
                else label.DrawPeerItem(dc, (int)k);
                GdiFlush();
                (way == 0 ? itemQv : itemGdi)[k].push_back((Now() - t0) * 1000.0);
            }
        }
    }
    std::vector<double> kindQv((size_t)kinds), kindGdi((size_t)kinds);
    std::vector<int> kindItems((size_t)kinds);
    for (size_t k = 0; k < items; k++) {
        size_t kind = (size_t)label.Item((int)k).kind;
        kindQv[kind] += Median(itemQv[k]);
        kindGdi[kind] += Median(itemGdi[k]);
        kindItems[kind]++;
    }

    double a = Median(qv), b = Median(gdi);
    printf("label 1200 x 1800 dots, %d items of every kind, %d labels%s\n", label.ItemCount(), labels,
           ok ? "" : (maker ? " (SOME ITEMS FAILED)" : " (THE 2-D CODE MAKER DID NOT LOAD)"));
    printf("QvDrw, the items as the engine draws them: %8.2f ms a label (median)\n", a);
    printf("plain GDI doing the least the items allow: %8.2f ms a label (median)\n", b);
    printf("ratio QvDrw / plain GDI:                   %8.2f (target where 32-bit code runs natively: within 1.5x, under 20 ms)\n",
           b > 0 ? a / b : 0.0);

    printf("per kind of item, timed inside the label (medians of the items summed):\n");
    for (int k = 0; k < kinds; k++)
        if (kindItems[(size_t)k])
            printf("  %-12s %2d item%s  QvDrw %8.2f ms  plain GDI %8.2f ms  ratio %6.2f\n", kKindNames[k],
                   kindItems[(size_t)k], kindItems[(size_t)k] > 1 ? "s" : " ", kindQv[(size_t)k], kindGdi[(size_t)k],
                   kindGdi[(size_t)k] > 0 ? kindQv[(size_t)k] / kindGdi[(size_t)k] : 0.0);

    // What each side asks of GDI: a few labels both ways with every call
    // of the label's modules into gdi32 and user32 counted, whole and item
    // by item.
    {
        const int counted = 3;
        GdiCalls calls({GetModuleHandleA(NULL), GetModuleHandleA("QvDrw.dll"), GetModuleHandleA("QVLIB.dll"),
                        GetModuleHandleA("QVJPG.dll"), GetModuleHandleA("QVGIF.dll"), GetModuleHandleA("qr3.dll")});
        std::vector<GdiCalls::Tally> kindCallsQv((size_t)kinds), kindCallsGdi((size_t)kinds);
        if (calls.ok()) {
            // Whole labels.
            PatBlt(dc, 0, 0, WholeLabel::kWidth, WholeLabel::kHeight, WHITENESS);
            std::vector<LONG> a = calls.Snapshot();
            for (int n = 0; n < counted; n++) label.Draw(dc);
            std::vector<LONG> b = calls.Snapshot();
            for (int n = 0; n < counted; n++) label.DrawPeer(dc);
            std::vector<LONG> c = calls.Snapshot();
            GdiCalls::Tally qvT = calls.Between(a, b, counted), gdiT = calls.Between(b, c, counted);
            // Item by item, in the label's order.
            SetHeadDpmFnV(120);
            SetDispRateFnV(1.0);
            for (size_t k = 0; k < items; k++) {
                size_t kind = (size_t)label.Item((int)k).kind;
                std::vector<LONG> x = calls.Snapshot();
                for (int n = 0; n < counted; n++) label.DrawItem(dc, (int)k);
                std::vector<LONG> y = calls.Snapshot();
                for (int n = 0; n < counted; n++) label.DrawPeerItem(dc, (int)k);
                std::vector<LONG> z = calls.Snapshot();
                GdiCalls::Tally q = calls.Between(x, y, counted), g = calls.Between(y, z, counted);
                kindCallsQv[kind].gdi += q.gdi, kindCallsQv[kind].user += q.user;
                kindCallsQv[kind].objects += q.objects, kindCallsQv[kind].dcs += q.dcs;
                kindCallsGdi[kind].gdi += g.gdi, kindCallsGdi[kind].user += g.user;
                kindCallsGdi[kind].objects += g.objects, kindCallsGdi[kind].dcs += g.dcs;
                for (const auto &e : q.byName) kindCallsQv[kind].byName[e.first] += e.second;
                for (const auto &e : g.byName) kindCallsGdi[kind].byName[e.first] += e.second;
            }
            printf("calls into gdi32 and user32 a label (%d labels counted; calls, not time):\n", counted);
            GdiCalls::PrintLine("QvDrw, the whole label", qvT);
            GdiCalls::PrintLine("plain GDI, the whole label", gdiT);
            for (int k = 0; k < kinds; k++) {
                if (!kindItems[(size_t)k]) continue;
                std::string what = std::string("QvDrw, ") + kKindNames[k];
                GdiCalls::PrintLine(what.c_str(), kindCallsQv[(size_t)k]);
                what = std::string("plain GDI, ") + kKindNames[k];
                GdiCalls::PrintLine(what.c_str(), kindCallsGdi[(size_t)k]);
            }
            GdiCalls::PrintDifferences("QvDrw", qvT, "plain GDI", gdiT, 12);
            for (int k : {(int)KIND_CIRCLE, (int)KIND_POLYGON}) {
                printf("  %s:\n", kKindNames[k]);
                GdiCalls::PrintDifferences("QvDrw", kindCallsQv[(size_t)k], "plain GDI", kindCallsGdi[(size_t)k], 10);
            }
        } else {
            printf("calls into gdi32 and user32: not counted (no import slots found)\n");
        }
    }

    UnLoadQRMakerDLL();
    SelectObject(dc, oldBmp);
    DeleteObject(canvas);
    DeleteDC(dc);
    WritePrivateProfileStringA("System Data", "DevFontPath", NULL, ZOLGetIniFileName());
    return ok ? 0 : 1;
}
