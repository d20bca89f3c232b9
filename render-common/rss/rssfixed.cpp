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

// The limited form: characters of 26 modules in seven groups; the odd
// elements of a group have no narrow-element rule, the even ones do.
const CharGroup kLimited[] = {
    {0, 17, 9, 6, 3, 28},          {183064, 13, 13, 5, 4, 728},  {820064, 9, 17, 3, 6, 6454},
    {1000776, 15, 11, 5, 4, 203},  {1491021, 11, 15, 4, 5, 2408}, {1979845, 19, 7, 8, 1, 1},
    {1996939, 7, 19, 1, 8, 16632},
};
const int kLimitedValues = 2013571;  // values of one character

// The check characters of the limited form by check value: 14 element
// widths of 18 modules, starting light.
const char *const kLimitedChecks[89] = {
    "11111111113311", "11111111123211", "11111111133111", "11111112113211", "11111112123111",
    "11111113113111", "11111211113211", "11111211123111", "11111212113111", "11111311113111",
    "11121111113211", "11121111123111", "11121112113111", "11121211113111", "11131111113111",
    "12111111113211", "12111111123111", "12111112113111", "12111211113111", "12121111113111",
    "13111111113111", "11111111212311", "11111111222211", "11111111232111", "11111112212211",
    "11111112222111", "11111113212111", "11111211212211", "11111211222111", "11111212212111",
    "11111311212111", "11121111212211", "11121111222111", "11121112212111", "11121211212111",
    "11131111212111", "12111111212211", "12111111222111", "12111112212111", "12111211212111",
    "12121111212111", "13111111212111", "11111111311311", "11111111321211", "11111112311211",
    "11121111311211", "12111111311211", "11111121112311", "11111121122211", "11111121132111",
    "11111122112211", "11121121112211", "11121121122111", "11121122112111", "11121221112111",
    "11131121112111", "12111121112211", "12111121122111", "12121121112111", "11112111112311",
    "11112111122211", "11112111132111", "11112112112211", "11112112122111", "11112211112211",
    "12112111112211", "12112111122111", "12112112112111", "12112211112111", "12122111112111",
    "13112111112111", "11211111112311", "11211111122211", "11211111132111", "11211112112211",
    "11211112122111", "11211113112111", "11211211112211", "11211211122111", "11221111112211",
    "21111111122211", "21111111132111", "21111112112211", "21111112122111", "21111113112111",
    "21111211122111", "21111212112111", "21121111122111", "21111111221211",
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

// The fourteen element widths of a character of the limited form, odd
// elements first of each pair.
void LimitedWidths(int value, int *widths)
{
    GroupCharacterWidths(kLimited, sizeof kLimited / sizeof kLimited[0], value, 7, true, widths);
}

// The limited form in one row: a guard, the left character, the check
// character, the right character, a guard and five light modules.
std::vector<uint8_t> MakeLimited(long long value)
{
    int widths[2][14];
    LimitedWidths((int)(value / kLimitedValues), widths[0]);
    LimitedWidths((int)(value % kLimitedValues), widths[1]);
    // The check value: the element widths of both characters weighted by
    // powers of 3 modulo 89.
    int check = 0, weight = 1;
    for (int c = 0; c < 2; c++)
        for (int e = 0; e < 14; e++) {
            check = (check + weight * widths[c][e]) % 89;
            weight = weight * 3 % 89;
        }
    int checkWidths[14];
    for (int e = 0; e < 14; e++) checkWidths[e] = kLimitedChecks[check][e] - '0';

    static const int kGuard[2] = {1, 1};
    std::vector<uint8_t> row;
    bool dark = false;
    Append(&row, kGuard, 2, false, &dark);
    Append(&row, widths[0], 14, false, &dark);
    Append(&row, checkWidths, 14, false, &dark);
    Append(&row, widths[1], 14, false, &dark);
    Append(&row, kGuard, 2, false, &dark);
    row.insert(row.end(), 5, 0);
    return row;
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
    if (form == FORM_LIMITED) {
        if (digits[0] > '1') return RSS_OUT_OF_RANGE;
        rows->push_back({MakeLimited(value), 10});
        return RSS_OK;
    }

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
    std::vector<uint8_t> lower = OmniSeparator(bottom, 19);
    // The right finder of widths 3 1 9 1 1 reads here, from the left, as
    // bars of 1, 9 and 3 modules: the separator stays light under the single
    // light module before the three-module bar and is dark under that bar's
    // first module instead.
    if (rightFinder == kFinders[3]) {
        lower[28] = 0;
        lower[29] = 1;
    }
    rows->push_back({lower, 1});
    rows->push_back({bottom, 33});
    return RSS_OK;
}

}  // namespace rss
