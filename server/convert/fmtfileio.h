/* The server's routines on label format files (fmtfile.h): reading, writing
 * and the rewrite that cuts the folders off picture paths. */
#pragma once
#include <windows.h>
#include "fmtfile.h"

/* Reads header, item table and item data area. 0, or -1 with the last
 * error: the system error code when the file cannot be opened, 20077 for a
 * short read, 20079 for a header that is not acceptable, 20075 when the
 * items or the data exceed the capacities. */
short ReadZolFmtFileFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, UINT itemCapacity,
                         BYTE *data, DWORD dataCapacity);
/* Writes a version '3' file: sets the signature, the version and the total
 * size in the caller's header, then header, items and data. 0 or -1. */
short WriteZolFmtFileFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data);
/* The same with the version character given ('3' or '4'). */
short WriteZolFmtFileVerFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data,
                             char version);
/* Rewrites source into target with every fixed picture path reduced to its
 * file name and without embedded pictures. 0 or -1; a file with an item
 * body outside its data area is refused (20079). */
short StripFmtImagePathFnSW(const char *source, const char *target);
/* The body of an item when it lies wholly inside the item data area, else
 * NULL. */
BYTE *GetFmtItemBodyFnPUB(const FmtHeaderSt *hdr, const FmtItemSt *item, BYTE *data);
