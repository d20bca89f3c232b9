// Hooks of the test build: recorded calls, scripted answers and settings,
// delivered notices and the count of live blocks.
#include "internal.h"
#include "exportboundary.h"
#include "modulelock.h"
#include "qvusb_hooks.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>

// Guards every record, answer, setting and the stray count below; each hook and export here holds
// it for its whole body, so records made from a notice handler or another thread come out one
// whole record at a time.
static ModuleLock g_HookLock;
// Call records in the order they were made; QvUsbHookGetCall reads them by index from 0.
static std::vector<std::string> g_Calls;
// Scripted results keyed by the function name given to HookAnswerFnI; an entry replaces the
// default the caller passes.
static std::map<std::string, int> g_Answers;
static std::map<std::string, std::string> g_Settings;   // name -> bytes
// A name sits in at most one of g_Settings and this map, since QvUsbHookSetSetting erases it from
// both before adding it again.
static std::map<std::string, bool> g_FailedSettings;
// Counts DelQvVTMsg calls on a pointer that was not live in blocks.cpp.
static int g_StrayReleases;

void HookRecordFnV(const char *format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a record longer than 511 characters and always ends it with a zero, so a long
    // argument cannot overrun line.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ModuleLock::Hold hold(g_HookLock);
    g_Calls.push_back(line);
}

int HookAnswerFnI(const char *function, int value)
{
    ModuleLock::Hold hold(g_HookLock);
    auto it = g_Answers.find(function);
    return it == g_Answers.end() ? value : it->second;
}

bool HookSettingFnB(const char *name, void *buffer, int size, int *result)
{
    ModuleLock::Hold hold(g_HookLock);
    // A scripted failure is checked first and leaves the buffer untouched while reporting result
    // 0.
    if (g_FailedSettings.count(name)) {
        *result = 0;
        return true;
    }
    auto it = g_Settings.find(name);
    if (it == g_Settings.end())
        return false;
    // The buffer is zeroed first and the copy takes the smaller of the stored length and size: 3
    // stored bytes into size 8 give those 3 bytes and 5 zeros, 10 stored bytes give the first 8.
    memset(buffer, 0, size);
    memcpy(buffer, it->second.data(), it->second.size() < (size_t)size ? it->second.size() : (size_t)size);
    *result = 1;
    return true;
}

void HookStrayReleaseFnV()
{
    ModuleLock::Hold hold(g_HookLock);
    g_StrayReleases++;
}

QVUSB_API void WINAPI QvUsbHookReset(void)
try {
    ModuleLock::Hold hold(g_HookLock);
    g_Calls.clear();
    g_Answers.clear();
    g_Settings.clear();
    g_FailedSettings.clear();
    g_StrayReleases = 0;
    // Also zeroes the controller state, which unbinds the window, so later notices are not
    // delivered and return 0.
    ResetControllerStateFnV();
} catch (...) {
    ExportFailed();
}

QVUSB_API int WINAPI QvUsbHookCallCount(void)
try {
    ModuleLock::Hold hold(g_HookLock);
    return (int)g_Calls.size();
} catch (...) {
    return ExportFailed<int>(0);
}

QVUSB_API BOOL WINAPI QvUsbHookGetCall(int index, char *buffer, int size)
try {
    ModuleLock::Hold hold(g_HookLock);
    if (index < 0 || (size_t)index >= g_Calls.size() || !buffer || size <= 0)
        return FALSE;
    // lstrcpynA copies at most size-1 characters and ends them with a zero, so a longer record
    // arrives cut.
    lstrcpynA(buffer, g_Calls[index].c_str(), size);
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API void WINAPI QvUsbHookSetAnswer(const char *function, int value)
try {
    ModuleLock::Hold hold(g_HookLock);
    g_Answers[function] = value;
} catch (...) {
    ExportFailed();
}

QVUSB_API void WINAPI QvUsbHookSetSetting(const char *name, const void *data, int len)
try {
    ModuleLock::Hold hold(g_HookLock);
    g_Settings.erase(name);
    g_FailedSettings.erase(name);
    // A negative len scripts a failure; len 0 scripts an empty value, which HookSettingFnB answers
    // with a zeroed buffer and result 1.
    if (len < 0)
        g_FailedSettings[name] = true;
    else
        g_Settings[name] = std::string(static_cast<const char *>(data), len);
} catch (...) {
    ExportFailed();
}

QVUSB_API LRESULT WINAPI QvUsbHookSendMessage(const char *text, int status)
try {
    // Allocated through blocks.cpp, so it counts as live, but no call is recorded and no scripted
    // answer can stop it.
    auto *msg = static_cast<QvVTMsgSt *>(AllocBlockFnPV(QVUSB_MSG_SIZE));
    if (!msg)
        return 0;
    if (!text)
        text = "";
    size_t len = strlen(text);
    // The text is cut to QVUSB_MSG_TEXT_SIZE bytes and dwTextLen carries its length.
    if (len > QVUSB_MSG_TEXT_SIZE)
        len = QVUSB_MSG_TEXT_SIZE;
    msg->dwTextLen = (uint32_t)len;
    memcpy(msg->szText, text, len);
    msg->lStatus = status;
    // Compares the first QVUSB_MSG_KIND_LEN characters; status 0 sets the pending signal, while -1
    // through -4 leave it as it was.
    if (strncmp(text, "011002", QVUSB_MSG_KIND_LEN) == 0 && (status < -4 || status > -1))
        g_QvUsb.bSignalPending = TRUE;
    // With no window bound, nothing can take the block, so it is released here; the signal flag
    // above is already set.
    if (!g_QvUsb.hBoundWindow) {
        ReleaseBlockFnB(msg);
        return 0;
    }
    // SendMessageA waits for the handler, whose result is returned; the block is still live when
    // the call returns.
    return SendMessageA(g_QvUsb.hBoundWindow, g_QvUsb.uBoundMsg, QVUSB_NOTICE_MESSAGE, (LPARAM)msg);
} catch (...) {
    return ExportFailed<LRESULT>(0);
}

QVUSB_API LRESULT WINAPI QvUsbHookSendNotice(WPARAM kind, LPARAM value)
try {
    if (!g_QvUsb.hBoundWindow)
        return 0;
    return SendMessageA(g_QvUsb.hBoundWindow, g_QvUsb.uBoundMsg, kind, value);
} catch (...) {
    return ExportFailed<LRESULT>(0);
}

QVUSB_API int WINAPI QvUsbHookLiveBlocks(void)
try {
    // Takes no hook lock: blocks.cpp holds its own.
    return LiveBlockCountFnI();
} catch (...) {
    return ExportFailed<int>(0);
}

QVUSB_API int WINAPI QvUsbHookStrayReleases(void)
try {
    ModuleLock::Hold hold(g_HookLock);
    return g_StrayReleases;
} catch (...) {
    return ExportFailed<int>(0);
}
