// Value buffers of a loaded format and the redraw classes of its items: the
// set-up that hands every item its part of the record's value pool, ties
// database items to their columns and prepares the look-up databases, and
// the classes that say which items change from one label to the next.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "dbsfile.h"
#include "macrec.h"

// 1 while the front end's open call opens a format (linked look-up
// databases are refreshed from their source only then).
extern uint32_t FmtOpening;

// Column code of an item without a database column.
#define CALLOUT_NO_COLUMN 0x20FF
// Column descriptor flags carried into the high byte of a column code.
#define CALLOUT_CODE_FLAGS (DBS_FF_LOOKUP | 0x20)
#define CALLOUT_CODE_READONLY 0x2000
// Redraw class bits.
#define REDRAW_EVERY_LABEL 0x01
#define REDRAW_BY_TIME     0x02
#define REDRAW_CHANGE_MASK 0x03
#define REDRAW_DRAW_FAILED 0x04
#define REDRAW_OVERLAPPED  0x08
// Look-up items take at most five keys.
#define LOOKUP_KEYS_MAX    5
#define LOOKUP_AT_KEYS     128
#define LOOKUP_AT_DBPATH   169
#define LOOKUP_KEY_NAME_SIZE 32

// 0, or -1 after a message (IsLoaded is then 0).
int16_t SetupCalloutFnSW(MacRecSt *r);
void ComputeRedrawClassesFnV(MacRecSt *r);
// Change class of item number j (1-based; 0 or beyond the table gives 0).
// With class 1 *acc becomes 1; with class 2 it becomes 2 only while its low
// nibble is 0.
int GetRedrawClassFnI(MacRecSt *r, int j, uint8_t *acc);
// Whether look-up item i is due for a look-up: a key item changed since the
// last one, or the value still is what that look-up gave.
BOOL DbKeyChangedFnU(MacRecSt *r, int i);
// The key item numbers of look-up item i (five) and the column index of each
// key name among fields (the caller fills columns with -1 first).
BOOL MapItemColumnsFnBL(MacRecSt *r, int i, int *keyItems, int *columns, int fieldCount, const DbsFieldSt *fields);
// A text item of a database slot whose column carries references.
BOOL IsRefTextItemFnBL(MacRecSt *r, int i, int skipFlagged);
// Key count of look-up item i (body byte 70, bits 0-2); 0 when no body.
int LookupKeyCountFnI(MacRecSt *r, int i);

// What a kind's value buffer takes after its first part: a barcode's second
// part (the value as the format gives it), a shifted date's day offset, the
// step of a serial or pack quantity, a total's sum, the key values and the
// value of a look-up's last look-up, a printer value's copy of its item.
size_t BarcodeExtraFnU(MacRecSt *r, int i);
size_t ShiftDateExtraFnU(MacRecSt *r, int i);
size_t StepExtraFnU(MacRecSt *r, int i);
size_t TotalExtraFnU(MacRecSt *r, int i);
size_t LookupExtraFnU(MacRecSt *r, int i);
size_t PrintValueExtraFnU(MacRecSt *r, int i);
