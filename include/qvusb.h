/* QVUSB.dll: the link to the labeller line's controller (conveyor, pack
 * sensor, alarm and direct outputs, sub-controllers).
 *
 * The library keeps the controller's state for its callers and tells one
 * bound window about the controller's notices with WM_QVUSB:
 *   wParam 0   lParam is a message block (QvVTMsgSt) that the receiver owns
 *              and releases with DelQvVTMsg;
 *   wParam 1   the link to the controller was lost;
 *   wParam 2   the controller reported an error of the first kind;
 *   wParam 3   an error of the second kind, lParam 0, -1 or another value.
 *
 * Settings records (QvVTSubGetSetting) come from the section
 * [Controller Setting] of "QVUSB.INI" (the Windows folder):
 *   Public=text      the controller's public settings, copied as text and
 *                    padded with NULs to the caller's size;
 *   Convey=a,b,...   the conveyor settings: seven decimal numbers, given to
 *                    the caller as seven signed 32-bit values (28 bytes);
 *                    missing numbers are 0.
 * A name the section does not hold, or a buffer too small for a numeric
 * record, gives 0.
 *
 * Every call is made on the host's window thread.
 *
 * A front end of the print engine meets the library through the engine's
 * windows: the notify window gets WM_QVUSB after the engine has handled it
 * (a block of wParam 0 is the engine's and is released when the front end's
 * procedure returns), and the controller relay window (VB_SetWindow kind
 * 13) gets a copy of its own, which it releases with DelQvVTMsg unless it
 * answers 0.
 *
 * Plain C: the header compiles as C and as C++. */
#pragma once
#include <windows.h>
#include <stdint.h>
#include "recordcheck.h"

#ifdef __cplusplus
#define QVUSB_LINKAGE extern "C"
#else
#define QVUSB_LINKAGE extern
#endif
#ifdef QVUSB_BUILDING
#define QVUSB_API QVUSB_LINKAGE __declspec(dllexport)
#else
#define QVUSB_API QVUSB_LINKAGE __declspec(dllimport)
#endif

#define WM_QVUSB (WM_USER + 501)

/* wParam values of WM_QVUSB. */
#define QVUSB_NOTICE_MESSAGE   0
#define QVUSB_NOTICE_LINK_LOST 1
#define QVUSB_NOTICE_ERROR     2
#define QVUSB_NOTICE_FAULT     3

#define QVUSB_MSG_SIZE      1022
#define QVUSB_MSG_TEXT_SIZE 1014
#define QVUSB_MSG_KIND_LEN  6

#pragma pack(push, 1)
/* A controller message block. The first six characters of the text are the
 * message kind ("011002", "021002", "041002", "051002", "991001"); for
 * "011002" the status is -4 to -1 for a stop reason, anything else a start
 * signal. */
typedef struct QvVTMsgSt {
    uint32_t dwTextLen;                  /* bytes of text in szText */
    char     szText[QVUSB_MSG_TEXT_SIZE]; /* text, NUL-terminated when it fits */
    int32_t  lStatus;
} QvVTMsgSt;
#pragma pack(pop)
RECORD_SIZE(QvVTMsgSt, QVUSB_MSG_SIZE);
RECORD_OFFSET(QvVTMsgSt, szText, 4);
RECORD_OFFSET(QvVTMsgSt, lStatus, 1018);

/* Settings record "Convey": seven signed 32-bit values. */
#define QVUSB_CONVEY_VALUES 7

/* From now on WM_QVUSB (msg) goes to window; a null window stops it. */
QVUSB_API BOOL WINAPI QvVTSubBindMsg(HWND window, UINT msg);
/* Copies settings record name into buffer (size bytes); 0 on failure. */
QVUSB_API int WINAPI QvVTSubGetSetting(const char *name, void *buffer, int size);
QVUSB_API BOOL WINAPI QvVTSubEnableCV(int on);
QVUSB_API BOOL WINAPI QvVTSubEnablePakSensor(int on);
QVUSB_API BOOL WINAPI QvVTSubEnableExtDevice(int on);
/* Non-zero while the pack sensor is on. */
QVUSB_API BOOL WINAPI QvVTIsPakSensorEnabled(void);
QVUSB_API BOOL WINAPI QvVTSubSetOfflineStatus(int offline);
/* Raises alarm output k (1 to 7); 0 for any other k. */
QVUSB_API BOOL WINAPI QvVTSubAlarmError(int k);
/* Sends a command to a sub-controller unit; value may be null. */
QVUSB_API BOOL WINAPI QvVtSubSendCmd(const char *unit, const char *command, const char *value, int flag);
QVUSB_API void WINAPI QvBusyStatusFnV(int on);
/* Non-zero while the controller is busy. */
QVUSB_API BOOL WINAPI QvBusyStatusCheckFnBL(void);
/* 1 while a start signal is pending. */
QVUSB_API BOOL WINAPI QvCheckSignalStatusFnBL(void);
QVUSB_API void WINAPI QvSetSignalStatus(int pending);
/* Sends a database row's two-character call code to the controller. */
QVUSB_API BOOL WINAPI QvSendCallCodeFnBL(const char *code);
/* Switches a direct output of a unit on or off and whether it holds that
 * state; the near-end output 0 of unit 1 is (1, on, on, 0). */
QVUSB_API BOOL WINAPI QvDirectOutputSwitch(int unit, int on, int hold, int output);
/* A zero-filled message block of at least QVUSB_MSG_SIZE bytes (size bytes
 * when more), or NULL when size is not positive or memory runs out. */
QVUSB_API void *WINAPI NewQvVTMsg(int size);
/* Releases a block from NewQvVTMsg; NULL and pointers that are no live
 * block of the library are ignored, so a block is released once only. */
QVUSB_API void WINAPI DelQvVTMsg(void *block);
