/* Column layout, grid metrics, cell lines and row labels of the list. */
#include "histlist.h"
#include <algorithm>
#include <stdio.h>

// Fixed columns come first, in field order, then the scrolling ones in sequence order; each value
// is an index into the table's fields.
std::vector<int> HistLayout::Columns() const
{
    std::vector<int> all = fixed;
    all.insert(all.end(), scroll.begin(), scroll.end());
    return all;
}

HistLayout HistBuildLayout(const std::vector<DbsFieldSt> &fields)
{
    HistLayout layout;
    /* Sequence numbers as read, a later duplicate raised until it is free;
     * a field whose sequence byte is 0xFF is not shown. */
    std::vector<std::pair<int, int>> shown; /* sequence, field */
    std::vector<bool> taken(2 * HIST_MAX_FIELDS + 256, false);
    // Only the first HIST_MAX_FIELDS fields are looked at. The quantity field is the first of them
    // of kind DBS_FK_QUANTITY, whether it is shown or not.
    for (size_t i = 0; i < fields.size() && i < HIST_MAX_FIELDS; i++) {
        if (fields[i].wKind == DBS_FK_QUANTITY && layout.quantityField < 0) layout.quantityField = (int)i;
        int seq = fields[i].bColumnSeq;
        if (seq == 0xFF) continue;
        while (taken[(size_t)seq]) seq++;
        taken[(size_t)seq] = true;
        if (fields[i].wFlags & HIST_FF_FIXED) layout.fixed.push_back((int)i);
        else shown.push_back({seq, (int)i});
    }
    // Sequences are distinct by now, so the sort orders by sequence alone.
    std::sort(shown.begin(), shown.end());
    for (auto &s : shown) layout.scroll.push_back(s.second);
    return layout;
}

int HistKeyField(const HistTable &table)
{
    // The key is the field just before the tail fields: 10 fields with 2 tail fields give index 7.
    // A tail count that reaches the field count gives -1.
    int key = (int)table.fields.size() - 1 - (int)table.header.wHistTailFields;
    return key >= 0 && key < (int)table.fields.size() ? key : -1;
}

HistGridMetrics HistMeasureGrid(const HistLayout &layout, const std::vector<DbsFieldSt> &fields, int cw, int ch)
{
    HistGridMetrics m;
    m.numberWidth = 7 * cw;
    m.headerHeight = ch + 12;
    int lines = 1;
    for (int f : layout.Columns()) {
        int n = (int)strnlen(fields[(size_t)f].szName, sizeof fields[(size_t)f].szName);
        // A column is as wide as the longer of its name and its field length, capped at one piece
        // plus two characters of margin.
        n = std::max(n, (int)fields[(size_t)f].lLength);
        m.widths.push_back((std::min(n, HIST_PIECE) + 2) * cw);
        // A longer value wraps into whole pieces: 2*HIST_PIECE+1 characters need 3 lines. Every
        // row takes the height of the tallest cell.
        if (n > HIST_PIECE) lines = std::max(lines, (n + HIST_PIECE - 1) / HIST_PIECE);
    }
    m.linesPerRow = lines;
    m.rowHeight = lines * (ch + 10);
    return m;
}

std::vector<std::string> HistCellLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t n = std::min((size_t)HIST_PIECE, text.size() - at);
        /* Count the characters of the piece, so that a lead byte at its end
         * takes its trail byte along. */
        if (n == HIST_PIECE) {
            size_t i = 0;
            while (i < HIST_PIECE) i += iskanji((BYTE)text[at + i]) ? 2 : 1;
            n = std::min(i, text.size() - at);
        }
        lines.push_back(text.substr(at, n));
        at += n;
    }
    return lines;
}

void HistPressRow(long row, bool shiftOnly, long *anchor, long *current)
{
    // Shift with an anchor extends the selection to the row. Pressing the one selected row again
    // clears it; any other press selects only that row.
    if (shiftOnly && *anchor >= 0) *current = row;
    else if (row == *current && row == *anchor) *anchor = *current = -1;
    else *anchor = *current = row;
}

int HistScrollUnit(long rows)
{
    // More rows take more rows per scroll unit: 50000 rows give 2.
    if (rows <= 32000) return 1;
    if (rows <= 64000) return 2;
    if (rows <= 96000) return 3;
    return 4;
}

static std::string LoadText(UINT id)
{
    char text[256] = "";
    LoadStringFnI(id, text, sizeof text);
    return text;
}

std::string HistRowLabel(BYTE mark, long ordinal)
{
    char text[300];
    // Only record rows get numbers, zero-padded to five digits, so 42 gives "00042". A subtotal
    // label ends in its mark's value.
    if (mark == ROW_MARK_RECORD) snprintf(text, sizeof text, "%05ld", ordinal);
    else if (mark == ROW_MARK_TOTAL) snprintf(text, sizeof text, "%s", LoadText(IDS_HL_TOTAL).c_str());
    else snprintf(text, sizeof text, "%s%1d", LoadText(IDS_HL_SUBTOTAL).c_str(), (int)mark);
    return text;
}

std::vector<std::string> HistRowLabels(const std::vector<BYTE> &marks)
{
    std::vector<std::string> labels;
    long ordinal = 0;
    for (BYTE m : marks) {
        // Totals and subtotals do not use up an ordinal, so records are numbered 1, 2, 3 across
        // them.
        if (m == ROW_MARK_RECORD) ordinal++;
        labels.push_back(HistRowLabel(m, ordinal));
    }
    return labels;
}
