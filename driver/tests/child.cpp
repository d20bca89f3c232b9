// A host for one question about loading, run in a folder of its own:
//   driver        load QVPRVTR.dll
//   engine-first  load QvPrtDll.dll, then QVPRVTR.dll
//   driver-first  load QVPRVTR.dll, then QvPrtDll.dll
// Exit code 0 when every library loaded and the driver's engine is the one
// loaded, 1 when the driver was refused, 2 for anything else.
//   unload        twice: load the engine and the driver, set a simulated
//                 labeller up, unload the engine without shutting the driver
//                 down; exit code 0 when each unload closed the status link
//                 and the status window went once messages were taken,
//                 without anything of the driver running afterwards, else 4
//   bound HOW     twice: load the engine, register a notify window, bind the
//                 driver with command 6 to a simulated labeller, print a label
//                 and have the labeller report it; then give the window back
//                 after the report's notice ("outside"), inside the handler
//                 of that notice ("inside"), or destroy it there
//                 ("destroyed"), the handler running messages while the
//                 labeller reports again, and free the engine; "unregistered"
//                 binds without a notify window and gives back the one it
//                 never registered before the free. Exit code 0 when both
//                 libraries went, the labeller was told of the shutdown, its
//                 status link closed, and its later reports reached nothing,
//                 else 4
//   bound freed   once: bind without a notify window, print, and free the
//                 engine without giving the window back; exit code 0 when the
//                 bound driver kept both libraries loaded and the labeller's
//                 next report was still handled, else 4
// As a program the driver runs:
//   hidden N      exit code N when it was started with its window hidden, else 3
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "fmtfile.h"
#include "labellersim.h"
#include "prdriver.h"
#include "qvprtdll.h"

namespace {

// The settings naming one simulated labeller, beside the program.
void WriteSettings(const char *labeller, uint16_t cmdPort, uint16_t listenPort)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    char *slash = strrchr(path, '\\');
    if (slash) strcpy(slash + 1, "ZoLabel.ini");
    const std::string value = LabellerTcpipSetting("127.0.0.1", cmdPort, listenPort, {labeller});
    WritePrivateProfileStringA("Print Condition", "Tcpip", value.c_str(), path);
}

void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
}

int Fail(const char *what, int round = -1)
{
    if (round >= 0)
        printf("round %d: %s\n", round, what);
    else
        printf("%s\n", what);
    return 4;
}

// Runs messages until done says so or ms have passed; done's last answer.
template <typename Done> bool PumpUntil(Done done, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= ms) return done();
        Pump(10);
    }
    return true;
}

// The one simulated labeller of a run, at 127.0.0.11: started on a free
// command port, the driver's listening port free too, and the settings
// naming both written; false without a free port.
const char kLabellerAddress[] = "127.0.0.11";
bool StartLabeller(LabellerSim &sim)
{
    const uint16_t cmdPort = FreeLoopbackPort({kLabellerAddress}), listenPort = FreeLoopbackPort({"0.0.0.0"});
    sim.SetDriver("127.0.0.1", listenPort);
    if (!cmdPort || !listenPort || !sim.Start(cmdPort)) return false;
    WriteSettings(kLabellerAddress, cmdPort, listenPort);
    return true;
}

int UnloadRounds()
{
    LabellerSim sim(0, kLabellerAddress);
    if (!StartLabeller(sim)) return Fail("no loopback port");
    for (int round = 0; round < 2; round++) {
        HMODULE engine = LoadLibraryA("QvPrtDll.dll");
        HMODULE driver = LoadLibraryA("QVPRVTR.dll");
        if (!engine || !driver) return Fail("not loaded");
        typedef int(WINAPI * InitFn)(int, void *);
        InitFn init = (InitFn)(void *)GetProcAddress(driver, "QvPrInitPrinter");
        if (!init || init(0, nullptr) != 0) return Fail("the labeller was not set up");
        if (!FindWindowA("STATUSPORT123", nullptr) || !sim.WaitStatusLinked(3000)) return Fail("no status link");
        // A status frame whose notice is still queued when the library goes.
        sim.SendStatus(LabellerFrame(0, "2030"));
        Sleep(100);
        FreeLibrary(driver);
        FreeLibrary(engine);
        if (GetModuleHandleA("QVPRVTR.dll")) return Fail("the driver stayed loaded");
        if (!sim.WaitStatusClosed(3000)) return Fail("the status link stayed");
        // The window closes when the thread takes its messages; what was
        // queued for it finds nothing of the driver.
        Pump(200);
        if (FindWindowA("STATUSPORT123", nullptr)) return Fail("the status window stayed");
    }
    sim.Stop();
    printf("unloaded\n");
    return 0;
}

// The host of "bound": its notify window's procedure leaves from inside the
// notice of the labeller's report when asked to.
struct BoundHostSt {
    const char *how;
    int(WINAPI *setWindow)(HWND, int);
    LabellerSim *sim;
    std::string report;
    std::vector<std::string> texts;
    bool left;
};
BoundHostSt s_bound;

bool BoundHow(const char *how) { return strcmp(s_bound.how, how) == 0; }

LRESULT CALLBACK BoundNotifyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    const LRESULT result = DefWindowProcA(w, msg, wp, lp);
    if (msg != WM_SETTEXT || !lp) return result;
    s_bound.texts.push_back((const char *)lp);
    if (s_bound.texts.back() == "00120" && !s_bound.left && (BoundHow("inside") || BoundHow("destroyed"))) {
        s_bound.left = true;
        if (BoundHow("inside"))
            s_bound.setWindow(nullptr, VBW_NOTIFY);
        else
            DestroyWindow(w);
        // The labeller goes on reporting while the handler runs messages.
        s_bound.sim->SendStatus(s_bound.report);
        Pump(300);
    }
    return result;
}

bool Loaded(const char *name) { return GetModuleHandleA(name) != nullptr; }

int BoundRound(LabellerSim &sim, int round)
{
    const bool registered = !BoundHow("unregistered") && !BoundHow("freed");
    s_bound.texts.clear();
    s_bound.left = false;
    sim.ClearRecords();
    HMODULE engine = LoadLibraryA("QvPrtDll.dll");
    if (!engine) return Fail("the engine was not loaded", round);
    s_bound.setWindow = (int(WINAPI *)(HWND, int))(void *)GetProcAddress(engine, "VB_SetWindow");
    auto sendMessage = (int(WINAPI *)(int, int, LPARAM))(void *)GetProcAddress(engine, "VB_SendMessage");
    if (!s_bound.setWindow || !sendMessage) return Fail("no exports", round);
    HWND notify = nullptr;
    if (registered) {
        notify = CreateWindowA("BoundHost", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!notify || s_bound.setWindow(notify, VBW_NOTIFY) != 1) return Fail("no notify window", round);
    }

    // The engine finds the driver beside this program and sets the
    // labeller up; a label goes through the driver it bound, and the
    // labeller reports it printed, its supply near the end.
    if (sendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0) != 1 || !sim.WaitStatusLinked(5000))
        return Fail("the labeller was not set up", round);
    if (sim.RequestCodes().empty() || sim.RequestCodes()[0] != "0090") return Fail("no fresh links", round);
    auto sendBmp = (int(WINAPI *)(int, HBITMAP, int, PrRectListSt *, int))(void *)GetProcAddress(
        GetModuleHandleA("QVPRVTR.dll"), "QvPrSendBmpData");
    const std::vector<uint8_t> white(8 * 32, 0xFF);
    HBITMAP label = CreateBitmap(64, 32, 1, 1, white.data());
    const int sent = sendBmp ? sendBmp(0, label, 0, nullptr, 1) : 0;
    DeleteObject(label);
    if (sent != 1) return Fail("the label was not sent", round);
    if (!sim.SendStatus(s_bound.report)) return Fail("no report", round);
    if (registered ? !PumpUntil([] { return !s_bound.texts.empty() && s_bound.texts[0] == "00120"; }, 5000)
                   : !PumpUntil([&] { return sim.Acks().size() == 1; }, 5000))
        return Fail("the report was not handled", round);

    // The host leaves; the labeller goes on reporting.
    if (BoundHow("outside") || BoundHow("unregistered")) {
        s_bound.setWindow(nullptr, VBW_NOTIFY);
        sim.SendStatus(s_bound.report);
        Pump(300);
    }
    if (BoundHow("freed")) {
        // The driver holds the engine: nothing of either goes, and the
        // labeller's reports are still handled by code that is there.
        FreeLibrary(engine);
        sim.SendStatus(s_bound.report);
        if (!PumpUntil([&] { return sim.Acks().size() == 2; }, 5000))
            return Fail("a report after the free was not handled", round);
        if (!Loaded("QvPrtDll.dll") || !Loaded("QVPRVTR.dll"))
            return Fail("the bound driver did not keep the engine loaded", round);
        return 0;
    }
    FreeLibrary(engine);
    sim.SendStatus(s_bound.report);
    Pump(300);
    if (!PumpUntil([] { return !Loaded("QvPrtDll.dll") && !Loaded("QVPRVTR.dll"); }, 3000))
        return Fail(Loaded("QvPrtDll.dll") ? "the engine stayed loaded" : "the driver stayed loaded", round);
    if (!sim.WaitStatusClosed(3000)) return Fail("the status link stayed", round);
    const std::vector<std::string> codes = sim.RequestCodes();
    if (codes.empty() || codes.back() != "0019")
        return Fail("the labeller was not told of the shutdown", round);
    if (FindWindowA("STATUSPORT123", nullptr)) return Fail("the status window stayed", round);
    if (sim.Acks().size() != 1) return Fail("a later report was acknowledged", round);
    if (s_bound.texts != (registered ? std::vector<std::string>{"00120"} : std::vector<std::string>{}))
        return Fail("a later report reached the host", round);
    if (notify) DestroyWindow(notify);
    return 0;
}

int BoundRounds(const char *how)
{
    LabellerSim sim(0, kLabellerAddress);
    if (!StartLabeller(sim)) return Fail("no loopback port");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BoundNotifyProc;
    wc.lpszClassName = "BoundHost";
    if (!RegisterClassA(&wc)) return Fail("no window class");
    s_bound.how = how;
    s_bound.sim = &sim;
    s_bound.report = LabellerFrame(0, "2029", "0100320");
    for (int round = 0; round < (BoundHow("freed") ? 1 : 2); round++) {
        int rc = BoundRound(sim, round);
        if (rc) return rc;
    }
    sim.Stop();
    printf("unbound\n");
    return 0;
}

// A fault ends the program at once with its code, instead of waiting for
// a debugger.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS *e)
{
    printf("fault %08lx\n", (unsigned long)e->ExceptionRecord->ExceptionCode);
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), e->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char **argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndOnFault);
    if (argc < 2) return 2;
    const char *mode = argv[1];
    if (strcmp(mode, "hidden") == 0) {
        STARTUPINFOA si;
        GetStartupInfoA(&si);
        const bool hidden = (si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_HIDE;
        return hidden && argc > 2 ? atoi(argv[2]) : 3;
    }
    if (strcmp(mode, "unload") == 0) return UnloadRounds();
    if (strcmp(mode, "bound") == 0 && argc > 2) return BoundRounds(argv[2]);
    HMODULE engine = nullptr, driver = nullptr;
    if (strcmp(mode, "engine-first") == 0) {
        engine = LoadLibraryA("QvPrtDll.dll");
        if (!engine) return 2;
    }
    driver = LoadLibraryA("QVPRVTR.dll");
    if (!driver) {
        printf("QVPRVTR.dll refused, error %lu\n", GetLastError());
        return 1;
    }
    if (!engine) engine = LoadLibraryA("QvPrtDll.dll");
    if (!engine || GetModuleHandleA("QvPrtDll.dll") != engine) return 2;
    if (!GetProcAddress(driver, "QvPrGetDriverSpec") || !GetProcAddress(engine, "DoReply1")) return 2;
    printf("loaded\n");
    return 0;
}
