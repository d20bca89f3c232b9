/* Rendering context: head density, display rate, drawing-rules version and
 * the code of the latest drawing failure. */
#pragma once
#include "api.h"

/* Codes of GetErrorCodeFnUW: the reason of the latest drawing failure. */
#define DRWERR_NO_MEMORY       9001  /* no memory for a drawing: a picture being loaded, a symbol */
#define DRWERR_FILE_OPEN       9002  /* a picture file cannot be opened */
#define DRWERR_NOT_BITMAP      9003  /* no "BM" marker and 40-byte information header */
#define DRWERR_COMPRESSED      9004  /* a compressed picture file */
#define DRWERR_CANNOT_ENCODE   9005  /* barcode data that cannot be encoded, or an unknown symbology */

/* Drawing-rules version that selects the widened text-extent rule. */
#define DRAWVER_WIDENED_EXTENT 1026
/* Fix version numbers up to this one keep the older text-extent rule. */
#define FIXVERNO_OLD_EXTENT    451007

/* density: dots per 10 mm (80 for 8 dots/mm, 120 for 12 dots/mm). */
TQDRW_API void WINAPI SetHeadDpmFnV(WORD density);
/* 1.0 copies drawn bitmaps one to one; any other rate stretches the copy. */
TQDRW_API void WINAPI SetDispRateFnV(double rate);
TQDRW_API WORD WINAPI GetErrorCodeFnUW(void);
TQDRW_API void WINAPI SetDrawVersionFnV(INT32 version);
