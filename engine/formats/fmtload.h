// Reading a label format file into a labeller record: the header checks,
// the item table and data, sub-formats, counters and totals, embedded
// pictures, bands and the pre-print buffer.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "macrec.h"

// 1 when the last load was refused because the format needs the machine
// check (set to 0 at the start of every load).
extern uint32_t FmtMachineRefused;
// Sub-formats nest at most this deep below the format being opened.
#define FMT_NESTING_MAX 8

// Sets the record's format path and loads it: 0 loaded, -1 failed (the
// path is then empty).
int16_t OpenFormatFnSW(MacRecSt *r, const char *path);
// Loads the file named in FmtPath: 0, or -1 after the messages.
int16_t LoadFmtFileFnSW(MacRecSt *r);
// A labeller's format replaced by the one at path, loaded into a fresh
// record first: 0 when it is the record's format now; -1 (after the
// messages) leaves the record with the format it had, whole.
int16_t ReplaceFormatFnSW(MacRecSt *r, const char *path);
// Checks the header just read from FmtHandle; may rewrite the file's item
// table once, unless the file is read only (the fix-up then stays in
// memory).
BOOL CheckFmtHeaderFnBL(MacRecSt *r, bool readOnly);
// The path is exactly [Lm-510 Setting] DEFFMTNAME.
BOOL IsDefaultFmtFnBL(const char *path);
// Join items of an item table take their flags in the current form: a join
// with bit 0 takes all five raw bits, one without takes none.
void FixItemFlagsFnV(FmtItemSt *items, int count);
// The same on the table of an open format file (count from the header, at
// most 999), written back in place.
void FixFormatItemFlagsFnV(HFILE file, const FmtHeaderSt *header);
// Whether a format of this path is being loaded by the current chain of
// sub-format loads, and how deep that chain is.
BOOL IsFmtInLoadChainFnBL(const char *path);
int FmtLoadDepthFnI();
