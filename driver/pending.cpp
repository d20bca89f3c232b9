// Entry points whose requests, status handling, sequences and files are not
// built yet: each fails as its callers expect a failure to look, and touches
// nothing.
#include "prvtr.h"

#define PRVTR_API extern "C"

// Sequences.
PRVTR_API int WINAPI QvPrFeedLabel(int, PrParaSt *, int) { return 0; }
PRVTR_API int WINAPI QvPrGetFeedResult(int, char *) { return 0; }
PRVTR_API WORD WINAPI QvPrPrintOneLabel(int, int, int, PrParaSt *) { return PRRES_FAILED; }
PRVTR_API WORD WINAPI QvPrPrintTestLabel(int, int, HBITMAP, PrParaSt *) { return PRRES_FAILED; }
PRVTR_API int WINAPI QvPrCallCode(int, PrParaSt *, HBITMAP, int) { return 0; }
PRVTR_API int WINAPI QvPrCheckManuFactory(int, int) { return -1; }
PRVTR_API int WINAPI QvPrSendPasteSetting(int, const char *, const char *, const char *, int, int) { return 0; }
PRVTR_API int WINAPI QvPrThermalHeadCheck(int, HeadCheckSt *, HeadCheckResultSt *, HeadCheckResultSt *)
{
    return 0;
}
PRVTR_API int WINAPI QvPrCasseteOut(int, int) { return 0; }
PRVTR_API int WINAPI QvPrCasseteInsert(int, int) { return 0; }
PRVTR_API int WINAPI QvPrGetCasseteOutResult(int, char *) { return -1; }
PRVTR_API int WINAPI QvPrGetCasseteInsertResult(int, char *) { return -1; }
PRVTR_API void WINAPI SetMacnoForScanner(const char *) {}
PRVTR_API void WINAPI CheckScannerConnect(int) {}
PRVTR_API int WINAPI QvPrPing(const char *, const char *) { return 0; }
PRVTR_API int WINAPI MessageBeepEx(int) { return 0; }
PRVTR_API HWND WINAPI FindWindowExFn(const char *) { return nullptr; }
