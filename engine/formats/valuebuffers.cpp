// Value buffers and redraw classes of a loaded format.
#include "valuebuffers.h"
#include <stdio.h>
#include <string.h>
#include <vector>
#include "canvas.h"
#include "dblink.h"
#include "engine.h"
#include "engineres.h"
#include "fileopen.h"
#include "itemkinds.h"
#include "itembody.h"
#include "tqlib.h"

// Read by the look-up database step: only the value 1 lets it refresh a kind-1 linked database.
uint32_t FmtOpening = 0;

namespace {

// The body of item i when need bytes of it lie in the data area, else null.
uint8_t *Body(MacRecSt *r, int i, uint32_t need)
{
    // need is checked against the end of the data area, not against the entry's body size.
    if (i < 0 || i >= MAC_ITEMS_MAX)
        return nullptr;
    uint32_t at = r->Items[i].dwBodyOffset;
    if (at >= MAC_DATA_SIZE || MAC_DATA_SIZE - at < need)
        return nullptr;
    return r->Data + at;
}

uint16_t U16At(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Capped so loops over the header count never index past the item arrays.
int ItemCount(const MacRecSt *r)
{
    return r->Header.wItemCount < MAC_ITEMS_MAX ? r->Header.wItemCount : MAC_ITEMS_MAX;
}

// The value text of item i and how many bytes of it may be read (up to
// the end of the data area).
const char *ValueText(MacRecSt *r, int i, size_t *room)
{
    // The text may run to the data area's end without a terminator, so callers bound it with room.
    uint32_t at = r->GetItemTextOffsetFnU(i);
    if (at >= MAC_DATA_SIZE)
        return nullptr;
    *room = MAC_DATA_SIZE - at;
    return (const char *)r->Data + at;
}

// The u16 item number at the start of item i's value text (0 when none).
int RefAtValue(MacRecSt *r, int i, uint32_t plus = 0)
{
    // plus picks the k-th number of a run as 2 * k; a number past the data area reads as 0, which
    // callers treat as no item.
    uint32_t at = r->GetItemTextOffsetFnU(i) + plus;
    if (at + 2 > MAC_DATA_SIZE)
        return 0;
    return U16At(r->Data + at);
}

// Hands out the pool buffers: each follows the last directly.
class Pool {
public:
    // Buffers are handed out back to back from PoolUsed, so an item's later parts are reached by
    // stepping past its first part rather than through stored pointers.
    explicit Pool(MacRecSt *r) : r_(r) {}
    // size bytes at the end of the pool; null (after 40013) when the pool
    // would fill.
    char *Take(size_t size)
    {
        // After the first failure every call returns null without a second message.
        if (failed_)
            return nullptr;
        // The test uses >=, so the pool's last byte is never handed out: a request that would end
        // exactly at MAC_POOL_SIZE is refused.
        if ((size_t)r_->PoolUsed + size >= MAC_POOL_SIZE) {
            failed_ = true;
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_DATA_TOO_LARGE, nullptr);
            return nullptr;
        }
        char *p = (char *)r_->ValuePool + r_->PoolUsed;
        // Zeroed so each buffer already ends in a terminator and an unfilled part reads as empty.
        memset(p, 0, size);
        r_->PoolUsed = (uint16_t)(r_->PoolUsed + size);
        return p;
    }
    bool Failed() const { return failed_; }

private:
    MacRecSt *r_;
    bool failed_ = false;
};

// Copies at most len bytes of item i's value text into dest (len + 1 bytes).
void CopyValueText(MacRecSt *r, int i, char *dest, size_t len)
{
    // dest must hold len + 1 bytes; the copy stops at the text's terminator, at len or at the data
    // area's end, whichever comes first.
    size_t room = 0;
    const char *text = ValueText(r, i, &room);
    if (!text || !dest)
        return;
    size_t n = strnlen(text, room < len ? room : len);
    memcpy(dest, text, n);
    dest[n] = '\0';
}

// The extra parts after the first, by kind, for the buffers of the last
// round of the set-up.
size_t ExtraParts(MacRecSt *r, int i)
{
    // The kind table's extraParts function gives the size; kinds without one need nothing past the
    // first part.
    ItemExtraFn extra = ItemKindFnR(FMT_ITEM_KIND(&r->Items[i])).extraParts;
    return extra ? extra(r, i) : 0;
}

// First part, and the second part of barcodes and shifted dates: the
// buffer of an item whose value comes from a database column.
bool TakeColumnBuffer(MacRecSt *r, Pool &pool, int i)
{
    // Only the first part's pointer is kept in ValuePtr; the second part of a barcode or shifted
    // date is taken right after it and found by offset.
    const FmtItemSt &e = r->Items[i];
    r->ValuePtr[i] = pool.Take(e.wValueLength + 1u);
    if (!r->ValuePtr[i])
        return false;
    unsigned kind = FMT_ITEM_KIND(&e);
    if (kind == ITEM_KIND_BARCODE)
        return pool.Take(e.wValueLength + 1u) != nullptr;
    if (kind == ITEM_KIND_SHIFTDATE)
        return pool.Take(MAC_SHIFT_DAYS_LEN + 1) != nullptr;
    return true;
}

// Step 2: fixed items get their designer texts.
bool SetupFixedItems(MacRecSt *r, Pool &pool)
{
    // Every fixed item gets a first part of wValueLength + 1 bytes, filled or left zeroed by kind;
    // a failed Take ends the step with false.
    for (int i = 0; i < ItemCount(r); i++) {
        const FmtItemSt &e = r->Items[i];
        if (FMT_ITEM_SRC(&e) != ITEM_SRC_FIXED)
            continue;
        size_t len = e.wValueLength;
        char *first = pool.Take(len + 1);
        if (!first)
            return false;
        r->ValuePtr[i] = first;
        switch (FMT_ITEM_KIND(&e)) {
        case ITEM_KIND_TEXT: case ITEM_KIND_IMAGE: case ITEM_KIND_QR: case ITEM_KIND_PDF417:
        case ITEM_KIND_DATAMATRIX:
            CopyValueText(r, i, first, len);
            break;
        // A barcode's designer text goes into its second part; the first stays zeroed.
        case ITEM_KIND_BARCODE: {
            char *second = pool.Take(len + 1);
            if (!second)
                return false;
            CopyValueText(r, i, second, len);
            break;
        }
        case ITEM_KIND_SHIFTDATE: {
            char *days = pool.Take(MAC_SHIFT_DAYS_LEN + 1);
            if (!days)
                return false;
            // At most MAC_SHIFT_DAYS_LEN bytes are copied, the size of the days part.
            CopyValueText(r, i, days, len < MAC_SHIFT_DAYS_LEN ? len : MAC_SHIFT_DAYS_LEN);
            break;
        }
        case ITEM_KIND_BOX: case ITEM_KIND_CIRCLE: {
            const uint8_t *body = Body(r, i, 1);
            // Boxes and circles take the text only when their first body byte has the caption
            // flag.
            if (body && (body[0] & SHF_CAPTION))
                CopyValueText(r, i, first, len);
            break;
        }
        case ITEM_KIND_SERIAL: case ITEM_KIND_TOTAL: case ITEM_KIND_PACKQTY:
            // Their generators keep a step, a total or a rest behind the
            // value: without its room that would land in the next buffer.
            if (!pool.Take(ExtraParts(r, i)))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Step 3: the databases of look-up items. Problems are reported and the
// set-up goes on.
void SetupLookupDatabases(MacRecSt *r)
{
    // Each look-up item's stored database path is checked; for a kind-4 link the structure is
    // copied to a list file and the stored path is rewritten to name that copy.
    for (int i = 0; i < ItemCount(r); i++) {
        if (FMT_ITEM_KIND(&r->Items[i]) != ITEM_KIND_DBLOOKUP)
            continue;
        uint8_t *body = Body(r, i, LOOKUP_AT_DBPATH + 1);
        if (!body)
            continue;
        char *stored = (char *)body + LOOKUP_AT_DBPATH;
        // storedRoom is the stored path's length, bounded by the data area; a path too long for
        // the local buffer is treated as empty and reported.
        size_t storedRoom = strnlen(stored, MAC_DATA_SIZE - (size_t)(stored - (char *)r->Data));
        char path[MAX_PATH];
        CopyTextCutFnV(path, sizeof path, storedRoom < sizeof path ? stored : "");
        if (!path[0]) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_GENERAL, "Callout extern database name null!");
            continue;
        }
        DbsHeaderSt header;
        HFILE file = LoadDbsInfoFnHF(path, &header, TQ_OPEN_READ);
        // The file is opened only to read its header and is closed at once.
        if (file == HFILE_ERROR)
            continue;
        _lclose(file);
        if (!DbsHasLinkFnBL(path))
            continue;
        if (DbsIsLinkKind4FnBL(path)) {
            char list[MAX_PATH];
            if (GetListFileNameFnBL(r, i, list))
                CopyDbsStructToTmpFileFnSW(path, list);
            // The rewrite needs a name shorter than the original path and no longer than
            // storedRoom, so snprintf with storedRoom + 1 stays inside the old string and its
            // terminator: a 17-character path leaves 18 bytes, enough for a backslash, an
            // 8-character name and the terminator.
            const char *name = FileNameOfPathFnP(list);
            if (!name[0] || !IsFileExistFnBL(list))
                ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_GENERAL, "Tmp File name do not exist!");
            else if (strlen(name) >= strlen(path) || strlen(name) > storedRoom)
                ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_GENERAL, "File name exceed the maximum length!");
            else
                // "\" before the name: the look-up finds the copy in the
                // temp folder.
                snprintf(stored, storedRoom + 1, "\\%s", name);
        } else if (DbsIsLinkKind1FnBL(path) && FmtOpening == 1) {
            RefreshOdbcDbsFnV(path, 0);
        }
    }
}

// The column of name among fields as a column code; 0xFFFF when none.
uint32_t ColumnCode(const char *name, const DbsHeaderSt &header, const std::vector<DbsFieldSt> &fields)
{
    // The search result is checked against the field count before fields is indexed.
    WORD at = SearchDataNoFnSW(name, &header, fields.data());
    if (at == 0xFFFF || at >= fields.size())
        return 0xFFFF;
    // The column index takes the low bits and the field's masked flags go 8 bits up: column 5
    // whose masked flags are 2 gives 0x205.
    return (uint32_t)at | ((uint32_t)(fields[at].wFlags & CALLOUT_CODE_FLAGS) << 8);
}

// Step 4: items of database slot s take their column codes.
bool SetupSlot(MacRecSt *r, Pool &pool, int slot)
{
    // The stored name may fill its whole field, so it is copied into a buffer one byte longer and
    // terminated; an empty name means the slot is unused and succeeds.
    char path[sizeof r->Header.szDbsFile[0] + 1];
    memcpy(path, r->Header.szDbsFile[slot - 1], sizeof r->Header.szDbsFile[0]);
    path[sizeof r->Header.szDbsFile[0]] = '\0';
    if (!path[0])
        return true;
    DbsHeaderSt header;
    FileHeld file(LoadDbsInfoFnHF(path, &header, TQ_OPEN_READ));
    if (!file.IsOpen())
        return false;
    // The field list is sized from the header before it is read; a list that reads nothing fails
    // the slot.
    std::vector<DbsFieldSt> fields(header.wFieldCount);
    bool listed = LoadDbsListFnV(file.File(), &header, fields.data()) > 0;
    file.Close();
    if (!listed)
        return false;
    char recordNo[128];
    // A missing record-number text leaves the buffer empty, and the check below then never
    // matches.
    if (LoadStringFnI(IDS_QVE_RECORD_NUMBER, recordNo, sizeof recordNo) <= 0)
        recordNo[0] = '\0';
    // Print-value and column-fed items both get their column code stored in wBodySize, so after
    // this step that field no longer holds a body size for them.
    for (int i = 0; i < ItemCount(r); i++) {
        FmtItemSt &e = r->Items[i];
        // The low nibble of wFlags holds the slot, 1 to 3; items of other slots are skipped here.
        if ((e.wFlags & ITEM_FLAG_NIBBLE) != slot)
            continue;
        if (FMT_ITEM_KIND(&e) == ITEM_KIND_PRTVALUE) {
            const uint8_t *body = Body(r, i, TEXT_ITEM_SIZE);
            uint32_t flags = 0;
            if (body)
                memcpy(&flags, body, sizeof flags);
            // Without the column flag, or with no name after the fixed part, the item gets
            // CALLOUT_NO_COLUMN.
            if (!(flags & TXF_PRTVALUE_COLUMN) || e.wBodySize <= TEXT_ITEM_SIZE) {
                e.wBodySize = CALLOUT_NO_COLUMN;
                continue;
            }
            // The column name fills the body from 128 on.
            char name[256];
            // room is taken from wBodySize before it is overwritten; at most 255 bytes of the name
            // are kept.
            size_t room = e.wBodySize - TEXT_ITEM_SIZE;
            const uint8_t *at = Body(r, i, e.wBodySize);
            if (!at)
                room = 0;
            if (room >= sizeof name)
                room = sizeof name - 1;
            if (room)
                memcpy(name, at + TEXT_ITEM_SIZE, room);
            name[room] = '\0';
            uint32_t code = ColumnCode(name, header, fields);
            if (code == 0xFFFF) {
                size_t textRoom = 0;
                const char *text = ValueText(r, i, &textRoom);
                char shown[256];
                // The message shows the value text when it ends inside the data area, else the
                // column name, and the whole set-up fails.
                CopyTextCutFnV(shown, sizeof shown, text && strnlen(text, textRoom) < textRoom ? text : name);
                ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_COLUMN, shown);
                return false;
            }
            e.wBodySize = (uint16_t)code;
        } else if (FMT_ITEM_SRC(&e) == ITEM_SRC_DBCOLUMN) {
            size_t textRoom = 0;
            const char *text = ValueText(r, i, &textRoom);
            char name[256] = "";
            if (text)
                CopyTextCutFnV(name, sizeof name, strnlen(text, textRoom) < textRoom ? text : "");
            // A column named like the record-number text maps to no column instead of failing.
            if (recordNo[0] && strcmp(name, recordNo) == 0) {
                e.wBodySize = CALLOUT_NO_COLUMN;
            } else {
                uint32_t code = ColumnCode(name, header, fields);
                if (code == 0xFFFF) {
                    ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_COLUMN, name);
                    return false;
                }
                e.wBodySize = (uint16_t)code;
            }
            // Each column-fed item gets its buffers here unless it already has one.
            if (!r->ValuePtr[i] && !TakeColumnBuffer(r, pool, i))
                return false;
        }
    }
    return true;
}

}  // namespace

// A barcode's second part is as long as its first.
size_t BarcodeExtraFnU(MacRecSt *r, int i)
{
    return r->Items[i].wValueLength + 1u;
}

size_t ShiftDateExtraFnU(MacRecSt *, int)
{
    return MAC_SHIFT_DAYS_LEN + 1;
}

size_t StepExtraFnU(MacRecSt *, int)
{
    return 4;
}

size_t TotalExtraFnU(MacRecSt *, int)
{
    return 8;
}

// Room for a cached copy of each key item's value, then a copy of the look-up's own value: value
// length 10 with keys of 4 and 6 gives 5 + 7 + 11 = 23 bytes after the 11-byte first part.
// DbKeyChangedFnU walks the same layout. Counting stops at the first key number outside 1 to the
// item count.
size_t LookupExtraFnU(MacRecSt *r, int i)
{
    size_t extra = 0;
    int keys = LookupKeyCountFnI(r, i);
    for (int k = 0; k < keys; k++) {
        int item = RefAtValue(r, i, 2 * k);
        if (item < 1 || item > ItemCount(r))
            break;
        extra += r->Items[item - 1].wValueLength + 1u;
    }
    return extra + r->Items[i].wValueLength + 1;
}

// An item-sourced print value keeps room for the referenced item's value; other sources need none.
size_t PrintValueExtraFnU(MacRecSt *r, int i)
{
    if (FMT_ITEM_SRC(&r->Items[i]) == ITEM_SRC_ITEM) {
        int item = RefAtValue(r, i);
        if (item >= 1 && item <= ItemCount(r))
            return r->Items[item - 1].wValueLength + 1u;
    }
    return 0;
}

int LookupKeyCountFnI(MacRecSt *r, int i)
{
    const TextItemSt *body = (const TextItemSt *)Body(r, i, TEXT_ITEM_SIZE);
    // The low three bits of byte 2 give the key count, 0 to 7; callers compare it with
    // LOOKUP_KEYS_MAX.
    return body ? (body->bKindArea[2] & 7) : 0;
}

// Fixed items take their buffers first, look-up databases are prepared, then the three database
// slots, and a last round gives every item still without a buffer its first part plus its kind's
// extra parts, so each item's parts stay adjacent. Any failure clears IsLoaded and returns -1
// without computing redraw classes.
int16_t SetupCalloutFnSW(MacRecSt *r)
{
    r->PoolUsed = 0;
    SetLabelSizeFnV(r, r->Header.wLabelWidth, r->Header.wLabelLength);
    memset(r->ValuePool, 0, sizeof r->ValuePool);
    memset(r->ValuePtr, 0, sizeof r->ValuePtr);
    Pool pool(r);
    bool ok = SetupFixedItems(r, pool);
    if (ok)
        SetupLookupDatabases(r);
    for (int slot = 1; ok && slot <= 3; slot++)
        ok = SetupSlot(r, pool, slot);
    for (int i = 0; ok && i < ItemCount(r); i++) {
        if (r->ValuePtr[i])
            continue;
        char *first = pool.Take(r->Items[i].wValueLength + 1u);
        // The extra size is asked for only when the first part was taken.
        size_t extra = first ? ExtraParts(r, i) : 0;
        ok = first && (extra == 0 || pool.Take(extra));
        r->ValuePtr[i] = first;
    }
    if (!ok) {
        r->IsLoaded = 0;
        return -1;
    }
    ComputeRedrawClassesFnV(r);
    return 0;
}

// j is a 1-based item number; numbers outside 1 to the count give 0. With acc, every-label wins
// over by-time: acc 0 with a by-time item becomes by-time, a later every-label item makes it
// every-label, and a by-time item after that leaves it.
int GetRedrawClassFnI(MacRecSt *r, int j, uint8_t *acc)
{
    if (j < 1 || j > ItemCount(r))
        return 0;
    // Any class with the every-label bit counts as every-label alone.
    int c = r->RedrawClass[j - 1] & REDRAW_CHANGE_MASK;
    if (c & REDRAW_EVERY_LABEL)
        c = REDRAW_EVERY_LABEL;
    if (acc) {
        if (c == REDRAW_EVERY_LABEL)
            *acc = REDRAW_EVERY_LABEL;
        else if (c == REDRAW_BY_TIME && !(*acc & 0x0F))
            *acc = REDRAW_BY_TIME;
    }
    return c;
}

namespace {

// OR of the change classes of n item numbers from byte offset at of the
// data area (a joined value changes whenever any of its parts does).
uint8_t JoinedClass(MacRecSt *r, uint32_t at, int n)
{
    // Numbers outside 1 to the count are ignored and reading stops at the data area's end; the
    // classes are ORed as stored, without the every-label rule of GetRedrawClassFnI.
    uint8_t c = 0;
    for (int k = 0; k < n && at + 2 * k + 2 <= MAC_DATA_SIZE; k++) {
        int j = U16At(r->Data + at + 2 * k);
        if (j >= 1 && j <= ItemCount(r))
            c |= r->RedrawClass[j - 1] & REDRAW_CHANGE_MASK;
    }
    return c;
}

// Marks the items a conditional jump may skip with its operands' class and gives the jump itself
// no class. Operand A is asked first, B only when A gave nothing.
uint8_t ClassOfJump(MacRecSt *r, int i)
{
    const JumpItemSt *jump = (const JumpItemSt *)Body(r, i, sizeof(JumpItemSt));
    if (!jump || (jump->wFlags & JPF_ALWAYS))
        return 0;
    uint8_t acc = 0;
    if (jump->wFlags & JPF_A_ITEM)
        GetRedrawClassFnI(r, jump->wOperandA, &acc);
    if (!acc && (jump->wFlags & JPF_B_ITEM))
        GetRedrawClassFnI(r, jump->wOperandB, &acc);
    if (!acc)
        return 0;
    int target = jump->wTarget - 1;   // index of the target item
    int from, to;                     // [from, to)
    // Forward: i = 4 with target number 9 (index 8) marks indexes 5 to 7. Backward: i = 6 with
    // target number 3 marks indexes 2 to 5.
    if (target > i) {
        from = i + 1;
        to = target;
    } else {
        from = target;
        to = i;
    }
    if (from < 0)
        from = 0;
    if (to > ItemCount(r))
        to = ItemCount(r);
    for (int k = from; k < to; k++)
        r->RedrawClass[k] |= acc;
    return 0;
}

// The class comes from the kind, from engine condition flags or from the classes of the items
// referred to; a reference to a later item reads 0 unless a jump already marked it.
uint8_t ItemClass(MacRecSt *r, int i)
{
    const FmtItemSt &e = r->Items[i];
    uint32_t cond = g_Engine.CondFlags;
    unsigned src = FMT_ITEM_SRC(&e);
    uint32_t valueAt = r->GetItemTextOffsetFnU(i);
    switch (FMT_ITEM_KIND(&e)) {
    case ITEM_KIND_DATE: case ITEM_KIND_SHIFTDATE:
        return (cond & 0x800) ? REDRAW_EVERY_LABEL : REDRAW_BY_TIME;
    case ITEM_KIND_COUNTER:
        return (cond & 0x4000) ? REDRAW_BY_TIME : REDRAW_EVERY_LABEL;
    case ITEM_KIND_SERIAL:
        return REDRAW_EVERY_LABEL;
    case ITEM_KIND_QUANTITY: case ITEM_KIND_PACKQTY:
        return REDRAW_BY_TIME;
    case ITEM_KIND_PRTVALUE:
        return (cond & 0x10) ? REDRAW_EVERY_LABEL : REDRAW_BY_TIME;
    case ITEM_KIND_QR:
        // A joined QR code reads the same 24 or 5 numbers that the reference runs list for it.
        if (src == ITEM_SRC_JOIN)
            return JoinedClass(r, valueAt, e.wBodySize >= 136 ? 24 : 5);
        [[fallthrough]];
    case ITEM_KIND_TEXT: case ITEM_KIND_BARCODE: case ITEM_KIND_IMAGE: case ITEM_KIND_LINK:
    case ITEM_KIND_BOX: case ITEM_KIND_CIRCLE: case ITEM_KIND_PDF417: case ITEM_KIND_DATAMATRIX:
    case ITEM_KIND_DBFIELD:
        if (src == ITEM_SRC_ITEM)
            return JoinedClass(r, valueAt, 1);
        if (src == ITEM_SRC_JOIN)
            return JoinedClass(r, valueAt, 5);
        // Fixed, column and printer values give no class here.
        return 0;
    case ITEM_KIND_TOTAL: case ITEM_KIND_FUNC:
        return JoinedClass(r, valueAt, 1);
    case ITEM_KIND_CALC: {
        const TextItemSt *body = (const TextItemSt *)Body(r, i, TEXT_ITEM_SIZE);
        // Only calculations with a zero expression byte take their operands' classes; the source
        // flags pick the first, the second or both numbers of the value text.
        if (!body || body->lbl.bExpression != 0)
            return 0;
        uint8_t acc = 0;
        if (body->lbl.bOperandSources & CALC_SRC_ITEM1)
            GetRedrawClassFnI(r, RefAtValue(r, i), &acc);
        if (body->lbl.bOperandSources & CALC_SRC_ITEM2)
            GetRedrawClassFnI(r, RefAtValue(r, i, 2), &acc);
        return acc;
    }
    case ITEM_KIND_DBLOOKUP: {
        int keys = LookupKeyCountFnI(r, i);
        if (keys > LOOKUP_KEYS_MAX)
            return 0;
        uint8_t acc = 0;
        for (int k = 0; k < keys; k++)
            GetRedrawClassFnI(r, RefAtValue(r, i, 2 * k), &acc);
        return acc;
    }
    case ITEM_KIND_SELECT: {
        const SelectItemSt *sel = (const SelectItemSt *)Body(r, i, sizeof(SelectItemSt));
        if (!sel)
            return 0;
        uint8_t acc = 0;
        if (e.wFlags & ITEM_FLAG_SEL_A_ITEM)
            GetRedrawClassFnI(r, sel->wOperandA, &acc);
        if (e.wFlags & ITEM_FLAG_SEL_B_ITEM)
            GetRedrawClassFnI(r, sel->wOperandB, &acc);
        GetRedrawClassFnI(r, sel->wThenItem, &acc);
        GetRedrawClassFnI(r, sel->wElseItem, &acc);
        return acc;
    }
    case ITEM_KIND_JUMP:
        return ClassOfJump(r, i);
    default:
        return 0;
    }
}

}  // namespace

// Items are done in index order, and an item that a forward jump already marked keeps that class
// instead of its own, since the check below skips it. HasChangingItems is set when any item ends
// with a low-nibble class.
void ComputeRedrawClassesFnV(MacRecSt *r)
{
    memset(r->RedrawClass, 0, sizeof r->RedrawClass);
    for (int i = 0; i < ItemCount(r); i++) {
        r->RedrawClass[i] &= (uint8_t)~REDRAW_OVERLAPPED;
        if (r->RedrawClass[i] & 0x0F)
            continue;
        r->RedrawClass[i] |= ItemClass(r, i);
    }
    r->HasChangingItems = 0;
    for (int i = 0; i < ItemCount(r); i++)
        if (r->RedrawClass[i] & 0x0F)
            r->HasChangingItems = 1;
}

// The look-up's pool parts are its value, one cached copy per key item, then the value as last
// seen, as sized by LookupExtraFnU. Each key's current value is compared with its cache over the
// key's value length and copied in when it differs. With a changed key the current value is stored
// as last seen and TRUE is returned; otherwise TRUE means the value still equals that copy and
// FALSE that it differs.
BOOL DbKeyChangedFnU(MacRecSt *r, int i)
{
    int count = ItemCount(r);
    if (i < 0 || i >= count || FMT_ITEM_KIND(&r->Items[i]) != ITEM_KIND_DBLOOKUP || !r->ValuePtr[i])
        return FALSE;
    int keys = LookupKeyCountFnI(r, i);
    // More keys than LOOKUP_KEYS_MAX would overrun keyItems.
    if (keys > LOOKUP_KEYS_MAX)
        return FALSE;
    int keyItems[LOOKUP_KEYS_MAX];
    for (int k = 0; k < keys; k++) {
        keyItems[k] = RefAtValue(r, i, 2 * k);
        // Item numbers run from 1 to the count: the last item is a key too.
        if (keyItems[k] < 1 || keyItems[k] > count || !r->ValuePtr[keyItems[k] - 1]) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_BAD_KEY_ITEM, MSG_EXTRA_LINE(i));
            return FALSE;
        }
    }
    size_t len = r->Items[i].wValueLength;
    char *value = r->ValuePtr[i];
    char *cache = value + len + 1;
    bool changed = false;
    for (int k = 0; k < keys; k++) {
        int key = keyItems[k] - 1;
        size_t keyLen = r->Items[key].wValueLength;
        const char *current = r->GetItemValueFnP(key);
        if (memcmp(current, cache, keyLen) != 0) {
            memcpy(cache, current, keyLen);
            cache[keyLen] = '\0';
            changed = true;
        }
        cache += keyLen + 1;
    }
    // The value as the last look-up left it.
    char *last = cache;
    if (changed) {
        memcpy(last, value, len);
        return TRUE;
    }
    return memcmp(last, value, len) == 0 ? TRUE : FALSE;
}

// Fills keyItems with all LOOKUP_KEYS_MAX stored numbers and columns[k] with the index of the
// field named like key k. columns must be preset to -1 by the caller, since only matches are
// written; with duplicate field names the last match wins, and names are compared exactly, case
// included.
BOOL MapItemColumnsFnBL(MacRecSt *r, int i, int *keyItems, int *columns, int fieldCount, const DbsFieldSt *fields)
{
    if (i < 0 || i >= ItemCount(r) || FMT_ITEM_KIND(&r->Items[i]) != ITEM_KIND_DBLOOKUP)
        return FALSE;
    int keys = LookupKeyCountFnI(r, i);
    uint32_t size = r->Items[i].wBodySize;
    const uint8_t *body = Body(r, i, size);
    // The body must hold the key number table and the key names at its end.
    if (keys > LOOKUP_KEYS_MAX || !body || size < LOOKUP_AT_KEYS + 2 * LOOKUP_KEYS_MAX ||
        size < (uint32_t)keys * LOOKUP_KEY_NAME_SIZE)
        return FALSE;
    for (int k = 0; k < LOOKUP_KEYS_MAX; k++)
        keyItems[k] = U16At(body + LOOKUP_AT_KEYS + 2 * k);
    // The key column names close the body, 32 bytes each.
    const char *names = (const char *)body + size - keys * LOOKUP_KEY_NAME_SIZE;
    for (int k = 0; k < keys; k++) {
        char name[LOOKUP_KEY_NAME_SIZE + 1];
        memcpy(name, names + k * LOOKUP_KEY_NAME_SIZE, LOOKUP_KEY_NAME_SIZE);
        name[LOOKUP_KEY_NAME_SIZE] = '\0';
        for (int f = 0; fields && f < fieldCount; f++) {
            char field[sizeof fields[f].szName + 1];
            memcpy(field, fields[f].szName, sizeof fields[f].szName);
            field[sizeof fields[f].szName] = '\0';
            if (strcmp(field, name) == 0)
                columns[k] = f;
        }
    }
    for (int k = 0; k < keys; k++) {
        // A key with no matching column or an unset item number (0 or 0xFFFF) fails the whole map.
        if (columns[k] == -1 || keyItems[k] == 0 || keyItems[k] == 0xFFFF) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_KEY_COLUMN, nullptr);
            return FALSE;
        }
    }
    return TRUE;
}

// True for text items fed from a database column of slot 1 to 3 whose body marks the reference
// column with '1'; skipFlagged also drops those whose column code from SetupSlot carries the
// read-only bit.
BOOL IsRefTextItemFnBL(MacRecSt *r, int i, int skipFlagged)
{
    if (i < 0 || i >= ItemCount(r))
        return FALSE;
    const FmtItemSt &e = r->Items[i];
    unsigned slot = e.wFlags & ITEM_FLAG_NIBBLE;
    if (FMT_ITEM_KIND(&e) != ITEM_KIND_TEXT || FMT_ITEM_SRC(&e) != ITEM_SRC_DBCOLUMN || slot < 1 || slot > 3)
        return FALSE;
    const TextItemSt *body = (const TextItemSt *)Body(r, i, TEXT_ITEM_SIZE);
    if (!body || body->lbl.bRefColumnMark != '1')
        return FALSE;
    if (skipFlagged && (e.wBodySize & CALLOUT_CODE_READONLY))
        return FALSE;
    return TRUE;
}
