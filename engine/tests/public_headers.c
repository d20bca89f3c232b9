/* The public headers a host of the labeller side compiles against, as C,
 * as a front end written in C includes them: the declarations, the records
 * and their layout, and the notify table expanded as a front end would. */
#include <stddef.h>
#include "qvprtdll.h"
#include "qvcalc.h"
#include "qvbprdll.h"
#include "qvusb.h"
#include "qvlist.h"
#include "qvprint.h"
#include "rss.h"

_Static_assert(sizeof(FrontStructureSt) == 12, "FrontStructureSt size");
_Static_assert(sizeof(FrontFieldInfoSt) == 264, "FrontFieldInfoSt size");
_Static_assert(sizeof(FrontInputInfoSt) == 268, "FrontInputInfoSt size");
_Static_assert(offsetof(SearchDataSt, lCurrentRow) == 4, "current row at 4");
_Static_assert(offsetof(SearchDataSt, pszText) == 16, "text pointer at 16");
_Static_assert(sizeof(QvVTMsgSt) == QVUSB_MSG_SIZE, "QvVTMsgSt size");
_Static_assert(WM_QVUSB == WM_USER + 501, "WM_QVUSB");
_Static_assert(VBN_CODE(VBN_SRC_COUNTERS, VBN_PRINT_COUNTS, 0) == 6020, "06020");
_Static_assert(VBN_EVENT_OF(VBN_CODE(3, VBN_PREVIEW_ZOOM, 1)) == VBN_PREVIEW_ZOOM, "event of a code");

struct PublicEventSt {
    int event;
    int slot;
    const char *meaning;
};
#define PUBLIC_EVENT(name, event, slot, meaning) {name, slot, meaning},
const struct PublicEventSt g_PublicEvents[] = {VBN_EVENT_TABLE(PUBLIC_EVENT)};
#undef PUBLIC_EVENT

/* Every function's type as C sees it: the engine's, QvCalc's, QVBPRDLL's,
 * and a few of the controller link's, the history list's, its printer's
 * and the GS1 DataBar makers'. The object is compiled, never linked. */
int PublicFunctionsFnI(void)
{
    int (WINAPI *setWindow)(HWND, int) = VB_SetWindow;
    double (WINAPI *zoom)(int) = VB_GetOriFmtViewZoomFnDB;
    int (WINAPI *getInput)(int, BSTR *) = VB_GetInputData;
    INT32 (WINAPI *search)(int, const SearchDataSt *) = VB_SearchData;
    int (WINAPI *clearFlag)(int, int, struct PrEventSt *, int) = VB_ClearFlag;
    int (WINAPI *textCal)(const char *, double *) = TextCal;
    int (WINAPI *returnData)(const char *, char *) = QvGetReturnData;
    void (WINAPI *delBlock)(void *) = DelQvVTMsg;
    LONG (WINAPI *list)(const char *, HWND, LONG) = ListHistoryItemFnSL;
    BOOL (WINAPI *printFile)(const char *, const int *, const int *, int) = PrintFileFnBL;
    short (WINAPI *databar)(BarcodeItemSt *, const char *, short, const char *) = RSS14FnSW;
    return setWindow && zoom && getInput && search && clearFlag && textCal && returnData && delBlock && list &&
           printFile && databar;
}
