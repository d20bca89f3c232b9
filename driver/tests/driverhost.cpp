#include "driverhost.h"
#include "dbsfile.h"
#include "filebytes.h"
#include <stdio.h>
#include <string.h>
#include "qvusb_hooks.h"
#include "testutil.h"

std::string SettingsFile() { return ProgramFolder() + "ZoLabel.ini"; }

void ClearSettings() { DeleteFileA(SettingsFile().c_str()); }

void SetKey(const char *key, const std::string &value, const char *section)
{
    WritePrivateProfileStringA(section, key, value.c_str(), SettingsFile().c_str());
}

std::string GetKey(const char *key, const char *section)
{
    char buf[1024];
    // "<missing>" is returned for an absent key, so a test can tell a missing key from an empty
    // one.
    GetPrivateProfileStringA(section, key, "<missing>", buf, sizeof buf, SettingsFile().c_str());
    return buf;
}

void ClearDriverLog() { DeleteFileA("C:\\PRVTR.LOG"); }

std::string DriverLog()
{
    std::string bytes;
    ReadBytes("C:\\PRVTR.LOG", &bytes);
    return bytes;
}

void SetDriverLogSwitch(int on)
{
    WritePrivateProfileStringA("QVUSB", "LOG", on ? "1" : "0", "QVUSB.INI");
}

void Pump(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // The queue is drained before the time check, so Pump(0) still dispatches what is already
        // queued; the wait below wakes early on new input or after 5 ms.
        if (GetTickCount() - start >= ms) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

static LRESULT CALLBACK EventProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // The pointer is stored only after CreateWindowA returns, so messages sent during creation
    // find no self and go to DefWindowProcA.
    EventWindow *self = reinterpret_cast<EventWindow *>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (msg == WM_EX_PRTEVENT && self) {
        DriverEvent e{wp, lp, std::string()};
        // How lp is read depends on the code: alarm text, a pointer to an int32 labeller, the
        // labeller itself for bitmap requests, nothing for link-down and shutdown, else a
        // PrEventSt whose szText strnlen bounds in case it is unterminated.
        if (wp == PRTEV_ALARM_4 && lp) {
            e.text = reinterpret_cast<const char *>(lp);
        } else if (wp == PRTEV_NOTIFY13 && lp) {
            e.labeller = *reinterpret_cast<const int32_t *>(lp);
        } else if (wp == PRTEV_GET_BITMAP) {
            e.labeller = (int)lp;
        } else if (wp != PRTEV_LINK_DOWN && wp != PRTEV_SHUTDOWN && lp) {
            const PrEventSt *ev = reinterpret_cast<const PrEventSt *>(lp);
            e.text = std::string(ev->szText, strnlen(ev->szText, sizeof ev->szText));
            e.labeller = ev->bCode;
        }
        self->events.push_back(e);
        if (self->onEvent) self->onEvent(e);
        if (wp == PRTEV_GET_BITMAP) {
            // The bitmap request gets the label's handle, 1 for something that is not a bitmap, or
            // 0 for none.
            switch (self->bitmapAnswer) {
            case EventWindow::kLabel:
                return (LRESULT)self->label;
            case EventWindow::kNotBitmap:
                return 1;
            default:
                return 0;
            }
        }
        // This shuts the driver down from inside its own shutdown notice, for tests that ask for
        // it.
        if (wp == PRTEV_SHUTDOWN && self->shutDownOnRequest) QvPrShutDown();
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

EventWindow::EventWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = EventProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DriverTestEngine";
    // A second EventWindow fails to register the class again, but CreateWindowA still uses the
    // class already registered.
    RegisterClassA(&wc);
    hwnd = CreateWindowA("DriverTestEngine", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    // Rows of alternating bytes, so that the image the labeller gets shows
    // whether the bitmap went out.
    static const uint16_t rows[8] = {0x0FF0, 0xF00F, 0x0FF0, 0xF00F, 0x0FF0, 0xF00F, 0x0FF0, 0xF00F};
    uint16_t bits[8 * 4];
    // A 64-pixel monochrome row is 8 bytes, which is four 16-bit words, so each of the 8 rows
    // repeats its pattern four times.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 4; x++) bits[y * 4 + x] = rows[y];
    label = CreateBitmap(64, 8, 1, 1, bits);
}

EventWindow::~EventWindow()
{
    // Queued messages are dispatched while this object can still record them, before the window
    // goes.
    Pump(0);
    DestroyWindow(hwnd);
    DeleteObject(label);
}

int EventWindow::Count(WPARAM code) const
{
    int n = 0;
    for (const DriverEvent &e : events) n += e.code == code;
    return n;
}

std::string ResText(UINT id, const std::vector<long> &args)
{
    HMODULE res = LoadLibraryExA("QvRes.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[1024] = "";
    if (res) {
        // If QvRes.dll does not load, the text stays empty and so does the result.
        LoadStringA(res, id, text, sizeof text);
        FreeLibrary(res);
    }
    std::string out;
    size_t used = 0;
    for (const char *t = text; *t; t++) {
        // Each %d takes the next argument in order, and a missing one gives 0: "%d of %d" with {3}
        // gives "3 of 0". Other characters are copied as they are.
        if (t[0] == '%' && t[1] == 'd') {
            out += std::to_string(used < args.size() ? args[used] : 0);
            used++;
            t++;
        } else {
            out += *t;
        }
    }
    return out;
}

std::vector<PrintedInfoSt> StandInReports()
{
    HMODULE engine = GetModuleHandleA("QvPrtDll.dll");
    auto count = (int(WINAPI *)(void))(void *)GetProcAddress(engine, "StandInReportCount");
    auto get = (BOOL(WINAPI *)(int, PrintedInfoSt *))(void *)GetProcAddress(engine, "StandInGetReport");
    std::vector<PrintedInfoSt> reports;
    if (!count || !get) return reports;
    for (int i = 0; i < count(); i++) {
        PrintedInfoSt r;
        get(i, &r);
        reports.push_back(r);
    }
    return reports;
}

void StandInClear()
{
    HMODULE engine = GetModuleHandleA("QvPrtDll.dll");
    auto reset = (void(WINAPI *)(void))(void *)GetProcAddress(engine, "StandInReset");
    if (reset) reset();
}

std::string SimAddress(int labeller)
{
    char a[32];
    snprintf(a, sizeof a, "127.0.0.%d", 11 + labeller);
    return a;
}

Rig::Rig(int n, const std::string &host) : count(n)
{
    std::vector<std::string> addresses;
    for (int i = 0; i < n; i++) addresses.push_back(SimAddress(i));
    // There are at most five attempts, each with fresh ports. Simulators are kept only when all n
    // started, so on failure sims[0] stays empty and the next attempt runs.
    for (int attempt = 0; attempt < 5 && !sims[0]; attempt++) {
        cmdPort = FreeLoopbackPort(addresses);
        listenPort = FreeLoopbackPort({"0.0.0.0"});
        bool all = true;
        std::unique_ptr<LabellerSim> made[PR_LABELLERS];
        for (int i = 0; i < n && all; i++) {
            made[i].reset(new LabellerSim(i, SimAddress(i)));
            made[i]->SetDriver(host, listenPort);
            all = made[i]->Start(cmdPort);
        }
        if (all)
            for (int i = 0; i < n; i++) sims[i] = std::move(made[i]);
    }
    // The setting always names PR_LABELLERS addresses, whatever n is.
    SetKey("Tcpip", Tcpip());
    QvPrSetMainWnd(window.hwnd, WM_EX_PRTEVENT);
}

Rig::~Rig()
{
    // The driver is shut down first, while the simulators are still there to hear of it.
    QvPrShutDown();
    for (int i = 0; i < count; i++)
        if (sims[i]) sims[i]->Stop();
    QvPrSetSocketStauts(0);
    QvPrSetMainWnd(nullptr, 0);
    Pump(0);
}

std::string Rig::Tcpip() const
{
    std::vector<std::string> labellers;
    for (int i = 0; i < PR_LABELLERS; i++) labellers.push_back(SimAddress(i));
    return LabellerTcpipSetting("127.0.0.1", cmdPort, listenPort, labellers);
}

// The log is on for the whole program (it is read once a process); the
// switch goes back to what it was at the end.
namespace {
class LogSwitch : public testing::Environment {
public:
    void SetUp() override
    {
        char was[16];
        GetPrivateProfileStringA("QVUSB", "LOG", "", was, sizeof was, "QVUSB.INI");
        was_ = was;
        if (!ChildRun()) SetDriverLogSwitch(1);
    }
    void TearDown() override
    {
        if (ChildRun()) return;
        // A null value deletes the key when it had no value before.
        WritePrivateProfileStringA("QVUSB", "LOG", was_.empty() ? nullptr : was_.c_str(), "QVUSB.INI");
    }

private:
    std::string was_;
};
testing::Environment *const s_logSwitch = testing::AddGlobalTestEnvironment(new LogSwitch);
}  // namespace

bool ChildRun()
{
    // A child is started with the flag that runs disabled tests
    // (childtest.h); the program's own runs go without it.
    return GTEST_FLAG_GET(also_run_disabled_tests);
}

void InitWith(Rig &rig, char m29, char m86, const std::string &labellerTail)
{
    // Twelve commas put m29 in the thirteenth field. The maintenance frame "0010" must then carry
    // it at offset 29, and m86 at 86.
    SetKey("Labeller0", std::string(12, ',') + m29 + labellerTail);
    SetKey("OptionMachine", std::string(9, ',') + m86);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    std::string maint;
    for (const SimRecord &r : rig[0].Requests())
        if (r.Code() == "0010") maint = r.Payload();
    // An ASSERT failing here returns from InitWith, so the records are then left uncleared.
    ASSERT_GT(maint.size(), 86u);
    ASSERT_EQ(maint[29], m29);
    ASSERT_EQ(maint[86], m86);
    rig[0].ClearRecords();
}

std::vector<std::string> Frames(LabellerSim &sim)
{
    std::vector<std::string> out;
    for (const SimRecord &r : sim.Requests()) out.push_back(r.Code() + ":" + r.Payload());
    return out;
}

void DriverTest::SetUp()
{
    ClearSettings();
    ClearDriverLog();
    QvUsbHookReset();
    StandInClear();
}

std::string RecordFile(const std::vector<std::pair<const char *, int>> &fields)
{
    DbsBytes file;
    for (auto &f : fields) file.Add(f.first, f.second, DBS_FK_DATA);
    return file.Bytes();
}

HBITMAP MonoDibSection(int w, int h, void **bits)
{
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info = {};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = w;
    // A positive height makes a bottom-up DIB. Colour 0 stays black from the zeroed struct, and
    // colour 1 is white.
    info.h.biHeight = h;
    info.h.biPlanes = 1;
    info.h.biBitCount = 1;
    info.colours[1] = {255, 255, 255, 0};
    void *rows = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, (BITMAPINFO *)&info, DIB_RGB_COLORS, &rows, nullptr, 0);
    if (bits) *bits = rows;
    return bmp;
}
