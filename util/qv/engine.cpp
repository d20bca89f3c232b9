/* What the labeller print engine hands the library and asks of it: its
 * windows and message slots, the print status of the settings file, the
 * system log, warnings, and the cached line-break switch. */
#include "internal.h"
#include <stdio.h>
#include <string.h>

/* Set by the engine on its window thread; read when a message is shown. */
static struct {
    // Engine windows, set one at a time by SetVBWndFnV.
    HWND  hNotify;
    HWND  hMessage;
    // Caller-owned buffers of nSlotSize bytes, kept as pointers; UtilCopyToMessageSlot writes only
    // the first.
    char *pSlot[3];
    int   nSlotSize;
    int   nVBErrorType;
    int   nErrorMessageType;
    int   nChangePath;
} s_vb;

// A non-NULL message window replaces hMessage and leaves hNotify alone; otherwise notify replaces
// hNotify, even when it is NULL.
TQLIB_API void WINAPI SetVBWndFnV(HWND notify, HWND message)
try {
    if (message) s_vb.hMessage = message;
    else s_vb.hNotify = notify;
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI SetVBMsgFnV(char *first, char *second, char *third, int size)
try {
    s_vb.pSlot[0] = first;
    s_vb.pSlot[1] = second;
    s_vb.pSlot[2] = third;
    s_vb.nSlotSize = size;
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI SetVBErrorTypeFnV(int type)
try {
    s_vb.nVBErrorType = type;
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI SetErrorMessageTypeFnV(int type)
try {
    s_vb.nErrorMessageType = type;
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI IfChangePathFnV(int on)
try {
    s_vb.nChangePath = on;
} catch (...) {
    ExportFailed();
}

// Copies a shown message into the first slot, cut at whole characters. With size 5 and "abcdef" it
// keeps "abcd"; a two-byte character starting at byte 3 would end at 5, so the copy stops at 3.
void UtilCopyToMessageSlot(const char *text)
{
    char *slot = s_vb.pSlot[0];
    if (!slot || s_vb.nSlotSize <= 0 || !text) return;
    /* Whole characters only, and always terminated. */
    size_t max = (size_t)s_vb.nSlotSize - 1, i = 0;
    while (text[i]) {
        size_t step = (iskanji((BYTE)text[i]) && text[i + 1]) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    memcpy(slot, text, i);
    slot[i] = '\0';
}

TQLIB_API int WINAPI WarningMessageFnV(HWND owner, UINT id, const char *extra)
try {
    return ErrorMessageFnV(owner, id, extra);
} catch (...) {
    return ExportFailed<int>(0);
}

// Marks printing with this process's id in hex, so id 4660 writes 1234. Ending resets Status to 0
// only while it still holds this id, so another process's mark stays.
TQLIB_API void WINAPI SetPrintStatus(int printing)
try {
    char id[16], status[50];
    snprintf(id, sizeof id, "%X", (unsigned)GetCurrentProcessId());
    if (printing) {
        UtilIniWriteString("Print Condition", "Status", id);
        return;
    }
    UtilIniGetString("Print Condition", "Status", "0", status, sizeof status);
    if (lstrcmpiA(status, id) == 0) UtilIniWriteString("Print Condition", "Status", "0");
} catch (...) {
    ExportFailed();
}

// The first letter of kind picks error (E) or warning (W), in either case; anything else, NULL
// included, logs information. The thread's last error is restored, so logging leaves it as the
// caller had it.
TQLIB_API void WINAPI SysLogMainEx(const char *kind, int code, const char *text, const char *source)
try {
    DWORD keep = GetLastError();
    WORD type = EVENTLOG_INFORMATION_TYPE;
    if (kind && (kind[0] == 'E' || kind[0] == 'e')) type = EVENTLOG_ERROR_TYPE;
    else if (kind && (kind[0] == 'W' || kind[0] == 'w')) type = EVENTLOG_WARNING_TYPE;
    HANDLE log = RegisterEventSourceA(NULL, "ZoLabel");
    if (log) {
        const char *strings[2] = {text ? text : "", source ? source : ""};
        ReportEventA(log, type, 0, (DWORD)code, NULL, 2, 0, strings, NULL);
        DeregisterEventSource(log);
    }
    SetLastError(keep);
} catch (...) {
    ExportFailed();
}

/* [System Data] DoReturn as last read; -1 until it is read again. */
static volatile LONG s_doReturn = -1;

// Reads DoReturn once, defaulting to 1 (on), and caches it until DoChangeDoReturn resets it to -1.
// A negative setting counts as on and is read again on each call.
bool UtilDoReturnOn(void)
{
    LONG v = s_doReturn;
    if (v < 0) {
        v = (LONG)UtilIniGetInt("System Data", "DoReturn", 1);
        InterlockedExchange(&s_doReturn, v);
    }
    return v != 0;
}

TQLIB_API void WINAPI DoChangeDoReturn(void)
try {
    InterlockedExchange(&s_doReturn, -1);
} catch (...) {
    ExportFailed();
}

// Returns a unchanged, also on failure; b, c and d are not used.
TQLIB_API int WINAPI VBLoadIniStrFnI(int a, int b, int c, int d)
try {
    (void)b;
    (void)c;
    (void)d;
    return a;
} catch (...) {
    return ExportFailed<int>(a);
}
