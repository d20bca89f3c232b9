// The expanded form: an element string compacted into 12-bit data
// characters, a check character, and finder patterns between pairs of
// characters, in one row.
#include "rsssymbol.h"
#include <string.h>

namespace rss {
namespace {

const int kMaxDataChars = 21;  // with the check character, 22 characters

// Character groups of the 17-module characters: the first value, the
// modules and widest element of the odd and even elements, and how many
// widths of the even elements each group uses.
struct Group {
    int first, oddModules, evenModules, oddWidest, evenWidest, evenCount;
};
const Group kGroups[] = {
    {0, 12, 5, 7, 2, 4}, {348, 10, 7, 5, 4, 20}, {1388, 8, 9, 4, 5, 52},
    {2948, 6, 11, 3, 6, 104}, {3988, 4, 13, 1, 8, 204},
};

// Finder patterns A to F, as read left to right in their first
// orientation.
const int kFinders[6][5] = {
    {1, 8, 4, 1, 1}, {3, 6, 4, 1, 1}, {3, 4, 6, 1, 1}, {3, 2, 8, 1, 1}, {2, 6, 5, 1, 1}, {2, 2, 9, 1, 1},
};

// Finder sequences by the number of finders (2 to 11): letter A-F and
// orientation 1 or 2 of each.
const char *const kSequences[] = {
    "A1A2", "A1B2B1", "A1C2B1D2", "A1E2B1D2C1", "A1E2B1D2D1F2", "A1E2B1D2E1F2F1",
    "A1A2B1B2C1C2D1D2", "A1A2B1B2C1C2D1E2E1", "A1A2B1B2C1C2D1E2F1F2", "A1A2B1B2C1D2D1E2E1F2F1",
};

void CharacterWidths(int value, int *widths)
{
    size_t g = 0;
    while (g + 1 < sizeof kGroups / sizeof kGroups[0] && value >= kGroups[g + 1].first) g++;
    const Group &k = kGroups[g];
    int v = value - k.first;
    int odd[4], even[4];
    ValueToWidths(v / k.evenCount, k.oddModules, 4, k.oddWidest, false, odd);
    ValueToWidths(v % k.evenCount, k.evenModules, 4, k.evenWidest, true, even);
    for (int i = 0; i < 4; i++) {
        widths[2 * i] = odd[i];
        widths[2 * i + 1] = even[i];
    }
}

// The bits of the general-purpose compaction.
class Bits {
public:
    void Put(int value, int count)
    {
        for (int i = count - 1; i >= 0; i--) bits_.push_back((value >> i) & 1);
    }
    size_t Size() const { return bits_.size(); }
    int Value(size_t at, int count) const
    {
        int v = 0;
        for (int i = 0; i < count; i++) v = v * 2 + bits_[at + i];
        return v;
    }
    void Set(size_t at, int bit) { bits_[at] = (uint8_t)bit; }

private:
    std::vector<uint8_t> bits_;
};

const char kGs = '\x1d';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AlphaNumericSet(char c)
{
    return IsDigit(c) || c == kGs || (c >= 'A' && c <= 'Z') || strchr("*,-./", c);
}

const char kIsoSpecials[] = "!\"%&'()*+,-./:;<=>?_ ";

bool IsoSet(char c)
{
    return AlphaNumericSet(c) || (c >= 'a' && c <= 'z') || (c && strchr(kIsoSpecials, c));
}

// True when the next four characters (or all that remain, at least two)
// are digits or GS, where numeric mode pays.
bool DigitsAhead(const std::string &s, size_t i)
{
    size_t n = 0;
    while (i + n < s.size() && n < 4 && (IsDigit(s[i + n]) || s[i + n] == kGs)) n++;
    return n == 4 || (n >= 2 && i + n == s.size());
}

enum Mode { NUMERIC, ALPHA, ISO };

bool Compact(const std::string &s, Bits *bits, Mode *mode)
{
    size_t i = 0;
    *mode = NUMERIC;
    while (i < s.size()) {
        char c = s[i];
        if (*mode == NUMERIC) {
            bool pair = i + 1 < s.size() && (IsDigit(c) || c == kGs) && (IsDigit(s[i + 1]) || s[i + 1] == kGs) &&
                        !(c == kGs && s[i + 1] == kGs);
            if (pair) {
                int a = c == kGs ? 10 : c - '0', b = s[i + 1] == kGs ? 10 : s[i + 1] - '0';
                bits->Put(11 * a + b + 8, 7);
                i += 2;
                continue;
            }
            bits->Put(0, 4);  // to alphanumeric
            *mode = ALPHA;
            continue;
        }
        // Numeric mode also before a GS that an identifier follows: the GS
        // goes with the identifier's first digit.
        if (DigitsAhead(s, i) || (c == kGs && i + 1 < s.size() && IsDigit(s[i + 1]))) {
            bits->Put(0, 3);  // to numeric
            *mode = NUMERIC;
            continue;
        }
        if (IsDigit(c)) {
            bits->Put(c - '0' + 5, 5);
        } else if (c == kGs) {
            bits->Put(15, 5);
            *mode = NUMERIC;  // a GS ends either mode
        } else if (*mode == ALPHA && AlphaNumericSet(c)) {
            if (c >= 'A' && c <= 'Z') bits->Put(c - 'A' + 32, 6);
            else bits->Put(58 + (int)(strchr("*,-./", c) - "*,-./"), 6);
        } else if (*mode == ALPHA) {
            if (!IsoSet(c)) return false;
            bits->Put(4, 5);  // to ISO/IEC 646
            *mode = ISO;
            continue;
        } else if (c >= 'A' && c <= 'Z') {
            bits->Put(c - 'A' + 64, 7);
        } else if (c >= 'a' && c <= 'z') {
            bits->Put(c - 'a' + 90, 7);
        } else if (c && strchr(kIsoSpecials, c)) {
            bits->Put(232 + (int)(strchr(kIsoSpecials, c) - kIsoSpecials), 8);
        } else {
            return false;
        }
        i++;
    }
    return true;
}

// A row of bars of a stacked symbol: its modules, how many of them it uses
// (a short last row is filled with light modules), where its finders
// start, and its reading direction.
struct BarRow {
    Row row;
    size_t used;
    std::vector<size_t> finders;
    bool forward;
    size_t guard;  // modules of the left guard
};

// The separator beside a row of a stacked symbol: the complement of the
// row, light over the guards; under two light modules of a finder the
// separator alternates, counted in the row's reading direction.
std::vector<uint8_t> ExpandedSeparator(const BarRow &b)
{
    const std::vector<uint8_t> &row = b.row.modules;
    std::vector<uint8_t> sep(row.size(), 0);
    for (size_t i = b.guard + 2; i + 4 < b.used; i++) sep[i] = !row[i];
    for (size_t k : b.finders) {
        if (b.forward) {
            for (size_t i = k; i < k + 15; i++)
                if (!row[i - 1] && !row[i] && sep[i - 1]) sep[i] = 0;
        } else {
            for (size_t i = k + 14; i + 1 > k; i--)
                if (!row[i + 1] && !row[i] && sep[i + 1]) sep[i] = 0;
        }
    }
    return sep;
}

}  // namespace

int MakeExpanded(const std::string &data, int segmentsPerRow, std::vector<Row> *rows)
{
    rows->clear();
    if (data.empty()) return RSS_BAD_DATA;
    for (char c : data)
        if (!IsoSet(c)) return RSS_BAD_DATA;

    // Linkage flag 0, method 00 (general purpose), then the two bits of the
    // symbol's size, filled in below.
    Bits bits;
    bits.Put(0, 1);
    bits.Put(0, 2);
    bits.Put(0, 2);
    Mode mode;
    if (!Compact(data, &bits, &mode)) return RSS_BAD_DATA;
    size_t chars = (bits.Size() + 11) / 12;
    if (chars < 3) chars = 3;
    // A stacked symbol's last row holds at least two characters.
    if (segmentsPerRow && (int)chars + 1 > segmentsPerRow && ((int)chars + 1) % segmentsPerRow == 1) chars++;
    if ((int)chars > kMaxDataChars) return RSS_OUT_OF_RANGE;
    size_t total = chars * 12;
    // Padding: a latch to alphanumeric from numeric mode, then latches to
    // ISO/IEC 646 and back, cut at the end.
    if (mode == NUMERIC && total - bits.Size() >= 4) bits.Put(0, 4);
    while (bits.Size() < total) {
        size_t left = total - bits.Size();
        if (left >= 5) bits.Put(4, 5);
        else bits.Put(4 >> (5 - left), (int)left);
    }
    int symbolChars = (int)chars + 1;
    bits.Set(3, symbolChars % 2);
    bits.Set(4, symbolChars > 14);

    std::vector<int> values;
    for (size_t c = 0; c < chars; c++) values.push_back(bits.Value(c * 12, 12));
    std::vector<std::vector<int>> widths(chars + 1, std::vector<int>(8));
    for (size_t c = 0; c < chars; c++) CharacterWidths(values[c], widths[c + 1].data());

    // The finders: one for each pair of symbol characters.
    int finders = (symbolChars + 1) / 2;
    const char *sequence = kSequences[finders - 2];

    // Check: the element widths of every data character weighted by powers
    // of 3 modulo 211, a row of eight weights chosen by the finder next to
    // the character and its side of it.
    int check = 0;
    for (int c = 1; c < symbolChars; c++) {
        int pair = c / 2, side = c % 2;
        int finder = sequence[2 * pair] - 'A', turned = sequence[2 * pair + 1] - '1';
        int row = 4 * finder + 2 * turned + side - 1;
        int weight = 1;
        for (int k = 0; k < row * 8; k++) weight = weight * 3 % 211;
        for (int e = 0; e < 8; e++) {
            check = (check + weight * widths[c][e]) % 211;
            weight = weight * 3 % 211;
        }
    }
    CharacterWidths(211 * (symbolChars - 4) + check, widths[0].data());

    // The blocks of 21 elements: a left character, its finder and the right
    // character (reversed); the last block may lack its right character.
    std::vector<std::vector<int>> blocks(finders);
    for (int pair = 0; pair < finders; pair++) {
        std::vector<int> &b = blocks[pair];
        int left = 2 * pair, right = left + 1;
        b.insert(b.end(), widths[left].begin(), widths[left].end());
        const int *f = kFinders[sequence[2 * pair] - 'A'];
        bool turned = sequence[2 * pair + 1] == '2';
        for (int e = 0; e < 5; e++) b.push_back(f[turned ? 4 - e : e]);
        if (right < symbolChars) b.insert(b.end(), widths[right].rbegin(), widths[right].rend());
    }

    int perRow = segmentsPerRow ? segmentsPerRow / 2 : finders;  // blocks in a row
    int rowCount = (finders + perRow - 1) / perRow;
    std::vector<BarRow> bars;
    for (int r = 0; r < rowCount; r++) {
        int first = r * perRow, count = finders - first < perRow ? finders - first : perRow;
        bool last = r == rowCount - 1, partial = last && count < perRow;
        // Rows are read alternately left to right and right to left when a
        // row holds an even number of blocks; the colours of the rows
        // alternate with them. A short last row that would be read right to
        // left is read left to right when the blocks missing from it are odd
        // in number.
        bool evenRow = r % 2 == 1;
        BarRow b;
        b.forward = perRow % 2 == 1 || !evenRow || (partial && (perRow - count) % 2 == 1);
        // A short last row of an even row number that is read left to right
        // starts light, with a guard one module wider.
        bool special = partial && evenRow && perRow % 2 == 0 && b.forward;
        std::vector<int> elements = {special ? 2 : 1, 1};
        b.guard = special ? 3 : 2;
        std::vector<size_t> finderElements;
        for (int k = 0; k < count; k++) {
            const std::vector<int> &block = blocks[b.forward ? first + k : first + count - 1 - k];
            if (b.forward) {
                finderElements.push_back(elements.size() + 8);
                elements.insert(elements.end(), block.begin(), block.end());
            } else {
                // A reversed row holds the row's blocks from the right, each
                // mirrored.
                finderElements.push_back(elements.size() + block.size() - 13);
                elements.insert(elements.end(), block.rbegin(), block.rend());
            }
        }
        elements.push_back(1);
        elements.push_back(1);
        bool dark = evenRow && !special;
        b.row.height = 34;
        for (size_t e = 0; e < elements.size(); e++) {
            for (size_t f : finderElements)
                if (f == e) b.finders.push_back(b.row.modules.size());
            b.row.modules.insert(b.row.modules.end(), elements[e], dark ? 1 : 0);
            dark = !dark;
        }
        b.used = b.row.modules.size();
        bars.push_back(b);
    }

    // Rows of equal width: a short last row is filled with light modules.
    size_t width = bars[0].row.modules.size();
    for (BarRow &b : bars) b.row.modules.resize(width, 0);
    for (size_t r = 0; r < bars.size(); r++) {
        if (r > 0) {
            rows->push_back({ExpandedSeparator(bars[r - 1]), 1});
            std::vector<uint8_t> middle(width, 0);
            for (size_t i = 5; i + 4 < width; i += 2) middle[i] = 1;
            rows->push_back({middle, 1});
            rows->push_back({ExpandedSeparator(bars[r]), 1});
        }
        rows->push_back(bars[r].row);
    }
    return RSS_OK;
}

}  // namespace rss
