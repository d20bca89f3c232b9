// The engine's shared state and the operations the front-end functions and
// the notify window are built from.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include "exportboundary.h"
#include "pathsep.h"
#include "qvprtdll.h"
#include "timestr.h"

#define ENGINE_LABELLERS 4
// The engine's trace, appended line by line.
#define ENGINE_TRACE_LOG "c:\\VUDozu.log"
#define ENGINE_ROW_SLOTS 5

// CondFlags bits read by the item value generators.
#define COND_TOTALS          0x00000001  // running totals are counted
#define COND_DATE_BLANK      0x00000200  // date items stay empty
#define COND_SHIFTDATE_BLANK 0x00000400  // shifted-date items stay empty
#define COND_COUNTER_REFRESH 0x00004000  // counter items follow only a full refresh

// Engine-wide state: one record, set and tested by every part of the
// engine. EngineStateInitial() gives the values it starts with.
struct EngineStateSt {
    HWND OwnerWindow;             // kind 0: owner of the engine's message boxes
    HWND NotifyWindow;            // kind 1
    HWND AuxWindow;               // kind 14
    WNDPROC NotifySavedProc;      // the host's procedures NotifyWndProc replaced
    WNDPROC AuxSavedProc;
    HWND CtrlValueWindow;         // kinds 10 to 13: controller notices
    HWND CtrlStartWindow;
    HWND CtrlTextWindow;
    HWND CtrlRelayWindow;
    uint32_t CondFlags;           // [Print Condition] CondFlag; bit 30 format-list source
    BOOL InPrintMode;
    int32_t SpecialMode;          // one labeller at a time
    BOOL MachineMode;
    int32_t MachineWorkFlag;
    int32_t LabellerMode[ENGINE_LABELLERS];
    BOOL CassetteMode[ENGINE_LABELLERS];
    BOOL FeedRequired[ENGINE_LABELLERS];
    BOOL FeedRequiredAll;
    BOOL LinerlessStop[ENGINE_LABELLERS];
    int32_t AlarmCode[ENGINE_LABELLERS];
    BOOL PrePrintNeeded[ENGINE_LABELLERS];
    BOOL InPrinting;
    BOOL ContinuousOn;
    BOOL NonStopOn;
    BOOL TimeStartSent;
    BOOL ControllerStartPending;
    int32_t LastRequestOk;
    BOOL TestPrintKind;
    BOOL LabelStartOff;
    BOOL ControllerOffline;
    BOOL OfflineNotifyPending;
    BOOL WarningActive;
    BOOL NearEndCleared;
    int32_t SelectedRowTable[ENGINE_LABELLERS][ENGINE_ROW_SLOTS];
    int32_t PrintNum;
    int32_t DbQuantity;           // pack size of the quantity items (the database row's)
    DateTimeSt LabelTime;         // the one instant of a value pass
    char MachineNumber[16];       // [LM-510 Setting] MachineNumberOnFormat
    char MachineName[128];        // [LM-510 Setting] MachineNameOnFormat
};

EngineStateSt EngineStateInitial();
extern EngineStateSt g_Engine;
extern HINSTANCE g_EngineInstance;
// Held while the print state is read or changed; a thread may enter it again.
extern CRITICAL_SECTION PrintStateLock;

// Library attach and detach (dllmain.cpp calls them; tests may too).
// processExit: the process is ending rather than freeing the library.
void EngineAttachFnV(HINSTANCE instance);
void EngineDetachFnV(bool processExit = false);

// Message slots: 23 texts of 256 bytes, NUL-terminated.
extern char MessageSlotTable[VB_MESSAGE_SLOTS][VB_MESSAGE_SLOT_SIZE];
// Copies text into dest of size bytes, cut after at most size - 1 bytes at
// a character boundary, and terminates it.
void CopyTextCutFnV(char *dest, size_t size, const char *text);
// The file name of path: the text after its last backslash, or path itself
// when it has none. Walked character by character, as the utility library's
// GetPureFileNameFnV takes a path apart: the second byte of a double-byte
// character (表 is 0x95 0x5C) is no backslash.
const char *FileNameOfPathFnP(const char *path);
// Whether a and b are the same text regardless of ASCII case, over at most n
// bytes: only 'A'-'Z' and 'a'-'z' fold, every other byte must match. Names
// the engine itself compares (columns, slot names, extensions) use this; a
// whole path as Windows resolves it is compared with lstrcmpiA instead.
bool SameAsciiTextFnB(const char *a, const char *b, size_t n = (size_t)-1);
// The one writer of message slots (slots outside 0 to 22 are ignored).
void SetMessageSlotFnV(int slot, const char *text);
// Resource text id of QvRes, read into a buffer of size bytes (at most
// 1024), its %d replaced by number.
std::string ResTextWithNumberFnS(UINT id, int number, size_t size = 1024);
// Resource text id of QvRes into a slot, its %d replaced by number.
void SetMessageSlotResFnV(int slot, UINT id, int number);
// Tell of an exception that reached an exported function or a window
// procedure of the engine. Called in that boundary's catch handler, which
// then answers its failure through ExportFailed (exportboundary.h): no C++
// exception may reach the host's frames. Memory that could not be had has
// its own message. Neither throws.
// ReportExportFailureFnV shows it in a box owned by the owner window.
void ReportExportFailureFnV() noexcept;
// ReportExportFailureQuietlyFnV serves the exports the labeller driver calls
// back (DoReply1): their thread serves the labellers and never waits on a
// person, so the message goes into slot 0, announced with 00000, as the
// engine's other messages for the front end do.
void ReportExportFailureQuietlyFnV() noexcept;

// The one notify writer: "%02d%02d%01d" (source, event, flag) as the notify
// window's text; dropped while no notify window is registered. Sources and
// events are the VBN_ names of qvprtdll.h.
void NotifyFnV(int source, int event, int flag);
// The same, answering SetWindowTextA's result (FALSE without a notify
// window).
BOOL NotifyFnBL(int source, int event, int flag);

// The procedure installed on the notify and auxiliary windows.
LRESULT CALLBACK NotifyWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// A window that carries NotifyWndProc is ending (WM_NCDESTROY): each kind
// it is gives it back, as VB_SetWindow(NULL, kind) does.
void SubclassedWindowEndsFnV(HWND window);
// The engine's frames on the calling thread: NotifyWndProc around each
// message, DoReply1, and each export that can show a message box (a box's
// modal loop dispatches the host's own messages, from which the host may
// give its windows back and free the library) or that answers the messages
// sent to its thread while it waits. References given back while
// a frame is on the stack are released only once the outermost one has
// returned. An EngineFrame is entered for its lifetime.
// EnterEngineFrameFnB is false, with no frame entered, on a thread that
// cannot keep its frames (the system found no memory for the thread's room
// in its thread storage): a reference given back there would go at once,
// under the engine's own code, so such a thread's call fails.
bool EnterEngineFrameFnB() noexcept;
void LeaveEngineFrameFnV();
// The slots of the system's thread storage in which each thread keeps its
// frames: taken at attach (taking them again keeps those taken) and given
// back at detach. false when they cannot all be had.
bool TakeFrameSlotsFnB();
void GiveFrameSlotsFnV();
struct EngineFrame {
    EngineFrame()
    {
        if (!EnterEngineFrameFnB())
            throw std::bad_alloc();
    }
    ~EngineFrame() { LeaveEngineFrameFnV(); }
    EngineFrame(const EngineFrame &) = delete;
    EngineFrame &operator=(const EngineFrame &) = delete;
};
// After command 6: while a driver is bound the library holds a reference on
// itself, given back when the notify window is (the driver shut down).
void HoldLibraryForDriverFnV();
// The reference on a driver's library that was shut down: given back at
// once outside NotifyWndProc, after its outermost frame inside it.
void GiveDriverBackFnV(HMODULE driver);
// Gives a message to the host's own procedure of the window it came to.
LRESULT PassOnFnL(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// A message to a window that is no longer registered but still carries
// NotifyWndProc under a host's subclass: passed on to the procedure
// NotifyWndProc replaced; the window gets that procedure back once
// NotifyWndProc runs first again, and gives its hold on the library back
// then or as it ends.
LRESULT PassOnKeptWindowFnL(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
