// print-label: what a labeller control application (a front end) does to
// print labels on an LM-510 labeller through the print engine QvPrtDll.dll
// and the labeller driver QVPRVTR.dll, in the fewest steps:
//
//   0. check the format it is given: the engine refuses a format it cannot
//      read with a message box, which waits for a person;
//   1. load the engine and look its functions up by name;
//   2. register a notify window: the engine announces each event by setting
//      the window's text to a five-digit notify code, and some codes name a
//      message slot whose text goes with them;
//   3. mark labeller 0 in use and bind the LM-510 driver (VB_SendMessage
//      command 6), which links the labeller named in ZoLabel.ini beside
//      this program;
//   4. enter print mode, open the sample format on labeller 0 and ask for
//      a job of three labels;
//   5. request each label (VB_SendMessage command 1) and keep the window
//      messages flowing until the labeller reports it printed: the reports
//      come through the driver's window messages on this thread;
//   6. leave print mode and close the format;
//   7. give the notify window back and unload the engine.
//
// Every notify code is printed as it arrives. The engine and the driver
// must lie in this program's folder: the engine looks for its driver among
// the "QVPR*.DLL" files beside the program that loads it.
//
//   print-label [format]    (default: SAMPLE.FHD beside the program)
// Exit code 0 when the labeller reported the three labels printed; 1 when
// not, or at once when the format cannot be read or is no designer format
// of version '3'.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "fmtfile.h"
#include "qvprtdll.h"

namespace {

const int kLabeller = 0;
const int kLabels = 3;
const DWORD kReportWaitMs = 30000;
// Printer type of the 200-dpi LM-510, as the driver offers it.
const int kPrinterTypeLm510 = 257;

// The engine's functions this program calls, looked up by name as any
// front end (in whatever language) does; their types are those qvprtdll.h
// declares.
struct Engine {
    HMODULE module = nullptr;
    decltype(&VB_SetWindow) SetWindow;
    decltype(&VB_SendMessage) SendMessage;
    decltype(&VB_GetMessageString) GetMessageString;
    decltype(&VB_EnterPrintMode) EnterPrintMode;
    decltype(&VB_ExitPrintMode) ExitPrintMode;
    decltype(&VB_OpenFmtFile) OpenFmtFile;
    decltype(&VB_CloseFmtFile) CloseFmtFile;
    decltype(&VB_SetPackCountWithMode) SetPackCountWithMode;
    decltype(&VB_RemainPrintNumFnI) RemainPrintNum;

    template <typename Fn> bool Find(Fn *fn, const char *name)
    {
        *fn = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
        if (!*fn)
            printf("QvPrtDll.dll has no %s\n", name);
        return *fn != nullptr;
    }
    bool Load()
    {
        module = LoadLibraryA("QvPrtDll.dll");
        if (!module) {
            printf("QvPrtDll.dll cannot be loaded (error %lu)\n", GetLastError());
            return false;
        }
        return Find(&SetWindow, "VB_SetWindow") && Find(&SendMessage, "VB_SendMessage") &&
               Find(&GetMessageString, "VB_GetMessageString") && Find(&EnterPrintMode, "VB_EnterPrintMode") &&
               Find(&ExitPrintMode, "VB_ExitPrintMode") && Find(&OpenFmtFile, "VB_OpenFmtFile") &&
               Find(&CloseFmtFile, "VB_CloseFmtFile") && Find(&SetPackCountWithMode, "VB_SetPackCountWithMode") &&
               Find(&RemainPrintNum, "VB_RemainPrintNumFnI");
    }
};
Engine g_Engine;

// What each notify event means and the message slot whose text goes with
// it (-1 none): the engine's table of events in qvprtdll.h.
struct EventMeaningSt {
    int event;
    int slot;
    const char *meaning;
};
#define PRINT_LABEL_EVENT(name, event, slot, meaning) {name, slot, meaning},
const EventMeaningSt kEvents[] = {VBN_EVENT_TABLE(PRINT_LABEL_EVENT)};
#undef PRINT_LABEL_EVENT

// The meaning of a code, null for an event the table does not know.
const EventMeaningSt *MeaningOf(const std::string &code)
{
    const int event = VBN_EVENT_OF(atoi(code.c_str()));
    for (const EventMeaningSt &m : kEvents)
        if (m.event == event)
            return &m;
    return nullptr;
}

int g_CodesSeen = 0;

// The notify window's own procedure. The engine subclasses the window and
// passes on what it does not handle itself: the notify codes arrive here
// as WM_SETTEXT.
LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT && lParam) {
        std::string code = reinterpret_cast<const char *>(lParam);
        g_CodesSeen++;
        const EventMeaningSt *m = MeaningOf(code);
        printf("  notify %s  %s", code.c_str(), m ? m->meaning : "(an event the engine's table does not list)");
        if (m && m->slot >= 0) {
            char text[VB_MESSAGE_SLOT_SIZE] = "";
            g_Engine.GetMessageString(m->slot, text, sizeof text - 1);
            printf(" [slot %d: %s]", m->slot, text);
        }
        printf("\n");
        fflush(stdout);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeNotifyWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = NotifyProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PrintLabelNotify";
    RegisterClassA(&wc);
    // A message-only window: it is never shown, only its text matters.
    return CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// Runs this thread's window messages until done() holds or ms pass.
template <typename F> bool PumpUntil(F done, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return true;
}

// Whether path is a designer format of version '3', the one the engine
// prints: its header read whole, with the sign and the version. Says why
// not.
bool CheckFormat(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        printf("the format %s cannot be opened (error %lu)\n", path.c_str(), GetLastError());
        return false;
    }
    FmtHeaderSt header = {};
    DWORD got = 0;
    BOOL read = ReadFile(file, &header, sizeof header, &got, nullptr);
    CloseHandle(file);
    if (!read || got != sizeof header || header.cSign != FMT_SIGN_CHAR || header.cVersion != FMT_VER_3) {
        printf("%s is no designer format of version '3'\n", path.c_str());
        return false;
    }
    return true;
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s = path;
    return s.substr(0, s.rfind('\\') + 1);
}

// Requests the job's labels one by one, each awaited until the labeller
// reports it printed; the number reported.
int PrintLabels()
{
    int printed = 0;
    for (int k = 1; k <= kLabels; k++) {
        printf("label %d: requested\n", k);
        // Command 1 sends WM_EX_PRINT to the notify window: wParam's low
        // word the labeller (-1 every labeller that can print), its high
        // word the kind (0 a production label).
        g_Engine.SendMessage(VBCMD_PRINT, MAKEWPARAM(kLabeller, 0), 0);
        // A label sent to the labeller waits in the engine's queue until
        // the labeller reports it printed.
        if (g_Engine.RemainPrintNum() != 1) {
            printf("label %d: refused (see the notify codes above)\n", k);
            break;
        }
        if (!PumpUntil([] { return g_Engine.RemainPrintNum() == 0; }, kReportWaitMs)) {
            printf("label %d: no printed report within %lu s\n", k, kReportWaitMs / 1000);
            break;
        }
        printf("label %d: printed\n", k);
        printed++;
    }
    return printed;
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 1024);
    const std::string format = argc > 1 ? argv[1] : ProgramFolder() + "SAMPLE.FHD";

    // 0. The format, before the engine is asked for it.
    if (!CheckFormat(format))
        return 1;

    // 1. The engine; it loads the driver QVPRVTR.dll with it.
    if (!g_Engine.Load()) {
        if (g_Engine.module)
            FreeLibrary(g_Engine.module);
        return 1;
    }

    // 2. The notify window.
    HWND notify = MakeNotifyWindow();
    g_Engine.SetWindow(notify, VBW_NOTIFY);

    // 3. Labeller 0 in use; the driver of the LM-510 bound and labeller 0
    //    set up (its link opened, its settings sent).
    g_Engine.SendMessage(VBCMD_SET_OPEN, kLabeller, 1);
    g_Engine.SendMessage(VBCMD_BIND_DRIVER, kPrinterTypeLm510, kLabeller);
    printf("driver bound for the LM-510, labeller %d set up\n", kLabeller);

    // 4. Print mode (the controller switched on, the 2-D code maker and
    //    the device fonts loaded), the format, and a job of three labels.
    int printed = 0;
    if (!g_Engine.EnterPrintMode()) {
        printf("print mode refused: the controller's settings cannot be read\n");
    } else if (!g_Engine.OpenFmtFile(kLabeller, format.c_str())) {
        printf("the format %s did not open\n", format.c_str());
        g_Engine.ExitPrintMode();
    } else {
        printf("print mode entered, %s opened on labeller %d\n", format.c_str(), kLabeller);
        g_Engine.SetPackCountWithMode(kLabels);

        // 5. The labels.
        printed = PrintLabels();

        // 6. Out of print mode: the labeller gets its label size and its
        //    data cleared; then the format is closed.
        g_Engine.ExitPrintMode();
        g_Engine.CloseFmtFile(kLabeller);
    }
    // 7. The way out, outside any message the engine passed on: the notify
    //    window gets its own procedure back, which lets the engine go, and
    //    the engine is unloaded. The window is the program's own again.
    g_Engine.SetWindow(nullptr, VBW_NOTIFY);
    FreeLibrary(g_Engine.module);
    g_Engine.module = nullptr;
    DestroyWindow(notify);
    printf("%d of %d labels printed, %d notify codes seen\n", printed, kLabels, g_CodesSeen);
    return printed == kLabels ? 0 : 1;
}
