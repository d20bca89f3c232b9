// The driver's test program as the engine that hosts it: settings of its
// folder, the debug log, a window that records the driver's events, message
// pumping for the status window, and a rig of simulated labellers.
#pragma once
#include "labellersim.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "prdriver.h"
#include "qvprtdll.h"

// Driver entry points the tests call that no shared header declares.
extern "C" {
__declspec(dllimport) int WINAPI QvPrGetDriverSpec(PrDriverSpecSt *info);
__declspec(dllimport) int WINAPI QvPrGetPrinterSpec(PrPrinterSpecSt *info, int index);
__declspec(dllimport) int WINAPI QvPrInitPrinter(int labeller, PrParaSt *para);
__declspec(dllimport) int WINAPI QvPrSetMainWnd(HWND window, UINT message);
__declspec(dllimport) int WINAPI QvPrGetPrintError(int labeller, int a, int b);
__declspec(dllimport) int WINAPI QvPrPrintNotify(int labeller, int kind, const char *text);
__declspec(dllimport) int WINAPI QvPrGetPrintData(int labeller, PrPrintDataSt *data);
__declspec(dllimport) int WINAPI QvPrCondDlgCB(int a, UINT message, int b, int c, int d);
__declspec(dllimport) int WINAPI QvPrIoControl(int labeller, int code, char *value, int ignored);
__declspec(dllimport) void WINAPI QvPrParaToPrPara2(PrParaSt *para, PrPara2St *para2, int sizeOnly);
__declspec(dllimport) void WINAPI QvPrPara2ToPrPara(PrParaSt *para, PrPara2St *para2);
__declspec(dllimport) WORD WINAPI QvPrGetPrintType(int labeller);
__declspec(dllimport) int WINAPI QvIsLinerLessMode(void);
__declspec(dllimport) int WINAPI QvPrSetSocketStauts(int state);
__declspec(dllimport) int WINAPI PRVTR_GetMacBySocket(SOCKET s, int which);
__declspec(dllimport) int WINAPI QvPrSendSpecData(int labeller);
__declspec(dllimport) int WINAPI QvPrSetLinerLessPrinterSpec(int labeller);
__declspec(dllimport) int WINAPI QvPrSetLinerLessPrinterSpec2(int labeller);
__declspec(dllimport) int WINAPI QvPrStopPrint(int labeller);
__declspec(dllimport) int WINAPI QvPrSendStopPrintCommand(int labeller);
__declspec(dllimport) int WINAPI QvPrSendClearDataCommand(int labeller);
__declspec(dllimport) int WINAPI QvPrSendTimeStartCommand(int labeller);
__declspec(dllimport) int WINAPI QvPrSendLabelStartCommand(int labeller, int flag);
__declspec(dllimport) int WINAPI QvSendLabelDataCommand(int labeller, PrParaSt *para);
__declspec(dllimport) int WINAPI QvPrFeed(int labeller, int flag);
__declspec(dllimport) int WINAPI QvPrGetLinerLessSensorData(int labeller, LinerLessSensorSt *out);
__declspec(dllimport) int WINAPI QvPrSetLinerLessAction(int labeller, uint8_t *action);
__declspec(dllimport) int WINAPI QvPrGetCuttingCount(int labeller, CounterRequestSt *request);
__declspec(dllimport) int WINAPI QvPrGetOilScrawlCount(int labeller, CounterRequestSt *request);
__declspec(dllimport) int WINAPI QvPrGetRFIDData(int labeller, RfidDataSt *out);
__declspec(dllimport) int WINAPI QvPrPasteTest(int labeller, int kind);
__declspec(dllimport) int WINAPI QvPrOutTest(int labeller, int output, int kind);
__declspec(dllimport) int WINAPI QvPrOutputTest(int labeller);
__declspec(dllimport) int WINAPI QvPrPlatAdjust(int labeller, uint8_t *position);
__declspec(dllimport) int WINAPI QvPrGetPlatStatus(int labeller, char *out);
__declspec(dllimport) int WINAPI QvPrSensorLevel(int labeller, uint8_t *data);
__declspec(dllimport) int WINAPI QvPrGetSensorData(int labeller, SensorDataSt *out);
__declspec(dllimport) int WINAPI QvPrHasRemainedLabel(int labeller);
__declspec(dllimport) int WINAPI QvPrAllSensor(int labeller, uint8_t *out);
__declspec(dllimport) int WINAPI QvPrHeadCheck(int labeller, HeadCheckSt *request);
__declspec(dllimport) int WINAPI QvPrDownLoadCommand(int labeller, const char *path, char *text);
__declspec(dllimport) int WINAPI QvPrGetDownLoadStatus(int labeller);
__declspec(dllimport) int WINAPI QvPrSendBmpData(int labeller, HBITMAP bitmap, int ignored, PrRectListSt *rects,
                                                 int print);
__declspec(dllimport) WORD WINAPI QvPrPrintTestLabel(int labeller, int mode, HBITMAP bitmap, PrParaSt *para);
__declspec(dllimport) int WINAPI QvPrCallCode(int labeller, PrParaSt *para, HBITMAP bitmap, int ignored);
__declspec(dllimport) int WINAPI QvPrGetErrorStatus(int kind);
__declspec(dllimport) void WINAPI QvPrClearErrorStatus(int kind);
__declspec(dllimport) void WINAPI QvPrClearNearEnd(int labeller);
__declspec(dllimport) int WINAPI QvPrClearPrintedInfo(int labeller, int kind);
__declspec(dllimport) int WINAPI QvPrReplyLabeller(int flag);
__declspec(dllimport) int WINAPI SetCheckFlag(int flag);
__declspec(dllimport) HWND WINAPI VB_SetWindowHandle(HWND window);
__declspec(dllimport) int WINAPI GetFeedCountValue(void);
__declspec(dllimport) void WINAPI QvResetFeedCount(void);
__declspec(dllimport) int WINAPI QvGetFeedCount(void);
__declspec(dllimport) int WINAPI QvSetFeedCount(int value);
__declspec(dllimport) int WINAPI SetIsCassette(int labeller, int cassette);
__declspec(dllimport) int WINAPI QvPrPing(const char *program, const char *commandLine);
__declspec(dllimport) int WINAPI QvPrFeedLabel(int labeller, PrParaSt *para, int noNotice);
__declspec(dllimport) int WINAPI QvPrGetFeedResult(int labeller, char *text);
__declspec(dllimport) int WINAPI QvPrCasseteOut(int labeller, int ignored);
__declspec(dllimport) int WINAPI QvPrCasseteInsert(int labeller, int ignored);
__declspec(dllimport) int WINAPI QvPrGetCasseteOutResult(int labeller, char *text);
__declspec(dllimport) int WINAPI QvPrGetCasseteInsertResult(int labeller, char *text);
}


// The settings file of the host's folder ("ZoLabel.ini").
std::string SettingsFile();
void ClearSettings();
void SetKey(const char *key, const std::string &value, const char *section = "Print Condition");
std::string GetKey(const char *key, const char *section = "Print Condition");

// An empty record file with the named fields and widths, in the order given.
std::string RecordFile(const std::vector<std::pair<const char *, int>> &fields);

// A 1-bit DIB section of w x h dots (index 0 black, 1 white), its rows
// bottom up in 32-bit words at *bits when bits is given; NULL when it
// cannot be made.
HBITMAP MonoDibSection(int w, int h, void **bits = nullptr);

// "C:\PRVTR.LOG": emptied, and read back.
void ClearDriverLog();
std::string DriverLog();
// [QVUSB] LOG of "QVUSB.INI" in the Windows folder.
void SetDriverLogSwitch(int on);

// Runs the thread's messages for ms, or until done() holds.
void Pump(DWORD ms);
template <typename F> bool PumpUntil(F done, DWORD ms)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Pump(10);
    }
    return true;
}

// The engine's window: records the driver's events and answers a bitmap
// request with a 1-bit bitmap.
struct DriverEvent {
    WPARAM code;
    LPARAM lParam;
    std::string text;
    int labeller = -1;   // the record's code-labeller byte, -1 without one
};
class EventWindow {
public:
    EventWindow();
    ~EventWindow();
    HWND hwnd = nullptr;
    // What a bitmap request is answered with: the window's own label
    // bitmap (64 x 8, 1 bit), no bitmap, or a handle that is no bitmap.
    enum BitmapAnswer { kLabel, kNone, kNotBitmap };
    BitmapAnswer bitmapAnswer = kLabel;
    HBITMAP label = nullptr;
    std::vector<DriverEvent> events;
    int Count(WPARAM code) const;
    // The engine's answer to the labeller's shutdown frame: QvPrShutDown.
    bool shutDownOnRequest = false;
    // Run for each event once it is recorded (an engine that shows a box,
    // or runs a message loop of its own, while it handles the event).
    std::function<void(const DriverEvent &)> onEvent;
};

// A QvRes text with its %d directives replaced by the values given, as the
// driver formats its texts.
std::string ResText(UINT id, const std::vector<long> &args);

// What the stand-in engine's DoReply1 recorded.
std::vector<PrintedInfoSt> StandInReports();
void StandInClear();

// One to four simulated labellers at 127.0.0.11 to .14 on a shared free
// command port, the settings that name them, and the driver taken down
// again at the end.
class Rig {
public:
    explicit Rig(int count, const std::string &host = "127.0.0.1");
    ~Rig();
    LabellerSim &operator[](int i) { return *sims[i]; }
    // The Tcpip value naming the labellers and ports.
    std::string Tcpip() const;
    std::unique_ptr<LabellerSim> sims[PR_LABELLERS];
    int count;
    uint16_t cmdPort = 0, listenPort = 0;
    EventWindow window;
};
std::string SimAddress(int labeller);

// Labeller 0's settings for m29 (its field 13) and m86 (option switch 10),
// then set-up; the maintenance record it sent is checked to hold them, and
// the simulator's records are cleared.
void InitWith(Rig &rig, char m29, char m86, const std::string &labellerTail = std::string());
// The requests a labeller received, each as "code:payload".
std::vector<std::string> Frames(LabellerSim &sim);

// A test of the driver: no settings, no log, no controller calls and no
// reports left from the one before.
class DriverTest : public testing::Test {
protected:
    void SetUp() override;
};

// Tests that need a process of their own (the log switch and k mode are
// read once a process) are disabled tests that the parent runs in a child
// of the same program (childtest.h); ChildRun() tells the child.
bool ChildRun();
