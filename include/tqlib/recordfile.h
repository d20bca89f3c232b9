/* Database record files: loading the header and field table, the empty
 * structure copy, the history status codes, and whether a label item adds
 * an index column to the history. */
#pragma once
#include "api.h"
#include "../dbsfile.h"
#include "../fmtfile.h"

TQLIB_API HFILE WINAPI LoadDbsInfoFnHF(const char *path, DbsHeaderSt *header, WORD mode);
TQLIB_API INT32 WINAPI LoadDbsListFnV(HFILE file, const DbsHeaderSt *header, DbsFieldSt *fields);
TQLIB_API short WINAPI CopyDbsStructToTmpFileFnSW(const char *src, const char *dst);
TQLIB_API BOOL WINAPI GetHstStatusFnBL(char *status, char *kind);
/* 1 when item `index` of a label format's item table is an end item whose
 * body (in itemData at the item's body offset) has byte 8 set and 1 or 2 in
 * the low three bits of its first word. The first argument is not used. */
TQLIB_API BOOL WINAPI NeedAddIndexInHstFnBL(void *unused, const FmtItemSt *items, const BYTE *itemData,
                                            WORD index);
