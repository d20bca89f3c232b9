// Database look-up items.
#include "dblookup.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "valuebuffers.h"
#include "dbops.h"
#include "engine.h"
#include "engineres.h"
#include "perkey.h"
#include "tqlib.h"
#include "valuefmt.h"

namespace {

// The body of a look-up item, read only inside the body's size.
class LookupBody {
public:
    // Leaves the body empty unless item i is a look-up item of the record. Every accessor then
    // yields 0, false or "". A kept body must reach past the path offset. With a usable key count
    // it must also hold that many key names after the path, so Path always has at least one byte
    // to scan.
    LookupBody(MacRecSt *r, int i)
    {
        if (i < 0 || i >= r->Header.wItemCount || i >= MAC_ITEMS_MAX ||
            FMT_ITEM_KIND(&r->Items[i]) != ITEM_KIND_DBLOOKUP)
            return;
        size_ = r->Items[i].wBodySize;
        b_ = r->ItemBodyFnP(i, size_);
        if (!b_ || size_ < kAtPath + 1)
            b_ = nullptr;
        else if (KeyCount() <= LOOKUP_KEYS_MAX && size_ < kAtPath + 1 + (uint32_t)KeyCount() * LOOKUP_KEY_NAME_SIZE)
            b_ = nullptr;
    }
    // KeyCount masks to 0..7, so a body declaring more than LOOKUP_KEYS_MAX keys still reads but
    // is refused here; callers that loop over key items test this first.
    bool Valid() const { return b_ && KeyCount() <= LOOKUP_KEYS_MAX; }
    bool Total() const { return b_ && (b_[kAtTotal] & 1); }
    int Width() const { return b_ ? b_[kAtWidth] : 0; }
    int Decimals() const { return b_ ? b_[kAtDecimals] : 0; }
    int KeyCount() const { return b_ ? (b_[kAtKeyCount] & 7) : 0; }
    bool Strict() const { return b_ && U16(kAtStrict) == 1; }
    // Key name k of n: the names close the body, 32 bytes each.
    std::string KeyName(int k, int n) const
    {
        // Names are laid out from the end of the body: with n = 3 and a 400-byte body, name 0
        // starts at 304, name 1 at 336 and name 2 at 368, each cut at its first NUL or its 32
        // bytes.
        if (!b_ || k < 0 || k >= n || size_ < (uint32_t)n * LOOKUP_KEY_NAME_SIZE)
            return "";
        const char *p = (const char *)b_ + size_ - (uint32_t)(n - k) * LOOKUP_KEY_NAME_SIZE;
        return std::string(p, strnlen(p, LOOKUP_KEY_NAME_SIZE));
    }
    // Key item numbers are 16-bit little-endian values two bytes apart from LOOKUP_AT_KEYS; they
    // count items from 1, and 0 marks no item.
    unsigned KeyItem(int k) const { return b_ ? U16(LOOKUP_AT_KEYS + 2 * (uint32_t)k) : 0; }
    std::string Column() const
    {
        return b_ ? std::string((const char *)b_ + kAtColumn, strnlen((const char *)b_ + kAtColumn, kColumnMax)) : "";
    }
    // The stored path runs up to the key-name area.
    std::string Path() const
    {
        if (!b_)
            return "";
        // With 2 keys and a 300-byte body the path is scanned from kAtPath up to byte 236,
        // stopping earlier at a NUL; the constructor's size check keeps end above kAtPath.
        uint32_t end = size_ - (uint32_t)KeyCount() * LOOKUP_KEY_NAME_SIZE;
        const char *p = (const char *)b_ + kAtPath;
        return std::string(p, strnlen(p, end - kAtPath));
    }

private:
    static const uint32_t kAtTotal = 2, kAtWidth = 68, kAtDecimals = 69, kAtKeyCount = 70, kAtStrict = 97,
                          kAtColumn = 138, kColumnMax = 31, kAtPath = LOOKUP_AT_DBPATH;
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    unsigned U16(uint32_t at) const { return (unsigned)b_[at] | ((unsigned)b_[at + 1] << 8); }
    const uint8_t *b_ = nullptr;
    uint32_t size_ = 0;
};

// The same kind and range test as the LookupBody constructor, used while scanning neighbouring
// items.
bool IsLookup(MacRecSt *r, int j)
{
    return j >= 0 && j < r->Header.wItemCount && j < MAC_ITEMS_MAX && FMT_ITEM_KIND(&r->Items[j]) == ITEM_KIND_DBLOOKUP;
}

// Upper bound of the item scans: EndItem clamped to the item count and to MAC_ITEMS_MAX, so
// EndItem 300 with 120 items gives 120.
int RangeEnd(MacRecSt *r)
{
    int end = r->EndItem;
    if (end > r->Header.wItemCount)
        end = r->Header.wItemCount;
    return end > MAC_ITEMS_MAX ? MAC_ITEMS_MAX : end;
}

// Item number k's value (1-based) as its key text.
std::string KeyValue(MacRecSt *r, unsigned k)
{
    // k counts from 1, so key item 3 reads item index 2; the value is cut at that item's maximum
    // length.
    if (k < 1 || k > r->Header.wItemCount || k > MAC_ITEMS_MAX)
        return "";
    const char *value = r->GetItemValueFnP((int)k - 1);
    if (!value)
        return "";
    return std::string(value, strnlen(value, (size_t)r->GetItemMaxLenFnI((int)k - 1)));
}

// The key columns of item i among fields and the key texts; false (40121
// shown by the mapping) when a column is missing or a key item is bad.
bool KeyTerms(MacRecSt *r, int i, const DbsHeaderSt *header, const DbsFieldSt *fields, std::vector<int> *columns,
              std::vector<std::string> *values)
{
    // Columns start at -1 so a key the mapping leaves unset fails the range check below.
    int keyItems[LOOKUP_KEYS_MAX], cols[LOOKUP_KEYS_MAX];
    for (int &c : cols)
        c = -1;
    if (!MapItemColumnsFnBL(r, i, keyItems, cols, header->wFieldCount, fields))
        return false;
    int n = LookupBody(r, i).KeyCount();
    // Columns and texts are appended in key order, keeping the two vectors paired index by index
    // for KeysMatch; a key count of 0 leaves both empty.
    for (int k = 0; k < n; k++) {
        if (cols[k] < 0 || cols[k] >= header->wFieldCount || keyItems[k] < 1 || keyItems[k] > r->Header.wItemCount)
            return false;
        columns->push_back(cols[k]);
        values->push_back(KeyValue(r, (unsigned)keyItems[k]));
    }
    return true;
}

// The key columns of a record all hold their key texts.
bool KeysMatch(const char *record, const DbsFieldSt *fields, const std::vector<int> &columns,
               const std::vector<std::string> &values)
{
    // An empty column list matches every record.
    for (size_t k = 0; k < columns.size(); k++) {
        const DbsFieldSt &f = fields[columns[k]];
        if (!CellEqualsFnB(record + f.lOffset, (size_t)f.lLength, values[k].data(), values[k].size()))
            return false;
    }
    return true;
}

void Message(MacRecSt *r, UINT id, const char *extra)
{
    // The message appears only while StoppingFnB reports true; otherwise only the return code
    // tells of the failure.
    if (r->StoppingFnB())
        ErrorMessageFnV(g_Engine.OwnerWindow, id, extra);
}

// The value of item j's own column in record (at most 1000 bytes), with its
// own total where it asks for one.
std::string ColumnValue(MacRecSt *r, int j, const DbsOpenSt &db, BOOL copy, int column, const char *record)
{
    const DbsFieldSt &f = db.fields[column];
    // The row's own value is kept unless the item asks for a total and SumDbColumnFnSW returns 0,
    // in which case the total replaces it.
    std::string value = FieldTextFn(record + f.lOffset, (size_t)f.lLength);
    LookupBody body(r, j);
    if (body.Total()) {
        char total[DBOPS_VALUE_MAX + 1];
        if (SumDbColumnFnSW(r, db.file, &db.header, db.fields.data(), copy, column, j, total, body.Width(),
                            body.Decimals()) == 0)
            value = total;
    }
    return value;
}

}  // namespace

void GetItemDataPathFnV(MacRecSt *r, int i, char *out)
{
    // out starts empty, so an invalid item or a path of DBLOOKUP_PATH_SIZE bytes or more yields an
    // empty string.
    out[0] = '\0';
    std::string stored = LookupBody(r, i).Path();
    std::string path = stored;
    // Trailing separators of the temp folder are stripped first, so "C:\Tmp\" and "\a.dbs" join to
    // "C:\Tmp\a.dbs" with one separator.
    if (!stored.empty() && stored[0] == '\\') {
        std::string temp = GetTempPathFnPUB();
        while (PathEndsInSeparator(temp))
            temp.pop_back();
        path = temp + stored;
    }
    // A path that does not fit is not cut into another file's name.
    if (path.size() < DBLOOKUP_PATH_SIZE)
        strcpy(out, path.c_str());
}

BOOL SameDbKeysFnBL(MacRecSt *r, int a, int b)
{
    // An invalid body never matches, not even the same item compared with itself.
    LookupBody x(r, a), y(r, b);
    if (!x.Valid() || !y.Valid() || x.KeyCount() != y.KeyCount())
        return FALSE;
    for (int k = 0; k < x.KeyCount(); k++)
        if (x.KeyItem(k) != y.KeyItem(k))
            return FALSE;
    return TRUE;
}

BOOL IsDbKeyEmptyFnBL(MacRecSt *r, int i)
{
    LookupBody body(r, i);
    if (!body.Valid())
        return FALSE;
    int n = body.KeyCount();
    // Item numbers count from 1: the last item is a key like any other.
    for (int k = 0; k < n; k++) {
        unsigned item = body.KeyItem(k);
        // All key items are checked before any value is read. A bad number or a missing value
        // reports the message for item i and returns FALSE, so it is not taken for a blank key.
        if (item < 1 || item > r->Header.wItemCount || item > MAC_ITEMS_MAX || !r->GetItemValueFnP((int)item - 1)) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_BAD_KEY_ITEM, MSG_EXTRA_LINE(i));
            return FALSE;
        }
    }
    // One blank key is enough for TRUE.
    for (int k = 0; k < n; k++) {
        std::string value = KeyValue(r, body.KeyItem(k));
        if (IsEmptyStrFnB(value.c_str(), (INT32)value.size()))
            return TRUE;
    }
    return FALSE;
}

void ClearDbTwinsFnV(MacRecSt *r, int i, const char *path)
{
    for (int j = i + 1; j < RangeEnd(r); j++)
        if (IsLookup(r, j) && LookupBody(r, j).Path() == path && SameDbKeysFnBL(r, i, j))
            r->SetItemTextFnU(j, "");
}

int32_t QueryDbItemRowFnI(MacRecSt *r, HFILE file, int i, DbsHeaderSt *header, const DbsFieldSt *fields)
{
    // Only a file naming a data source and having fields can be queried.
    if (!header || !fields || !header->szDataSource[0] || !header->wFieldCount)
        return -1;
    std::vector<int> columns;
    std::vector<std::string> values;
    if (!KeyTerms(r, i, header, fields, &columns, &values))
        return -1;
    std::vector<PerKeyTermSt> terms;
    for (size_t k = 0; k < columns.size(); k++)
        terms.push_back({columns[k], values[k]});
    // A negative quote character means no statement can be built, so the query fails.
    int quote = SourceIdentifierQuoteFnI(header);
    std::string sql;
    std::vector<std::string> bound;
    if (quote < 0 || !BuildPerKeyStatementFnBL(header, fields, terms, (char)quote, &sql, &bound))
        return -1;
    // The query writes the matching rows into the copy open on file. Any positive count means the
    // match is row 0 of that copy, which the caller then reads.
    return RunPerKeyQueryFnI(file, header, fields, sql, bound, INT32_MAX) > 0 ? 0 : -1;
}

int32_t FindDbItemRowFnI(MacRecSt *r, HFILE file, int i, DbsHeaderSt *header, const DbsFieldSt *fields)
{
    if (i < 0 || i >= r->Header.wItemCount || !header || !fields)
        return -1;
    // A file linked for queries per key is refilled by its query instead of being scanned.
    if (IsOdbcDbsFnBL(file))
        return QueryDbItemRowFnI(r, file, i, header, fields);
    std::vector<int> columns;
    std::vector<std::string> values;
    if (!KeyTerms(r, i, header, fields, &columns, &values))
        return -1;
    // Without key columns any first row counts as the match.
    if (columns.empty())
        return header->lRecordCount > 0 ? 0 : -1;
    return ScanDbsRecordsFnI(file, header, fields, [&](const char *record, int32_t) {
        return KeysMatch(record, fields, columns, values);
    });
}

int16_t SumDbColumnFnSW(MacRecSt *r, HFILE file, const DbsHeaderSt *header, const DbsFieldSt *fields, BOOL copy,
                        int column, int i, char *out, int width, int decimals)
{
    out[0] = '\0';
    if (!header || !fields || column < 0 || column >= header->wFieldCount)
        return -1;
    const DbsFieldSt &vf = fields[column];
    std::vector<int> columns;
    std::vector<std::string> values;
    // Three ways to choose rows. A copy totals every row, since columns stay empty and KeysMatch
    // accepts all, but needs two or more records. Items with keys match their key columns. Items
    // without keys compare the product-code column with the first key item.
    if (copy) {
        if (header->lRecordCount < 2)
            return -1;
    } else if (LookupBody(r, i).KeyCount() > 0) {
        if (!KeyTerms(r, i, header, fields, &columns, &values))
            return -1;
    } else {
        // Without key columns the product-code column is compared with the
        // first key item's value.
        unsigned code = header->wProductCodeCol, item = LookupBody(r, i).KeyItem(0);
        // wProductCodeCol counts from 1 and 0 means none, so a value of 3 selects column index 2.
        if (code == 0 || code > header->wFieldCount || item < 1 || item > r->Header.wItemCount)
            return -1;
        columns.push_back((int)code - 1);
        values.push_back(KeyValue(r, item));
    }
    double sum = 0;
    // The callback always returns false so every record is visited; text strtod cannot read adds
    // 0.
    ScanDbsRecordsFnI(file, header, fields, [&](const char *record, int32_t) {
        if (KeysMatch(record, fields, columns, values))
            sum += strtod(FieldTextFn(record + vf.lOffset, (size_t)vf.lLength).c_str(), nullptr);
        return false;
    });
    char format[32], text[DBOPS_VALUE_MAX + 1];
    // Width 8 and decimals 2 build "%8.2f", so a sum of 12.5 prints "   12.50" and out becomes
    // "12.50".
    snprintf(format, sizeof format, "%%%d.%df", width, decimals);
    snprintf(text, sizeof text, format, sum);
    TrimLeftPadFnV(out, text, DBOPS_VALUE_MAX);
    out[DBOPS_VALUE_MAX] = '\0';
    return 0;
}

int16_t DbItemFnI(MacRecSt *r, int i)
{
    // Nothing is computed when the range starts at or past the item count or after EndItem.
    if (r->FirstItem >= r->Header.wItemCount || r->FirstItem > r->EndItem)
        return 0;
    // The item is recomputed only when DbKeyChangedFnU reports a key change.
    if (!DbKeyChangedFnU(r, i))
        return 0;
    LookupBody body(r, i);
    if (!body.Valid())
        return 0;
    const bool strict = body.Strict();
    const std::string stored = body.Path();
    char path[DBLOOKUP_PATH_SIZE];
    GetItemDataPathFnV(r, i, path);
    // db closes its handle on every return below through its destructor.
    DbsOpenSt db;
    if (!OpenLookupDbsFnBL(path, &db)) {
        Message(r, IDS_QVE_DB_OPEN_FAILED, path);
        return -1;
    }
    // A table copy makes ColumnValue total over all its rows.
    const BOOL copy = IsStFileFnBL(path);

    // An earlier item on the same file and keys has filled this one.
    for (int j = i - 1; j >= r->FirstItem; j--)
        if (IsLookup(r, j) && LookupBody(r, j).Path() == stored && SameDbKeysFnBL(r, j, i))
            return 0;
    // Cleared before the key test so a blank key or a failure leaves the item empty.
    r->SetItemTextFnU(i, "");

    if (IsDbKeyEmptyFnBL(r, i)) {
        // A blank key clears every later look-up on the same stored path, whatever its keys.
        for (int j = i + 1; j < RangeEnd(r); j++)
            if (IsLookup(r, j) && LookupBody(r, j).Path() == stored)
                r->SetItemTextFnU(j, "");
        return 0;
    }
    const std::string name = body.Column();
    WORD column = SearchDataNoFnSW(name.c_str(), &db.header, db.fields.data());
    // A number outside the field table means the named column is absent; later twins are cleared
    // as well.
    if (column >= db.fields.size()) {
        Message(r, IDS_QVE_NO_COLUMN, name.c_str());
        db.Close();
        ClearDbTwinsFnV(r, i, stored.c_str());
        return -1;
    }
    int32_t row = FindDbItemRowFnI(r, db.file, i, &db.header, db.fields.data());
    // No row clears this item and its twins. A strict item reports it and returns -1; any other
    // item returns 0 quietly.
    if (row < 0 || row >= db.header.lRecordCount) {
        if (strict)
            Message(r, IDS_QVE_NO_DB_ROW, nullptr);
        db.Close();
        ClearDbTwinsFnV(r, i, stored.c_str());
        return strict ? -1 : 0;
    }
    // One extra byte, zeroed with the record, keeps the record text terminated.
    char *record = (char *)GetTmpBufFnPV(db.header.lRecordSize + 1);
    if (!record) {
        if (strict)
            Message(r, IDS_QVE_NO_MEMORY, KeyValue(r, body.KeyItem(0)).c_str());
        db.Close();
        ClearDbTwinsFnV(r, i, stored.c_str());
        return strict ? -1 : 0;
    }
    memset(record, 0, (size_t)db.header.lRecordSize + 1);
    ReadDbsRecordFnB(db.file, &db.header, row, record);

    r->SetItemTextFnU(i, ColumnValue(r, i, db, copy, column, record).c_str());
    // Later items on the same file and keys take their own columns of the
    // same record.
    for (int j = i + 1; j < RangeEnd(r); j++) {
        if (!IsLookup(r, j) || LookupBody(r, j).Path() != stored || !SameDbKeysFnBL(r, i, j))
            continue;
        // Cleared first so a twin whose own column is absent ends empty instead of keeping an old
        // value.
        r->SetItemTextFnU(j, "");
        WORD own = SearchDataNoFnSW(LookupBody(r, j).Column().c_str(), &db.header, db.fields.data());
        if (own < db.fields.size())
            r->SetItemTextFnU(j, ColumnValue(r, j, db, copy, own, record).c_str());
    }
    FreeTmpBufFnV(record);
    return 0;
}

BOOL GetCallOutColumnsFnBL(MacRecSt *r, int i, CallOutColumnsSt *out)
{
    LookupBody body(r, i);
    if (!out || !body.Valid())
        return FALSE;
    out->value = body.Column();
    out->keys.clear();
    // A call-out counts a key count of 0 as one key.
    int n = body.KeyCount() ? body.KeyCount() : 1;
    for (int k = 0; k < n; k++)
        out->keys.push_back({body.KeyItem(k), body.KeyName(k, n)});
    return TRUE;
}
