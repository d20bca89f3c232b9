// Times the print road of the print engine on the whole label of
// bench/qvlabel (100 x 150 mm at 12 dots/mm, twenty items of every kind),
// built into a label format whose texts and barcodes are fed by a counter,
// a date, a calculation and a join: the counter as a device-font text and a
// Code 128 copied from it, the date as a text, the calculation as a
// device-font text, and a text joining the date and the calculation; the
// other items fixed. The engine (its inner library linked in) opens the
// format on labeller 0 and prints through the notify window's WM_EX_PRINT,
// the stand-in driver beside this program reporting each label at once:
//   - full mode: every label redrawn whole on the print canvas;
//   - partial mode, after a head-check print has handed the labeller the
//     whole label: only the items that change (the counter and its Code 128)
//     and the date-driven ones erased and redrawn, their rectangles sent.
// A label's time runs from the print request to the end of its report: the
// values, the drawing, the driver's calls, the next label's values and
// preview file (drawn at the zoom of a 400 x 600 preview box, a third of the
// label), and the count. In the same run a peer draws the same label
// directly through QvDrw's exports, the items with the values the engine
// printed, into a canvas of the same size made by the engine's maker of
// monochrome canvases, as its print canvas is. Full mode's print pass (the
// values and the print canvas, the drawing a label is printed from) and the
// next label's preview after it are also timed apart on as many labels
// again, the peer drawing beside each pass. Every label is compared pixel
// by pixel: the print canvas (full mode and each pass) and the image the
// stand-in labeller holds (partial mode) against the peer's. Prints the
// medians, the ratios against the peer (the targets: the print pass's and
// partial mode's; full mode's adds the driver and the preview, whose time
// is shown beside the pass's) and partial mode's beside full mode's; fails
// when a label differs, a request or a pass is refused or a box opens.
// Every label also counts what each side asks of GDI and the window
// manager: the calls the engine's modules (this program, which links the
// engine in, QvDrw and the libraries it loads) make into gdi32 and user32
// while a label is printed, and of them the objects and device contexts
// made or taken, against the same for the peer's drawing; the stand-in driver's own
// calls are counted apart (bench/gdicalls.h). Run it under Wine:
//   tools/wine-session build tools/wine-run build/bench/qvprint/bench_qvprint.exe [labels]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "../../engine/formats/canvas.h"   // not the printer-family tests' canvas.h
#include "driver.h"
#include "engine.h"
#include "filebytes.h"
#include "fmtfile.h"
#include "fontfixture.h"
#include "frontdata.h"
#include "itembody.h"
#include "labellers.h"
#include "macrec.h"
#include "monobits.h"
#include "openfmt.h"
#include "prdriver.h"
#include "printrequest.h"
#include "printroad.h"
#include "valuepass.h"
#include "qvdrw.h"
#include "qvprtdll.h"
#include "testutil.h"
#include "tqlib.h"
#include "wholelabel.h"
#include "../benchutil.h"
#include "../gdicalls.h"

namespace {

const long kCounterStart = 120001;

// The stand-in driver's entries this program reaches.
struct StandIn {
    HMODULE module = GetModuleHandleA("QVPRVTR.dll");
    template <typename Fn> Fn Get(const char *name) const
    {
        return module ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
    }
    void (WINAPI *setResult)(const char *, int) = Get<void(WINAPI *)(const char *, int)>("FakeDrvSetResult");
    void (WINAPI *clearCalls)() = Get<void(WINAPI *)()>("FakeDrvClearCalls");
    void (WINAPI *keepBitmaps)(int) = Get<void(WINAPI *)(int)>("FakeDrvKeepBitmaps");
    void (WINAPI *useReply)(DoReply1Fn) = Get<void(WINAPI *)(DoReply1Fn)>("FakeDrvUseDoReply1");
    int (WINAPI *report)(const PrintedInfoSt *) = Get<int(WINAPI *)(const PrintedInfoSt *)>("FakeDrvCallDoReply1");
    int (WINAPI *held)(int, uint8_t *, int, int *) = Get<int(WINAPI *)(int, uint8_t *, int, int *)>("FakeDrvCopyHeldImage");
    bool Complete() const { return setResult && clearCalls && keepBitmaps && useReply && report && held; }
};

// A body: the record, then the value text (NUL-ended) at valueAt.
std::string Body(const void *record, size_t size, size_t valueAt, const std::string &value)
{
    std::string b((const char *)record, size);
    b.resize(valueAt, '\0');
    b += value;
    b += '\0';
    if (b.size() % 2) b += '\0';
    return b;
}

// 1-based item numbers, u16 each, behind a record of size bytes.
std::string Refs(const void *record, size_t size, std::vector<unsigned> numbers)
{
    std::string b((const char *)record, size);
    for (unsigned n : numbers) {
        b.resize(b.size() + 2, '\0');
        PutU16(b, b.size() - 2, n);
    }
    return b;
}

// The label's items turned into the format's: item k of the whole label
// is item k + 1 of the format. The drawing records are the whole label's,
// changed where a fed item needs it, so that the peer draws from the same.
std::string BuildFormat(WholeLabel &label)
{
    FmtBytes f('3', PRT_TYPE_LM510_300);
    PutU16(f.header, 36, 1000);   // 100 x 150 mm
    PutU16(f.header, 38, 1500);
    PutU16(f.header, 86, 0xFFFF);
    f.header[884] = (char)0xFF;
    PutU32(f.header, 40, (unsigned long)kCounterStart);   // counter A: value, step, limits
    PutU32(f.header, 48, 1);
    PutU32(f.header, 56, 1);
    PutU32(f.header, 64, 999999);
    auto item = [&](unsigned kindSrc, const std::string &body, unsigned flags, size_t valueLength) {
        f.Item(kindSrc, body, flags);
        PutU16(f.items.back(), 4, (unsigned)valueLength);
    };
    for (int k = 0; k < label.ItemCount(); k++) {
        WholeLabelItem &it = label.Item(k);
        switch (it.kind) {
        case KIND_TEXT: {
            TextItemSt &t = it.text;
            if (k == 2) {
                // The date: its caption, then year, month and day.
                std::string text = "\x8F\xDC\x96\xA1\x8A\xFA\x8C\xC0 \x1B" "0.\x1B" "9.\x1B" "F";
                std::string tmpl(2, '\0');
                tmpl[0] = (char)(text.size() + 2);
                it.entryFlags = ITEM_FLAG_PRINT;
                t.wLength = 19;
                item(ITEM_KIND_DATE, Body(&t, sizeof t, TEXT_AT_VALUE, tmpl + text), it.entryFlags, 19);
            } else if (k == 4) {
                // The counter, left-aligned (six digits in its range).
                t.dwFlags |= 1u << TXF_ALIGN_SHIFT;
                t.wLength = 6;
                it.entryFlags = ITEM_FLAG_PRINT | COUNTER_FMT_A;
                item(ITEM_KIND_COUNTER, Body(&t, sizeof t, TEXT_AT_VALUE, ""), it.entryFlags, 6);
            } else if (k == 5) {
                // The calculation 480 + 20 of two constants, left-aligned.
                t.dwFlags = (t.dwFlags & ~TXF_CALC_OP_MASK) | (1u << TXF_ALIGN_SHIFT);
                t.wLength = 3;
                it.entryFlags = ITEM_FLAG_PRINT;
                std::string b((const char *)&t, sizeof t);
                b.resize(TEXT_AT_CALC_EXPR + 2, '\0');
                double a = 480, c = 20;
                memcpy(&b[TEXT_AT_CALC_CONST1], &a, sizeof a);
                memcpy(&b[TEXT_AT_CALC_CONST2], &c, sizeof c);
                item(ITEM_KIND_CALC, b, it.entryFlags, 3);
            } else if (k == 8) {
                // The join of the date and the calculation, both raw.
                t.wLength = 22;
                it.entryFlags = ITEM_FLAG_PRINT | 0x03;
                it.sizeFromText = 0;
                item(ITEM_KIND_TEXT | ITEM_SRC_JOIN, Refs(&t, sizeof t, {3, 6}), it.entryFlags, 22);
            } else {
                it.entryFlags = ITEM_FLAG_PRINT | 0x40;
                item(ITEM_KIND_TEXT, Body(&t, sizeof t, TEXT_AT_VALUE, it.data), it.entryFlags, it.data.size());
            }
            break;
        }
        case KIND_BARCODE: {
            BarcodeItemSt &b = it.bar;
            if (b.bBarcodeType == 8) {
                // Code 128 of the counter's value.
                b.wDataLength = 6;
                item(ITEM_KIND_BARCODE | ITEM_SRC_ITEM, Refs(&b, sizeof b, {5}), ITEM_FLAG_PRINT, 6);
            } else {
                // The engine hands a GS1-128 its data as its second text too.
                it.dataAsControl = b.bBarcodeType == 12;
                item(ITEM_KIND_BARCODE, Body(&b, sizeof b, FMT_VALUE_AT_CODE, it.data), ITEM_FLAG_PRINT,
                     it.data.size());
            }
            break;
        }
        case KIND_QR:
        case KIND_DM:
        case KIND_PDF: {
            unsigned kind = it.kind == KIND_QR ? ITEM_KIND_QR : it.kind == KIND_DM ? ITEM_KIND_DATAMATRIX : ITEM_KIND_PDF417;
            item(kind, Body(&it.code, sizeof it.code, FMT_VALUE_AT_CODE, it.data), ITEM_FLAG_PRINT, it.data.size());
            break;
        }
        case KIND_PICTURE:
            item(ITEM_KIND_IMAGE, Body(&it.image, sizeof it.image, FMT_VALUE_AT_IMAGE, it.data), ITEM_FLAG_PRINT,
                 it.data.size());
            break;
        case KIND_BOX:
            item(ITEM_KIND_BOX, std::string((const char *)&it.shape, sizeof it.shape), ITEM_FLAG_PRINT, 0);
            break;
        case KIND_CIRCLE: {
            std::string b((const char *)&it.shape, sizeof it.shape);
            b.append((const char *)&it.caption, sizeof it.caption);
            item(ITEM_KIND_CIRCLE, Body(b.data(), b.size(), FMT_VALUE_AT_CAPTION, it.data), ITEM_FLAG_PRINT,
                 it.data.size());
            break;
        }
        case KIND_POLYGON: {
            std::string b((const char *)&it.shape, sizeof it.shape);
            b.append((const char *)it.points.data(), it.points.size() * sizeof(PolygonPointSt));
            item(ITEM_KIND_POLYGON, b, ITEM_FLAG_PRINT, 0);
            break;
        }
        }
    }
    return f.Bytes();
}

// Pixels that differ between two images of the same layout, within width.
long Differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width, int height)
{
    size_t stride = (size_t)(width + 31) / 32 * 4;
    if (a.size() < stride * (size_t)height || b.size() < stride * (size_t)height) return -1;
    long n = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            size_t at = (size_t)y * stride + (size_t)(x >> 3);
            n += ((a[at] ^ b[at]) >> (7 - (x & 7))) & 1;
        }
    return n;
}

// The notify window of the front end: a message-only window the engine
// subclasses.
HWND NotifyWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "QvPrintBenchFront";
    RegisterClassA(&wc);
    return CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
}

// Adds the counts between two snapshots to sum.
void AddCalls(std::vector<LONG> &sum, const std::vector<LONG> &from, const std::vector<LONG> &to)
{
    sum.resize(to.size());
    for (size_t k = 0; k < to.size() && k < from.size(); k++) sum[k] += to[k] - from[k];
}

struct Run {
    std::vector<double> engine, peer;
    std::vector<LONG> engineCalls0, engineCalls1, peerCalls0, peerCalls1;   // summed over the labels
    std::vector<LONG> driverCalls0, driverCalls1;
    long differing = 0;     // labels that differ from the peer's
    long refused = 0;       // requests that printed nothing
};

}  // namespace

int main(int argc, char **argv)
{
    int labels = argc > 1 ? atoi(argv[1]) : 30;
    if (labels < 1) labels = 1;
    printf("%s\n", ExecutionNote());
    BoxWatch boxes;

    StandIn driver;
    if (!driver.Complete()) {
        printf("the stand-in driver QVPRVTR.dll is not beside this program\n");
        return 1;
    }
    // The roman device fonts in a scratch folder that the settings name.
    ScratchDir dir("qvprint");
    std::string fonts = dir.path() + "\\fonts\\";
    CreateDirectoryA(fonts.c_str(), NULL);
    WriteBytes(fonts + "TQ5000.FNT", BuildRmFontFile(StandardRomanFonts(false)));
    const char *ini = ZOLGetIniFileName();
    WritePrivateProfileStringA("System Data", "DevFontPath", fonts.c_str(), ini);

    WholeLabel label(dir.path());
    std::string format = dir.path() + "\\WHOLE.FHD";
    WriteBytes(format, BuildFormat(label));

    // The engine as the front end starts it: the driver bound, the notify
    // window set, every labeller open, the 2-D code maker and the device
    // fonts loaded as print mode loads them, no scanner checks.
    HWND notify = NotifyWindow();
    bool ok = FindPrinterDriverFnBL(PRT_TYPE_LM510_300, &g_Driver) != FALSE;
    EngineAttachFnV(GetModuleHandleA(NULL));
    VB_SetWindow(notify, VBW_NOTIFY);
    for (int n = 0; n < ENGINE_LABELLERS; n++) g_MacRecords[n].IsOpen = 1;
    VB_SetBarCodeCheckFnV(1, 1, 1);
    VB_SetConnectScale(1);
    VB_SetRowNo(2);
    g_PrintDataB.wPrinterType = PRT_TYPE_LM510_300;
    g_PrintDataB.wDensity = 120;
    g_PrintDataB.wMaxWidth = 1280;
    driver.setResult("QvPrIoControl.char", '0');
    driver.keepBitmaps(0);
    driver.setResult("QvPrGetPrintType", PRT_TYPE_LM510_300);
    // A 100 mm label is one of the 4-inch labeller's.
    WritePrivateProfileStringA("Print Condition", "4INCH", "1", ini);
    driver.useReply(DoReply1);
    // The front end's preview box, 400 x 600 dots: the preview is drawn at
    // a third of the label's size.
    VB_SetPreviewSize(0, 400, 600);
    bool maker = LoadQRMakerDLL() == 1;
    GetTQFontFamiliesFnV(1);
    ok = ok && maker && VB_OpenFmtFile(0, format.c_str()) == 1 && IsMacActiveFnBL(0);
    if (!ok) printf("the format did not open on labeller 0%s\n", maker ? "" : " (no 2-D code maker)");
    MacRecSt &rec = g_MacRecords[0];

    // The peer's canvas: the label's size, made and set up as the engine
    // makes and sets up its print canvas.
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(NULL, screen);
    HBITMAP canvas = MakeMonoCanvasFnH(WholeLabel::kWidth, WholeLabel::kHeight);
    HGDIOBJ oldBmp = SelectObject(dc, canvas);
    SetBkMode(dc, TRANSPARENT);
    SetStretchBltMode(dc, BLACKONWHITE);
    SetTextColor(dc, RGB(0, 0, 0));

    // The calls into gdi32 and user32: the engine's side and the peer's
    // share this program's and QvDrw's import slots and are told apart by
    // when they run; the stand-in driver is counted by itself.
    GdiCalls calls({GetModuleHandleA(NULL), GetModuleHandleA("QvDrw.dll"), GetModuleHandleA("QVLIB.dll"),
                    GetModuleHandleA("QVJPG.dll"), GetModuleHandleA("QVGIF.dll"), GetModuleHandleA("qr3.dll")});
    GdiCalls driverCalls({driver.module});

    PrintedInfoSt report = {};
    report.isNotCountPack = '0';
    report.cNearEnd = '0';
    report.PrinterNo = 0;
    std::vector<uint8_t> engineBits, peerBits;
    int w = 0, h = 0, pw = 0, ph = 0;
    std::string firstDifference;

    // The peer drawing the values in label beside a label of run, timed and
    // counted, then its canvas compared with what the engine drew: the
    // print canvas, or in partial mode the image the stand-in labeller
    // holds. A label counts as differing also when its values were not as
    // fed.
    auto peerBeside = [&](Run &run, const char *what, bool partial, bool fed) {
        std::vector<LONG> p0 = calls.Snapshot();
        double t2 = Now();
        PatBlt(dc, 0, 0, WholeLabel::kWidth, WholeLabel::kHeight, WHITENESS);
        bool drawn = label.Draw(dc);
        GdiFlush();
        double t3 = Now();
        std::vector<LONG> p1 = calls.Snapshot();
        run.peerCalls0.resize(p0.size());
        AddCalls(run.peerCalls1, p0, p1);
        run.peer.push_back((t3 - t2) * 1000.0);
        bool same = drawn && ReadMonoBits(canvas, &peerBits, &pw, &ph);
        if (partial) {
            engineBits.assign(peerBits.size(), 0);
            h = driver.held(0, engineBits.data(), (int)engineBits.size(), &w);
        } else {
            same = same && ReadMonoBits(rec.GetPrintBitmapFnH(), &engineBits, &w, &h);
        }
        long diff = same && w == pw && h == ph ? Differences(engineBits, peerBits, w, h) : -1;
        if (diff != 0 || !fed) {
            run.differing++;
            if (firstDifference.empty()) {
                char text[160];
                snprintf(text, sizeof text, "%s, label %d: %ld pixels differ (engine %d x %d, peer %d x %d)%s", what,
                         (int)run.peer.size(), diff, w, h, pw, ph, drawn ? "" : ", the peer failed to draw an item");
                firstDifference = text;
            }
        }
    };

    // One label: the values the engine is about to print, its request and
    // report, then the peer drawing the same values, then the comparison.
    // The values must be the fed ones: the counter one up a label, its
    // Code 128 the same, the sum, and the join of the date and the sum.
    long counter = kCounterStart;
    auto printOne = [&](Run &run, bool partial) {
        for (int k = 0; k < label.ItemCount(); k++) {
            const char *v = rec.GetItemValueFnP(k);
            label.Item(k).data = v ? v : "";
        }
        std::string date = label.Item(2).data, sum = label.Item(5).data;
        bool fed = label.Item(4).data == std::to_string(counter) && label.Item(10).data == label.Item(4).data &&
                   sum == "500" && date.size() == 19 && label.Item(8).data == date + sum;
        if (!fed && firstDifference.empty())
            firstDifference = "values not as fed: counter " + label.Item(4).data + ", date " + date + ", sum " + sum +
                              ", join " + label.Item(8).data;
        counter++;
        std::vector<LONG> e0 = calls.Snapshot(), d0 = driverCalls.Snapshot();
        double t0 = Now();
        LRESULT printed = SendMessageA(notify, WM_EX_PRINT, MAKEWPARAM(0, 0), 0);
        driver.report(&report);
        double t1 = Now();
        std::vector<LONG> e1 = calls.Snapshot(), d1 = driverCalls.Snapshot();
        driver.clearCalls();
        if (printed != 1) run.refused++;
        run.engineCalls0.resize(e0.size());
        run.driverCalls0.resize(d0.size());
        AddCalls(run.engineCalls1, e0, e1);
        AddCalls(run.driverCalls1, d0, d1);
        run.engine.push_back((t1 - t0) * 1000.0);
        peerBeside(run, partial ? "partial mode" : "full mode", partial, fed);
    };

    Run full, partial;
    if (ok) {
        SetPrintCountFnV((uint32_t)labels * 2 + 1, 0);
        rec.SetPartialModeFnV(0);
        for (int n = 0; n < labels; n++) printOne(full, false);
        // The head-check print hands the labeller the whole label; from
        // then on only the changed items are sent.
        rec.SetPartialModeFnV(1);
        SendMessageA(notify, WM_EX_PRINT, MAKEWPARAM(0, 2), 0);
        driver.clearCalls();
        for (int n = 0; n < labels; n++) printOne(partial, true);
    }

    // Full mode's two drawings timed apart on as many labels again: the
    // print pass (the values and the print canvas, the drawing the label is
    // printed from), with the peer drawing the values it drew beside it and
    // the two canvases compared, and the next label's preview after it.
    Run pass;
    std::vector<double> preview;
    std::vector<LONG> previewCalls1;
    if (ok) {
        rec.SetPartialModeFnV(0);
        for (int n = 0; n < labels; n++) {
            std::vector<LONG> c0 = calls.Snapshot();
            double t0 = Now();
            int drawn = RefreshMacItemsFnSW(0, 0, 1, 0);
            double t1 = Now();
            std::vector<LONG> c1 = calls.Snapshot();
            if (drawn != 0) pass.refused++;
            pass.engineCalls0.resize(c0.size());
            AddCalls(pass.engineCalls1, c0, c1);
            pass.engine.push_back((t1 - t0) * 1000.0);
            for (int k = 0; k < label.ItemCount(); k++) {
                const char *v = rec.GetItemValueFnP(k);
                label.Item(k).data = v ? v : "";
            }
            peerBeside(pass, "print pass", false, true);
            std::vector<LONG> c2 = calls.Snapshot();
            double t2 = Now();
            ShowNextLabelFnV(0);
            double t3 = Now();
            std::vector<LONG> c3 = calls.Snapshot();
            AddCalls(previewCalls1, c2, c3);
            preview.push_back((t3 - t2) * 1000.0);
        }
    }

    double f = Median(full.engine), p = Median(partial.engine);
    double pf = Median(full.peer), pp = Median(partial.peer);
    double ps = Median(pass.engine), pps = Median(pass.peer);
    double peer = Median([&] {
        std::vector<double> all = full.peer;
        all.insert(all.end(), partial.peer.begin(), partial.peer.end());
        return all;
    }());
    printf("label 1200 x 1800 dots, %d items fed by a counter, a date, a calculation and a join, %d labels a mode\n",
           label.ItemCount(), labels);
    printf("engine, full mode (every item drawn):        %8.2f ms a label (median)\n", f);
    printf("engine, partial mode (two items changing):   %8.2f ms a label (median)\n", p);
    printf("QvDrw's exports drawing the same label:      %8.2f ms a label (median; %.2f / %.2f beside each mode)\n",
           peer, pf, pp);
    printf("full mode's print pass, timed apart:         %8.2f ms a label (median; QvDrw beside it %.2f)\n", ps, pps);
    printf("  then the next label's preview:             %8.2f ms a label (median)\n", Median(preview));
    printf("ratio print pass / QvDrw:                    %8.2f (target: within 1.15x where 32-bit code runs natively)\n",
           pps > 0 ? ps / pps : 0.0);
    printf("  the preview after it / QvDrw:              %8.2f\n", pps > 0 ? Median(preview) / pps : 0.0);
    printf("ratio full mode / QvDrw:                     %8.2f (the print pass, the driver and the preview)\n",
           pf > 0 ? f / pf : 0.0);
    printf("ratio partial mode / QvDrw:                  %8.2f (target: within 1.1x where 32-bit code runs natively)\n",
           pp > 0 ? p / pp : 0.0);
    printf("ratio partial mode / full mode:              %8.2f\n", f > 0 ? p / f : 0.0);
    if (calls.ok() && !full.engine.empty() && !partial.engine.empty()) {
        printf("calls into gdi32 and user32 a label (every label counted; calls, not time):\n");
        GdiCalls::Tally ef = calls.Between(full.engineCalls0, full.engineCalls1, (int)full.engine.size());
        GdiCalls::Tally pf = calls.Between(full.peerCalls0, full.peerCalls1, (int)full.peer.size());
        GdiCalls::Tally ep = calls.Between(partial.engineCalls0, partial.engineCalls1, (int)partial.engine.size());
        GdiCalls::Tally pp = calls.Between(partial.peerCalls0, partial.peerCalls1, (int)partial.peer.size());
        GdiCalls::PrintLine("engine, full mode (print pass and preview)", ef);
        GdiCalls::PrintLine("QvDrw's exports, beside full mode", pf);
        if (!pass.engine.empty()) {
            GdiCalls::PrintLine("  full mode's print pass alone",
                                calls.Between(pass.engineCalls0, pass.engineCalls1, (int)pass.engine.size()));
            GdiCalls::PrintLine("  the next label's preview alone",
                                calls.Between(pass.engineCalls0, previewCalls1, (int)preview.size()));
        }
        GdiCalls::PrintLine("engine, partial mode", ep);
        GdiCalls::PrintLine("QvDrw's exports, beside partial mode", pp);
        if (driverCalls.ok()) {
            GdiCalls::PrintLine("stand-in driver, full mode",
                                driverCalls.Between(full.driverCalls0, full.driverCalls1, (int)full.engine.size()));
            GdiCalls::PrintLine("stand-in driver, partial mode", driverCalls.Between(partial.driverCalls0,
                                                                                     partial.driverCalls1,
                                                                                     (int)partial.engine.size()));
        }
        GdiCalls::PrintDifferences("engine, full", ef, "QvDrw", pf, 16);
        if (!pass.engine.empty()) {
            GdiCalls::Tally passT = calls.Between(pass.engineCalls0, pass.engineCalls1, (int)pass.engine.size());
            GdiCalls::PrintDifferences("print pass", passT, "QvDrw",
                                       calls.Between(pass.peerCalls0, pass.peerCalls1, (int)pass.peer.size()), 12);
            GdiCalls::PrintDifferences("preview", calls.Between(pass.engineCalls0, previewCalls1, (int)preview.size()),
                                       "print pass", passT, 12);
        }
    } else {
        printf("calls into gdi32 and user32: not counted (no import slots found)\n");
    }
    long differing = full.differing + partial.differing + pass.differing;
    long refused = full.refused + partial.refused + pass.refused;
    if (differing) printf("LABELS DIFFERING FROM THE PEER'S: %ld (first: %s)\n", differing, firstDifference.c_str());
    if (refused) printf("REQUESTS THAT PRINTED NOTHING: %ld\n", refused);
    for (const SeenBox &box : boxes.Seen()) printf("BOX: %s: %s\n", box.caption.c_str(), box.text.c_str());

    calls.Remove();
    driverCalls.Remove();
    SelectObject(dc, oldBmp);
    DeleteObject(canvas);
    DeleteDC(dc);
    ResetPrintStateFnI();
    ResetPrintCountFnV();
    CloseLabellerFmtFnV(0);
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        g_MacRecords[n].ResetRecordFnV();
        g_MacRecords[n].IsOpen = 0;
    }
    UnLoadQRMakerDLL();
    UnbindPrinterDriverFnBL(&g_Driver);
    VB_SetWindow(NULL, VBW_NOTIFY);
    EngineDetachFnV();
    DestroyWindow(notify);
    for (const char *key : {"PreCnt", "DisableButton", "4INCH"}) WritePrivateProfileStringA("Print Condition", key, NULL, ini);
    WritePrivateProfileStringA("System Data", "DevFontPath", NULL, ini);
    bool boxesSeen = !boxes.Seen().empty();
    return ok && !differing && !refused && !boxesSeen && !full.engine.empty() && !pass.engine.empty() ? 0 : 1;
}
