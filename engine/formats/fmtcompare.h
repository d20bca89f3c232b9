// Queries on the format loaded in a labeller record: whether another format
// has the same label size and layout, and the column names of one database
// slot's items.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "macrec.h"

#define FMT_COMPARE_TEXT_SIZE 80

// 0 same (or nothing loaded), 1 different (text, at least 80 bytes, says
// the other format's size), -1 the other format cannot be loaded.
int16_t CompareFormatSizeFnSW(MacRecSt *r, const char *path, char *text);
// Appends "name," for every item of database slot (0 to 2) to text, which
// holds size bytes; 1 when at least one name was appended. A name that does
// not fit whole is not appended.
uint32_t GetDbSlotItemNamesFnBL(MacRecSt *r, int slot, char *text, size_t size);
// The column names of database slot (0 to 2) that the format's items read,
// one entry per item in item order.
std::vector<std::string> GetDbSlotItemNameListFnV(MacRecSt *r, int slot);
