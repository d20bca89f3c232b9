// Call-up settings of the front end and the scanner flags.
#include "callup.h"
#include <string.h>
#include "macrec.h"
#include "prdriver.h"

// At start the call code is off, its column is 2, no labeller has a scanner check and no labels
// are targeted.
CallUpSettingsSt g_CallUp = {FALSE, 2, {FALSE, FALSE, FALSE}, 0};

void SendScannerFlagsFnV(int first, int last)
{
    char flags[4] = {0, 0, 0, 0};
    // The range is clamped to labellers 0 to 2: first -1 and last 5 check 0, 1 and 2. Unchecked
    // bytes stay 0.
    for (int i = first < 0 ? 0 : first; i <= last && i < CALLUP_SCANNER_LABELLERS; i++)
        if (IsMacOpenFnBL(i) && g_CallUp.ScannerCheck[i])
            flags[i] = '1';
    SetMacnoForScanner(flags);
}

QVPRTDLL_API int WINAPI VB_SetConnectScale(int v)
{
    // Inverted sense: 0 turns the call code on and returns 1. Any other value turns it off and
    // returns 0.
    g_CallUp.CallCodeOn = v == 0;
    return v == 0;
}

QVPRTDLL_API int WINAPI VB_SetRowNo(int v)
{
    g_CallUp.CallCodeColumn = v;
    return v;
}

QVPRTDLL_API int WINAPI VB_SetBarCodeCheckFnV(int a, int b, int c)
{
    // Each argument is inverted: 0 switches on that labeller's scanner check.
    g_CallUp.ScannerCheck[0] = a == 0;
    g_CallUp.ScannerCheck[1] = b == 0;
    g_CallUp.ScannerCheck[2] = c == 0;
    return c;
}
