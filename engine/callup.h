// Calling up database rows for the labellers: the settings the front end
// gives the call-up, and the scanner flags the driver is told.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "qvprtdll.h"

#define CALLUP_SCANNER_LABELLERS 3   // labeller 3 has no scanner check

struct CallUpSettingsSt {
    BOOL    CallCodeOn;               // the call code goes to the controller link
    int32_t CallCodeColumn;           // 1-based column of the call code
    BOOL    ScannerCheck[CALLUP_SCANNER_LABELLERS];
    int32_t PrintTarget;              // labels of the current call, 0 = none
};
extern CallUpSettingsSt g_CallUp;

// Tells the driver which of labellers first to last (inclusive) are open
// and check their barcodes with a scanner; the others count as not.
void SendScannerFlagsFnV(int first, int last);

QVPRTDLL_API int WINAPI VB_SetConnectScale(int v);
QVPRTDLL_API int WINAPI VB_SetRowNo(int v);
QVPRTDLL_API int WINAPI VB_SetBarCodeCheckFnV(int a, int b, int c);
