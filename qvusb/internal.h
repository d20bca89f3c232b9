// Shared inside QVUSB.dll: the controller's state and the points where the
// test build records calls and gives scripted answers.
#pragma once
#include "qvusb.h"

struct QvUsbStateSt {
    HWND hBoundWindow;   // receives the notices
    UINT uBoundMsg;      // message number the notices are sent with
    BOOL bConveyor;
    BOOL bPakSensor;
    BOOL bExtDevice;
    BOOL bOffline;
    BOOL bBusy;
    BOOL bSignalPending; // a start signal is waiting to be taken
};
extern QvUsbStateSt g_QvUsb;

void ResetControllerStateFnV();

// Message blocks (blocks.cpp).
void *AllocBlockFnPV(int size);
// true when block was live and is now released.
bool ReleaseBlockFnB(void *block);
int LiveBlockCountFnI();

// Settings records from "QVUSB.INI" (settings.cpp).
int ReadIniSettingFnI(const char *name, void *buffer, int size);

#ifdef QVUSB_HOOKS
// Records one call, its arguments formatted as printf does.
void HookRecordFnV(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The scripted answer of function, or value when none is scripted.
int HookAnswerFnI(const char *function, int value);
// true when setting name is scripted; *result is then the call's result.
bool HookSettingFnB(const char *name, void *buffer, int size, int *result);
void HookStrayReleaseFnV();
#else
inline void HookRecordFnV(const char *, ...) {}
inline int HookAnswerFnI(const char *, int value) { return value; }
inline bool HookSettingFnB(const char *, void *, int, int *) { return false; }
inline void HookStrayReleaseFnV() {}
#endif

// A text argument as the call record shows it.
#define QVUSB_TEXT_ARG(s) ((s) ? "\"" : ""), ((s) ? (s) : "null"), ((s) ? "\"" : "")
