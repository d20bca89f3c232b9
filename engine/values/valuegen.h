// What the item value generators (generators.cpp), the copies and joins
// (itemjoin.cpp) and the function items (funcitem.cpp) share.
#pragma once
#include <windows.h>
#include <stddef.h>
#include "macrec.h"

// Room for a number formatted with up to nine decimals: a double's integer
// part has at most 309 digits.
#define VALUE_NUMBER_TEXT 400

// y rounded to a whole number by a ROUND_ mode: half away from zero,
// toward zero, away from zero; other modes leave y as it is.
double RoundByModeFnD(double y, int mode);
// x with d decimals (0 to 9; "%.<d>lf") into out; returns out. A value
// that is not finite is written as 0.
char *FormatDecimalsFnPCH(double x, int decimals, char *out, size_t size);
// A numbered message of a value error, shown only while the record prints
// with StopOnError set; extra: the item index.
void ValueErrorMessageFnV(const MacRecSt &rec, UINT id, int i);
// The message at once, with the item index as its extra text (none for a
// negative index).
void ItemMessageFnV(UINT id, int i);
// The first part of item i's value buffer: the text that is drawn (for a
// barcode the data, for a shifted date the date); "" when it has none.
const char *ItemFirstPartFnPCH(MacRecSt &rec, int i);

// The label time of a value pass, from the clock: the value pass sets it
// before its first item, so every date of one pass shows the same instant.
void SetLabelTimeFnV();
// Bit 0x200 of CondFlags: date items stay empty while it is set.
void SetDateBlankFlagFnV(BOOL on);
