/* The drawing context of the labeller-side renderer: display rate, head
 * density, the code of the last failure and the drawing version, and the
 * conversions of tenths and hundredths of a millimetre into dots. */
#pragma once
#include "api.h"

/* Codes of GetErrorCodeFnUW: message numbers of the labeller-side resource
 * set (texts in QvRes). A success leaves the code as it was. */
#define QVERR_NO_MEMORY        40003  /* an allocation of memory failed */
#define QVERR_FILE_OPEN        40004  /* opening a picture file failed */
#define QVERR_NOT_BMP          40005  /* no BMP with a 40-byte information header */
#define QVERR_COMPRESSED       40006  /* a compressed BMP */
#define QVERR_CODE_FAILED      40007  /* making a barcode or 2-D code failed */
#define QVERR_BMP_READ         40015  /* reading a BMP file in full failed */
#define QVERR_BMP_WRITE        40016  /* writing a BMP file in full failed */
#define QVERR_INCLUDE_MISSING  40047  /* a file named in 2-D code data is missing */
#define QVERR_JPEG             40175  /* the JPEG decoder failed */
#define QVERR_GIF              40176  /* the GIF decoder failed */
#define QVERR_DATABAR_FIRST    40404  /* a GS1 DataBar maker failed with -2 (to 40407 for -5) */

/* rate: 1.0 when printing, the preview zoom otherwise. */
QVDRW_API void WINAPI SetDispRateFnV(double rate);
/* density: dots per 10 mm (80 for 8 dots/mm, 120 for 12 dots/mm). */
QVDRW_API void WINAPI SetHeadDpmFnV(WORD density);
QVDRW_API WORD WINAPI GetErrorCodeFnUW(void);
/* Kept; nothing reads it. */
QVDRW_API void WINAPI SetDrawVersionFnV(DWORD version);

/* value in units of 10^-n mm to dots at the head density: truncated after a
 * bias of 5 / 10^n toward the value's sign (half a dot for n = 1, 0.05 dots
 * for n = 2). A result beyond 16 bits comes back as -32768 or 32767. */
QVDRW_API short WINAPI DrwDmm2DotEx(short value, BYTE n);
/* DrwDmm2DotEx with n = 1: tenths of a millimetre, half away from zero. */
QVDRW_API short WINAPI DrwDmm2Dot(short value);
