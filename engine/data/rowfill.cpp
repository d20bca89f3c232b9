// A database row copied into a labeller's items and role settings.
#include "rowfill.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "valuebuffers.h"
#include "counters.h"
#include "dbops.h"
#include "dbsscan.h"
#include "engine.h"
#include "engineres.h"
#include "refcolumns.h"
#include "tqlib.h"

namespace {

const unsigned kRecordNumberColumn = 0xFF;
const uint16_t kItemLookupFlag = 0x10;  // item flags: look up a look-up column's value

// Item i's value becomes text, cut on a character boundary at the item's
// maximum length, the rest of the buffer cleared.
void PutValue(MacRecSt *r, int i, const char *text)
{
    char *value = r->GetItemValueFnP(i);
    if (!value)
        return;
    size_t max = (size_t)r->GetItemMaxLenFnI(i);
    size_t room = FMT_ITEM_KIND(&r->Items[i]) == ITEM_KIND_SHIFTDATE ? MAC_SHIFT_DAYS_LEN : r->Items[i].wValueLength;
    size_t n = TextCutFnU(text, max < room ? max : room);
    memmove(value, text, n);
    memset(value + n, 0, room - n + 1);
}

// The row, read whole once by the record-file scanner: zeros where it
// cannot be read, nothing at all when the header and field table do not
// pass the record-file test.
struct RowSt {
    const OpenDbViewSt &db;
    std::vector<char> bytes;  // the record and a terminator
    RowSt(const OpenDbViewSt &view, int32_t row) : db(view)
    {
        DbsScanSt scan;
        if (!scan.Open(db.file, db.header, db.fields))
            return;
        bytes.assign((size_t)db.header->lRecordSize + 1, '\0');
        scan.ReadRow(row, bytes.data());
    }
    // Column column as a text: up to its first NUL, at most max bytes.
    std::string Cell(unsigned column, size_t max = DBOPS_VALUE_MAX) const
    {
        if (bytes.empty() || column >= db.header->wFieldCount)
            return std::string();
        const DbsFieldSt &f = db.fields[column];
        return FieldTextFn(bytes.data() + f.lOffset, (size_t)f.lLength, max);
    }
};

// The row's value of a role column (1-based, 0 none) as an integer; false
// when the role is not set or names no field.
bool RoleValue(const RowSt &row, unsigned role, long *value)
{
    if (role == 0 || role > row.db.header->wFieldCount)
        return false;
    *value = strtol(row.Cell(role - 1).c_str(), nullptr, 10);
    return true;
}

void FillReferenceItem(MacRecSt *r, const RowSt &row, int i, unsigned column)
{
    if (row.bytes.empty()) {
        PutValue(r, i, "");
        return;
    }
    int max = r->GetItemMaxLenFnI(i);
    std::vector<char> text((size_t)max + 1);
    if (ExpandRefColumnsFnBL(r, i, row.db.header, row.db.fields, row.bytes.data(), (int)column, text.data(), max)) {
        PutValue(r, i, text.data());
    } else {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_DB_ROW, nullptr);
        PutValue(r, i, "");
    }
}

// text looked up through the look-up table of field; false (after message
// 40105 with the text) when it has no translation.
bool Translate(const DbsFieldSt &field, const std::string &text, char *out, int outSize)
{
    std::string table = TextUpToNulFnS(field.szLinkTable, sizeof field.szLinkTable);
    std::string column = TextUpToNulFnS(field.szLinkColumn, sizeof field.szLinkColumn);
    if (LookupTableValueFnBL(table.c_str(), column.c_str(), text.c_str(), out, outSize))
        return true;
    ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_DB_ROW, text.c_str());
    return false;
}

bool HasSlotItem(MacRecSt *r, unsigned dbSlot)
{
    for (int i = 0; i < r->Header.wItemCount && i < MAC_ITEMS_MAX; i++)
        if (FMT_ITEM_SRC(&r->Items[i]) == ITEM_SRC_DBCOLUMN && (r->Items[i].wFlags & ITEM_FLAG_NIBBLE) == dbSlot)
            return true;
    return false;
}

}  // namespace

void FillItemsFromRowFnV(MacRecSt *r, const OpenDbViewSt &db, int slot, int32_t row)
{
    if (!r || !db.header || !db.fields || db.file == HFILE_ERROR || slot < 0 || slot > 2 || row < 0)
        return;
    const RowSt values(db, row);
    for (int i = 0; i < r->Header.wItemCount && i < MAC_ITEMS_MAX; i++) {
        const FmtItemSt &e = r->Items[i];
        if (FMT_ITEM_SRC(&e) != ITEM_SRC_DBCOLUMN || (e.wFlags & ITEM_FLAG_NIBBLE) != (unsigned)slot + 1 ||
            !r->GetItemValueFnP(i))
            continue;
        unsigned column = e.wBodySize & 0xFF;
        if (column == kRecordNumberColumn) {
            // Six digits of the row number, never beyond the item's length.
            char digits[16];
            snprintf(digits, sizeof digits, "%06ld", (long)row + 1);
            size_t n = strlen(digits), len = e.wValueLength;
            memcpy(r->GetItemValueFnP(i), digits, n < len ? n : len);
            continue;
        }
        if (column >= db.header->wFieldCount)
            continue;
        if (IsRefTextItemFnBL(r, i, 0)) {
            FillReferenceItem(r, values, i, column);
        } else if ((db.fields[column].wFlags & DBS_FF_LOOKUP) && (e.wFlags & kItemLookupFlag)) {
            std::string text = values.Cell(column);
            std::vector<char> value((size_t)r->GetItemMaxLenFnI(i) + 1);
            PutValue(r, i, Translate(db.fields[column], text, value.data(), (int)value.size()) ? value.data()
                                                                                                : text.c_str());
        } else {
            PutValue(r, i, values.Cell(column, (size_t)r->GetItemMaxLenFnI(i)).c_str());
        }
    }

    const DbsHeaderSt &h = *db.header;
    long value = 0;
    if (RoleValue(values, h.wCounterCol[0], &value)) {
        MacCounterSt &c = g_Counters.Slot[slot];
        c.lTag = db.fields[h.wCounterCol[0] - 1].lLength;
        c.lValue = value;
        int32_t *limits[3] = {&c.lStep, &c.lMin, &c.lMax};
        for (int k = 0; k < 3; k++) {
            long v = 0;
            *limits[k] = RoleValue(values, h.wCounterCol[k + 1], &v) ? (int32_t)v : h.lCounterDefault[k];
        }
    }
    if (!r->QtyFromItem && RoleValue(values, h.wPrintCountCol, &value))
        r->DbPrintQty = value < 0 ? 1 : (int32_t)value;
    if (RoleValue(values, h.wQuantityCol, &value))
        g_Engine.DbQuantity = value == 0 ? 1 : (int32_t)value;

    unsigned next = h.wTextCol;
    if (slot <= 1 && next >= 1 && next <= h.wFieldCount && HasSlotItem(r, (unsigned)slot + 2)) {
        std::string text = values.Cell(next - 1);
        if (IsEmptyStrFnB(text.c_str(), -1))
            return;
        if (db.fields[next - 1].wFlags & DBS_FF_LOOKUP) {
            char name[262];
            if (!Translate(db.fields[next - 1], text, name, sizeof name))
                return;
            text = name;
        }
        r->SetDbsSlotNameFnV(slot + 1, text.c_str());
    }
}
