/* The engine's public headers compiled as C, as a front end written in C
 * includes them: the declarations, the records and their layout, and the
 * notify table expanded as a front end would. */
#include <stddef.h>
#include "qvprtdll.h"
#include "qvcalc.h"
#include "qvbprdll.h"

_Static_assert(sizeof(FrontStructureSt) == 12, "FrontStructureSt size");
_Static_assert(sizeof(FrontFieldInfoSt) == 264, "FrontFieldInfoSt size");
_Static_assert(sizeof(FrontInputInfoSt) == 268, "FrontInputInfoSt size");
_Static_assert(offsetof(SearchDataSt, lCurrentRow) == 4, "current row at 4");
_Static_assert(offsetof(SearchDataSt, pszText) == 16, "text pointer at 16");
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

/* Every function's type as C sees it: the engine's, QvCalc's and
 * QVBPRDLL's. The object is compiled, never linked. */
int PublicFunctionsFnI(void)
{
    int (WINAPI *setWindow)(HWND, int) = VB_SetWindow;
    double (WINAPI *zoom)(int) = VB_GetOriFmtViewZoomFnDB;
    int (WINAPI *getInput)(int, BSTR *) = VB_GetInputData;
    INT32 (WINAPI *search)(int, const SearchDataSt *) = VB_SearchData;
    int (WINAPI *clearFlag)(int, int, struct PrEventSt *, int) = VB_ClearFlag;
    int (WINAPI *textCal)(const char *, double *) = TextCal;
    int (WINAPI *returnData)(const char *, char *) = QvGetReturnData;
    return setWindow && zoom && getInput && search && clearFlag && textCal && returnData;
}
