// The labeller driver as the engine binds it: the table of its entry points,
// the two print-data records, the print parameters and the unit conversions
// that follow the bound printer's density.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "prdriver.h"

// Slots of the entry table, in the order the engine binds them (1-based as
// the table is numbered; slot 29 stays empty).
enum DriverSlot {
    DRV_GET_DRIVER_SPEC = 1, DRV_GET_PRINTER_SPEC, DRV_INIT_PRINTER, DRV_CLOSE_PRINTER, DRV_IS_PRINT_READY,
    DRV_IS_PRINT_FINISHED, DRV_GET_PRINT_ERROR, DRV_PRINT_NOTIFY, DRV_GET_PRINT_DATA, DRV_COND_DLG_CB,
    DRV_PRINTER_SETUP, DRV_WAIT_PRINT_FINISHED, DRV_START_PRINT, DRV_STOP_PRINT, DRV_FEED_LABEL,
    DRV_IO_CONTROL, DRV_PRINT_ONE_LABEL, DRV_SET_MAIN_WND, DRV_CALL_CODE, DRV_SEND_BMP_DATA,
    DRV_SEND_LABEL_START, DRV_SEND_TIME_START, DRV_SEND_CLEAR_DATA, DRV_SEND_STOP_PRINT,
    DRV_PRINT_TEST_LABEL, DRV_THERMAL_HEAD_CHECK, DRV_SET_SOCKET_STATUS, DRV_SEND_PASTE_SETTING,
    DRV_UNUSED_29, DRV_GET_PRINT_TYPE, DRV_SEND_LABEL_DATA, DRV_GET_LINELESS_PREPRINT,
    DRV_GET_ERROR_STATUS, DRV_CLEAR_ERROR_STATUS,
    DRV_SLOTS = DRV_CLEAR_ERROR_STATUS
};
// More printer types than this a driver cannot sanely offer: it counts as
// offering none.
#define DRV_MAX_PRINTER_TYPES 64

struct PrDriverSt {
    HMODULE          module;                 // null while nothing is bound
    char             path[MAX_PATH];
    FARPROC          entries[DRV_SLOTS];     // slot s at entries[s - 1]; null when not exported
    uint32_t         printerType;            // the type it was bound for
    PrDriverSpecSt   driverSpec;
    PrPrinterSpecSt *printerSpecs;           // element 0: the chosen printer's description
};

extern PrDriverSt g_Driver;
// Request record A (only its printer type is set) and printer record B
// (type, labeller and the printer data; its density is the working density).
extern PrPrintDataSt g_PrintDataA;
extern PrPrintDataSt g_PrintDataB;

// The name the engine looks up for a slot; null for slot 29.
const char *DriverSlotNameFnPCH(int slot);
BOOL BindPrinterDriverFnBL(PrDriverSt *table);
BOOL FindPrinterDriverFnBL(uint32_t printerType, PrDriverSt *table);
// Whether the bound driver's own library offers printer type t: if so the
// driver stays bound, now for t (its description of t becomes element 0),
// and keeps what it holds, its labellers' links among them; if not, or
// with nothing bound, the table is left as it was.
BOOL KeepPrinterDriverForTypeFnBL(uint32_t printerType, PrDriverSt *table);
// Frees the description array and the library, and clears the entry slots so that
// no stale address can be called.
BOOL UnbindPrinterDriverFnBL(PrDriverSt *table);
// The bound driver is shut down (its own QvPrShutDown: its links closed,
// its status window ended) and unbound. The reference on its library is
// handed to the caller, who gives it back once no frame of the driver can
// be on the stack; null when nothing was bound.
HMODULE ShutDownPrinterDriverFnH(PrDriverSt *table);
// Command 6: the driver for printer type t, labeller n set up; always 1.
// A driver bound for another type stays when its library offers t, and is
// shut down when it does not.
int BindDriverCommandFnI(int printerType, int labeller);
// Command 9: labeller n's label sizes to the driver; 0 outside 0 to 3.
int SendLabelSizesCommandFnI(int labeller);

void LoadPrinterDataFnV(PrPrintDataSt *record);
void FillPrintRequestFnV(int labeller, PrParaSt *para);
void LoadLabellerCondFnV(int labeller, PrParaSt *para);
int16_t UnitToDotFnSW(int16_t units);
int16_t DotToUnitFnSW(int16_t dots);
BOOL IsColorPrintFnBL(uint32_t printerType);

// Calls through the table. Without a bound driver or without the entry the
// call is not made: query buffers stay as they were, commands count as not
// sent, and the result is 0.
int  DrvGetDriverSpecFnI(PrDriverSpecSt *info);
int  DrvGetPrinterSpecFnI(PrPrinterSpecSt *info, int index);
int  DrvInitPrinterFnI(int labeller, PrParaSt *para);
int  DrvClosePrinterFnI(int labeller);
int  DrvIsPrintReadyFnI(int labeller);
int  DrvIsPrintFinishedFnI(int labeller, int a, int b);
int  DrvGetPrintErrorFnI(int labeller, int a, int b);
int  DrvPrintNotifyFnI(int labeller, int kind, const char *text);
int  DrvGetPrintDataFnI(int labeller, PrPrintDataSt *data);
int  DrvCondDlgCBFnI(int a, UINT message, int b, int c, int d);
int  DrvPrinterSetupFnI(int a, int b, int c);
int  DrvWaitPrintFinishedFnI(int labeller, int a);
int  DrvStartPrintFnI(int labeller);
int  DrvStopPrintFnI(int labeller);
int  DrvFeedLabelFnI(int labeller, PrParaSt *para, int noNotice);
int  DrvIoControlFnI(int labeller, int code, char *value, int ignored);
WORD DrvPrintOneLabelFnUW(int labeller, int a, int b, PrParaSt *para);
int  DrvSetMainWndFnI(HWND window, UINT message);
int  DrvCallCodeFnI(int labeller, PrParaSt *para, HBITMAP bitmap, int flag);
int  DrvSendBmpDataFnI(int labeller, HBITMAP bitmap, int ignored, PrRectListSt *rects, int print);
int  DrvSendLabelStartCommandFnI(int labeller, int flag);
int  DrvSendTimeStartCommandFnI(int labeller);
int  DrvSendClearDataCommandFnI(int labeller);
int  DrvSendStopPrintCommandFnI(int labeller);
WORD DrvPrintTestLabelFnUW(int labeller, int mode, HBITMAP bitmap, PrParaSt *para);
int  DrvThermalHeadCheckFnI(int labeller, HeadCheckSt *request, HeadCheckResultSt *r1, HeadCheckResultSt *r2);
int  DrvSetSocketStatusFnI(int state);
int  DrvSendPasteSettingFnI(int labeller, const char *format, const char *database, const char *product,
                            int speed, int useStored);
WORD DrvGetPrintTypeFnUW(int labeller);
int  DrvSendLabelDataCommandFnI(int labeller, PrParaSt *para);
char DrvGetLineLessPrePrintFnC(int labeller);
int  DrvGetErrorStatusFnI(int kind);
void DrvClearErrorStatusFnV(int kind);
// Whether the bound driver exports a slot.
BOOL DrvHasEntryFnBL(int slot);
