// One wrapper per entry of the bound driver: the call is made only when a
// driver is bound and exports the entry; otherwise the driver did nothing.
#include "engine.h"
#include "driver.h"

// Yields the entry cast to the slot's own pointer type, but only while a library is bound: with
// module null it gives null even if entries still holds addresses. The slot is 1-based and not
// range-checked here, so callers pass the DriverSlot constants; DRV_GET_DRIVER_SPEC (1), for
// instance, reads entries[0].
template <typename Fn> static Fn EntryFnP(int slot)
{
    return g_Driver.module ? (Fn)(void *)g_Driver.entries[slot - 1] : nullptr;
}

// Unlike EntryFnP, this takes any int: outside 1 to DRV_SLOTS it answers FALSE. Slot 29 has no
// name to look up, so binding leaves its entry null and it always answers FALSE. Callers use this
// to tell a missing entry from a driver that returned 0.
BOOL DrvHasEntryFnBL(int slot)
{
    return (slot >= 1 && slot <= DRV_SLOTS && g_Driver.module && g_Driver.entries[slot - 1]) ? TRUE : FALSE;
}

// Without the entry, info is left as the caller filled it, dwSize included, and the result is 0.
int DrvGetDriverSpecFnI(PrDriverSpecSt *info)
{
    auto fn = EntryFnP<QvPrGetDriverSpecFn>(DRV_GET_DRIVER_SPEC);
    return fn ? fn(info) : 0;
}

// The index is handed on unchecked; the search asks only 0 to the driver's count minus one.
int DrvGetPrinterSpecFnI(PrPrinterSpecSt *info, int index)
{
    auto fn = EntryFnP<QvPrGetPrinterSpecFn>(DRV_GET_PRINTER_SPEC);
    return fn ? fn(info, index) : 0;
}

// The parameter block goes to the driver as it is; this wrapper neither reads nor fills it.
int DrvInitPrinterFnI(int labeller, PrParaSt *para)
{
    auto fn = EntryFnP<QvPrInitPrinterFn>(DRV_INIT_PRINTER);
    return fn ? fn(labeller, para) : 0;
}

int DrvClosePrinterFnI(int labeller)
{
    auto fn = EntryFnP<QvPrClosePrinterFn>(DRV_CLOSE_PRINTER);
    return fn ? fn(labeller) : 0;
}

int DrvIsPrintReadyFnI(int labeller)
{
    auto fn = EntryFnP<QvPrIsPrintReadyFn>(DRV_IS_PRINT_READY);
    return fn ? fn(labeller) : 0;
}

// The two ints are passed through unchanged; their meaning is the driver's.
int DrvIsPrintFinishedFnI(int labeller, int a, int b)
{
    auto fn = EntryFnP<QvPrIsPrintFinishedFn>(DRV_IS_PRINT_FINISHED);
    return fn ? fn(labeller, a, b) : 0;
}

int DrvGetPrintErrorFnI(int labeller, int a, int b)
{
    auto fn = EntryFnP<QvPrGetPrintErrorFn>(DRV_GET_PRINT_ERROR);
    return fn ? fn(labeller, a, b) : 0;
}

// The text pointer is passed on as given, null included.
int DrvPrintNotifyFnI(int labeller, int kind, const char *text)
{
    auto fn = EntryFnP<QvPrPrintNotifyFn>(DRV_PRINT_NOTIFY);
    return fn ? fn(labeller, kind, text) : 0;
}

// With no entry the record keeps what it held before the call.
int DrvGetPrintDataFnI(int labeller, PrPrintDataSt *data)
{
    auto fn = EntryFnP<QvPrGetPrintDataFn>(DRV_GET_PRINT_DATA);
    return fn ? fn(labeller, data) : 0;
}

int DrvCondDlgCBFnI(int a, UINT message, int b, int c, int d)
{
    auto fn = EntryFnP<QvPrCondDlgCBFn>(DRV_COND_DLG_CB);
    return fn ? fn(a, message, b, c, d) : 0;
}

int DrvPrinterSetupFnI(int a, int b, int c)
{
    auto fn = EntryFnP<QvPrPrinterSetupFn>(DRV_PRINTER_SETUP);
    return fn ? fn(a, b, c) : 0;
}

int DrvWaitPrintFinishedFnI(int labeller, int a)
{
    auto fn = EntryFnP<QvPrWaitPrintFinishedFn>(DRV_WAIT_PRINT_FINISHED);
    return fn ? fn(labeller, a) : 0;
}

int DrvStartPrintFnI(int labeller)
{
    auto fn = EntryFnP<QvPrStartPrintFn>(DRV_START_PRINT);
    return fn ? fn(labeller) : 0;
}

int DrvStopPrintFnI(int labeller)
{
    auto fn = EntryFnP<QvPrStopPrintFn>(DRV_STOP_PRINT);
    return fn ? fn(labeller) : 0;
}

int DrvFeedLabelFnI(int labeller, PrParaSt *para, int noNotice)
{
    auto fn = EntryFnP<QvPrFeedLabelFn>(DRV_FEED_LABEL);
    return fn ? fn(labeller, para, noNotice) : 0;
}

// The last argument reaches the driver even though the engine's name for it is ignored.
int DrvIoControlFnI(int labeller, int code, char *value, int ignored)
{
    auto fn = EntryFnP<QvPrIoControlFn>(DRV_IO_CONTROL);
    return fn ? fn(labeller, code, value, ignored) : 0;
}

// The 0 given for a missing entry is the same WORD a driver could return itself.
WORD DrvPrintOneLabelFnUW(int labeller, int a, int b, PrParaSt *para)
{
    auto fn = EntryFnP<QvPrPrintOneLabelFn>(DRV_PRINT_ONE_LABEL);
    return fn ? fn(labeller, a, b, para) : 0;
}

int DrvSetMainWndFnI(HWND window, UINT message)
{
    auto fn = EntryFnP<QvPrSetMainWndFn>(DRV_SET_MAIN_WND);
    return fn ? fn(window, message) : 0;
}

int DrvCallCodeFnI(int labeller, PrParaSt *para, HBITMAP bitmap, int flag)
{
    auto fn = EntryFnP<QvPrCallCodeFn>(DRV_CALL_CODE);
    return fn ? fn(labeller, para, bitmap, flag) : 0;
}

// Bitmap and rectangle list are passed through; whoever created them still owns them.
int DrvSendBmpDataFnI(int labeller, HBITMAP bitmap, int ignored, PrRectListSt *rects, int print)
{
    auto fn = EntryFnP<QvPrSendBmpDataFn>(DRV_SEND_BMP_DATA);
    return fn ? fn(labeller, bitmap, ignored, rects, print) : 0;
}

// Print mode passes its start argument here when starting and 0 when stopping without a clear.
int DrvSendLabelStartCommandFnI(int labeller, int flag)
{
    auto fn = EntryFnP<QvPrSendLabelStartCommandFn>(DRV_SEND_LABEL_START);
    return fn ? fn(labeller, flag) : 0;
}

int DrvSendTimeStartCommandFnI(int labeller)
{
    auto fn = EntryFnP<QvPrSendTimeStartCommandFn>(DRV_SEND_TIME_START);
    return fn ? fn(labeller) : 0;
}

// Sent on leaving print mode for each open labeller, and by the test-print commands when asked to
// clear.
int DrvSendClearDataCommandFnI(int labeller)
{
    auto fn = EntryFnP<QvPrSendClearDataCommandFn>(DRV_SEND_CLEAR_DATA);
    return fn ? fn(labeller) : 0;
}

int DrvSendStopPrintCommandFnI(int labeller)
{
    auto fn = EntryFnP<QvPrSendStopPrintCommandFn>(DRV_SEND_STOP_PRINT);
    return fn ? fn(labeller) : 0;
}

WORD DrvPrintTestLabelFnUW(int labeller, int mode, HBITMAP bitmap, PrParaSt *para)
{
    auto fn = EntryFnP<QvPrPrintTestLabelFn>(DRV_PRINT_TEST_LABEL);
    return fn ? fn(labeller, mode, bitmap, para) : 0;
}

int DrvThermalHeadCheckFnI(int labeller, HeadCheckSt *request, HeadCheckResultSt *r1, HeadCheckResultSt *r2)
{
    auto fn = EntryFnP<QvPrThermalHeadCheckFn>(DRV_THERMAL_HEAD_CHECK);
    return fn ? fn(labeller, request, r1, r2) : 0;
}

// The type name keeps the driver export's spelling, QvPrSetSocketStauts, which is the name looked
// up for this slot.
int DrvSetSocketStatusFnI(int state)
{
    auto fn = EntryFnP<QvPrSetSocketStautsFn>(DRV_SET_SOCKET_STATUS);
    return fn ? fn(state) : 0;
}

// The three strings and both ints are forwarded in the order the driver's entry takes them.
int DrvSendPasteSettingFnI(int labeller, const char *format, const char *database, const char *product, int speed,
                           int useStored)
{
    auto fn = EntryFnP<QvPrSendPasteSettingFn>(DRV_SEND_PASTE_SETTING);
    return fn ? fn(labeller, format, database, product, speed, useStored) : 0;
}

WORD DrvGetPrintTypeFnUW(int labeller)
{
    auto fn = EntryFnP<QvPrGetPrintTypeFn>(DRV_GET_PRINT_TYPE);
    return fn ? fn(labeller) : 0;
}

int DrvSendLabelDataCommandFnI(int labeller, PrParaSt *para)
{
    auto fn = EntryFnP<QvSendLabelDataCommandFn>(DRV_SEND_LABEL_DATA);
    return fn ? fn(labeller, para) : 0;
}

// A missing entry reads as the char 0.
char DrvGetLineLessPrePrintFnC(int labeller)
{
    auto fn = EntryFnP<QvPrGetLineLessPrePrintFn>(DRV_GET_LINELESS_PREPRINT);
    return fn ? fn(labeller) : 0;
}

int DrvGetErrorStatusFnI(int kind)
{
    auto fn = EntryFnP<QvPrGetErrorStatusFn>(DRV_GET_ERROR_STATUS);
    return fn ? fn(kind) : 0;
}

// Nothing is returned, so a driver without this entry leaves no trace: the call is simply skipped.
void DrvClearErrorStatusFnV(int kind)
{
    auto fn = EntryFnP<QvPrClearErrorStatusFn>(DRV_CLEAR_ERROR_STATUS);
    if (fn)
        fn(kind);
}
