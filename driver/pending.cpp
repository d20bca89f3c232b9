// Entry points whose requests, status handling, sequences and files are not
// built yet: each fails as its callers expect a failure to look, and touches
// nothing.
#include "prvtr.h"

#define PRVTR_API extern "C"

// Requests to one labeller.
PRVTR_API int WINAPI QvPrStopPrint(int) { return 0; }
PRVTR_API int WINAPI QvPrSendStopPrintCommand(int) { return 0; }
PRVTR_API int WINAPI QvPrSendClearDataCommand(int) { return 0; }
PRVTR_API int WINAPI QvPrSendTimeStartCommand(int) { return 0; }
PRVTR_API int WINAPI QvPrSendLabelStartCommand(int, int) { return 0; }
PRVTR_API int WINAPI QvSendLabelDataCommand(int, PrParaSt *) { return 0; }
PRVTR_API int WINAPI QvPrGetLinerLessSensorData(int, LinerLessSensorSt *) { return 0; }
PRVTR_API int WINAPI QvPrSetLinerLessAction(int, uint8_t *) { return 0; }
PRVTR_API int WINAPI QvPrGetCuttingCount(int, CounterRequestSt *) { return 0; }
PRVTR_API int WINAPI QvPrGetOilScrawlCount(int, CounterRequestSt *) { return 0; }
PRVTR_API int WINAPI QvPrGetRFIDData(int, RfidDataSt *) { return 0; }
PRVTR_API int WINAPI QvPrPasteSetting(int, PasteSettingSt *) { return 0; }
PRVTR_API int WINAPI QvPrPasteTest(int, int) { return 0; }
PRVTR_API int WINAPI QvPrOutTest(int, int, int) { return 0; }
PRVTR_API int WINAPI QvPrOutputTest(int) { return 0; }
PRVTR_API int WINAPI QvPrPlatAdjust(int, uint8_t *) { return 0; }
PRVTR_API int WINAPI QvPrGetPlatStatus(int, char *) { return 0; }
PRVTR_API int WINAPI QvPrSensorLevel(int, uint8_t *) { return 0; }
PRVTR_API int WINAPI QvPrGetSensorData(int, SensorDataSt *) { return 0; }
PRVTR_API int WINAPI QvPrHasRemainedLabel(int) { return 0; }
PRVTR_API int WINAPI QvPrAllSensor(int, uint8_t *) { return 0; }
PRVTR_API int WINAPI QvPrHeadCheck(int, HeadCheckSt *) { return 0; }
PRVTR_API int WINAPI QvPrDownLoadCommand(int, const char *, char *) { return 0; }

// Sequences.
PRVTR_API int WINAPI QvPrFeedLabel(int, PrParaSt *, int) { return 0; }
PRVTR_API int WINAPI QvPrFeed(int, int) { return 0; }
PRVTR_API int WINAPI QvPrGetFeedResult(int, char *) { return 0; }
PRVTR_API WORD WINAPI QvPrPrintOneLabel(int, int, int, PrParaSt *) { return PRRES_FAILED; }
PRVTR_API WORD WINAPI QvPrPrintTestLabel(int, int, HBITMAP, PrParaSt *) { return PRRES_FAILED; }
PRVTR_API int WINAPI QvPrSendBmpData(int, HBITMAP, int, PrRectListSt *, int) { return 0; }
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

// What the status frames leave.
PRVTR_API int WINAPI QvPrGetErrorStatus(int) { return 0; }
PRVTR_API void WINAPI QvPrClearErrorStatus(int) {}
PRVTR_API int WINAPI QvPrGetDownLoadStatus(int) { return 0; }
PRVTR_API int WINAPI QvPrIsNearEnd(int) { return 0; }
PRVTR_API void WINAPI QvPrClearNearEnd(int) {}
PRVTR_API int WINAPI QvPrClearPrintedInfo(int, int) { return 0; }
PRVTR_API int WINAPI QvPrReplyLabeller(int) { return 0; }
PRVTR_API int WINAPI SetCheckFlag(int) { return 0; }
PRVTR_API HWND WINAPI VB_SetWindowHandle(HWND) { return nullptr; }
PRVTR_API int WINAPI GetFeedCountValue(void) { return -1; }
PRVTR_API void WINAPI QvResetFeedCount(void) {}
PRVTR_API int WINAPI QvGetFeedCount(void) { return -1; }
PRVTR_API int WINAPI QvSetFeedCount(int) { return -1; }
PRVTR_API int WINAPI SetIsCassette(int, int) { return 0; }

// Position-offset records and firmware files.
PRVTR_API int WINAPI PastePosAdjustOffset(int, const char *, const char *, const char *, long *, int) { return 0; }
PRVTR_API int WINAPI PRVTR_GetPastePosAdjustOffset(int, const char *, const char *, const char *, long *)
{
    return 0;
}
PRVTR_API int WINAPI PRVTR_SetPastePosAdjustOffset(int, const char *, const char *, const char *, long *)
{
    return 0;
}
PRVTR_API int WINAPI PrintPosAdjustOffset(int, const char *, long *, long *, int) { return 0; }
PRVTR_API int WINAPI PRVTR_GetPrintPosAdjustOffset(int, const char *, long *, long *) { return 0; }
PRVTR_API int WINAPI PRVTR_SetPrintPosAdjustOffset(int, const char *, long *, long *) { return 0; }
PRVTR_API int WINAPI PRVTR_GetFileInfo(const char *, char *, char *, int) { return 0; }
