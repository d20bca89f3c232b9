/* Private to QvDrw: the module context every drawer shares, its checked
 * conversions into dots, the return contract of the drawers and the
 * routine that combines a finished item bitmap with the target. One copy
 * per process and no lock: the host calls the library from one thread. */
#pragma once
#define QVDRW_BUILDING 1
#include "qvdrw.h"
#include "tqlib.h"
#include "dibhelpers.h"
#include "exportboundary.h"

/* The labeller side counts the three colour masks of a BI_BITFIELDS DIB as
 * its colour table (the shared DIB code's argument). */
const DibMasks QV_DIB_MASKS = DIB_MASKS_AS_COLOURS;

struct QvDrwContextSt {
    double    dDispRate;     /* 1.0 printing, the preview zoom otherwise; 0.0 until set */
    double    dHeadDpm;      /* dots per millimetre; 0.0 until set */
    WORD      wLastError;    /* code of the last failure; a success keeps it */
    HINSTANCE hResInstance;  /* QvRes: texts and fill patterns */
    DWORD     dwDrawVersion; /* kept for SetDrawVersionFnV; nothing reads it */
};
extern QvDrwContextSt g_QvDrw;

/* Records the reason of a failing drawer for GetErrorCodeFnUW. The
 * exports' handlers (include/exportboundary.h) record QVERR_NO_MEMORY: what
 * the library's code throws is a failed allocation. */
void SetDrwLastError(WORD code) noexcept;
/* What attaching the library to a process or a thread does: takes the
 * resource library's handle. */
void QvDrwAttach(void);

/* ---- Checked conversions into dots ----------------------------------- */

/* The one conversion of a computed length into 16-bit dots: truncated
 * toward zero; FALSE (and *out untouched) for a value beyond -32768 to
 * 32767, an infinity or not-a-number, so that nothing is ever wrapped. */
BOOL DrwDotsFromDouble(double value, short *out);
/* Any int the same way (an int already in dots). */
BOOL DrwDotsFromInt(long long value, short *out);
/* value in units of 10^-n mm into dots (DrwDmm2DotEx's rule); FALSE beyond
 * 16 bits. */
BOOL DrwDmm2DotChecked(short value, BYTE n, short *out);
/* Micrometres into dots, rounded up: barcode modules and QR Code cells. */
BOOL DrwMicronsToDotsUp(WORD um, short *out);
/* Micrometres into dots, rounded to nearest: PDF417 modules and Data
 * Matrix cells. */
BOOL DrwMicronsToDotsNearest(WORD um, short *out);
/* A length or position in dots at display rate 1 multiplied by the rate
 * for a preview (truncated); FALSE beyond 16 bits or for a rate that is
 * not a finite number. */
BOOL DrwScaleByRate(int dots, short *out);
/* Whether the display rate asks for a stretch: any rate but 1.0, or for QR
 * Code and PDF417 (tolerant) any rate outside 0.99999 to 1.00001. */
BOOL DrwRateStretches(BOOL tolerant);

/* ---- Return contract ------------------------------------------------- */

/* The device rectangle of an item of unturned size width x height anchored
 * at (x, y) and turned by direction quarter turns counter-clockwise (the
 * anchor is the unturned top-left corner). FALSE when a corner leaves 16
 * bits. */
BOOL DrwTurnedRect(int x, int y, int width, int height, int direction, RECT *out);
/* Writes the drawers' result into a body's common head: the anchor in
 * dots and the drawn extent signed so that (x + w, y + h) is the corner
 * diagonally opposite the anchor. FALSE (nothing written) beyond 16 bits. */
BOOL DrwReturnExtent(int x, int y, int width, int height, int direction, int16_t *sX, int16_t *sY,
                     int16_t *sWidth, int16_t *sHeight);

/* ---- From item bitmap to target -------------------------------------- */

/* Whether dc is a memory context drawing into a 1-bit DIB section, as a
 * label's canvas is: such a target takes an item's 1-bit rows straight
 * (a blit between bitmaps of different kinds maps every pixel on its own). */
BOOL DrwDrawsIntoOneBitDib(HDC dc);
/* Whether dc is a memory context drawing into a monochrome device bitmap,
 * as the print engine's label canvases are: a monochrome device bitmap is
 * copied into it as it is, while a bitmap of another kind goes through a
 * conversion of every pixel. */
BOOL DrwDrawsIntoMonoBitmap(HDC dc);

/* How often the row paths drew: a monochrome item's rows ANDed into a 1-bit
 * label (DrwCombineItemBitmap) and a 2-D symbol ANDed from the maker's rows
 * (into a 1-bit DIB section straight, into a monochrome device bitmap
 * through a device bitmap made of them).
 * The library only counts; the tests read the counts to see which path
 * drew, as the fallback blits give the same dots. */
struct DrwRowPathsSt {
    LONG lItemRows;
    LONG lSymbolRows;
};
extern DrwRowPathsSt g_DrwRowPaths;

/* ANDs a monochrome item bitmap (width x height dots, drawn at (x, y) in
 * dots at display rate 1) into the target: stretched to the scaled place
 * when the display rate asks for it (tolerant: QR Code and PDF417), through
 * a packed device-independent bitmap on a raster printer, else copied one
 * to one. FALSE with the last error set when it cannot be done. */
BOOL DrwCombineItemBitmap(HDC target, HBITMAP bitmap, int x, int y, int width, int height, BOOL tolerant,
                          HDC spare = NULL);
// The same for an item's black-on-white bitmap, whatever text and
// background colours an earlier item left on the target (put back after).
// spare: a memory context of the caller's with no bitmap of its own
// selected, which the copy takes instead of making one.
BOOL DrwCombineBlackOnWhite(HDC target, HBITMAP bitmap, int x, int y, int width, int height, BOOL tolerant,
                            HDC spare = NULL);
