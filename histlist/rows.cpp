/* The rows the list shows: range conditions, subtotal groups with their
 * sums, and the sorts. */
#include "histlist.h"
#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Clears every condition row, then ties row k to the field whose wHistRole is k, for roles 1 to
// HIST_COND_ROWS; fields with other roles are ignored. When two fields claim the same role the
// later one wins, and a row no field claims keeps field -1 and an empty name. The name is cut at
// HIST_COND_NAME - 1 characters, or earlier at a zero byte.
void HistAssignConditionFields(HistView *view, const std::vector<DbsFieldSt> &fields)
{
    for (auto &c : view->cond) {
        c.field = -1;
        c.name.clear();
    }
    for (size_t i = 0; i < fields.size(); i++) {
        unsigned role = fields[i].wHistRole;
        if (role < 1 || role > HIST_COND_ROWS) continue;
        HistCondRow &c = view->cond[role - 1];
        c.field = (int)i;
        c.name = std::string(fields[i].szName, strnlen(fields[i].szName, HIST_COND_NAME - 1));
    }
}

/* The form in which values of a field are listed and compared. */
static std::string ComparableValue(const DbsFieldSt &f, const std::string &value)
{
    if (!HistIsDateField(f)) return value;
    char shown[128] = "";
    // Dates are listed and compared in the form the list shows, built from the field's flags and
    // time format, so values and bounds go through the same conversion.
    ConvertDateTimeFmtFnV(value.c_str(), shown, f.wFlags, f.wTimeFormat);
    return shown;
}

// Gives the distinct values of one field over every record of the working table, sorted; an
// out-of-range field gives an empty list. Empty date values stay empty rather than being
// converted.
std::vector<std::string> HistBoundValues(const HistTable &work, int field)
{
    std::vector<std::string> values;
    if (field < 0 || field >= (int)work.fields.size()) return values;
    const DbsFieldSt &f = work.fields[(size_t)field];
    for (long r = 0; r < work.Count(); r++) {
        std::string v = HistFieldValue(f, work.Record(r));
        if (HistIsDateField(f) && !v.empty()) v = ComparableValue(f, v);
        values.push_back(v);
    }
    /* Listed values are already in their shown form: compared as text or
     * numbers, not converted again. */
    WORD flags = f.wFlags & DBS_FF_NUMERIC;
    std::sort(values.begin(), values.end(), [flags](const std::string &a, const std::string &b) {
        // Both lengths plus a terminator are compared, so a value that is a prefix of a longer
        // one, such as "12" and "123", still orders before it; the time format is 0 because dates
        // are already converted.
        size_t n = std::max(a.size(), b.size()) + 1;
        return StrcmpByFlagFNI(a.c_str(), b.c_str(), (UINT32)n, flags, 0) < 0;
    });
    // Sorting made equal values neighbours; std::unique drops only byte-identical ones, so "01"
    // and "1" of a numeric field both stay.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Builds the placeholder for a missing bound as pairs of "- ": two thirds of the longest value's
// length, but at least 8. A longest value of 15 characters gives 10 pairs (20 characters); an
// empty list gives 8 pairs.
std::string HistNoBoundText(const std::vector<std::string> &values)
{
    size_t longest = 0;
    for (auto &v : values) longest = std::max(longest, v.size());
    size_t n = std::max((size_t)8, longest * 2 / 3);
    std::string text;
    for (size_t i = 0; i < n; i++) text += "- ";
    return text;
}

/* -1, 0 or 1 as value compares with bound for the field's kind. */
static int CompareWithBound(const DbsFieldSt &f, const std::string &value, const std::string &bound)
{
    if (f.wFlags & DBS_FF_NUMERIC) {
        // strtol reads only the leading integer, so "12.9" counts as 12 and an empty or
        // non-numeric text as 0.
        long a = strtol(value.c_str(), NULL, 10), b = strtol(bound.c_str(), NULL, 10);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    std::string a = ComparableValue(f, value), b = ComparableValue(f, bound);
    int c = strcmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A record passes when every condition row with a valid field and at least one bound holds; a view
// with no bounds lets every record through. Bounds are inclusive, and a single bound leaves the
// other side open.
bool HistRecordPasses(const HistView &view, const std::vector<DbsFieldSt> &fields, const char *record)
{
    for (const HistCondRow &c : view.cond) {
        if (c.field < 0 || c.field >= (int)fields.size()) continue;
        bool hasLower = !c.lower.empty(), hasUpper = !c.upper.empty();
        if (!hasLower && !hasUpper) continue;
        const DbsFieldSt &f = fields[(size_t)c.field];
        std::string v = HistFieldValue(f, record);
        std::string lo = c.lower, hi = c.upper;
        /* Bounds given in either order. */
        if (hasLower && hasUpper && CompareWithBound(f, lo, hi) > 0) std::swap(lo, hi);
        // With numeric bounds 50 and 10 the swap gives 10 to 50, so 10, 30 and 50 pass and 9 and
        // 51 fail.
        if (hasLower && CompareWithBound(f, v, lo) < 0) return false;
        if (hasUpper && CompareWithBound(f, v, hi) > 0) return false;
    }
    return true;
}

// keys and flags must each hold HIST_SORT_SLOTS entries. They get the fields of the rows whose
// subtotal switch is on, packed in row order and padded with -1 and 0. With rows 2 and 4 checked,
// keys[0] is row 2's field, keys[1] row 4's, the rest -1. The view's subtotalMode is not
// consulted.
void HistGroupKeys(const HistView &view, const std::vector<DbsFieldSt> &fields, INT32 *keys, BYTE *flags)
{
    int n = 0;
    for (const HistCondRow &c : view.cond) {
        if (!c.subtotal || c.field < 0 || c.field >= (int)fields.size()) continue;
        keys[n] = c.field;
        flags[n] = (fields[(size_t)c.field].wFlags & DBS_FF_NUMERIC) ? SORT_KEY_NUMERIC : 0;
        n++;
    }
    for (; n < HIST_SORT_SLOTS; n++) {
        keys[n] = -1;
        flags[n] = 0;
    }
}

namespace {

/* Adds a record to a subtotal: summed fields add up, the others keep only
 * a value every record of the group has. */
void Accumulate(const std::vector<DbsFieldSt> &fields, char *acc, const char *record)
{
    for (const DbsFieldSt &f : fields) {
        if (f.wHistRole == HIST_ROLE_SUMMED) {
            // Sums are parsed with atof from both texts: 3 and 4.5 give "7.500000", while 3 and 4
            // give "7".
            double sum = atof(HistFieldValue(f, acc).c_str()) + atof(HistFieldValue(f, record).c_str());
            char text[64];
            /* A whole sum of any size stays whole (adding 0 turns -0 into 0). */
            if (sum != floor(sum)) snprintf(text, sizeof text, "%f", sum);
            else snprintf(text, sizeof text, "%.0f", sum + 0.0);
            HistSetFieldValue(f, acc, text);
        } else if (StrcmpByFlagFNI(acc + f.lOffset, record + f.lOffset, (UINT32)f.lLength, f.wFlags,
                                   f.wTimeFormat) != 0) {
            // A zeroed field then differs from any non-empty value, so it stays empty for the rest
            // of the group.
            memset(acc + f.lOffset, 0, (size_t)f.lLength);
        }
    }
}

// Appends rows so that records and marks stay parallel: row i of the table has mark marks[i]. Each
// record pointer must have at least size bytes.
struct RowSink {
    HistRows *rows;
    size_t size;
    void Emit(const char *record, BYTE mark)
    {
        rows->table.records.insert(rows->table.records.end(), record, record + size);
        rows->marks.push_back(mark);
    }
};

} // namespace

// Builds the shown rows from the passing records. In subtotal mode a subtotal row is added each
// time a checked level's group ends, and a total at the end. Groups are runs of adjacent records,
// so the table must already be ordered by the group keys, as HistApplyConditions does by sorting
// the working file first.
void HistBuildRows(const HistView &view, const HistTable &work, HistRows *rows)
{
    rows->table.header = work.header;
    rows->table.fields = work.fields;
    rows->table.records.clear();
    rows->marks.clear();
    const std::vector<DbsFieldSt> &fields = work.fields;
    size_t size = (size_t)work.header.lRecordSize;
    RowSink sink{rows, size};

    bool checked[HIST_COND_ROWS + 1] = {};
    if (view.subtotalMode)
        for (int k = 1; k <= HIST_COND_ROWS; k++) {
            const HistCondRow &c = view.cond[k - 1];
            checked[k] = c.subtotal && c.field >= 0 && c.field < (int)fields.size();
        }
    /* Accumulators of levels 1-5 and of the total (index 6), and the value
     * each checked level's group has. */
    std::vector<std::string> acc(HIST_COND_ROWS + 2, std::string(size, '\0'));
    std::vector<std::string> group(HIST_COND_ROWS + 1);
    bool first = true;

    for (long r = 0; r < work.Count(); r++) {
        const char *rec = work.Record(r);
        if (!HistRecordPasses(view, fields, rec)) continue;
        if (view.subtotalMode) {
            // The first passing record opens a group at every level and seeds every accumulator
            // with a copy of itself, so it counts once without Accumulate.
            if (first) {
                for (int k = 1; k <= HIST_COND_ROWS; k++) {
                    if (checked[k]) group[k] = HistFieldValue(fields[(size_t)view.cond[k - 1].field], rec);
                    acc[k].assign(rec, size);
                }
                acc[ROW_MARK_TOTAL].assign(rec, size);
                first = false;
            } else {
                // Deepest level first, so inner subtotals come out before outer ones and outer
                // group values are still old when inner levels test them. A level ends when its
                // own value or any checked outer value changed. With levels 1 and 2 checked and
                // records (A,x), (A,y), (B,y), the second record ends level 2 only, the third ends
                // both; each subtotal is emitted before the record that ended it.
                for (int level = HIST_COND_ROWS; level >= 1; level--) {
                    if (!checked[level]) continue;
                    bool differs = false;
                    for (int j = 1; j <= level && !differs; j++) {
                        if (!checked[j]) continue;
                        const DbsFieldSt &f = fields[(size_t)view.cond[j - 1].field];
                        std::string v = HistFieldValue(f, rec);
                        size_t n = std::max(v.size(), group[j].size()) + 1;
                        differs = StrcmpByFlagFNI(v.c_str(), group[j].c_str(), (UINT32)n, f.wFlags,
                                                  f.wTimeFormat) != 0;
                    }
                    if (differs) {
                        sink.Emit(acc[level].data(), (BYTE)level);
                        group[level] = HistFieldValue(fields[(size_t)view.cond[level - 1].field], rec);
                        acc[level].assign(rec, size);
                    } else {
                        Accumulate(fields, &acc[level][0], rec);
                    }
                }
                Accumulate(fields, &acc[ROW_MARK_TOTAL][0], rec);
            }
        }
        // Without details, subtotal mode shows only subtotal and total rows.
        if (!view.subtotalMode || view.details) sink.Emit(rec, ROW_MARK_RECORD);
    }
    // first still true means no record passed, and then no subtotal or total row is added.
    if (view.subtotalMode && !first) {
        for (int level = HIST_COND_ROWS; level >= 1; level--)
            if (checked[level]) sink.Emit(acc[level].data(), (BYTE)level);
        sink.Emit(acc[ROW_MARK_TOTAL].data(), ROW_MARK_TOTAL);
    }
    rows->table.Settle();
}

// Sorts a record file in place. It does nothing when the first key is negative, the file cannot be
// opened or its field list cannot be read; the closer releases the handle on every way out.
void HistSortFile(const char *path, const INT32 *keys, const BYTE *flags)
{
    if (keys[0] < 0) return;
    DbsHeaderSt header;
    HFILE hf = LoadDbsInfoFnHF(path, &header, 2);
    if (hf == HFILE_ERROR) return;
    HistFileCloser closer{(HANDLE)(INT_PTR)hf};
    std::vector<DbsFieldSt> fields(header.wFieldCount);
    if (LoadDbsListFnV(hf, &header, fields.data()) > 0) {
        INT32 k[HIST_SORT_SLOTS];
        BYTE fl[HIST_SORT_SLOTS];
        /* Keys end at the first one that is not a field of this file. */
        for (int i = 0; i < HIST_SORT_SLOTS; i++) {
            // Keys 3, 99, 1 with five fields give 3, -1, -1: slot 1 is out of range, and slot 2
            // fails because slot 1 became -1. Slots from HIST_SORT_KEYS on are always -1.
            bool ok = i < HIST_SORT_KEYS && keys[i] >= 0 && keys[i] < (INT32)fields.size() && (i == 0 || k[i - 1] >= 0);
            k[i] = ok ? keys[i] : -1;
            fl[i] = ok ? flags[i] : 0;
        }
        HstSortMultiColumnFnV(hf, header, fields.data(), (INT32)DbsRecordsAtFnLL(&header), k,
                              fl);
    }
}

// Returns 0 and replaces *rows once the shown file is written, or -1 for an empty path or a failed
// read or write, leaving *rows as it was. In subtotal mode the group keys overwrite the view's
// sort keys and sort the working file itself.
short HistApplyConditions(HistView *view, const char *workPath, const char *shownPath, HistRows *rows)
{
    if (!workPath || !workPath[0] || !shownPath || !shownPath[0]) return -1;
    if (view->subtotalMode) {
        INT32 keys[HIST_SORT_SLOTS];
        BYTE flags[HIST_SORT_SLOTS];
        HistTable head;
        if (!HistReadTable(workPath, &head)) return -1;
        HistGroupKeys(*view, head.fields, keys, flags);
        memcpy(view->keys, keys, sizeof keys);
        memcpy(view->flags, flags, sizeof flags);
        if (keys[0] >= 0) HistSortFile(workPath, keys, flags);
    }
    HistTable work;
    if (!HistReadTable(workPath, &work)) return -1;
    HistRows built;
    HistBuildRows(*view, work, &built);
    if (!HistWriteTable(shownPath, built.table)) return -1;
    // Outside subtotal mode the user's keys sort the shown file, which is read back so the rows
    // match its order. In subtotal mode the built order stays, since subtotal rows follow their
    // groups.
    if (!view->subtotalMode && view->keys[0] >= 0) {
        HistSortFile(shownPath, view->keys, view->flags);
        if (!HistReadTable(shownPath, &built.table)) return -1;
    }
    *rows = std::move(built);
    return 0;
}

// Last field 2 descending and a click on 2 give ascending; a click on 3 gives ascending. Bits of
// lastFlags other than the direction are dropped.
BYTE HistNextSortFlags(int lastField, BYTE lastFlags, int field, const DbsFieldSt &f)
{
    BYTE flags = (f.wFlags & DBS_FF_NUMERIC) ? SORT_KEY_NUMERIC : 0;
    if (field == lastField) flags |= (BYTE)((lastFlags ^ SORT_KEY_DESCENDING) & SORT_KEY_DESCENDING);
    return flags;
}

// Sorts the rows in memory by one field, carrying each row's mark along and following *current to
// its new place. It returns true without change for an invalid field or fewer than two rows, and
// false after the no-memory message.
bool HistSortByColumn(HistRows *rows, int field, BYTE flags, long *current)
{
    HistTable &t = rows->table;
    long count = t.Count();
    if (field < 0 || field >= (int)t.fields.size() || count < 2) return true;
    const DbsFieldSt &f = t.fields[(size_t)field];
    bool numeric = (flags & SORT_KEY_NUMERIC) != 0;
    // A numeric key is a double; a text key is at least 129 bytes and zero-filled, so a zero byte
    // always ends the copied text.
    UINT32 width = numeric ? (UINT32)sizeof(double) : (UINT32)std::max<long>(f.lLength, 128) + 1;
    std::vector<BYTE> slots;
    std::vector<INT32> index;
    size_t slotBytes = 0;
    if (!HistRowBytes(count, width, &slotBytes)) {
        ErrorMessageFnV(GetFocus(), MSG_HL_NO_MEMORY, NULL);
        return false;
    }
    try {
        slots.assign(slotBytes, 0);
        index.resize((size_t)count);
    } catch (...) {
        ErrorMessageFnV(GetFocus(), MSG_HL_NO_MEMORY, NULL);
        return false;
    }
    for (long r = 0; r < count; r++) {
        index[(size_t)r] = r;
        BYTE *slot = slots.data() + (size_t)r * width;
        std::string v = HistFieldValue(f, t.Record(r));
        if (numeric) {
            double d = atof(v.c_str());
            memcpy(slot, &d, sizeof d);
        } else if (HistIsDateField(f)) {
            if (ChkDateTimeFmtFnBL(v.c_str(), f.wFlags)) {
                char shown[128] = "";
                ConvertDateTimeFmtFnV(v.c_str(), shown, f.wFlags, f.wTimeFormat);
                memcpy(slot, shown, std::min((size_t)width - 1, strlen(shown)));
            } else if (!(flags & SORT_KEY_DESCENDING)) {
                slot[0] = 0xFF; /* after every date */
            }
        } else {
            memcpy(slot, v.data(), std::min((size_t)width - 1, v.size()));
        }
    }
    // Afterwards index[r] is the old number of the row now at r, as the copy loop uses it.
    ShellSortFnV(index.data(), slots.data(), width, (UINT32)count, flags);
    std::vector<char> sorted(t.records.size());
    std::vector<BYTE> marks((size_t)count);
    long followed = current ? *current : -1;
    for (long r = 0; r < count; r++) {
        long from = index[(size_t)r];
        memcpy(sorted.data() + (size_t)r * t.header.lRecordSize, t.Record(from), (size_t)t.header.lRecordSize);
        marks[(size_t)r] = rows->marks[(size_t)from];
        // A current row 0 that moved to position 3 sets *current to 3; a current of -1 matches no
        // row.
        if (current && from == followed) *current = r;
    }
    t.records.swap(sorted);
    rows->marks.swap(marks);
    return true;
}
