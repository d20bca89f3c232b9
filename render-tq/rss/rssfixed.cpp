// The four fixed forms: 13 digits of an item number in four data characters
// (omnidirectional, stacked, stacked omnidirectional) or two (limited).
#include "rsssymbol.h"

namespace rss {
namespace {

// A character group: the values from `first`, the modules and widest
// element of the odd and even elements, and how many widths the odd
// elements have.
struct Group {
    int first;
    int oddModules, evenModules;
    int oddWidest, evenWidest;
    int oddCount, evenCount;
};

// Characters of 16 modules at the outer ends of the symbol, 15 inside.
const Group kOuter[] = {
    {0, 12, 4, 8, 1, 161, 1},       {161, 10, 6, 6, 3, 80, 10}, {961, 8, 8, 4, 5, 31, 34},
    {2015, 6, 10, 3, 6, 10, 70},    {2715, 4, 12, 1, 8, 1, 126},
};
const Group kInner[] = {
    {0, 5, 10, 2, 7, 4, 84}, {336, 7, 8, 4, 5, 20, 35}, {1036, 9, 6, 6, 3, 48, 10}, {1516, 11, 4, 8, 1, 81, 1},
};

// The finder patterns, chosen by the check value.
const int kFinders[9][5] = {
    {3, 8, 2, 1, 1}, {3, 5, 5, 1, 1}, {3, 3, 7, 1, 1}, {3, 1, 9, 1, 1}, {2, 7, 4, 1, 1},
    {2, 5, 6, 1, 1}, {2, 3, 8, 1, 1}, {1, 5, 7, 1, 1}, {1, 3, 9, 1, 1},
};

template <size_t N>
const Group &FindGroup(const Group (&groups)[N], int value)
{
    size_t g = 0;
    while (g + 1 < N && value >= groups[g + 1].first) g++;
    return groups[g];
}

// The eight element widths of a data character, odd elements first of
// each pair.
void CharacterWidths(int value, bool outer, int *widths)
{
    const Group &g = outer ? FindGroup(kOuter, value) : FindGroup(kInner, value);
    int v = value - g.first;
    int oddValue = outer ? v / g.evenCount : v % g.oddCount;
    int evenValue = outer ? v % g.evenCount : v / g.oddCount;
    int odd[4], even[4];
    ValueToWidths(oddValue, g.oddModules, 4, g.oddWidest, outer, odd);
    ValueToWidths(evenValue, g.evenModules, 4, g.evenWidest, !outer, even);
    for (int i = 0; i < 4; i++) {
        widths[2 * i] = odd[i];
        widths[2 * i + 1] = even[i];
    }
}

// Appends elements of the given widths, alternating from `dark`.
void Append(std::vector<uint8_t> *row, const int *widths, int count, bool reversed, bool *dark)
{
    for (int i = 0; i < count; i++) {
        int w = widths[reversed ? count - 1 - i : i];
        row->insert(row->end(), w, *dark ? 1 : 0);
        *dark = !*dark;
    }
}

// Separator between the rows of the stacked form: the complement where both
// rows agree, alternating where they differ, counted from the row's second
// module; then light over the guards at both ends.
std::vector<uint8_t> StackedSeparator(const std::vector<uint8_t> &top, const std::vector<uint8_t> &bottom)
{
    std::vector<uint8_t> sep(top.size(), 0);
    for (size_t i = 1; i < top.size(); i++) {
        if (top[i] == bottom[i]) sep[i] = !top[i];
        else sep[i] = !sep[i - 1];
    }
    for (int i = 0; i < 4; i++) sep[i] = sep[sep.size() - 1 - i] = 0;
    return sep;
}

// The separator of the stacked omnidirectional form next to one row: its
// complement, except over the finder pattern, where light modules of the
// row alternate so that no wide dark run stands beside the finder.
std::vector<uint8_t> OmniSeparator(const std::vector<uint8_t> &row, int finderStart)
{
    std::vector<uint8_t> sep(row.size(), 0);
    for (size_t i = 4; i + 4 < row.size(); i++) sep[i] = !row[i];
    for (int i = finderStart; i < finderStart + 13; i++) {
        if (row[i]) sep[i] = 0;
        else sep[i] = !sep[i - 1];
    }
    return sep;
}

}  // namespace

int MakeFixed(Form form, const std::string &digits, std::vector<Row> *rows)
{
    rows->clear();
    if (digits.size() != 13) return RSS_BAD_DATA;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return RSS_BAD_DATA;
        value = value * 10 + (c - '0');
    }
    if (form == FORM_LIMITED) return digits[0] > '1' ? RSS_OUT_OF_RANGE : RSS_FAILED;

    // Four characters: outer and inner of the left pair, outer and inner of
    // the right pair.
    long long left = value / 4537077, right = value % 4537077;
    int chars[4] = {(int)(left / 1597), (int)(left % 1597), (int)(right / 1597), (int)(right % 1597)};
    int widths[4][8];
    for (int c = 0; c < 4; c++) CharacterWidths(chars[c], c % 2 == 0, widths[c]);

    // The check value: every element width weighted by a power of 3
    // modulo 79, the characters in the order outer left, inner left, outer
    // right, inner right.
    int check = 0, weight = 1;
    for (int c = 0; c < 4; c++)
        for (int e = 0; e < 8; e++) {
            check = (check + weight * widths[c][e]) % 79;
            weight = weight * 3 % 79;
        }
    if (check >= 8) check++;
    if (check >= 72) check++;
    const int *leftFinder = kFinders[check / 9], *rightFinder = kFinders[check % 9];

    static const int kGuard[2] = {1, 1};
    std::vector<uint8_t> whole;
    bool dark = false;
    Append(&whole, kGuard, 2, false, &dark);
    Append(&whole, widths[0], 8, false, &dark);
    Append(&whole, leftFinder, 5, false, &dark);
    Append(&whole, widths[1], 8, true, &dark);
    size_t half = whole.size();
    Append(&whole, widths[3], 8, false, &dark);
    Append(&whole, rightFinder, 5, true, &dark);
    Append(&whole, widths[2], 8, true, &dark);
    Append(&whole, kGuard, 2, false, &dark);

    if (form == FORM_OMNI) {
        rows->push_back({whole, 33});
        return RSS_OK;
    }
    // Stacked: the left half over the right half, each closed by a guard of
    // a module of each colour.
    std::vector<uint8_t> top(whole.begin(), whole.begin() + half);
    top.push_back(1);
    top.push_back(0);
    std::vector<uint8_t> bottom = {1, 0};
    bottom.insert(bottom.end(), whole.begin() + half, whole.end());
    if (form == FORM_STACKED) {
        rows->push_back({top, 5});
        rows->push_back({StackedSeparator(top, bottom), 1});
        rows->push_back({bottom, 7});
        return RSS_OK;
    }
    std::vector<uint8_t> middle(top.size(), 0);
    for (size_t i = 5; i + 4 < top.size(); i += 2) middle[i] = 1;
    rows->push_back({top, 33});
    rows->push_back({OmniSeparator(top, 18), 1});
    rows->push_back({middle, 1});
    rows->push_back({OmniSeparator(bottom, 19), 1});
    rows->push_back({bottom, 33});
    return RSS_OK;
}

}  // namespace rss
