// Database look-up items: the value of one column of the row whose key
// columns hold the values of up to five other items, from a local record
// file or, for a table linked for queries per key, from the item's copy
// filled by one query; or the total of the column over the matching rows.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "dbsfile.h"
#include <string>
#include <utility>
#include <vector>
#include "macrec.h"

#define DBLOOKUP_PATH_SIZE 256

// Computes and stores look-up item i's value: 0 on success, when the item
// is skipped, or when a non-strict item finds no row; -1 on failure.
int16_t DbItemFnI(MacRecSt *r, int i);
// The item's record file path, a stored path beginning with "\" taken in
// the utility library's temp folder (out: DBLOOKUP_PATH_SIZE bytes).
void GetItemDataPathFnV(MacRecSt *r, int i, char *out);
// Both are look-up items with the same valid key count and key items.
BOOL SameDbKeysFnBL(MacRecSt *r, int a, int b);
// Checks the key item numbers (1 to the item count; message 40117 and FALSE
// otherwise) and tells whether a key item's value is blank.
BOOL IsDbKeyEmptyFnBL(MacRecSt *r, int i);
// Clears every later look-up item of the range with the same stored path
// and the same keys.
void ClearDbTwinsFnV(MacRecSt *r, int i, const char *path);
// Row of the file whose key columns hold the key items' values, or -1; a
// copy linked for queries per key is filled by QueryDbItemRowFnI first.
int32_t FindDbItemRowFnI(MacRecSt *r, HFILE file, int i, DbsHeaderSt *header, const DbsFieldSt *fields);
// The query per key of item i into its copy: 0 when rows came, else -1.
int32_t QueryDbItemRowFnI(MacRecSt *r, HFILE file, int i, DbsHeaderSt *header, const DbsFieldSt *fields);
// The total of column over the rows matching item i's keys (all rows of a
// copy, which must hold two or more), printed with width and decimals and
// left-trimmed into out (1001 bytes): 0, or -1 when no total applies.
int16_t SumDbColumnFnSW(MacRecSt *r, HFILE file, const DbsHeaderSt *header, const DbsFieldSt *fields, BOOL copy,
                        int column, int i, char *out, int width, int decimals);

// The columns a call-out item copies a row from: its value column, and for
// each key (a key count of 0 counts as one) the key item number (from 1)
// with its key column, in key order.
struct CallOutColumnsSt {
    std::string value;
    std::vector<std::pair<unsigned, std::string>> keys;
};
BOOL GetCallOutColumnsFnBL(MacRecSt *r, int i, CallOutColumnsSt *out);
