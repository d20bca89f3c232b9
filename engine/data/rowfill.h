// Filling a labeller's database items from a row of the open database.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "dbops.h"
#include "macrec.h"

// Copies row (from 0) of db into the items of database slot (0 to 2) of
// labeller record r: plain, looked-up and reference columns and record
// numbers, the slot's counter block, the print quantity, the quantity and,
// for slots 0 and 1, the next slot's database name.
void FillItemsFromRowFnV(MacRecSt *r, const OpenDbViewSt &db, int slot, int32_t row);
