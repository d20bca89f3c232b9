/* Rss.dll: GS1 DataBar symbols written as 1-bit BMP pictures.
 *
 * Every maker takes the barcode item, the path of the picture file to
 * write over, the picture kind (1, an uncompressed BMP; nothing else is
 * made) and the zero-terminated data, and returns one of the RSS_ results.
 * Each entry point makes its own form; only RSS14FnSW reads the item's
 * symbology byte: 16 (the labeller's code) asks for the truncated form, the
 * omnidirectional symbol with a least row of 13 modules.
 *
 * The item's sizes, in dots:
 *   sDataBarParam1    the module width, 1 to RSS_MAX_MODULE.
 *   sDataBarParam2    the height of each row of bars where the form lets
 *                     rows grow (omnidirectional, stacked omnidirectional,
 *                     limited, expanded); 0, or less than the form's least
 *                     height in modules, gives that least height (33, 33,
 *                     10 and 34 modules). The stacked form keeps its rows of
 *                     5 and 7 modules. Negative is refused.
 *   sDataBarParam3    not used.
 *   wDataBarSegments  the expanded form's segments per row: an even number
 *                     from 2 to 22 stacks the symbol in rows of that many
 *                     segments; anything else makes one row.
 * Separator rows are one module high.
 *
 * Data: the four fixed forms take the 13 digits of an item number without
 * its check digit (the maker computes it; the limited form takes only
 * indicator digits 0 and 1), or the 14 digits with their check digit, which
 * must be right; either may follow "(01)". The expanded form takes an
 * element string: application identifiers and their values, with a GS byte
 * (0x1D) where a value of variable length ends before another identifier;
 * data starting with '(' is read as identifiers in parentheses ("(01)...
 * (10)...") and made into that element string. An item number (01) at its
 * start is compressed without its check digit, which must therefore be
 * right: an item number that is not 14 digits with their check digit is
 * refused as data the form cannot take.
 *
 * stdcall, undecorated names. Plain C: the header compiles as C and as
 * C++. */
#pragma once
#include <windows.h>
#include "itembody.h"

#ifdef RSS_BUILDING
#define RSS_API __declspec(dllexport)
#else
#define RSS_API __declspec(dllimport)
#endif

/* Results of the makers. */
#define RSS_OK            0
#define RSS_FAILED        (-1) /* anything else */
#define RSS_BAD_DATA      (-2) /* characters or a length the form cannot take */
#define RSS_OUT_OF_RANGE  (-3) /* a limited indicator above 1, expanded data too long */
#define RSS_BAD_SIZE      (-4) /* unusable size values */
#define RSS_NOT_WRITTEN   (-5) /* the picture file could not be written */

#define RSS_PICTURE_BMP   1
#define RSS_MAX_MODULE    64

#ifdef __cplusplus
extern "C" {
#endif

RSS_API short WINAPI RSS14FnSW(BarcodeItemSt *item, const char *path, short kind, const char *data);
RSS_API short WINAPI RSS14SFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data);
RSS_API short WINAPI RSS14SOFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data);
RSS_API short WINAPI RSSLimFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data);
RSS_API short WINAPI RSSExpFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data);

#ifdef __cplusplus
}
#endif
