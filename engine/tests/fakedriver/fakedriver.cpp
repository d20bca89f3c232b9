// The stand-in labeller driver of the engine's tests. One source, four
// builds: QVPRVTR.dll (FAKEDRV_MAIN), which the engine links when it is
// loaded and binds at run time; one offering other printer types
// (FAKEDRV_OTHER); one without QvPrGetPrinterSpec (FAKEDRV_NOPS) and one
// without QvPrGetDriverSpec (FAKEDRV_NODS). Every call is recorded as a
// line of text with the print parameters and header values it received;
// answers come from a script the tests set; bitmaps it receives are written
// as BMP files beside it. The builds other than the main one record into
// the main one's list, with their name in front.
#define QVPRVTR_BUILDING
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "fmtfile.h"
#include "monobits.h"
#include "prdriver.h"
#include "dibhelpers.h"

#define FAKEDRV_API extern "C"

namespace {

#if defined(FAKEDRV_MAIN)
const char kName[] = "";
std::vector<uint32_t> s_types = {PRT_TYPE_LM510_200, PRT_TYPE_LM510_300, PRT_TYPE_LM510LL};
#elif defined(FAKEDRV_OTHER)
const char kName[] = "other:";
std::vector<uint32_t> s_types = {0x301, 0x302};
#elif defined(FAKEDRV_NOPS)
const char kName[] = "nops:";
std::vector<uint32_t> s_types = {0x304};
#else
const char kName[] = "nods:";
std::vector<uint32_t> s_types = {0x303};
#endif

HMODULE s_module;
#if !defined(FAKEDRV_NODS)
int s_reportedTypes = -1;          // -1: as many as s_types holds
#endif
std::vector<std::string> s_calls;
std::map<std::string, int> s_results;
bool s_printDataScripted;
int s_printDataAnswer = 1;
PrPrintDataSt s_printData;
HWND s_window;
UINT s_message;
#if defined(FAKEDRV_MAIN)
DoReply1Fn s_doReply1;
DoReply1Fn s_useDoReply1;   // set by the tests: reports go there instead
#endif
int s_bitmaps;

void Record(const char *format, ...)
{
    char line[1024];
    int len = snprintf(line, sizeof line, "%s", kName);
    va_list args;
    va_start(args, format);
    vsnprintf(line + len, sizeof line - (size_t)len, format, args);
    va_end(args);
#if defined(FAKEDRV_MAIN)
    s_calls.push_back(line);
#else
    typedef void(WINAPI * RecordFn)(const char *);
    HMODULE main = GetModuleHandleA("QVPRVTR.dll");
    auto record = main ? (RecordFn)(void *)GetProcAddress(main, "FakeDrvRecord") : nullptr;
    if (record)
        record(line);
#endif
}

int Result(const char *entry, int fallback)
{
    auto it = s_results.find(entry);
    return it == s_results.end() ? fallback : it->second;
}

// The print parameters as the tests compare them.
std::string Para(const PrParaSt *p)
{
    if (!p)
        return "null";
    char text[256];
    const FmtHeaderSt *h = p->pHeader;
    char header[96] = "hdr=null";
    if (h)
        snprintf(header, sizeof header, "w=%u,l=%u,82=%d,84=%u,870=%u", h->wLabelWidth, h->wLabelLength,
                 h->sPrePrintHeight, h->wSide84, h->wPrintFlags);
    char a[32] = "null", b[48] = "null";
    if (p->pDataA)
        snprintf(a, sizeof a, "%u", p->pDataA->wPrinterType);
    if (p->pDataB)
        snprintf(b, sizeof b, "%u/%u/%u", p->pDataB->wPrinterType, p->pDataB->byB, p->pDataB->wDensity);
    snprintf(text, sizeof text, "{kind=%u,%s,A=%s,B=%s,extra=%u,off=%d:%d,cont=%u}", p->dwKind, header, a, b,
             p->dwExtra, p->lOffsetX, p->lOffsetY, p->bContinuous);
    return text;
}

bool s_keepBitmaps = true;

// Writes a bitmap it received beside itself; the file name, "none", or
// "unkept" while bitmaps are not kept.
std::string KeepBitmap(HBITMAP bitmap)
{
    if (!bitmap)
        return "none";
    if (!s_keepBitmaps)
        return "unkept";
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(s_module, path, sizeof path);
    char *slash = n ? strrchr(path, '\\') : nullptr;
    if (!slash)
        return "unwritten";
    snprintf(slash + 1, sizeof path - (size_t)(slash + 1 - path), "fakedrv_%d.bmp", ++s_bitmaps);
    return WriteBitmapFile(bitmap, path, nullptr, DIB_MASKS_AS_COLOURS) ? std::string(slash + 1) : "unwritten";
}

const char *Text(const char *t)
{
    return t ? t : "(null)";
}

#if defined(FAKEDRV_MAIN)
// The image a labeller holds: 1 bit a pixel, rows top first, white = 1.
// Only QvPrSendBmpData changes it, with the whole label or the dirty
// rectangles; each production print writes it as a BMP file into the
// folder the tests name.
struct HeldImage {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bits;
};
HeldImage s_held[4];
std::string s_heldFolder;
int s_heldPrints;

// The bitmap's pixels in the held image's layout; false when unreadable.
bool ReadBits(HBITMAP bitmap, HeldImage *out)
{
    if (!ReadMonoBits(bitmap, &out->bits, &out->width, &out->height))
        return false;
    out->stride = (out->width + 31) / 32 * 4;
    return true;
}

// Copies the pixels left to right (inclusive) of row y from one image to
// another of the same layout: whole bytes at once, the edge bytes masked.
void CopyRowSpan(HeldImage *to, const HeldImage &from, int y, int left, int right)
{
    uint8_t *d = &to->bits[(size_t)y * to->stride];
    const uint8_t *s = &from.bits[(size_t)y * from.stride];
    int first = left / 8, last = right / 8;
    uint8_t head = (uint8_t)(0xFF >> (left % 8)), tail = (uint8_t)(0xFF << (7 - right % 8));
    if (first == last) {
        uint8_t m = (uint8_t)(head & tail);
        d[first] = (uint8_t)((d[first] & ~m) | (s[first] & m));
        return;
    }
    d[first] = (uint8_t)((d[first] & ~head) | (s[first] & head));
    if (last > first + 1)
        memcpy(d + first + 1, s + first + 1, (size_t)(last - first - 1));
    d[last] = (uint8_t)((d[last] & ~tail) | (s[last] & tail));
}

void HoldFnV(int labeller, HBITMAP bitmap, const PrRectListSt *rects)
{
    if (labeller < 0 || labeller > 3)
        return;
    HeldImage sent;
    if (!ReadBits(bitmap, &sent))
        return;
    HeldImage &held = s_held[labeller];
    if (!rects || held.width != sent.width || held.height != sent.height) {
        if (!rects) {
            held = sent;
            return;
        }
        held = sent;
        std::fill(held.bits.begin(), held.bits.end(), 0xFF);
    }
    // Inclusive rectangles, kept within the image.
    for (int32_t k = 0; k < rects->lCount && rects->pRects; k++) {
        const PrRectSt &r = rects->pRects[k];
        int left = r.lLeft < 0 ? 0 : r.lLeft, top = r.lTop < 0 ? 0 : r.lTop;
        int right = r.lRight >= held.width ? held.width - 1 : r.lRight;
        int bottom = r.lBottom >= held.height ? held.height - 1 : r.lBottom;
        if (left > right)
            continue;
        for (int y = top; y <= bottom; y++)
            CopyRowSpan(&held, sent, y, left, right);
    }
}

// The held image as a 1-bit BMP file, rows bottom first.
void WriteHeldFnV(int labeller)
{
    if (s_heldFolder.empty() || labeller < 0 || labeller > 3 || !s_held[labeller].width)
        return;
    const HeldImage &im = s_held[labeller];
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\held_%d_%d.bmp", s_heldFolder.c_str(), labeller, ++s_heldPrints);
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    RGBQUAD colours[2] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
    ih.biSize = sizeof ih;
    ih.biWidth = im.width;
    ih.biHeight = im.height;
    ih.biPlanes = 1;
    ih.biBitCount = 1;
    ih.biSizeImage = (DWORD)im.bits.size();
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih + sizeof colours;
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    FILE *f = fopen(path, "wb");
    if (!f)
        return;
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&ih, sizeof ih, 1, f);
    fwrite(colours, sizeof colours, 1, f);
    for (int y = im.height - 1; y >= 0; y--)
        fwrite(&im.bits[(size_t)y * im.stride], (size_t)im.stride, 1, f);
    fclose(f);
}

// The status window of a labeller that reports each label at once; null
// while prints are not reported.
HWND s_reportWindow;
#endif

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        s_module = instance;
#if defined(FAKEDRV_MAIN)
        // The engine loads this driver, so it is there already: take its
        // label-printed report, as the driver does, and refuse an engine
        // that has none. (Nothing is loaded here: the loader lock is held.)
        HMODULE engine = GetModuleHandleA("QvPrtDll.dll");
        if (engine) {
            s_doReply1 = (DoReply1Fn)(void *)GetProcAddress(engine, "DoReply1");
            if (!s_doReply1)
                return FALSE;
        }
#endif
    }
    return TRUE;
}

#if !defined(FAKEDRV_NOPS)
FAKEDRV_API int WINAPI QvPrGetPrinterSpec(PrPrinterSpecSt *info, int index)
{
    Record("QvPrGetPrinterSpec(%d)", index);
    if (!info)
        return PR_PRINTER_SPEC_SIZE;
    if (info->dwSize < PR_PRINTER_SPEC_SIZE)
        return 0;
    size_t k = (size_t)(index & 0xFF);
    info->dwTypeId = k < s_types.size() ? s_types[k] : 0;
    snprintf(info->szName, sizeof info->szName, "fake %u", info->dwTypeId);
    info->wDpiX = info->wDpiY = info->dwTypeId == PRT_TYPE_LM510_200 ? 200 : 300;
    return PR_PRINTER_SPEC_SIZE;
}
#endif

#if !defined(FAKEDRV_NODS)
FAKEDRV_API int WINAPI QvPrGetDriverSpec(PrDriverSpecSt *info)
{
    Record("QvPrGetDriverSpec");
    if (!info)
        return PR_DRIVER_SPEC_SIZE;
    if (info->dwSize < PR_DRIVER_SPEC_SIZE)
        return 0;
    info->dwReserved4 = info->dwReserved8 = 0;
    info->dwPrinterCount = s_reportedTypes >= 0 ? (uint32_t)s_reportedTypes : (uint32_t)s_types.size();
    return PR_DRIVER_SPEC_SIZE;
}
#endif

FAKEDRV_API int WINAPI QvPrInitPrinter(int labeller, PrParaSt *para)
{
    Record("QvPrInitPrinter(%d,%s)", labeller, Para(para).c_str());
    return Result("QvPrInitPrinter", 0);
}

FAKEDRV_API int WINAPI QvPrClosePrinter(int labeller)
{
    Record("QvPrClosePrinter(%d)", labeller);
    return Result("QvPrClosePrinter", 1);
}

FAKEDRV_API int WINAPI QvPrIsPrintReady(int labeller)
{
    Record("QvPrIsPrintReady(%d)", labeller);
    return Result("QvPrIsPrintReady", 1);
}

FAKEDRV_API int WINAPI QvPrIsPrintFinished(int labeller, int a, int b)
{
    Record("QvPrIsPrintFinished(%d,%d,%d)", labeller, a, b);
    return Result("QvPrIsPrintFinished", 1);
}

FAKEDRV_API int WINAPI QvPrGetPrintError(int labeller, int a, int b)
{
    Record("QvPrGetPrintError(%d,%d,%d)", labeller, a, b);
    return Result("QvPrGetPrintError", 0);
}

FAKEDRV_API int WINAPI QvPrPrintNotify(int labeller, int kind, const char *text)
{
    Record("QvPrPrintNotify(%d,%d,%s)", labeller, kind, Text(text));
    return Result("QvPrPrintNotify", 0);
}

FAKEDRV_API int WINAPI QvPrGetPrintData(int labeller, PrPrintDataSt *data)
{
    Record("QvPrGetPrintData(%d,type=%u)", labeller, data ? data->wPrinterType : 0);
    if (!data)
        return 0;
    if (s_printDataScripted) {
        uint16_t type = data->wPrinterType;
        *data = s_printData;
        data->wPrinterType = type;
        return s_printDataAnswer;
    }
    data->wDensity = data->wPrinterType == PRT_TYPE_LM510_200 ? 80 : 120;
    data->wPara1 = 50;
    data->wPara2 = 200;
    data->wMaxWidth = 1280;
    data->wPara3 = 5000;
    data->wFlags = 0;
    data->byA = 0;
    data->byB = (uint8_t)labeller;
    data->wExtraPara = 0;
    return 1;
}

FAKEDRV_API int WINAPI QvPrCondDlgCB(int a, UINT message, int b, int c, int d)
{
    Record("QvPrCondDlgCB(%d,%u,%d,%d,%d)", a, message, b, c, d);
    return (message == 2 || message == 272 || message == 273) ? 0 : 1;
}

FAKEDRV_API int WINAPI QvPrPrinterSetup(int a, int b, int c)
{
    Record("QvPrPrinterSetup(%d,%d,%d)", a, b, c);
    return 1;
}

FAKEDRV_API int WINAPI QvPrWaitPrintFinished(int labeller, int a)
{
    Record("QvPrWaitPrintFinished(%d,%d)", labeller, a);
    return 1;
}

FAKEDRV_API int WINAPI QvPrStartPrint(int labeller)
{
    Record("QvPrStartPrint(%d)", labeller);
    return 1;
}

FAKEDRV_API int WINAPI QvPrStopPrint(int labeller)
{
    Record("QvPrStopPrint(%d)", labeller);
    return Result("QvPrStopPrint", 1);
}

FAKEDRV_API int WINAPI QvPrFeedLabel(int labeller, PrParaSt *para, int noNotice)
{
    Record("QvPrFeedLabel(%d,%s,%d)", labeller, Para(para).c_str(), noNotice);
    return Result("QvPrFeedLabel", 1);
}

FAKEDRV_API int WINAPI QvPrIoControl(int labeller, int code, char *value, int ignored)
{
    Record("QvPrIoControl(%d,0x%X,%s,%d)", labeller, code, value ? std::string(value, 1).c_str() : "null", ignored);
    if (value && (code == PRIO_GET_MAINT79 || code == PRIO_GET_LABELLER_MODE || code == PRIO_GET_OPTION_MACHINE))
        *value = (char)Result("QvPrIoControl.char", '1');
    return 1;
}

#if defined(FAKEDRV_MAIN)
FAKEDRV_API int WINAPI FakeDrvCallDoReply1(const PrintedInfoSt *info);
#endif

FAKEDRV_API WORD WINAPI QvPrPrintOneLabel(int labeller, int a, int b, PrParaSt *para)
{
    Record("QvPrPrintOneLabel(%d,%d,%d,%s)", labeller, a, b, Para(para).c_str());
    WORD result = (WORD)Result("QvPrPrintOneLabel", PRRES_OK);
#if defined(FAKEDRV_MAIN)
    // What the labeller prints is what it holds: the handle is not read.
    WriteHeldFnV(labeller);
    // A labeller that reports at once: its frame is a message on the
    // driver's status window, handled at the thread's next dispatch.
    if (s_reportWindow && result == PRRES_OK)
        PostMessageA(s_reportWindow, WM_APP, (WPARAM)labeller, 0);
#endif
    return result;
}

FAKEDRV_API int WINAPI QvPrSetMainWnd(HWND window, UINT message)
{
    Record("QvPrSetMainWnd(%s,%u)", window ? "window" : "null", message);
    s_window = window;
    s_message = message;
    return 1;
}

FAKEDRV_API int WINAPI QvPrCallCode(int labeller, PrParaSt *para, HBITMAP bitmap, int flag)
{
    Record("QvPrCallCode(%d,%s,%s,%d)", labeller, Para(para).c_str(), KeepBitmap(bitmap).c_str(), flag);
    return Result("QvPrCallCode", 1);
}

FAKEDRV_API int WINAPI QvPrSendBmpData(int labeller, HBITMAP bitmap, int ignored, PrRectListSt *rects, int print)
{
    std::string list = "null";
    if (rects) {
        list = std::to_string(rects->lCount) + ":";
        for (int32_t k = 0; k < rects->lCount && rects->pRects; k++) {
            const PrRectSt &r = rects->pRects[k];
            list += "[" + std::to_string(r.lLeft) + "," + std::to_string(r.lTop) + "," + std::to_string(r.lRight) +
                    "," + std::to_string(r.lBottom) + "]";
        }
    }
    Record("QvPrSendBmpData(%d,%s,%d,%s,%d)", labeller, KeepBitmap(bitmap).c_str(), ignored, list.c_str(), print);
#if defined(FAKEDRV_MAIN)
    HoldFnV(labeller, bitmap, rects);
#endif
    return Result("QvPrSendBmpData", 1);
}

FAKEDRV_API int WINAPI QvPrSendLabelStartCommand(int labeller, int flag)
{
    Record("QvPrSendLabelStartCommand(%d,%d)", labeller, flag);
    return Result("QvPrSendLabelStartCommand", 1);
}

FAKEDRV_API int WINAPI QvPrSendTimeStartCommand(int labeller)
{
    Record("QvPrSendTimeStartCommand(%d)", labeller);
    return Result("QvPrSendTimeStartCommand", 1);
}

FAKEDRV_API int WINAPI QvPrSendClearDataCommand(int labeller)
{
    Record("QvPrSendClearDataCommand(%d)", labeller);
    return Result("QvPrSendClearDataCommand", 1);
}

FAKEDRV_API int WINAPI QvPrSendStopPrintCommand(int labeller)
{
    Record("QvPrSendStopPrintCommand(%d)", labeller);
    return Result("QvPrSendStopPrintCommand", 1);
}

FAKEDRV_API WORD WINAPI QvPrPrintTestLabel(int labeller, int mode, HBITMAP bitmap, PrParaSt *para)
{
    Record("QvPrPrintTestLabel(%d,%d,%s,%s)", labeller, mode, KeepBitmap(bitmap).c_str(), Para(para).c_str());
    return (WORD)Result("QvPrPrintTestLabel", PRRES_OK);
}

FAKEDRV_API int WINAPI QvPrThermalHeadCheck(int labeller, HeadCheckSt *request, HeadCheckResultSt *r1,
                                            HeadCheckResultSt *r2)
{
    Record("QvPrThermalHeadCheck(%d,%d,%d,%d)", labeller, request ? request->lMode : -1, r1 != nullptr,
           r2 != nullptr);
    if (request) {
        request->bCleared = 0;
        request->cResult = (char)Result("QvPrThermalHeadCheck.result", 0);
        request->bLockOnFault = (uint8_t)Result("QvPrThermalHeadCheck.lock", 0);
    }
    // Scripted: both texts fill their whole arrays, unterminated.
    if (Result("QvPrThermalHeadCheck.fill", 0)) {
        if (r1)
            memset(r1->szText, '1', sizeof r1->szText);
        if (r2)
            memset(r2->szText, '2', sizeof r2->szText);
    }
    return Result("QvPrThermalHeadCheck", 1);
}

FAKEDRV_API int WINAPI QvPrSetSocketStauts(int state)
{
    Record("QvPrSetSocketStauts(%d)", state);
    return 1;
}

FAKEDRV_API int WINAPI QvPrSendPasteSetting(int labeller, const char *format, const char *database,
                                            const char *product, int speed, int useStored)
{
    Record("QvPrSendPasteSetting(%d,%s,%s,%s,%d,%d)", labeller, Text(format), Text(database), Text(product), speed,
           useStored);
    return labeller > 3 ? 0 : Result("QvPrSendPasteSetting", 1);
}

FAKEDRV_API WORD WINAPI QvPrGetPrintType(int labeller)
{
    Record("QvPrGetPrintType(%d)", labeller);
    return (WORD)Result("QvPrGetPrintType", PRT_TYPE_LM510_200);
}

FAKEDRV_API int WINAPI QvSendLabelDataCommand(int labeller, PrParaSt *para)
{
    Record("QvSendLabelDataCommand(%d,%s)", labeller, Para(para).c_str());
    return Result("QvSendLabelDataCommand", 1);
}

FAKEDRV_API char WINAPI QvPrGetLineLessPrePrint(int labeller)
{
    Record("QvPrGetLineLessPrePrint(%d)", labeller);
    return (char)Result("QvPrGetLineLessPrePrint", '0');
}

FAKEDRV_API int WINAPI QvPrGetErrorStatus(int kind)
{
    Record("QvPrGetErrorStatus(%d)", kind);
    return Result("QvPrGetErrorStatus", 0);
}

FAKEDRV_API void WINAPI QvPrClearErrorStatus(int kind)
{
    Record("QvPrClearErrorStatus(%d)", kind);
}

#if defined(FAKEDRV_MAIN)
FAKEDRV_API int WINAPI QvPrPasteSetting(int labeller, PasteSettingSt *setting)
{
    if (setting)
        Record("QvPrPasteSetting(%d,%d,%d,%d,%d,%d,%d,%d,%d)", labeller, setting->lSign1, setting->lValue1,
               setting->lSign2, setting->lValue2, setting->lSign3, setting->lValue3, setting->lConveySpeed,
               setting->lFlag);
    else
        Record("QvPrPasteSetting(%d,null)", labeller);
    return Result("QvPrPasteSetting", 1);
}

FAKEDRV_API void WINAPI SetMacnoForScanner(const char flags[4])
{
    Record("SetMacnoForScanner(%s)", flags ? std::string(flags, 4).c_str() : "null");
}

FAKEDRV_API int WINAPI QvPrIsNearEnd(int labeller)
{
    Record("QvPrIsNearEnd(%d)", labeller);
    return Result("QvPrIsNearEnd", 0);
}

FAKEDRV_API int WINAPI QvPrShutDown(void)
{
    Record("QvPrShutDown");
    return 1;
}

FAKEDRV_API int WINAPI QvPrSetPrtPara(int labeller, PrParaSt *para, int sizeOnly)
{
    Record("QvPrSetPrtPara(%d,%s,%d)", labeller, Para(para).c_str(), sizeOnly);
    return 1;
}

// ---- the tests' side ----

FAKEDRV_API void WINAPI FakeDrvKeepHeldImages(const char *folder);
FAKEDRV_API void WINAPI FakeDrvReportPrints(int on);

FAKEDRV_API void WINAPI FakeDrvReset(void)
{
    s_calls.clear();
    s_results.clear();
    s_types = {PRT_TYPE_LM510_200, PRT_TYPE_LM510_300, PRT_TYPE_LM510LL};
    s_reportedTypes = -1;
    s_printDataScripted = false;
    s_useDoReply1 = nullptr;
    s_keepBitmaps = true;
    FakeDrvReportPrints(0);
    FakeDrvKeepHeldImages(nullptr);
}

// Each production print writes the image labeller n holds as
// held_<n>_<print>.bmp into folder (null: nothing is written); the held
// images are forgotten.
FAKEDRV_API void WINAPI FakeDrvKeepHeldImages(const char *folder)
{
    s_heldFolder = folder ? folder : "";
    s_heldPrints = 0;
    for (auto &im : s_held)
        im = HeldImage();
}

// Copies the image labeller n holds (1 bit a pixel, white = 1, rows top
// first of (width + 31) / 32 * 4 bytes) into out; its height, with its
// width in *width, or 0 when it holds none or out is too small.
FAKEDRV_API int WINAPI FakeDrvCopyHeldImage(int labeller, uint8_t *out, int size, int *width)
{
    if (labeller < 0 || labeller > 3 || !s_held[labeller].width || !out || size < 0 ||
        (size_t)size < s_held[labeller].bits.size())
        return 0;
    const HeldImage &im = s_held[labeller];
    memcpy(out, im.bits.data(), im.bits.size());
    if (width)
        *width = im.width;
    return im.height;
}

// Whether the bitmaps received are written beside the driver (on at first).
FAKEDRV_API void WINAPI FakeDrvKeepBitmaps(int on)
{
    s_keepBitmaps = on != 0;
}

FAKEDRV_API void WINAPI FakeDrvClearCalls(void)
{
    s_calls.clear();
}

FAKEDRV_API void WINAPI FakeDrvRecord(const char *line)
{
    s_calls.push_back(line ? line : "");
}

FAKEDRV_API int WINAPI FakeDrvCallCount(void)
{
    return (int)s_calls.size();
}

FAKEDRV_API int WINAPI FakeDrvGetCall(int i, char *buffer, int size)
{
    if (i < 0 || (size_t)i >= s_calls.size() || !buffer || size <= 0)
        return 0;
    snprintf(buffer, (size_t)size, "%s", s_calls[(size_t)i].c_str());
    return 1;
}

// The printer types offered, as "257,262"; reported is the count the driver
// information gives (-1: as many as listed).
FAKEDRV_API void WINAPI FakeDrvSetTypes(const char *list, int reported)
{
    s_types.clear();
    for (const char *p = list; p && *p;) {
        char *end;
        unsigned long v = strtoul(p, &end, 0);
        if (end == p)
            break;
        s_types.push_back((uint32_t)v);
        p = *end == ',' ? end + 1 : end;
    }
    s_reportedTypes = reported;
}

FAKEDRV_API void WINAPI FakeDrvSetPrintData(int answer, const PrPrintDataSt *data)
{
    s_printDataScripted = data != nullptr;
    s_printDataAnswer = answer;
    if (data)
        s_printData = *data;
}

FAKEDRV_API void WINAPI FakeDrvSetResult(const char *entry, int value)
{
    if (entry)
        s_results[entry] = value;
}

FAKEDRV_API int WINAPI FakeDrvCallDoReply1(const PrintedInfoSt *info)
{
    // The engine may have been unloaded and loaded again since: look it up.
    HMODULE engine = GetModuleHandleA("QvPrtDll.dll");
    s_doReply1 = engine ? (DoReply1Fn)(void *)GetProcAddress(engine, "DoReply1") : nullptr;
    if (s_useDoReply1)
        s_doReply1 = s_useDoReply1;
    if (!s_doReply1 || !info)
        return 0;
    PrintedInfoSt copy = *info;   // on the driver's stack, as a frame's report is
    s_doReply1(&copy);
    return 1;
}

// The engine's inner library in the test program takes the reports
// instead of QvPrtDll.dll (null: back to the library).
FAKEDRV_API void WINAPI FakeDrvUseDoReply1(DoReply1Fn report)
{
    s_useDoReply1 = report;
}

static LRESULT CALLBACK ReportWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_APP)
        return DefWindowProcA(window, msg, wParam, lParam);
    PrintedInfoSt info = {};
    info.isNotCountPack = '0';
    info.cNearEnd = '0';
    memcpy(info.szFedLength, "000", 4);
    info.PrinterNo = (uint8_t)wParam;
    FakeDrvCallDoReply1(&info);
    return 0;
}

// Each label printed from now on (on) is reported at the calling thread's
// next dispatch of messages, as by a labeller that reports at once; off
// stops it and drops the reports not yet handled.
FAKEDRV_API void WINAPI FakeDrvReportPrints(int on)
{
    if (s_reportWindow) {
        DestroyWindow(s_reportWindow);
        s_reportWindow = nullptr;
    }
    if (!on)
        return;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ReportWindowProc;
    wc.hInstance = s_module;
    wc.lpszClassName = "FakeDrvStatus";
    RegisterClassA(&wc);
    s_reportWindow = CreateWindowA("FakeDrvStatus", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, s_module, nullptr);
}
#endif

#if defined(FAKEDRV_OTHER)
FAKEDRV_API void WINAPI FakeDrvSetResult(const char *entry, int value)
{
    if (entry)
        s_results[entry] = value;
}

// A label-printed report made from this library's code, as the driver's
// status window makes it, to the loaded engine's DoReply1.
FAKEDRV_API int WINAPI FakeDrvCallDoReply1(const PrintedInfoSt *info)
{
    HMODULE engine = GetModuleHandleA("QvPrtDll.dll");
    auto report = engine ? (DoReply1Fn)(void *)GetProcAddress(engine, "DoReply1") : nullptr;
    if (!report || !info)
        return 0;
    PrintedInfoSt copy = *info;
    report(&copy);
    return 1;
}
#endif

#if defined(FAKEDRV_MAIN) || defined(FAKEDRV_OTHER)
// An event to the window the engine handed over, sent from this library's
// code, as the driver sends its events.
FAKEDRV_API LRESULT WINAPI FakeDrvSendEvent(int code, LPARAM lParam)
{
    return s_window ? SendMessageA(s_window, s_message, (WPARAM)code, lParam) : 0;
}
#endif
