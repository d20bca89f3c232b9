// Print mode: what the front end does around a production run (machine
// identity and labeller modes from the settings file, the run's resets,
// the controller's conveyor and pack sensor), and the switches that act on
// the whole run.
#pragma once
#include <windows.h>
#include "qvprtdll.h"

#define PRINT_COND_SECTION "Print Condition"

// 1, or 0 when the controller's settings cannot be read.
QVPRTDLL_API int WINAPI VB_EnterPrintMode(void);
QVPRTDLL_API int WINAPI VB_ExitPrintMode(void);
// Label start, clear and stop commands for test printing.
QVPRTDLL_API int WINAPI VB_SetPrintMode(int start, int clear, int stop);
QVPRTDLL_API int WINAPI VB_SetPrintModeEx(int clear, int stop);
QVPRTDLL_API int WINAPI VB_SetUSBMode(int on);
QVPRTDLL_API int WINAPI VB_SetSpecialModeFnV(int value);
QVPRTDLL_API int WINAPI VB_SetMachineWorkFlag(int value);
QVPRTDLL_API int WINAPI VB_SetNonStopPrintFnV(int value);
QVPRTDLL_API int WINAPI VB_SetCassetteFnV(int m0, int m1, int m2, int m3);
