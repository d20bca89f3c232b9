/* Records of the printer driver interface that several modules share.
 * The printer server fills PrPrintDataSt for its format conversions; the
 * labeller engine and its driver pass the same record with every request. */
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include "recordcheck.h"

#pragma pack(push, 1)
/* Printer data record: what a conversion or a print request needs to know
 * about the printer. */
struct PrPrintDataSt {
    uint16_t wPrinterType;  /* PRT_TYPE_ value (or a labeller type id) */
    uint16_t wTypeParam;    /* type field 1, from a hexadecimal setting */
    uint16_t wDensity;      /* head density in dots per 10 mm (80 or 120) */
    uint16_t wPara1;        /* parameter 1 */
    uint16_t wPara2;        /* parameter 2 */
    uint16_t wMaxWidth;     /* width limit (maximum label width) */
    uint16_t wPara3;        /* parameter 3 */
    uint16_t wFlags;        /* low 14 bits from the settings, top two bits the caller's */
    uint8_t  byA;           /* byte A (reserved on the labeller side) */
    uint8_t  byB;           /* byte B (the labeller index on the labeller side) */
    uint16_t wExtraPara;    /* extra parameter */
};
#pragma pack(pop)

static_assert(sizeof(PrPrintDataSt) == 20, "PrPrintDataSt size");
static_assert(offsetof(PrPrintDataSt, wTypeParam) == 2, "PrPrintDataSt.wTypeParam");
static_assert(offsetof(PrPrintDataSt, wDensity) == 4, "PrPrintDataSt.wDensity");
static_assert(offsetof(PrPrintDataSt, wPara1) == 6, "PrPrintDataSt.wPara1");
static_assert(offsetof(PrPrintDataSt, wPara2) == 8, "PrPrintDataSt.wPara2");
static_assert(offsetof(PrPrintDataSt, wMaxWidth) == 10, "PrPrintDataSt.wMaxWidth");
static_assert(offsetof(PrPrintDataSt, wPara3) == 12, "PrPrintDataSt.wPara3");
static_assert(offsetof(PrPrintDataSt, wFlags) == 14, "PrPrintDataSt.wFlags");
static_assert(offsetof(PrPrintDataSt, byA) == 16, "PrPrintDataSt.byA");
static_assert(offsetof(PrPrintDataSt, byB) == 17, "PrPrintDataSt.byB");
static_assert(offsetof(PrPrintDataSt, wExtraPara) == 18, "PrPrintDataSt.wExtraPara");

/* Bits of wFlags that belong to the caller, not to the settings. */
#define PRDATA_FLAGS_SETTINGS_MASK 0x3FFF

/* ---- The labeller driver's interface -------------------------------------
 * Everything below crosses the seam between the print engine QvPrtDll.dll
 * and its driver plug-in QVPRVTR.dll. Every entry point is stdcall with an
 * undecorated name; a labeller argument is an index 0 to 3 in its low byte.
 * The printer types a driver offers are PRT_TYPE_LM510_200, _300 and LL
 * (fmtfile.h); the window messages are the engine's (qvprtdll.h). */
struct FmtHeaderSt;

#define PR_LABELLERS 4

#pragma pack(push, 1)

/* What a driver is: filled by QvPrGetDriverSpec, whose caller sets the size
 * field first. */
typedef struct PrDriverSpecSt {
    uint32_t dwSize;               /*  0 PR_DRIVER_SPEC_SIZE, set by the caller */
    uint32_t dwReserved4;          /*  4 0 */
    uint32_t dwReserved8;          /*  8 0 */
    uint32_t dwPrinterCount;       /* 12 printer types the driver offers */
} PrDriverSpecSt;
#define PR_DRIVER_SPEC_SIZE 16

/* One printer type the driver offers: QvPrGetPrinterSpec (record, index). */
typedef struct PrPrinterSpecSt {
    uint32_t dwSize;               /*   0 PR_PRINTER_SPEC_SIZE, set by the caller */
    uint32_t dwTypeId;             /*   4 PRT_TYPE_ value */
    char     szName[256];          /*   8 e.g. "LM-510(200dpi)" */
    uint16_t wDpiX;                /* 264 200 or 300 */
    uint16_t wDpiY;                /* 266 as wDpiX */
} PrPrinterSpecSt;
#define PR_PRINTER_SPEC_SIZE 268

/* The label-printed report the driver hands DoReply1, one per frame. */
typedef struct PrintedInfoSt {
    char    isNotCountPack;        /* 0 '0': the label counts toward the quantity */
    char    cNearEnd;              /* 1 '1': the label supply is near its end */
    char    cReserved;             /* 2 copied from the frame */
    char    szFedLength[4];        /* 3 decimal digits: printed length in dots */
    uint8_t PrinterNo;             /* 7 labeller index 0 to 3 */
} PrintedInfoSt;

/* The record behind most WM_EX_PRTEVENT messages (on the sender's stack). */
typedef struct PrEventSt {
    uint8_t bCode;                 /*   0 labeller, + 10 cassette, + 20 status report */
    char    szText[511];           /*   1 NUL-terminated message text */
} PrEventSt;

/* Paste settings, sent as they are (signs PASTE_SIGN_). */
typedef struct PasteSettingSt {
    int32_t lSign1;                /*  0 */
    int32_t lValue1;               /*  4 0 to 9999 */
    int32_t lSign2;                /*  8 */
    int32_t lValue2;               /* 12 */
    int32_t lSign3;                /* 16 */
    int32_t lValue3;               /* 20 */
    int32_t lConveySpeed;          /* 24 0 to 9999 */
    int32_t lFlag;                 /* 28 0, 1 or 2 */
} PasteSettingSt;
#define PASTE_SIGN_PLUS   0
#define PASTE_SIGN_MINUS  1
#define PASTE_SIGN_UNUSED 2

/* A head check's second text: the labeller and a message. */
typedef struct HeadCheckResultSt {
    uint8_t bLabeller;             /* 0 */
    char    szText[511];           /* 1 */
} HeadCheckResultSt;

/* Replies handed to the callers as the labeller sent them. */
typedef struct SensorDataSt {
    uint8_t bUntouched[2];         /*  0 left as the caller had them */
    char    cData[18];             /*  2 the 18 characters of the sensor reply */
} SensorDataSt;

typedef struct LinerLessSensorSt {
    char cData[12];                /* the 12 characters of the liner-less sensor reply */
} LinerLessSensorSt;

typedef struct CounterRequestSt {
    int32_t lMode;                 /* 0 COUNTER_REQ_ */
    char    cCounter[7];           /* 4 sent with COUNTER_REQ_SET, returned by every reply */
} CounterRequestSt;
#define COUNTER_REQ_READ  0
#define COUNTER_REQ_RESET 1
#define COUNTER_REQ_SET   2

/* The first 79 characters of the short tag reply or 88 of the long one. */
typedef struct RfidDataSt {
    char cData[88];
} RfidDataSt;
#define RFID_DATA_SHORT 79

/* Buffer of the all-sensor reply. */
#define PR_ALL_SENSOR_SIZE 32

/* A rectangle of a partial bitmap, in dots, right and bottom inclusive. */
typedef struct PrRectSt {
    int32_t lLeft;
    int32_t lTop;
    int32_t lRight;
    int32_t lBottom;
} PrRectSt;

/* The driver's own copy of the print parameters of one labeller. */
typedef struct PrPara2St {
    uint8_t       bReserved0[8];   /*    0 */
    uint8_t       bHeader[1024];   /*    8 copy of the format header */
    PrPrintDataSt dataA;           /* 1032 */
    PrPrintDataSt dataB;           /* 1052 */
    uint32_t      dwExtra;         /* 1072 */
    int32_t       lOffsetX;        /* 1076 */
    int32_t       lOffsetY;        /* 1080 */
} PrPara2St;

#pragma pack(pop)

/* The print parameters that go with a request, built on the caller's stack
 * for one call (natural alignment). */
typedef struct PrParaSt {
    uint32_t             dwKind;       /*  0 1 */
    uint32_t             dwReserved;   /*  4 0 */
    struct FmtHeaderSt  *pHeader;      /*  8 the labeller's copy of its format header */
    PrPrintDataSt       *pDataA;       /* 12 request record A */
    PrPrintDataSt       *pDataB;       /* 16 printer record B */
    uint32_t             dwExtra;      /* 20 carried along */
    int32_t              lOffsetX;     /* 24 print position offsets */
    int32_t              lOffsetY;     /* 28 */
    uint8_t              bContinuous;  /* 32 1 while printing continuously */
} PrParaSt;

/* Request and result of a thermal head check, allocated zeroed by the
 * engine (natural alignment). */
typedef struct HeadCheckSt {
    int32_t lMode;                 /*  0 0, 1 or 2 */
    int32_t lValue1;               /*  4 0 to 9999 */
    int32_t lValue2;               /*  8 0 to 9999 */
    int32_t lKind;                 /* 12 0 to 3 */
    int32_t lFlag;                 /* 16 0 or 1 */
    char    cResult;               /* 20 '1' head fault, '9' other fault */
    char    cResultValue[4];       /* 21 decimal digits */
    uint8_t bCleared;              /* 25 */
    uint8_t bLockOnFault;          /* 26 1: a fault blocks test prints */
} HeadCheckSt;

/* The rectangles of a partial bitmap (QvPrSendBmpData). */
typedef struct PrRectListSt {
    int32_t   lCount;
    PrRectSt *pRects;
} PrRectListSt;

RECORD_SIZE(PrDriverSpecSt, PR_DRIVER_SPEC_SIZE);
RECORD_OFFSET(PrDriverSpecSt, dwPrinterCount, 12);
RECORD_SIZE(PrPrinterSpecSt, PR_PRINTER_SPEC_SIZE);
RECORD_OFFSET(PrPrinterSpecSt, dwTypeId, 4);
RECORD_OFFSET(PrPrinterSpecSt, szName, 8);
RECORD_OFFSET(PrPrinterSpecSt, wDpiX, 264);
RECORD_OFFSET(PrPrinterSpecSt, wDpiY, 266);
RECORD_SIZE(PrintedInfoSt, 8);
RECORD_OFFSET(PrintedInfoSt, szFedLength, 3);
RECORD_OFFSET(PrintedInfoSt, PrinterNo, 7);
RECORD_SIZE(PrEventSt, 512);
RECORD_SIZE(PasteSettingSt, 32);
RECORD_OFFSET(PasteSettingSt, lConveySpeed, 24);
RECORD_SIZE(HeadCheckResultSt, 512);
RECORD_SIZE(SensorDataSt, 20);
RECORD_OFFSET(SensorDataSt, cData, 2);
RECORD_SIZE(LinerLessSensorSt, 12);
RECORD_SIZE(CounterRequestSt, 11);
RECORD_OFFSET(CounterRequestSt, cCounter, 4);
RECORD_SIZE(RfidDataSt, 88);
RECORD_SIZE(PrRectSt, 16);
RECORD_SIZE(PrPara2St, 1084);
RECORD_OFFSET(PrPara2St, bHeader, 8);
RECORD_OFFSET(PrPara2St, dataA, 1032);
RECORD_OFFSET(PrPara2St, dataB, 1052);
RECORD_OFFSET(PrPara2St, dwExtra, 1072);
RECORD_OFFSET(PrPara2St, lOffsetY, 1080);
RECORD_SIZE(PrParaSt, 36);
RECORD_OFFSET(PrParaSt, pHeader, 8);
RECORD_OFFSET(PrParaSt, pDataA, 12);
RECORD_OFFSET(PrParaSt, pDataB, 16);
RECORD_OFFSET(PrParaSt, dwExtra, 20);
RECORD_OFFSET(PrParaSt, lOffsetX, 24);
RECORD_OFFSET(PrParaSt, lOffsetY, 28);
RECORD_OFFSET(PrParaSt, bContinuous, 32);
RECORD_SIZE(HeadCheckSt, 28);
RECORD_OFFSET(HeadCheckSt, cResult, 20);
RECORD_OFFSET(HeadCheckSt, cResultValue, 21);
RECORD_OFFSET(HeadCheckSt, bCleared, 25);
RECORD_OFFSET(HeadCheckSt, bLockOnFault, 26);
RECORD_SIZE(PrRectListSt, 8);

/* PrParaSt.dwKind of a print request. */
#define PRPARA_KIND_REQUEST 1
/* Header fields a labeller initialised without parameters starts with. */
#define PRPARA_DEFAULT_WIDTH  700
#define PRPARA_DEFAULT_LENGTH 800
#define PRPARA_DEFAULT_SIDE82 0
#define PRPARA_DEFAULT_SIDE84 20

/* Events the driver sends (WM_EX_PRTEVENT, code in wParam). */
#define PRTEV_GET_BITMAP        0   /* lParam labeller; answered with the label bitmap */
#define PRTEV_ERROR             2
#define PRTEV_CLEAR_MESSAGE     3
#define PRTEV_SHUTDOWN          4   /* lParam 0 */
#define PRTEV_NOTICE            5
#define PRTEV_LABELLER_MESSAGE  6
#define PRTEV_SLOT9_TEXT        7
#define PRTEV_WARNING           8
#define PRTEV_NOTIFY13          9   /* lParam points to a 32-bit labeller index */
#define PRTEV_SLOT14_TEXT       10
#define PRTEV_PRINT_START       11
#define PRTEV_LINK_DOWN         12  /* lParam 0; posted to labeller 0's window */
#define PRTEV_OFFLINE           13  /* lParam 0 */
#define PRTEV_PRINT_END         14
#define PRTEV_FEED_DONE         15
#define PRTEV_AUX_OFF           16
#define PRTEV_AUX_ON            17
#define PRTEV_ALARM_1           18
#define PRTEV_ALARM_2           19  /* alarms 2 to 7: lParam a record, or 0 */
#define PRTEV_ALARM_3           20
#define PRTEV_ALARM_4           21  /* lParam points to the head-check request values */
#define PRTEV_ALARM_5           22
#define PRTEV_ALARM_6           23
#define PRTEV_ALARM_7           24
#define PRTEV_PASTE_LEVEL       25  /* lParam the conveyor speed level 1 to 5 */
#define PRTEV_NEED_FEED         26
#define PRTEV_MESSAGE_60142     27
#define PRTEV_NOTIFY52          28
#define PRTEV_NOTIFY53          29
#define PRTEV_LINERLESS_STOP    30
#define PRTEV_NOTIFY32          31  /* lParam 0 */
/* Offsets added to the labeller in PrEventSt.bCode. */
#define PRTEV_CODE_CASSETTE     10
#define PRTEV_CODE_STATUS       20

/* Option codes of QvPrIoControl (labeller, code, value, ignored). */
#define PRIO_GET_MAINT79        0x0200
#define PRIO_GET_LABELLER_MODE  0x0400
#define PRIO_GET_OPTION_MACHINE 0x0800
#define PRIO_SET_STATE_CHAR     0x1000
#define PRIO_CLEAR_HEAD_ERROR   0x2000
#define PRIO_SET_300DPI         0x4000
#define PRIO_SET_ENABLE         0x8000

/* Results of the print entry points. */
#define PRRES_OK          0x0000
#define PRRES_FAILED      0xFFFF
#define PRRES_TEST_REFUSED 0xFFFE

/* The entry points the engine looks up by name, in the order of its table
 * (slot 29 is never bound). */
typedef int  (WINAPI *QvPrGetDriverSpecFn)(PrDriverSpecSt *info);
typedef int  (WINAPI *QvPrGetPrinterSpecFn)(PrPrinterSpecSt *info, int index);
typedef int  (WINAPI *QvPrInitPrinterFn)(int labeller, PrParaSt *para);
typedef int  (WINAPI *QvPrClosePrinterFn)(int labeller);
typedef int  (WINAPI *QvPrIsPrintReadyFn)(int labeller);
typedef int  (WINAPI *QvPrIsPrintFinishedFn)(int labeller, int a, int b);
typedef int  (WINAPI *QvPrGetPrintErrorFn)(int labeller, int a, int b);
typedef int  (WINAPI *QvPrPrintNotifyFn)(int labeller, int kind, const char *text);
typedef int  (WINAPI *QvPrGetPrintDataFn)(int labeller, PrPrintDataSt *data);
typedef int  (WINAPI *QvPrCondDlgCBFn)(int a, UINT message, int b, int c, int d);
typedef int  (WINAPI *QvPrPrinterSetupFn)(int a, int b, int c);
typedef int  (WINAPI *QvPrWaitPrintFinishedFn)(int labeller, int a);
typedef int  (WINAPI *QvPrStartPrintFn)(int labeller);
typedef int  (WINAPI *QvPrStopPrintFn)(int labeller);
typedef int  (WINAPI *QvPrFeedLabelFn)(int labeller, PrParaSt *para, int noNotice);
typedef int  (WINAPI *QvPrIoControlFn)(int labeller, int code, char *value, int ignored);
typedef WORD (WINAPI *QvPrPrintOneLabelFn)(int labeller, int a, int b, PrParaSt *para);
typedef int  (WINAPI *QvPrSetMainWndFn)(HWND window, UINT message);
typedef int  (WINAPI *QvPrCallCodeFn)(int labeller, PrParaSt *para, HBITMAP bitmap, int ignored);
typedef int  (WINAPI *QvPrSendBmpDataFn)(int labeller, HBITMAP bitmap, int ignored, PrRectListSt *rects,
                                         int print);
typedef int  (WINAPI *QvPrSendLabelStartCommandFn)(int labeller, int flag);
typedef int  (WINAPI *QvPrSendTimeStartCommandFn)(int labeller);
typedef int  (WINAPI *QvPrSendClearDataCommandFn)(int labeller);
typedef int  (WINAPI *QvPrSendStopPrintCommandFn)(int labeller);
typedef WORD (WINAPI *QvPrPrintTestLabelFn)(int labeller, int mode, HBITMAP bitmap, PrParaSt *para);
typedef int  (WINAPI *QvPrThermalHeadCheckFn)(int labeller, HeadCheckSt *request, HeadCheckResultSt *result1,
                                              HeadCheckResultSt *result2);
typedef int  (WINAPI *QvPrSetSocketStautsFn)(int state);
typedef int  (WINAPI *QvPrSendPasteSettingFn)(int labeller, const char *format, const char *database,
                                              const char *product, int ignored, int useStored);
typedef WORD (WINAPI *QvPrGetPrintTypeFn)(int labeller);
typedef int  (WINAPI *QvSendLabelDataCommandFn)(int labeller, PrParaSt *para);
typedef char (WINAPI *QvPrGetLineLessPrePrintFn)(int labeller);
typedef int  (WINAPI *QvPrGetErrorStatusFn)(int kind);
typedef void (WINAPI *QvPrClearErrorStatusFn)(int kind);

/* The seven functions the engine links when it is loaded (import library
 * made from engine/imports/driver-loadtime.imports). */
typedef int  (WINAPI *QvPrPasteSettingFn)(int labeller, PasteSettingSt *setting);
typedef void (WINAPI *SetMacnoForScannerFn)(const char flags[4]);
typedef int  (WINAPI *QvPrIsNearEndFn)(int labeller);
typedef int  (WINAPI *QvPrShutDownFn)(void);
typedef int  (WINAPI *QvPrSetPrtParaFn)(int labeller, PrParaSt *para, int sizeOnly);

/* The engine's export the driver calls for every label-printed frame. */
typedef void (WINAPI *DoReply1Fn)(PrintedInfoSt *info);

#if defined(QVPRVTR_BUILDING)
#define PRDRIVER_API extern "C"
#else
#define PRDRIVER_API extern "C" __declspec(dllimport)
#endif
PRDRIVER_API int  WINAPI QvPrPasteSetting(int labeller, PasteSettingSt *setting);
PRDRIVER_API void WINAPI SetMacnoForScanner(const char flags[4]);
PRDRIVER_API int  WINAPI QvPrIsNearEnd(int labeller);
PRDRIVER_API int  WINAPI QvPrSendPasteSetting(int labeller, const char *format, const char *database,
                                              const char *product, int ignored, int useStored);
PRDRIVER_API int  WINAPI QvPrShutDown(void);
PRDRIVER_API char WINAPI QvPrGetLineLessPrePrint(int labeller);
PRDRIVER_API int  WINAPI QvPrSetPrtPara(int labeller, PrParaSt *para, int sizeOnly);
