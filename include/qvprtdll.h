/* The print engine QvPrtDll.dll as its host (the labeller control
 * application, the front end) sees it: window messages, window kinds,
 * message slots, notify codes, front-end commands, the records it passes
 * and every function it exports. Every function is stdcall with an
 * undecorated name; hosts may also look them up by name. Texts are
 * Shift-JIS; a labeller (lab, n) is an index 0 to 3.
 *
 * The engine talks back without call-backs: it writes texts into numbered
 * message slots (VB_GetMessageString) and announces each event by setting a
 * five-digit notify code as the text of the host's notify window.
 *
 * Plain C: the header compiles as C and as C++. The calculation and
 * returned-data libraries the engine calls have their own headers,
 * qvcalc.h and qvbprdll.h; the controller link's notices (WM_QVUSB, its
 * message block, DelQvVTMsg) are in qvusb.h; the records of the driver's
 * events and reports are in prdriver.h. */
#pragma once
#include <windows.h>
#include <oleauto.h>
#include <stdint.h>

#ifdef __cplusplus
#define QVPRTDLL_LINKAGE extern "C"
#else
#define QVPRTDLL_LINKAGE extern
#endif
#if defined(QVPRTDLL_BUILDING) || defined(QVPRTDLL_STATIC)
#define QVPRTDLL_API QVPRTDLL_LINKAGE
#else
#define QVPRTDLL_API QVPRTDLL_LINKAGE __declspec(dllimport)
#endif

/* ======== Windows and notices ======== */

/* The messages the engine takes on the notify and auxiliary windows before
 * the front end's own procedure: WM_EX_PRINT (answered by the engine, not
 * passed on), WM_EX_PRTEVENT and the controller's WM_QVUSB (WM_USER + 501,
 * qvusb.h; both passed on after the engine has handled them, but for the
 * few events it answers itself). */
/* A print request to the notify window: low 16 bits of wParam the labeller
 * (-1 all), high word the request kind. */
#define WM_EX_PRINT    (WM_USER + 302)
/* An event of the labeller driver, its code in the low 16 bits of wParam. */
#define WM_EX_PRTEVENT (WM_USER + 500)

/* Window kinds of VB_SetWindow. */
#define VBW_OWNER        0   /* owner of the engine's message boxes */
#define VBW_NOTIFY       1   /* receives the notify codes; the engine subclasses it */
#define VBW_LIBMESSAGE   2   /* handed to the utility library */
#define VBW_CTRL_VALUE  10   /* controller value texts */
#define VBW_CTRL_START  11   /* set to "1" on the controller's start notice */
#define VBW_CTRL_TEXT   12   /* controller texts */
#define VBW_CTRL_RELAY  13   /* copies of controller messages outside print mode
                              * (none to the notify or auxiliary window) */
#define VBW_AUX         14   /* subclassed as well; the server library's events */

/* Message slots: 23 texts of at most 255 bytes. A slot keeps the last text
 * written to it; the slots not listed are not written. */
#define VB_MESSAGE_SLOTS     23
#define VB_MESSAGE_SLOT_SIZE 256
#define VB_SLOT_MESSAGE       0   /* the message of code 00000, or a labeller's error or message */
#define VB_SLOT_COUNTS        2   /* the print counts "%01d%06d%06d": count-up mode 0/1, remaining
                                   * (in count-up mode: the labels printed), quantity */
#define VB_SLOT_NOTICE        5   /* a driver notice's text (SS050) */
#define VB_SLOT_LIB_SECOND    7   /* handed to the utility library with VB_SLOT_LIB_MESSAGE */
#define VB_SLOT_LIB_THIRD     8   /* likewise */
#define VB_SLOT_LIB_MESSAGE   9   /* the text of the last message box the utility library showed
                                   * (the engine's boxes among them); a driver text (06090) */
#define VB_SLOT_WARNING      10   /* a labeller's warning (LL100, LL101) */
#define VB_SLOT_SHOWN        11   /* a copy of slot 0 while a labeller's message is shown in a box */
#define VB_SLOT_NEAR_END     12   /* the near-end text (LL120) */
#define VB_SLOT_DRIVER_TEXT  14   /* a driver text (06140) */
#define VB_SLOT_PRINT_START  15   /* the text of a pre-print feed that starts (LL151) */
#define VB_SLOT_LINK_DOWN    16   /* "0000" when the link went down (06160) */
#define VB_SLOT_OFFLINE      17   /* "0000" when the controller went offline (06170) */
#define VB_SLOT_PRINT_END    18   /* "0000" when a pre-print feed ended (LL181) */

/* Notify codes. The notify window's text is set to five digits SSEEF
 * ("%02d%02d%01d"): SS the source, EE the event, F a flag digit. The code
 * as a number (atoi of the text) is VBN_CODE (source, event, flag). */
#define VBN_CODE(source, event, flag) ((source) * 1000 + (event) * 10 + (flag))
#define VBN_SOURCE_OF(code) ((code) / 1000)
#define VBN_EVENT_OF(code)  ((code) / 10 % 100)
#define VBN_FLAG_OF(code)   ((code) % 10)

/* Sources: a labeller's codes come with its index 00 to 03 (LL below), or
 * the index plus one of the offsets. */
#define VBN_SRC_ENGINE          0   /* the engine as a whole */
#define VBN_SRC_COUNTERS        6   /* the engine's counts and link state */
#define VBN_SRC_CASSETTE       10   /* + lab: the driver's notice of a labeller with a cassette */
#define VBN_SRC_STATUS         20   /* + lab: a status report of the driver, or VBCMD_NOTICE */
#define VBN_SRC_OPTION         30   /* + lab: the labeller's option machine answered '0' */
#define VBN_SRC_ALL_LABELLERS  99   /* every labeller */

/* Events, each with the slot that holds its text (-1 none) and what it
 * means; the codes it comes as. VBN_EVENT_TABLE (X) calls X (name, event,
 * slot, meaning) for each, in this order. */
#define VBN_EVENT_TABLE(X) \
    X(VBN_MESSAGE,         0, VB_SLOT_MESSAGE, \
      "00000 a message for the front end (a refused print, a reset, the controller's status); " \
      "SS001 an error was reported (SS the driver's code byte, the labeller 0-3)") \
    X(VBN_PRINT_COUNTS,    2, VB_SLOT_COUNTS, "06020 the print counts changed") \
    X(VBN_PREVIEW,         4, -1, \
      "LL040 labeller LL's preview was cleared or drawn for new data, a format or a reset; " \
      "LL041 its preview file was drawn anew after a print, a zoom or a turn") \
    X(VBN_NOTICE,          5, VB_SLOT_NOTICE, \
      "SS050 a driver notice for labeller SS (0-3, 10-13 with a cassette, 20-23 a status report " \
      "or VBCMD_NOTICE); 30-33: the labeller's option machine answered '0'") \
    X(VBN_DRIVER_TEXT9,    9, VB_SLOT_LIB_MESSAGE, "06090 a driver text (driver event 7)") \
    X(VBN_WARNING,        10, VB_SLOT_WARNING, \
      "SS101 a warning was reported (SS the driver's code byte 0-4, the labeller); " \
      "SS100 for another code byte") \
    X(VBN_NEAR_END,       12, VB_SLOT_NEAR_END, "LL120 labeller LL's labels are near their end") \
    X(VBN_CASSETTE_IN,    13, -1, "LL130 a cassette was inserted in labeller LL (driver event 9)") \
    X(VBN_DRIVER_TEXT14,  14, VB_SLOT_DRIVER_TEXT, "06140 a driver text (driver event 10)") \
    X(VBN_PRINT_START,    15, VB_SLOT_PRINT_START, "LL151 a pre-print feed goes before labeller LL's next label") \
    X(VBN_LINK_DOWN,      16, VB_SLOT_LINK_DOWN, \
      "06160 a labeller link went down (only the first of 06160 and 06170 is sent)") \
    X(VBN_OFFLINE,        17, VB_SLOT_OFFLINE, \
      "06170 the controller went offline (only the first of 06160 and 06170 is sent)") \
    X(VBN_PRINT_END,      18, VB_SLOT_PRINT_END, "LL181 the pre-print feed of labeller LL ended") \
    X(VBN_BATCH_ROW,      19, -1, "00190 a batch row was marked done (printed, or with a quantity of 0)") \
    X(VBN_BATCH_LOAD,     20, -1, "00200 the batch moved to its next row (-1 when none is left)") \
    X(VBN_FORMAT_SOURCE,  21, -1, "00210 a format-list database was opened, or batch printing switched") \
    X(VBN_LABELLER_STATE, 22, -1, "LL220 labeller LL was enabled or disabled, or opened while disabled") \
    X(VBN_CONVEY_SPEED,   23, -1, "00230 to 00234 the conveyor speed level is the flag + 1") \
    X(VBN_PREVIEW_ZOOM,   24, -1, \
      "LL241 labeller LL's preview zoom was fitted to its box (every loaded format); " \
      "LL240 it has none (the format was closed)") \
    X(VBN_MACHINE,        25, -1, \
      "machine mode: 00250 a print was asked while the machine-work flag is off; " \
      "00251 a job ended, was reset, a pre-print feed starts or the controller stopped it") \
    X(VBN_OUT_OF_HANDLES, 26, -1, "00261 the process ran out of handles or GDI objects: restart it") \
    X(VBN_BATCH_FAILED,   30, -1, \
      "99301 batch printing could not start: its first row did not load and the batch was closed") \
    X(VBN_BATCH_RESUME,   31, -1, \
      "00310 the row loaded was left part-printed ([Print Condition] LineNo and PrintedNo)") \
    X(VBN_LINERLESS,      32, -1, "00321 a liner-less labeller reported an error (driver event 31)") \
    X(VBN_CONTROLLER_START, 40, -1, \
      "machine mode: 00401 the controller sent its start (\"021002\"); 00400 the first print after it") \
    X(VBN_CASSETTE_PRINT, 52, -1, "00520 a labeller's cassette print was switched off (driver event 28)") \
    X(VBN_MODE_NOTICE,    53, -1, "00530 a labeller in mode '1' reported condition 5 (driver event 29)") \
    X(VBN_BATCH_ROW_READY, 54, -1, "00540 the batch's row was loaded and its counts set") \
    X(VBN_CALLUP_REFUSED, 98, -1, "00980 the called row's formats were refused; the database was closed")

#define VBN_EVENT_ENUM_ENTRY(name, event, slot, meaning) name = event,
enum VbNotifyEventE { VBN_EVENT_TABLE(VBN_EVENT_ENUM_ENTRY) };
#undef VBN_EVENT_ENUM_ENTRY

/* Bytes of the buffer VBCMD_FORMAT_PATH writes into: a path and its NUL. */
#define VB_FORMAT_PATH_SIZE 256

/* Commands of VB_SendMessage. */
#define VBCMD_PRINT          1   /* a print request (WM_EX_PRINT a, b) */
#define VBCMD_NOTICE         2   /* the notice of labeller a */
#define VBCMD_SET_OPEN       5   /* labeller a in use (b 1) or not (b 0) */
#define VBCMD_BIND_DRIVER    6   /* bind the driver of printer type a, set up labeller b */
#define VBCMD_FORMAT_PATH    7   /* copy labeller a's format path into the buffer b of
                                  * VB_FORMAT_PATH_SIZE bytes ("" without a format) */
#define VBCMD_SEND_SIZES     9   /* send labeller a's label sizes to the driver */

/* Registers a window of a kind; always 1. A null window unregisters the
 * notify and auxiliary windows and gives their procedures back (where the
 * front end has its own subclass over the engine's procedure, that one
 * stays under it, passing every message on and holding the engine loaded,
 * until the subclass is taken off); a null notify window also shuts down
 * and releases the driver command 6 bound, which holds the engine loaded
 * until then. */
QVPRTDLL_API int WINAPI VB_SetWindow(HWND window, int kind);
/* Copies at most size bytes of slot into buffer and fills the rest of that
 * length with NULs (a text of size bytes or more is not terminated); 1, or
 * 0 with nothing written for a slot outside 0 to 22 or a null buffer. */
QVPRTDLL_API int WINAPI VB_GetMessageString(int slot, char *buffer, int size);
/* Multi-purpose command (VBCMD_): VBCMD_PRINT and VBCMD_NOTICE return 0,
 * VBCMD_BIND_DRIVER 1 (also when no driver offers the type: the labels of
 * later requests then reach no labeller); the others 1, or 0 for a
 * labeller outside 0 to 3 (VBCMD_FORMAT_PATH also for one not in use); an
 * unknown command 0. */
QVPRTDLL_API int WINAPI VB_SendMessage(int command, int a, LPARAM b);
/* Returns 1. */
QVPRTDLL_API int WINAPI QvPrtStart(void);

/* One line of the host's text (taken as text) into the engine's trace,
 * when the labeller side's log switch is on. */
QVPRTDLL_API void WINAPI VB_WriteLogFnV(const char *text);
/* Rotates the labeller side's three logs on drive C ("PRVTR", "QVUSB",
 * "VUDozu": each log to backup 1, backups one further, backup 5 goes); the
 * last rotation's result. */
QVPRTDLL_API int WINAPI VB_DeleteLogFile(void);

/* ======== Print mode ======== */

/* Enters print mode: reads [Print Condition] (Machine, Labeller0-3), sets
 * up the input items, history, counts, the 2-D code maker and device
 * fonts, switches the controller's conveyor and pack sensor on. 1, or 0
 * when the controller's settings ([Controller Setting] Public) cannot be
 * read. */
QVPRTDLL_API int WINAPI VB_EnterPrintMode(void);
/* Leaves print mode: the controller switched off, an open batch closed;
 * for each labeller in use the format's file handle closed (the format
 * stays loaded until VB_CloseFmtFile), its sizes sent and its data cleared
 * on the labeller; the input items dropped. 1. */
QVPRTDLL_API int WINAPI VB_ExitPrintMode(void);
/* Test printing on the open labellers (or [Print Condition] PrintErrMac
 * when TestPrint is set): start non-zero sends the label start (with a
 * clear first when clear); start 0 switches the label start off, with a
 * stop when stop and a clear when clear. 1. */
QVPRTDLL_API int WINAPI VB_SetPrintMode(int start, int clear, int stop);
/* The stop (stop non-zero) and clear (clear non-zero) commands alone to
 * the same labellers. 1. */
QVPRTDLL_API int WINAPI VB_SetPrintModeEx(int clear, int stop);
/* The controller's pack sensor on (1) or off (0). 1. */
QVPRTDLL_API int WINAPI VB_SetUSBMode(int on);
/* One-labeller-at-a-time mode (non-zero on); returns value. */
QVPRTDLL_API int WINAPI VB_SetSpecialModeFnV(int value);
/* The machine-work flag of machine mode; returns value. */
QVPRTDLL_API int WINAPI VB_SetMachineWorkFlag(int value);
/* Non-stop printing on (non-zero) or off; returns value. */
QVPRTDLL_API int WINAPI VB_SetNonStopPrintFnV(int value);
/* Cassette modes: labeller 0 (m0 == 1), 1 (m1 == 1) and 2 (m0 == 3); m2
 * is not used. Returns m3 == 1. */
QVPRTDLL_API int WINAPI VB_SetCassetteFnV(int m0, int m1, int m2, int m3);
/* Marks labeller n as the one the operator works on. */
QVPRTDLL_API void WINAPI VB_SetActivePrinterFnV(int n);
/* The controller's busy status on (on == 1) or off, when labeller n is
 * enabled (in special mode: when it is the first that can print). */
QVPRTDLL_API void WINAPI VB_SetBusyStatusFnV(int n, int on);
/* Outside special mode turns labeller n's disabled state over; in special
 * mode enables n alone (its label and paste settings sent); the driver
 * told, with the label start when start is 1 (LL220). 1; 0 for an n
 * outside 0 to 3, or, outside special mode, while a print is under way
 * (the print state is then reset as by VB_CheckIsInPrinting (4)). */
QVPRTDLL_API int WINAPI VB_DisableMacFnSW(int n, int start, int ignored);
/* 1 when labeller n is disabled; 0 otherwise or outside 0 to 3. */
QVPRTDLL_API BOOL WINAPI VB_GetMacStatFnBL(int n);

/* ======== Formats ======== */

/* Opens the format at path on labeller lab (leaving format-list mode),
 * with its external data, first label, preview, counts and input items.
 * 1, or 0 when it did not open or an open batch names other formats. */
QVPRTDLL_API int WINAPI VB_OpenFmtFile(int lab, const char *path);
/* Opens a format-list database for all labellers (an open batch is
 * closed; notify 00210); a name ending in ".DBS" also becomes labeller 0's
 * database slot 0. The path is kept cut to 255 bytes, on a character
 * boundary, where the engine keeps it (a labeller's database slot, the
 * list's name the history is named after). 1, or 0 when nothing was
 * opened. */
QVPRTDLL_API int WINAPI VB_OpenDbsFile(const char *path);
/* Closes labeller n's format (a history row written, its input items
 * removed, its preview cleared: LL040); when no labeller is left the
 * selected rows and counts are cleared. 1, or 0 outside 0 to 3. */
QVPRTDLL_API int WINAPI VB_CloseFmtFile(int n);
/* Labeller n's format file name without folder and extension, cut to
 * size; buffer zero-filled when it has none. */
QVPRTDLL_API void WINAPI VB_GetFmtNameFnV(int n, char *buffer, int size);
/* The first active labeller's slot-0 database name without folder and
 * extension, cut to size; buffer zero-filled when none. n is not used. */
QVPRTDLL_API void WINAPI VB_GetDbsNameFnV(int n, char *buffer, int size);
/* Labeller n's preview bitmap file (256 bytes copied into path), its
 * width and height in dots at its zoom; each output may be null. 1, or 0
 * outside 0 to 3. */
QVPRTDLL_API int WINAPI VB_GetPreviewFile(int n, char *path, uint16_t *width, uint16_t *height);
/* The box (pixels) labeller n's preview is fitted to, converted with the
 * density of the printer bound by VBCMD_BIND_DRIVER (before it the box is
 * empty and the preview is drawn at its own size). The fit is made when a
 * format is opened and when the preview is turned: give the box after
 * VBCMD_BIND_DRIVER and before VB_OpenFmtFile. Returns 0. */
QVPRTDLL_API int WINAPI VB_SetPreviewSize(int n, int width, int height);
/* Turns labeller n's preview a quarter (direction < 0 one way, else the
 * other), or back upright (reset non-zero), keeping its zoom step; drawn
 * anew (LL041, LL24x). 1. */
QVPRTDLL_API BOOL WINAPI VB_ChangeBMPAngleFnBL(int n, int direction, int reset);
/* The preview's turn in degrees (0, 90, 180, 270); -1 outside 0 to 3. */
QVPRTDLL_API int WINAPI VB_GetBMPAngleFnI(int n);
/* The next zoom step of labeller n's preview (1, 1.5, 2 times the fitted
 * zoom, then round again); drawn anew (LL041, LL24x). */
QVPRTDLL_API void WINAPI VB_ChangeViewZoomFnV(int n);
/* The preview's fitted zoom; 0.0 when labeller n has no format. */
QVPRTDLL_API double WINAPI VB_GetOriFmtViewZoomFnDB(int n);
/* The preview's zoom step: 0 not zoomed yet, 1 to 3; 0 outside 0 to 3. */
QVPRTDLL_API int WINAPI VB_GetFmtViewZoomNoFnI(int n);
/* Kept for the front end and read by nothing: returns index * 16. */
QVPRTDLL_API int WINAPI VB_SetLabelSize(int index, double width, double height);
/* Kept for the front end and read by nothing: c - 1 for a c of 1 to 3,
 * else c. */
QVPRTDLL_API int WINAPI VB_SetBaseFormatOrderFnV(int a, int b, int c);
/* Kept for the front end and read by nothing: returns a - 1. */
QVPRTDLL_API int WINAPI VB_GetNowFormatNo(int a, int b, int c);

/* ======== Printing and counts ======== */

/* Print counts. Slot 2 shows them as "%01d%06d%06d" (count-up mode 0 or 1,
 * remaining, quantity), announced with notify code 06020. */
/* Keeps n as the number to print; 1. */
QVPRTDLL_API int WINAPI VB_SetPrintNum(int n);
/* A new job of n labels (0: count up until stopped); 1. */
QVPRTDLL_API int WINAPI VB_SetPackCountWithMode(int n);
/* A count-up job that counted labels becomes a job of that quantity; 1. */
QVPRTDLL_API int WINAPI VB_SetPackCountMode(void);
/* Publishes the counts again. */
QVPRTDLL_API void WINAPI VB_RefreshCounter(void);
/* Labels requested from the labellers and not yet reported printed. */
QVPRTDLL_API int WINAPI VB_RemainPrintNumFnI(void);
/* 1 while the job has labels left (always in count-up mode). */
QVPRTDLL_API BOOL WINAPI VB_CheckNonstopPrintFnBL(void);
/* 1 for a job with a quantity; in count-up mode a message box and 0. */
QVPRTDLL_API BOOL WINAPI VB_CheckNonstopPrintFnBLEx(void);

/* Continuous printing: a thread that requests the next label while the
 * job has labels left and none is awaited. Open starts it (the running
 * thread's handle when it is open already; NULL when it cannot start) and
 * Close ends it; Begin and End let it request or hold it. The handle is
 * the engine's: the front end may wait on it but never closes it, and it
 * is closed by VB_CloseContinousPrintFnV. */
QVPRTDLL_API HANDLE WINAPI VB_OpenContinousPrintFnV(void);
QVPRTDLL_API void WINAPI VB_CloseContinousPrintFnV(void);
QVPRTDLL_API void WINAPI VB_BeginContinousPrintFnV(void);
QVPRTDLL_API void WINAPI VB_EndContinousPrintFnV(void);
/* Timed start: the labeller lab (any other value: every labeller) that can
 * print is sent the timed start command. 1 when one was started, 0 when
 * none could be or the driver refused; a refusal before anything is sent:
 * 0xFFFF a database slot lacks its row, 0xFFFE a labeller holds a
 * message, 0xFFFD nothing left to print, 0xFFFC a labeller must feed
 * first, 0xFFFB a liner-less labeller asked to stop. */
QVPRTDLL_API int WINAPI SendStartTimerFnV(int lab);

/* Whether a label may be printed now; 0 after showing why not. */
QVPRTDLL_API BOOL WINAPI VB_CheckPrintConditionFnBL(void);
/* While printing is under way: resets the print state as VB_ClearFlag
 * (reason, 0, NULL, 0) and returns 1; otherwise 0 (always 0 in special
 * mode). */
QVPRTDLL_API BOOL WINAPI VB_CheckIsInPrinting(int reason);

/* Runs the test print script at path (a labeller and one command for its
 * stop and print positions, a test label or a feed), then deletes it
 * (delete flag set) or moves it to the same name with ".bak". */
QVPRTDLL_API void WINAPI VB_FmtTestPrtProcFnV(const char *path, int deleteFlag);

/* Bytes of the head check's text that VB_PrtHeadCheckFnBL copies. */
#define VB_HEAD_CHECK_TEXT 510
/* Runs the thermal head check of labeller n: the driver's first text into
 * buffer (VB_HEAD_CHECK_TEXT bytes, not terminated; buffer may be null);
 * when the labeller locks on a fault, its second text becomes slot 0 and
 * the labeller's message. 1, or 0 outside 0 to 3 or when the check failed. */
QVPRTDLL_API BOOL WINAPI VB_PrtHeadCheckFnBL(int n, char *buffer);
/* Clears labeller n's head-check fault and messages; the driver's result
 * of the clear, or 0 outside 0 to 3. */
QVPRTDLL_API int WINAPI VB_ClearThermalCheckError(int n);
/* Labeller n's next label is preceded by a pre-print feed (not while it
 * can print in print mode). */
QVPRTDLL_API void WINAPI VB_NeedSetPrePrintFlagFnV(int n);
/* 1 when an active labeller's labels are near their end and
 * VB_ClearNearEnd was not called; else 0. */
QVPRTDLL_API int WINAPI VB_IsNearEnd(void);
/* VB_IsNearEnd answers 0 from now on. */
QVPRTDLL_API void WINAPI VB_ClearNearEnd(void);
/* The stored conveyor speed of level + 1 (1 to 5) written for the format,
 * database and product of every active labeller and sent to it with its
 * paste settings. */
QVPRTDLL_API void WINAPI VB_ConveySpeedFnV(int level);

/* ======== Input items ======== */

/* Records of the front end's data functions. */
#pragma pack(push, 1)
typedef struct FrontStructureSt {
    int32_t lFields;
    int32_t lRecords;
    int32_t lThird;        /* 0 for a database; the current row for a batch */
} FrontStructureSt;
typedef struct FrontFieldInfoSt {
    char szName[256];
    int32_t lLength;
    int32_t lType;         /* the field's flags & 3 */
} FrontFieldInfoSt;
typedef struct FrontInputInfoSt {
    char szName[256];
    int32_t lLength;
    uint32_t dwFlags;      /* the input entry's flags: INPUT_ below */
    int32_t lEditable;     /* 1 when the entry is not read-only */
} FrontInputInfoSt;
#pragma pack(pop)

/* Bits of FrontInputInfoSt's dwFlags. */
#define INPUT_HOLDERS       0x0000000Fu  /* bit n: labeller n holds the item */
#define INPUT_FULLWIDTH     0x00000080u  /* the length counts full-width cells */
#define INPUT_KIND_LIST     0x00000100u  /* a database column without a slot */
#define INPUT_KIND_SLOT     0x00000200u  /* a database column of slot 1 to 3 */
#define INPUT_KIND_CALLOUT  0x00000400u  /* a call-out item */
#define INPUT_KIND_COUNTER  0x00000800u  /* a counter: the text typed is its value */
#define INPUT_KIND_MASK     0x00000F00u
#define INPUT_CHANGING      0x40000000u  /* changes with every label */
#define INPUT_READONLY      0x80000000u  /* shown, not for typing (lEditable 0) */

/* Input item type codes of VB_GetInputItemInfo; 1 to 3 a column of that
 * database slot. */
#define INPUT_TYPE_NONE     (-1)   /* the entry belongs to no labeller */
#define INPUT_TYPE_SLOT0    0      /* typed in, or a column of database slot 0 */
#define INPUT_TYPE_CALLOUT  4
#define INPUT_TYPE_COUNTER  5

/* The input items the front end sees (in special mode those of the
 * labeller the operator works on). */
QVPRTDLL_API int WINAPI VB_GetInputItemNum(void);
/* Entry n's name, length, flags and editability into out, its type code
 * into type (either may be null). 1, or 0 when there is no entry n. */
QVPRTDLL_API int WINAPI VB_GetInputItemInfo(int n, FrontInputInfoSt *out, int32_t *type);
/* Entry n's value as a string of bytes (SysAllocStringByteLen: the text
 * and its NUL) that the caller owns; *value's old string is freed; an
 * empty value gives NULL. 1, or 0 for no entry, a null value or no memory. */
QVPRTDLL_API int WINAPI VB_GetInputData(int n, BSTR *value);
/* Non-zero when entry n changes with every label; 0 otherwise or for no
 * entry. */
QVPRTDLL_API uint32_t WINAPI VB_IsChangedItem(int n);
/* Sets entry n's value, then redraws and sends those labels. A text longer
 * than the item is cut to the item's length: on a character boundary, the
 * data of a barcode or 2-D code at that byte. 1, or 0 for no entry. */
QVPRTDLL_API int WINAPI VB_SetInputData(int n, const char *text);
/* 1 when entry n is a call-out item (its call-out text into buffer, cut to
 * size; buffer may be null); else 0. */
QVPRTDLL_API int WINAPI VB_IsCallOutItem(int n, char *buffer, int size);
/* Copies row (from 0) of entry n's call-out data into its call-out and key
 * items, then redraws and sends those labels. 1, or 0 (nothing changed)
 * for no entry, a negative row, or a row some labeller's call-out data
 * file does not hold. */
QVPRTDLL_API int WINAPI VB_SetCallOutData(int n, int row);

/* ======== Data and look-ups ======== */

/* The record of VB_SearchData. */
#pragma pack(push, 1)
typedef struct SearchDataSt {
    uint16_t wColumn;      /* from 1; 0 searches by row number */
    uint16_t wReserved;
    int32_t  lCurrentRow;  /* from 1 */
    uint8_t  bReserved[8];
    const char *pszText;
} SearchDataSt;
#pragma pack(pop)

/* Opens a database file as the engine's open database (the one open before
 * is closed): slot 0 to 2 the first active labeller's database of that
 * slot (path not used; a message when it has none), a negative slot the
 * file at path. 0, or -1 when nothing was opened. */
QVPRTDLL_API int WINAPI VB_OpenFile(int slot, const char *path);
/* Closes the open database; 1. The arguments are not used. */
QVPRTDLL_API int WINAPI VB_CloseFile(int unused1, int unused2);
/* The open database's fields and records (lThird 0). 1, or 0 when none is
 * open or out is null. */
QVPRTDLL_API int WINAPI VB_GetDbsStructure(int unused, FrontStructureSt *out);
/* Field (from 0) of the open database: its name, length and type. 1, or 0. */
QVPRTDLL_API int WINAPI VB_GetDbsDataInfo(int unused, int field, FrontFieldInfoSt *out);
/* The cell of record and field (from 0) into buffer, terminated when
 * shorter than size; its length, or -1. */
QVPRTDLL_API int WINAPI VB_GetDbsData(int unused, int record, int field, char *buffer, int size);
/* Records a to b (either order, cut to the file) into buffer, cells
 * separated by TAB, the last one by CR, each record ending in LF, as many
 * whole records as fit in size; the number of records of the range, or -1
 * when no database is open or both lie past its end. */
QVPRTDLL_API int WINAPI VB_GetDbsItems(int unused, int a, int b, char *buffer, int size);
/* The next row after the current one of the open database whose column
 * begins with the text; the row's number from 1, 0 when there is none, -1
 * when no database is open. The first argument is not used. */
QVPRTDLL_API INT32 WINAPI VB_SearchData(int unused, const SearchDataSt *search);
/* The product code of the row selected for labeller lab (for slot 0) into
 * buffer, cut to size; buffer zero-filled and empty when there is none. */
QVPRTDLL_API void WINAPI VB_GetProductCodeFnV(int lab, char *buffer, int size, int unused);
/* Calls up the row whose product code is key in database slot (0 to 4)
 * for the labellers: formats switched in format-list mode, values filled,
 * labels redrawn and sent. 1, or 0 (refused with a message during batch
 * printing). */
QVPRTDLL_API int WINAPI VB_CallDbsByData(int slot, const char *key);
/* The same for row (from 0) of the open database. 1, or 0. */
QVPRTDLL_API int WINAPI VB_CallDbsByItem(int row, int slot);
/* The column (from 1) of a called row whose call code goes to the
 * controller when a scale is connected (2 at first); returns v. */
QVPRTDLL_API int WINAPI VB_SetRowNo(int v);
/* A scale is connected when v is 0 (the row's call code then goes to the
 * controller); returns that as 1 or 0. */
QVPRTDLL_API int WINAPI VB_SetConnectScale(int v);
/* Barcode checks by the scanners of labellers 0, 1, 2: on for each
 * argument that is 0. Returns c. */
QVPRTDLL_API int WINAPI VB_SetBarCodeCheckFnV(int a, int b, int c);
/* Marks that the front end goes on; nothing reads the mark. */
QVPRTDLL_API void WINAPI VB_Continue(void);
/* Returns a (the utility library's VBLoadIniStrFnI). */
QVPRTDLL_API int WINAPI VB_LoadStrFnI(int a, int b, int c, int d);
/* [System Data] DoReturn (the word-wrap switch) is read again at its next
 * use. */
QVPRTDLL_API void WINAPI VB_SetChangeReturnFnV(void);
/* Runs the command line hidden and waits for it to end; 1, or 0 when it
 * could not be started. */
QVPRTDLL_API int WINAPI VB_SetNetSetting(const char *commandLine);
/* Does nothing. */
QVPRTDLL_API void WINAPI VB_DoTest(int value);

/* ======== Batches ======== */

/* Opens a batch file: labellers 0 to 2's formats closed, then the formats
 * it names opened (a format-list database for all, or one for each open
 * labeller). 1, or 0 when none opened (the batch is closed again). */
QVPRTDLL_API int WINAPI VB_OpenBthFile(const char *path);
/* Closes the batch (its progress saved while printing) and labellers 0 to
 * 2's formats; then as VB_SetPrtMode (2). */
QVPRTDLL_API int WINAPI VB_CloseBthFile(void);
/* The batch's columns shown, rows and current row. 1, or 0 without a
 * batch or with a null out. */
QVPRTDLL_API int WINAPI VB_GetBthStructure(FrontStructureSt *out);
/* Column (0 the last field, 1 the one before, 2 on the fields by column
 * order): name, length, type. 1, or 0. */
QVPRTDLL_API int WINAPI VB_GetBthDataInfo(int column, FrontFieldInfoSt *out);
/* The text of row and column into buffer (cleared over size, terminated; a
 * status cell as its mark); its length, -1 for a row out of range or a
 * failed read, 0 without a batch or for no such column. */
QVPRTDLL_API int WINAPI VB_GetBthData(int row, int column, char *buffer, int size);
/* The current row; -1 when every row is done, -2 without one. */
QVPRTDLL_API int WINAPI VB_GetBthCurrentItemFnI(void);
/* Row's status byte ('1' to print, '2' done, other not to print); -2
 * without a status column, -1 without a batch, out of range or unread. */
QVPRTDLL_API int WINAPI VB_GetBthItemStatusFnI(int row);
/* Steps row's status: to print, done, not to print, to print again. 1
 * written, 0 not written, -1 without a batch or out of range. */
QVPRTDLL_API int WINAPI VB_SetBthItemStatusFnBL(int row);
/* Batch printing on (on == 1: its first printable row loaded) or off;
 * notify 00210 written directly: non-zero when it was, 0 without a notify
 * window. */
QVPRTDLL_API int WINAPI VB_SetPrtMode(int on);
/* 0 without a batch, 1 while it prints, 2 when it is open. */
QVPRTDLL_API int WINAPI VB_GetPrtMode(void);
/* The batch's status column; -1 without one. */
QVPRTDLL_API int WINAPI VB_GetBthStatNoFnI(void);
/* While a batch prints a quantity: the remaining count of its row written
 * to the batch file, resumed at its next opening. */
QVPRTDLL_API void WINAPI VB_SaveBthPrintedNo(void);
/* A part-printed row resumes its count (v == 1) or starts over; returns
 * 1 or 0. */
QVPRTDLL_API int WINAPI VB_SetDealType(int v);

/* ======== History ======== */

/* Deletes the history files ("*.hdt") of C:\LM-510\config. */
QVPRTDLL_API void WINAPI VB_ClearHdtFile(void);

/* ======== FTP ======== */

/* File exchange with the labeller machines' FTP server ([LM-FTP Setting]).
 * Lists the program files of the machine type into buffer (at least 2048
 * bytes): names each followed by ';', "" when the listing failed; returns
 * the bytes copied with the NUL. */
QVPRTDLL_API int WINAPI VB_GetFTPFileNames(char *buffer);
/* Fetches entry index (from 0) of the last listing into "C:\LM-510\BIN";
 * 1/0. */
QVPRTDLL_API int WINAPI VB_DownLoadFTPFile(int index);
/* Sends the files of folder to the server's folder of this machine; 1/0. */
QVPRTDLL_API BOOL WINAPI VB_UpLoadFTPFile(const char *folder);

/* ======== The driver's events ======== */

/* The driver's label-printed report (prdriver.h: PrintedInfoSt, DoReply1Fn). */
struct PrintedInfoSt;
QVPRTDLL_API void WINAPI DoReply1(struct PrintedInfoSt *info);
/* Resets the print state after an error (kind 2), a warning (kind 8) or an
 * end (kind 0, reason 1 to 4 choosing the text); event is the driver's
 * record of the error or warning (prdriver.h), labeller the code its
 * notice carries. Returns 1. */
struct PrEventSt;
QVPRTDLL_API int WINAPI VB_ClearFlag(int reason, int kind, struct PrEventSt *event, int labeller);
/* The cassette feed was done: clears the request of every labeller and of
 * labeller lab. Returns 0. */
QVPRTDLL_API int WINAPI VB_SetFeedFlag(int lab);
