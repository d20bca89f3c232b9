// Element strings of GS1 data written with its application identifiers in
// parentheses: read by the DataBar items of TQDrw, which compiles this
// source too, and by the expanded maker for data that starts with '('.
#include "rsselement.h"
#include <string.h>

namespace rss {

// Application identifiers whose element string has a predefined length (the
// identifier included), by their first two digits; every other value ends
// with a GS byte when another identifier follows it.
static int PredefinedLength(const char *ai)
{
    static const struct {
        char prefix[3];
        int length;
    } kTable[] = {
        {"00", 20}, {"01", 16}, {"02", 16}, {"03", 16}, {"04", 18}, {"11", 8},  {"12", 8},
        {"13", 8},  {"14", 8},  {"15", 8},  {"16", 8},  {"17", 8},  {"18", 8},  {"19", 8},
        {"20", 4},  {"31", 10}, {"32", 10}, {"33", 10}, {"34", 10}, {"35", 10}, {"36", 10},
        {"41", 16},
    };
    for (const auto &e : kTable)
        if (ai[0] == e.prefix[0] && ai[1] == e.prefix[1]) return e.length;
    return 0;
}

// Element string of data written as "(AI)value(AI)value...": identifiers
// of 2 to 4 digits, values of the characters a GS1 element string may hold;
// false for data of any other shape or a value of the wrong length.
bool ElementString(const char *text, std::string *out)
{
    out->clear();
    const char *p = text;
    if (*p != '(') return false;
    while (*p) {
        if (*p != '(') return false;
        const char *close = strchr(p, ')');
        if (!close || close - p - 1 < 2 || close - p - 1 > 4) return false;
        std::string ai(p + 1, close);
        for (char c : ai)
            if (c < '0' || c > '9') return false;
        const char *end = strchr(close + 1, '(');
        if (!end) end = close + 1 + strlen(close + 1);
        std::string value(close + 1, end);
        if (value.empty()) return false;
        for (char c : value)
            if (c <= ' ' || c > 'z' || strchr("#$@[\\]^`", c)) return false;
        int fixed = PredefinedLength(ai.c_str());
        if (fixed && (int)(ai.size() + value.size()) != fixed) return false;
        *out += ai;
        *out += value;
        if (!fixed && *end) *out += '\x1d';
        p = end;
    }
    return true;
}

}  // namespace rss
