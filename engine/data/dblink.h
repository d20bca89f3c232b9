// Record files linked to an outside data source, and the per-item list
// files of look-up databases queried key by key.
#pragma once
#include <windows.h>
#include "macrec.h"

// The file names a data source and at least one column has a source column.
BOOL DbsHasLinkFnBL(const char *path);
// The same, linked for a whole refresh ((link flags & 5) == 1) or for
// queries per key ((link flags & 5) == 4).
BOOL DbsIsLinkKind1FnBL(const char *path);
BOOL DbsIsLinkKind4FnBL(const char *path);
// The list file of look-up item i: its stored path when that already ends
// in ".st4" (result FALSE), else the temporary folder, the stored file's
// name without folder and extension, the first key item number (0 from
// 1000 on) and ".st4" (result TRUE). out takes MAX_PATH bytes.
BOOL GetListFileNameFnBL(MacRecSt *r, int i, char *out);
// The refresh of linked files from their data source is in extdata.h.
#include "extdata.h"
