// Element strings of data written "(AI)value(AI)value...".
#pragma once
#include <string>

namespace rss {

// The element string of the data: identifiers of 2 to 4 digits, values of
// the characters a GS1 element string may hold, a GS byte (0x1D) after a
// value of variable length that another identifier follows; false for data
// of any other shape or a value of the wrong length.
bool ElementString(const char *text, std::string *out);

}  // namespace rss
