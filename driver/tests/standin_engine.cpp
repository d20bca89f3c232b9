// A stand-in for the print engine QvPrtDll.dll beside the driver's test
// program: its DoReply1 records every report the driver makes. Built a
// second time without DoReply1 (STANDIN_WITHOUT_REPLY), as an engine the
// driver must refuse.
#include <windows.h>
#include <string.h>
#include "prdriver.h"

#define STANDIN_API extern "C"

static PrintedInfoSt s_reports[256];
static volatile LONG s_count;

#if !defined(STANDIN_WITHOUT_REPLY)
STANDIN_API void WINAPI DoReply1(PrintedInfoSt *info)
{
    LONG i = s_count;
    if (i < (LONG)(sizeof s_reports / sizeof s_reports[0])) {
        s_reports[i] = *info;
        InterlockedIncrement(&s_count);
    }
}
#endif

STANDIN_API int WINAPI StandInReportCount(void) { return (int)s_count; }

STANDIN_API BOOL WINAPI StandInGetReport(int index, PrintedInfoSt *out)
{
    if (index < 0 || index >= s_count) return FALSE;
    *out = s_reports[index];
    return TRUE;
}

STANDIN_API void WINAPI StandInReset(void) { s_count = 0; }
