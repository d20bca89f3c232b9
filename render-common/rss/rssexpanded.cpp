// The expanded form: the data characters of rssexpdata.cpp, a check
// character, and finder patterns between pairs of characters, in one row
// or stacked in rows with separators between them.
#include "rsssymbol.h"

namespace rss {
namespace {

// Character groups of the 17-module characters: the first value, the
// modules and widest element of the odd and even elements, and how many
// widths of the even elements each group uses.
const CharGroup kGroups[] = {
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
    GroupCharacterWidths(kGroups, sizeof kGroups / sizeof kGroups[0], value, 4, false, widths);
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
    std::vector<int> values;
    int r = ExpandedCharacters(data, segmentsPerRow, &values);
    if (r != RSS_OK) return r;
    size_t chars = values.size();
    int symbolChars = (int)chars + 1;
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
