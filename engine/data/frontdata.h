// The front end's data functions: browsing a database file, the input
// items, the batch files as the front end numbers their columns, and the
// service functions and switches. Thin: they check their arguments, call
// the engine part that does the work and give the result in the front
// end's form.
#pragma once
#include <windows.h>
#include <oleauto.h>
#include <stdint.h>
#include "qvprtdll.h"

// Records of the front end.
#pragma pack(push, 1)
struct FrontStructureSt {
    int32_t lFields;
    int32_t lRecords;
    int32_t lThird;        // 0 for a database; the current row for a batch
};
struct FrontFieldInfoSt {
    char szName[256];
    int32_t lLength;
    int32_t lType;         // the field's flags & 3
};
struct FrontInputInfoSt {
    char szName[256];
    int32_t lLength;
    uint32_t dwFlags;      // the input entry's flags
    int32_t lEditable;     // 1 when the entry is not read-only
};
#pragma pack(pop)
static_assert(sizeof(FrontStructureSt) == 12, "FrontStructureSt size");
static_assert(sizeof(FrontFieldInfoSt) == 264, "FrontFieldInfoSt size");
static_assert(sizeof(FrontInputInfoSt) == 268, "FrontInputInfoSt size");

// Input item type codes of VB_GetInputItemInfo.
#define INPUT_TYPE_NONE     (-1)   // the entry belongs to no labeller
#define INPUT_TYPE_SLOT0    0      // typed in, or a column of database slot 0
#define INPUT_TYPE_CALLOUT  4
#define INPUT_TYPE_COUNTER  5

// The message of a database slot with no database (40835 + slot).
#define IDS_QVE_SLOT_NO_DATABASE 40835

// Switches the front end sets for other parts of the engine.
extern int32_t FrontRowNo;               // the row number of the row call-up (2 at first)
extern BOOL FrontScaleConnected;         // VB_SetConnectScale(0)
extern BOOL FrontContinue;               // VB_Continue
extern BOOL FrontBarcodeCheck[3];        // VB_SetBarCodeCheckFnV: (a = 0), (b = 0), (c = 0)

// The batch field behind a front-end column number: 0 the last field, 1
// the one before it; 2 and on by column sequence. -1 without a batch.
int BatchFieldOfColumnFnI(int column);
// The range test that once went with a two-argument VB_GetBthStatNoFnI:
// 0 when a < 3, else whether 0 <= b < 4.
int BthStatRangeFnI(int a, int b);

// Front-end functions.
QVPRTDLL_API int WINAPI VB_OpenFile(int slot, const char *path);
QVPRTDLL_API int WINAPI VB_CloseFile(int unused1, int unused2);
QVPRTDLL_API int WINAPI VB_GetDbsStructure(int unused, FrontStructureSt *out);
QVPRTDLL_API int WINAPI VB_GetDbsDataInfo(int unused, int field, FrontFieldInfoSt *out);
QVPRTDLL_API int WINAPI VB_GetDbsData(int unused, int record, int field, char *buffer, int size);
QVPRTDLL_API int WINAPI VB_GetDbsItems(int unused, int a, int b, char *buffer, int size);
QVPRTDLL_API void WINAPI VB_GetProductCodeFnV(int lab, char *buffer, int size, int unused);

QVPRTDLL_API int WINAPI VB_GetInputItemNum(void);
QVPRTDLL_API int WINAPI VB_GetInputItemInfo(int n, FrontInputInfoSt *out, int32_t *type);
QVPRTDLL_API int WINAPI VB_GetInputData(int n, BSTR *value);
QVPRTDLL_API uint32_t WINAPI VB_IsChangedItem(int n);
QVPRTDLL_API int WINAPI VB_SetInputData(int n, const char *text);
QVPRTDLL_API int WINAPI VB_IsCallOutItem(int n, char *buffer, int size);

QVPRTDLL_API int WINAPI VB_OpenBthFile(const char *path);
QVPRTDLL_API int WINAPI VB_CloseBthFile(void);
QVPRTDLL_API int WINAPI VB_GetBthStructure(FrontStructureSt *out);
QVPRTDLL_API int WINAPI VB_GetBthDataInfo(int column, FrontFieldInfoSt *out);
QVPRTDLL_API int WINAPI VB_GetBthData(int row, int column, char *buffer, int size);
QVPRTDLL_API int WINAPI VB_GetBthCurrentItemFnI(void);
QVPRTDLL_API int WINAPI VB_GetBthItemStatusFnI(int row);
QVPRTDLL_API int WINAPI VB_SetBthItemStatusFnBL(int row);
QVPRTDLL_API int WINAPI VB_SetPrtMode(int on);
QVPRTDLL_API int WINAPI VB_GetPrtMode(void);
QVPRTDLL_API int WINAPI VB_GetBthStatNoFnI(void);
QVPRTDLL_API void WINAPI VB_SaveBthPrintedNo(void);

QVPRTDLL_API int WINAPI VB_SetNetSetting(const char *commandLine);
QVPRTDLL_API void WINAPI VB_ClearHdtFile(void);
QVPRTDLL_API void WINAPI VB_SetChangeReturnFnV(void);
QVPRTDLL_API int WINAPI VB_LoadStrFnI(int a, int b, int c, int d);
QVPRTDLL_API void WINAPI VB_DoTest(int value);
QVPRTDLL_API int WINAPI VB_SetDealType(int v);
QVPRTDLL_API int WINAPI VB_SetConnectScale(int v);
QVPRTDLL_API int WINAPI VB_SetRowNo(int v);
QVPRTDLL_API void WINAPI VB_Continue(void);
QVPRTDLL_API int WINAPI VB_SetBarCodeCheckFnV(int a, int b, int c);
QVPRTDLL_API int WINAPI VB_SetBaseFormatOrderFnV(int a, int b, int c);
QVPRTDLL_API int WINAPI VB_GetNowFormatNo(int a, int b, int c);
QVPRTDLL_API int WINAPI VB_SetLabelSize(int index, double width, double height);

// Where the labeller side keeps its configuration; VB_ClearHdtFile empties
// it of history files.
#define FRONT_CONFIG_FOLDER "C:\\LM-510\\config"
