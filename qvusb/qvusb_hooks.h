/* The test build of QVUSB.dll: the same library with hooks through which a
 * test scripts the controller's answers, delivers its notices to the bound
 * window, reads back every call the code under test made and counts the
 * message blocks still alive. Test programs link it (qvusb_hooks_for in
 * CMake), which puts this build beside them, where it is found before the
 * plain library of bin/. */
#pragma once
#include "qvusb.h"

/* Forgets the recorded calls, the scripted answers and settings and the
 * stray releases, unbinds the window and puts the controller's state back
 * to its start (live blocks are kept: they belong to their owners). */
QVUSB_API void WINAPI QvUsbHookReset(void);

/* Recorded calls, oldest first, as text: the function's name and its
 * arguments in parentheses, separated by commas: numbers in decimal (a
 * window by its handle value), texts in double quotes, a null text or
 * block as null; a block given to DelQvVTMsg as block when it was a live
 * one, stray when not. */
QVUSB_API int WINAPI QvUsbHookCallCount(void);
/* Copies call index into buffer; 0 when there is no such call. */
QVUSB_API BOOL WINAPI QvUsbHookGetCall(int index, char *buffer, int size);

/* From now on function answers value (for NewQvVTMsg: 0 makes it fail)
 * instead of what the controller's state gives. */
QVUSB_API void WINAPI QvUsbHookSetAnswer(const char *function, int value);
/* Settings record name holds len bytes of data from now on (a shorter
 * caller's buffer takes the first bytes); len < 0 makes the record fail.
 * Records that are not scripted come from "QVUSB.INI". */
QVUSB_API void WINAPI QvUsbHookSetSetting(const char *name, const void *data, int len);

/* Delivers a controller message: a new block with the text and status is
 * sent (SendMessage) to the bound window as WM_QVUSB 0. Returns the
 * window's answer; without a bound window the block is released and the
 * answer is 0. A message "011002" with a status outside -4 to -1 is a
 * start signal and leaves the signal pending first, as the controller
 * does. */
QVUSB_API LRESULT WINAPI QvUsbHookSendMessage(const char *text, int status);
/* Sends WM_QVUSB (kind, value) to the bound window as it is, for the other
 * notices and for a message without a block; 0 without a bound window. */
QVUSB_API LRESULT WINAPI QvUsbHookSendNotice(WPARAM kind, LPARAM value);

/* Message blocks made and not yet released. */
QVUSB_API int WINAPI QvUsbHookLiveBlocks(void);
/* DelQvVTMsg calls with a pointer that was no live block (null excluded). */
QVUSB_API int WINAPI QvUsbHookStrayReleases(void);

#ifdef __cplusplus
#include <string>
#include <vector>
/* Every recorded call, oldest first. */
inline std::vector<std::string> QvUsbHookCalls()
{
    std::vector<std::string> calls;
    char line[512];
    for (int i = 0; QvUsbHookGetCall(i, line, sizeof line); i++)
        calls.push_back(line);
    return calls;
}
#endif
