/* Private to TQDrw: the module-wide rendering state and the conversions to
 * dots that every drawing operation shares. One copy per process, no lock:
 * the host calls the library from one thread at a time. */
#pragma once
#define TQDRW_BUILDING 1
#include "tqdrw.h"
#include "tqlib.h"
#include "exportboundary.h"

/* The debug-log traces that the drawing code writes (s_printd) are fixed
 * texts: the printers' logs have always carried them in this form, log
 * readers look for them and the tests compare them byte for byte. Many name
 * functions and fields that exist nowhere in this code ("DReadCode",
 * "DrawBar", "DDFT", "InfoPST->NumUW==0", "bad Angel", "Kenji", "Roma"):
 * they are not slips to correct, and a trace keeps its text when the code
 * around it is renamed or moved. */

struct DrwContextSt {
    double    dHeadDpm;       /* head density, dots per millimetre (0.0 until set) */
    double    dDispRate;      /* display rate (0.0 until set; 1.0 is print size) */
    WORD      wErrorCode;     /* latest failure, never reset */
    INT32     nDrawVersion;   /* [System Data] DrawVer, or SetDrawVersionFnV */
    DWORD     dwFixVerNo;     /* [System Data] FixVerNo */
    HINSTANCE hInstance;      /* this library */
};
extern DrwContextSt g_Drw;

/* What attaching the library to a process does: keeps the instance handle
 * and reads DrawVer and FixVerNo from [System Data] of the settings file. */
void DrwProcessAttach(HINSTANCE self);
/* What the library's unloading frees: the kept font files and settings. */
void DrwProcessDetach(void);

/* Records the reason of a failing drawing call for GetErrorCodeFnUW
 * (DRWERR_ codes of tqdrw/context.h). */
void SetDrwErrorCode(WORD code) noexcept;

/* Tenths of a millimetre to dots at the head density, rounded half away
 * from zero. */
short DmmToDots(short v);
/* A length with n decimals of a millimetre to dots: the rounding term
 * shrinks with n (0.5 dots for n = 1, 0.05 dots for n = 2). */
short DecimalToDots(short v, BYTE n);
/* Bar module width in micrometres to whole dots, rounded up; the
 * intermediate sum is kept in 16 bits, as the printers do. */
WORD BarModuleDots(WORD um);
/* Module size of QR Code and PDF417 symbols in micrometres to dots, rounded
 * half up. */
int Code2DModuleDots(WORD um);
