/* Helpers that the TQ3K conversions share: bounded reads of designer
 * bodies, the printer source of a value area, column names and file
 * references in their printer fields. */
#pragma once
#include "tq3kconv.h"
#include "storage.h"

/* Source word of an empty entry made from an item whose value the printer
 * produces. */
#define TQ3K_NONE_PRINTER_SOURCE 0x20

/* Sets the last error to 20075 and gives -1: a value that its printer
 * field cannot hold. */
short Tq3KRefuseFnSW(void);
/* The printer source of a value area for the designer source of the item,
 * or -1 when the source has no value area (the item is then written with
 * source 0 and no body). */
int Tq3KValueSourceFnI(const FmtItemSt *item);
/* Copies the column name at off into a 21-byte printer field; -1 (20075)
 * when it has more than 20 bytes. */
short Tq3KCopyColumnFnSW(const FmtBodyViewSt *body, DWORD off, BYTE *dst);
/* The drive-prefixed form of the reference at off, or of ref, in a 23-byte
 * printer field; -1 (20075) when it does not fit. */
short Tq3KFileRefFnSW(const FmtBodyViewSt *body, DWORD off, const char *ext, char *dst);
short Tq3KNormalizeRefFnSW(const char *ref, const char *ext, char *dst);
