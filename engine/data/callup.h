// Calling up a database row for the labellers: by row number or by key,
// with the formats of the row switched in format-list mode, the row's call
// code sent to the controller link, its label count taken as the print
// target, and every label redrawn and sent; and the call-out that copies a
// row into a call-out item and its key items.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "inputs.h"
#include "qvprtdll.h"

#define CALLUP_SLOTS           5       // database slots a row can be called for
#define CALLUP_CODE_MAX        99      // bytes of the call-code column read
#define CALLUP_COUNT_MAX       63      // bytes of the print-count column read
#define CALLUP_DEFAULT_CODE    "01"

// The label count of the current call (0 = none).
extern int32_t CallPrintTarget;

// Calls row (from 0) of the open database for slot (0 to 4): 0, or 0xFFFF.
uint16_t CallDbsRecordFnSW(uint16_t slot, int32_t row);
// Opens the slot's database (the first labeller's that names one) as the
// open database, finds the key in its product-code column and calls that
// row. The database is closed again on every path. 0, or 0xFFFF.
uint16_t CallDbsByKeyFnSW(uint16_t slot, const char *key);
// In format-list mode: the labellers' formats named by row of the open
// database put in place (refresh redraws and previews the labels opened).
// 1, or 0 on failure.
BOOL LoadRowFormatsFnBL(int32_t row, int refresh);
// Column (from 0) of row of the open database: at most size - 1 bytes of
// it, terminated (an empty text when nothing can be read).
void ReadCallColumnFnV(int32_t row, uint16_t column, char *buffer, uint32_t size);
// The called row decides the labeller's formats: format-list mode, slot 0.
BOOL IsFormatRowCallFnBL(int labeller, int slot);
// Copies row of each holder's call-out data file into the entry's call-out
// item and its key items, then redraws and sends those labels. 0, or
// 0xFFFF for a negative row.
uint16_t SetCallOutDataFnSW(const InputItemSt *entry, int32_t row);
