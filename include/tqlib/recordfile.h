/* Database record files: loading the header and field table, the empty
 * structure copy, the history status codes. */
#pragma once
#include "api.h"
#include "../dbsfile.h"

TQLIB_API HFILE WINAPI LoadDbsInfoFnHF(const char *path, DbsHeaderSt *header, WORD mode);
TQLIB_API INT32 WINAPI LoadDbsListFnV(HFILE file, const DbsHeaderSt *header, DbsFieldSt *fields);
TQLIB_API short WINAPI CopyDbsStructToTmpFileFnSW(const char *src, const char *dst);
TQLIB_API BOOL WINAPI GetHstStatusFnBL(char *status, char *kind);
