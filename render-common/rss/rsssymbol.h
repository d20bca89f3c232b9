// The symbol maker of Rss.dll without any system call: data in, rows of
// modules out. The picture file is written by rssbmp.cpp.
#pragma once
#include "rss.h"
#include <stdint.h>
#include <string>
#include <vector>

namespace rss {

// One row of the symbol: its modules (1 dark) and its height in modules.
struct Row {
    std::vector<uint8_t> modules;
    int height;
};

enum Form { FORM_OMNI, FORM_STACKED, FORM_STACKED_OMNI, FORM_LIMITED, FORM_EXPANDED };

// The widths of `elements` elements of n modules in all, none wider than
// maxWidth, for the given value among all such widths (ordered as the
// standard orders them); with noNarrow false only widths having at least one
// element of one module count.
void ValueToWidths(int value, int n, int elements, int maxWidth, bool noNarrow, int *widths);

// A group of character values: from `first`, the modules and widest element
// of the odd and of the even elements, and how many widths the even
// elements have.
struct CharGroup {
    int first, oddModules, evenModules, oddWidest, evenWidest, evenCount;
};

// The 2 x half element widths of a character value, odd elements first of
// each pair: the value's group among `count` groups, the odd widths by the
// quotient of the value within the group by the group's even count, the
// even widths by the remainder. The narrow-element rule applies to the even
// elements when oddNoNarrow, to the odd ones otherwise.
void GroupCharacterWidths(const CharGroup *groups, size_t count, int value, int half, bool oddNoNarrow, int *widths);

// The symbol of 13 digits (without the check digit of the item number) in
// one of the four fixed forms; the rows' heights are the least the form
// allows. Returns RSS_OK or a negative Result.
int MakeFixed(Form form, const std::string &digits, std::vector<Row> *rows);

// The data characters (12-bit values, without the check character) of an
// Expanded symbol of the element string, enough of them for rows of
// segmentsPerRow segments (0 for one row). Returns RSS_OK, RSS_BAD_DATA
// (a character the form cannot take, an item number (01) that is not 14
// digits with a right check digit) or RSS_OUT_OF_RANGE (too long).
int ExpandedCharacters(const std::string &data, int segmentsPerRow, std::vector<int> *values);

// The Expanded symbol of an element string (application identifiers and
// values, a GS byte 0x1D where a variable-length value ends before another
// identifier), in rows of segmentsPerRow segments (0 for one row).
int MakeExpanded(const std::string &data, int segmentsPerRow, std::vector<Row> *rows);

}  // namespace rss
