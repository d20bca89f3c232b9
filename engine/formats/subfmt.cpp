// Merging sub-formats into the including format.
#include "subfmt.h"
#include <string.h>
#include "engine.h"
#include "engineres.h"
#include "fmtload.h"
#include "itembody.h"
#include "tqlib.h"

namespace {

// Reads through memcpy, so a field at any byte offset of a body can be read whatever its
// alignment; SetU16, GetI16 and SetI16 work the same way.
uint16_t GetU16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

void SetU16(uint8_t *p, uint16_t v)
{
    memcpy(p, &v, sizeof v);
}

int16_t GetI16(const uint8_t *p)
{
    int16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Callers pass int sums; the value is cut to int16_t before its two bytes are written.
void SetI16(uint8_t *p, int v)
{
    int16_t s = (int16_t)v;
    memcpy(p, &s, sizeof s);
}

// The reference run of an entry whose body is at body (offsets are body
// offsets; valueAt the value text's).
struct RefRun {
    uint32_t at;   // body offset
    // Number of u16 item numbers stored back to back from at; 0 means the entry refers to no item.
    uint16_t count;
};

// Shifted dates are chosen by kind first, then the source decides: a joined value lists 5 numbers
// from its value text (24 for a QR code whose body is at least 136 bytes), and fixed, column and
// printer sources carry runs only for quantities, jumps, end items and sub-formats. Callers must
// make sure 72 body bytes are readable, since bytes 6, 68 and 71 are read here.
RefRun RefsOf(const FmtItemSt &e, const uint8_t *body)
{
    unsigned kind = FMT_ITEM_KIND(&e), src = FMT_ITEM_SRC(&e);
    uint32_t valueAt = ValueTextOffsetByKindFnU(kind);
    if (kind == ITEM_KIND_SHIFTDATE)
        return {84, (uint16_t)(src == ITEM_SRC_ITEM ? 2 : 1)};
    if (src == ITEM_SRC_JOIN)
        return {valueAt, (uint16_t)(kind == ITEM_KIND_QR && e.wBodySize >= 136 ? 24 : 5)};
    if (src == ITEM_SRC_ITEM) {
        switch (kind) {
        case ITEM_KIND_CALC: case ITEM_KIND_SERIAL:
            // The low two bits of byte 71 pick the value text's slots: 1 gives the first, 2 gives
            // only the second at valueAt + 2, 3 gives both as a run of 2, and 0 gives none.
            switch (body[71] & 3) {
            case 1: return {valueAt, 1};
            case 2: return {valueAt + 2, 1};
            case 3: return {valueAt, 2};
            default: return {0, 0};
            }
        case ITEM_KIND_SELECT:
            return {0, 4};
        case ITEM_KIND_DBLOOKUP:
            return {valueAt, 5};
        default:
            return {valueAt, 1};
        }
    }
    if (src == ITEM_SRC_FIXED || src == ITEM_SRC_DBCOLUMN || src == ITEM_SRC_PRINTER) {
        switch (kind) {
        case ITEM_KIND_QUANTITY: case ITEM_KIND_PACKQTY:
            // Byte 68 tells whether the quantity comes from an item; that item's number then sits
            // at the odd offset 69, which the memcpy readers handle.
            return body[68] ? RefRun{69, 1} : RefRun{0, 0};
        case ITEM_KIND_JUMP:
            return {2, 3};
        case ITEM_KIND_END: {
            uint32_t flags;
            memcpy(&flags, body, sizeof flags);
            // The count is the u16 at body byte 6, plus one when the extra-item flag is set in the
            // leading u32: 3 listed with the flag gives a run of 4.
            return {END_AT_ITEMS, (uint16_t)(((flags & ENDF_EXTRA_ITEM) ? 1 : 0) + GetU16(body + 6))};
        }
        case ITEM_KIND_SUBFMT:
            return {valueAt, 10};
        default:
            return {0, 0};
        }
    }
    return {0, 0};
}

// Applies fn to every reference (non-zero item number) of item i.
template <typename Fn> void ForEachRef(MacRecSt *r, int i, Fn fn)
{
    // Item numbers are 1-based, so a stored 0 is an empty slot and fn never sees it; fn gets the
    // slot's address so it can rewrite the number in place.
    uint8_t *run = nullptr;
    uint16_t n = EnumItemRefsFnUW(r, i, &run);
    for (uint16_t k = 0; k < n; k++) {
        uint16_t ref = GetU16(run + 2 * k);
        if (ref)
            fn(run + 2 * k, ref);
    }
}

// Adds dx, dy to the position at body bytes 4 and 6 for the drawable kinds listed below, and also
// to every polygon point; other kinds stay where they are.
void MoveBody(MacRecSt *r, int k, int dx, int dy)
{
    FmtItemSt &e = r->Items[k];
    uint8_t *body = r->GetItemDataFnP(k);
    unsigned kind = FMT_ITEM_KIND(&e);
    // Without a readable 8-byte position there is nothing to move, but a link still loses its
    // kind-and-source byte.
    if (!body || !FmtItemBodyInside(MAC_DATA_SIZE, &e) || e.wBodySize < 8) {
        if (kind == ITEM_KIND_LINK)
            e.bKindSrc = e.bReserved1 = 0;
        return;
    }
    switch (kind) {
    case ITEM_KIND_LINK:
        // A link names a column of the included format's history: it has
        // none here.
        e.bKindSrc = e.bReserved1 = 0;
        return;
    case ITEM_KIND_POLYGON: {
        uint16_t points = e.wBodySize >= 18 ? GetU16(body + 16) : 0;
        // The point count at byte 16 is followed only as far as whole 4-byte points fit in the
        // body size.
        for (uint16_t p = 0; p < points && SHAPE_AT_EXTRA + 4u * p + 4 <= e.wBodySize; p++) {
            uint8_t *pt = body + SHAPE_AT_EXTRA + 4 * p;
            SetI16(pt, GetI16(pt) + dx);
            SetI16(pt + 2, GetI16(pt + 2) + dy);
        }
        break;
    }
    case ITEM_KIND_TEXT: case ITEM_KIND_BARCODE: case ITEM_KIND_LINE: case ITEM_KIND_DATE:
    case ITEM_KIND_SHIFTDATE: case ITEM_KIND_IMAGE: case ITEM_KIND_COUNTER: case ITEM_KIND_CALC:
    case ITEM_KIND_SERIAL: case ITEM_KIND_TOTAL: case ITEM_KIND_QUANTITY: case ITEM_KIND_PACKQTY:
    case ITEM_KIND_DBLOOKUP: case ITEM_KIND_BOX: case ITEM_KIND_CIRCLE: case ITEM_KIND_PRTVALUE:
    case ITEM_KIND_QR: case ITEM_KIND_PDF417: case ITEM_KIND_DATAMATRIX:
        break;
    default:
        return;
    }
    SetI16(body + 4, GetI16(body + 4) + dx);
    SetI16(body + 6, GetI16(body + 6) + dy);
}

// A quarter turn of one included body, with K the included label's cell
// length.
void TurnBody(uint8_t *body, const FmtItemSt &e, int K)
{
    // Each turn maps (x, y) to (y, K - x): with K = 400 an item at (100, 30) goes to (30, 300).
    // Direction fields, at 46 for texts, 12 for codes and 20 for images, step by one modulo 4, so
    // 3 becomes 0. Callers pass only bodies of at least 12 bytes, which covers the x, y, w and h
    // reads.
    unsigned kind = FMT_ITEM_KIND(&e);
    int x = GetI16(body + 4), y = GetI16(body + 6);
    auto turnDirection = [&](uint32_t at) {
        if (at + 2 <= e.wBodySize)
            SetU16(body + at, (uint16_t)((GetU16(body + at) + 1) & 3));
    };
    switch (kind) {
    case ITEM_KIND_TEXT: case ITEM_KIND_DATE: case ITEM_KIND_SHIFTDATE: case ITEM_KIND_COUNTER:
    case ITEM_KIND_CALC: case ITEM_KIND_SERIAL: case ITEM_KIND_TOTAL: case ITEM_KIND_QUANTITY:
    case ITEM_KIND_PACKQTY: case ITEM_KIND_DBLOOKUP: case ITEM_KIND_PRTVALUE:
        turnDirection(46);
        SetI16(body + 4, y);
        SetI16(body + 6, K - x);
        break;
    case ITEM_KIND_BARCODE: case ITEM_KIND_QR: case ITEM_KIND_PDF417: case ITEM_KIND_DATAMATRIX:
        turnDirection(12);
        SetI16(body + 4, y);
        SetI16(body + 6, K - x);
        break;
    case ITEM_KIND_LINE: case ITEM_KIND_BOX: case ITEM_KIND_CIRCLE: {
        int w = GetI16(body + 8), h = GetI16(body + 10);
        SetI16(body + 4, y);
        SetI16(body + 6, K - x);
        SetI16(body + 8, h);
        // Lines, boxes and circles keep a signed extent, so (w, h) becomes (h, -w); an image's
        // extent below is simply swapped.
        SetI16(body + 10, -w);
        break;
    }
    case ITEM_KIND_IMAGE: {
        int w = GetI16(body + 8), h = GetI16(body + 10);
        turnDirection(20);
        SetI16(body + 4, y);
        SetI16(body + 6, K - x);
        SetI16(body + 8, h);
        SetI16(body + 10, w);
        break;
    }
    case ITEM_KIND_POLYGON: {
        uint16_t points = e.wBodySize >= 18 ? GetU16(body + 16) : 0;
        for (uint16_t p = 0; p < points && SHAPE_AT_EXTRA + 4u * p + 4 <= e.wBodySize; p++) {
            uint8_t *pt = body + SHAPE_AT_EXTRA + 4 * p;
            int px = GetI16(pt), py = GetI16(pt + 2);
            SetI16(pt, py);
            SetI16(pt + 2, K - px);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Returns a pointer into r's data area so the numbers can be rewritten in place; the run is
// bounded by the data area, not by the entry's body size.
uint16_t EnumItemRefsFnUW(MacRecSt *r, int i, uint8_t **out)
{
    if (out)
        *out = nullptr;
    if (i < 0 || i >= MAC_ITEMS_MAX || i >= r->Header.wItemCount)
        return 0;
    const FmtItemSt &e = r->Items[i];
    uint32_t at = e.dwBodyOffset;
    // The body's fixed part must be there before its bytes are read.
    if (at >= MAC_DATA_SIZE || MAC_DATA_SIZE - at < 72)
        return 0;
    uint8_t *body = r->Data + at;
    RefRun run = RefsOf(e, body);
    if (!run.count || run.at + 2u * run.count > MAC_DATA_SIZE - at)
        return 0;
    if (out)
        *out = body + run.at;
    return run.count;
}

// Counts the RETDATA entries starting at at, shifts the entries and their redraw classes up by n,
// finds the end item again when one was set, adds n to every reference at or beyond the old number
// at + 1, then resolves references to RETDATA entries. Example: at = 3, n = 2 moves number 4 to
// index 5, so a stored 4 becomes 6 while 1 to 3 stay.
int16_t InsertItemSlotsFnSW(MacRecSt *r, int at, int n)
{
    int count = r->Header.wItemCount;
    if (count + n > MAC_ITEMS_MAX || at < 0 || at > count || n < 0) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_TOO_MANY_ITEMS, nullptr);
        return -1;
    }
    // run is counted before the move, over the RETDATA entries that began at index at; it widens
    // the range the second pass resolves.
    int run = 0;
    while (at + run < count && FMT_ITEM_KIND(&r->Items[at + run]) == ITEM_KIND_RETDATA)
        run++;
    memmove(&r->Items[at + n], &r->Items[at], (size_t)(count - at) * sizeof(FmtItemSt));
    memset(&r->Items[at], 0, (size_t)n * sizeof(FmtItemSt));
    memmove(&r->RedrawClass[at + n], &r->RedrawClass[at], (size_t)(count - at));
    memset(&r->RedrawClass[at], 0, (size_t)n);
    r->Header.wItemCount = (uint16_t)(count + n);
    count += n;
    if (r->Header.sEndItem >= 0) {
        r->Header.sEndItem = -1;
        for (int k = 0; k < count; k++) {
            // The search compares the whole bKindSrc byte with ITEM_KIND_END, not only its kind
            // part; with no match sEndItem stays -1.
            if (r->Items[k].bKindSrc == ITEM_KIND_END) {
                r->Header.sEndItem = (int16_t)k;
                break;
            }
        }
    }
    for (int k = 0; k < count; k++) {
        // RETDATA entries keep the numbers they hold unchanged.
        if (FMT_ITEM_KIND(&r->Items[k]) == ITEM_KIND_RETDATA)
            continue;
        ForEachRef(r, k, [&](uint8_t *p, uint16_t ref) {
            if (ref >= at + 1)
                SetU16(p, (uint16_t)(ref + n));
        });
    }
    // Second pass: a reference to a RETDATA entry whose number is at most n + at + run is replaced
    // by the u16 at the start of that entry's value text plus at; references past the count are
    // skipped before Items is indexed.
    for (int k = 0; k < count; k++) {
        ForEachRef(r, k, [&](uint8_t *p, uint16_t ref) {
            if (ref > count || ref > n + at + run || FMT_ITEM_KIND(&r->Items[ref - 1]) != ITEM_KIND_RETDATA)
                return;
            uint32_t from = r->GetItemTextOffsetFnU(ref - 1);
            if (from + 2 <= MAC_DATA_SIZE)
                SetU16(p, (uint16_t)(GetU16(r->Data + from) + at));
        });
    }
    return 0;
}

// Each turn moves the header's four margin fields one place (OffsetX takes OffsetY, OffsetY takes
// Side80, Side80 takes PrePrintHeight, PrePrintHeight takes the old OffsetX), exchanges width with
// length, the factors and the gaps, then turns every item copy about the new cell length K. The
// included item table is only read: each entry is copied and shifted by base to find its body in
// r's data.
void RotateSubFormatFnV(MacRecSt *r, int turns, uint32_t base, FmtHeaderSt *h, const FmtItemSt *items, int count)
{
    for (int t = 0; t < turns; t++) {
        int16_t old76 = h->sOffsetX;
        int16_t s76 = h->sOffsetY, s78 = h->sSide80, s80 = h->sPrePrintHeight, s82 = h->sOffsetX;
        h->sOffsetX = s76;
        h->sOffsetY = s78;
        h->sSide80 = s80;
        h->sPrePrintHeight = s82;
        uint16_t w = h->wLabelWidth;
        h->wLabelWidth = h->wLabelLength;
        h->wLabelLength = w;
        uint16_t f = h->wFactorX;
        h->wFactorX = h->wFactorY;
        h->wFactorY = f;
        uint16_t g = h->wGapX;
        h->wGapX = h->wGapY;
        h->wGapY = g;
        int factor = h->wFactorX ? h->wFactorX : 1;
        // K is one cell of the turned label along y: length 400, factor 2, gap 20, old OffsetX 10
        // and new OffsetY 10 give (400 - 20 - 10 - 10) / 2 = 180. A zero factor counts as 1.
        int K = (h->wLabelLength - (factor - 1) * h->wGapX - old76 - h->sOffsetY) / factor;
        for (int k = 0; k < count; k++) {
            FmtItemSt e = items[k];
            e.dwBodyOffset += base;
            if (!FmtItemBodyInside(MAC_DATA_SIZE, &e) || e.wBodySize < 12)
                continue;
            TurnBody(r->Data + e.dwBodyOffset, e, K);
        }
    }
}

// Checks the item and its stored path, opens the named format into a separate record, appends that
// data area after this one's, turns and shifts it, inserts its entries after item i, then fixes
// their body offsets, flags, references and positions. Every -1 leaves the item table and the data
// size as they were.
int16_t MergeSubFormatFnSW(MacRecSt *r, int i)
{
    if (i < 0 || i >= r->Header.wItemCount || FMT_ITEM_KIND(&r->Items[i]) != ITEM_KIND_SUBFMT)
        return -1;
    FmtItemSt &entry = r->Items[i];
    if (entry.wBodySize < SUBFMT_AT_PATH + 1 || !FmtItemBodyInside(r->Header.dwDataSize, &entry))
        return -1;
    uint8_t *B = r->Data + entry.dwBodyOffset;
    char path[MAC_PATH_SIZE];
    size_t pathRoom = entry.wBodySize - SUBFMT_AT_PATH;
    size_t len = strnlen((const char *)B + SUBFMT_AT_PATH, pathRoom);
    // The path must be non-empty, end inside the body and fit the local buffer.
    if (len == pathRoom || len >= sizeof path || len == 0)
        return -1;
    memcpy(path, B + SUBFMT_AT_PATH, len + 1);
    // A format that includes itself, here or further down, would be read
    // without end.
    if (IsFmtInLoadChainFnBL(path) || FmtLoadDepthFnI() > FMT_NESTING_MAX) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_SUBFMT_NESTED, path);
        return -1;
    }

    HeldMacRecord included(NewMacRecordFnP());
    if (!included) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_CANVAS, nullptr);
        return -1;
    }
    // The included format is checked for this record's labeller.
    included->LabellerNo = r->LabellerNo;
    included->LabellerIndex = r->LabellerIndex;
    included->SetMacOpenFnV(1);
    // The machine check's note belongs to the format being opened, not to
    // what it includes.
    uint32_t refused = FmtMachineRefused;
    int16_t opened = OpenFormatFnSW(included.get(), path);
    FmtMachineRefused = refused;
    if (opened != 0)
        return -1;
    uint32_t D = r->Header.dwDataSize;
    uint32_t add = included->Header.dwDataSize;
    int n = included->Header.wItemCount;
    // Both limits are checked before anything is copied into r.
    if (add > MAC_DATA_SIZE - D) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_DATA_TOO_LARGE, nullptr);
        return -1;
    }
    if (r->Header.wItemCount + n > MAC_ITEMS_MAX) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_TOO_MANY_ITEMS, nullptr);
        return -1;
    }
    memcpy(r->Data + D, included->Data, add);

    SubFmtItemSt sub;
    memcpy(&sub, B, sizeof sub);
    // turns is taken modulo 4 for the rotation, but the origin shift below switches on the stored
    // count, so only 1, 2 and 3 move the origin.
    int turns = sub.wQuarterTurns & 3;
    if (sub.wQuarterTurns)
        RotateSubFormatFnV(r, turns, D, &included->Header, included->Items, n);
    // W and L are read after the turn, so they are the turned label's sizes: one turn with a
    // turned length of 300 moves an origin at y 500 to 200.
    int W = included->Header.wLabelWidth, L = included->Header.wLabelLength;
    switch (sub.wQuarterTurns) {
    case 1: sub.sY = (int16_t)(sub.sY - L); break;
    case 2: sub.sX = (int16_t)(sub.sX - W); sub.sY = (int16_t)(sub.sY - L); break;
    case 3: sub.sX = (int16_t)(sub.sX - W); break;
    default: break;
    }
    // The adjusted origin is written back into the sub-format item's own body as well as used for
    // the moves below.
    SetI16(B + 4, sub.sX);
    SetI16(B + 6, sub.sY);

    // Inserting renumbers the references already in r, item i's own included, before the included
    // entries are copied into the zeroed slots.
    if (InsertItemSlotsFnSW(r, i + 1, n) != 0)
        return -1;
    memcpy(&r->Items[i + 1], included->Items, (size_t)n * sizeof(FmtItemSt));
    bool printed = (r->Items[i].wFlags & ITEM_FLAG_PRINT) != 0;
    int listed = 0, hidden = 0;
    int count = r->Header.wItemCount;
    for (int j = 0; j < n; j++) {
        int k = i + 1 + j;
        FmtItemSt &e = r->Items[k];
        // Included body offsets were relative to the included data area, which now starts at D.
        e.dwBodyOffset += D;
        if (!printed)
            e.wFlags &= (uint16_t)~ITEM_FLAG_PRINT;
        // Its picture was copied out by the included format's load: the
        // blocks after this file's data area are not its.
        if (FMT_ITEM_KIND(&e) == ITEM_KIND_IMAGE && FmtItemBodyInside(MAC_DATA_SIZE, &e) && e.wBodySize >= 1)
            r->Data[e.dwBodyOffset] &= (uint8_t)~IMF_EMBEDDED;
        // Column-fed items without a slot become item-sourced and take, in order, the numbers
        // listed in the sub-format item, or 0 past SUBFMT_DB_ITEMS. The source is changed first so
        // the reference lookup finds the item-source run.
        if (FMT_ITEM_SRC(&e) == ITEM_SRC_DBCOLUMN && (e.wFlags & ITEM_FLAG_NIBBLE) == 0) {
            e.bKindSrc = (uint8_t)(FMT_ITEM_KIND(&e) | ITEM_SRC_ITEM);
            uint8_t *run = nullptr;
            uint16_t refs = EnumItemRefsFnUW(r, k, &run);
            uint16_t tied = listed < SUBFMT_DB_ITEMS ? sub.wDbItems[listed] : 0;
            listed++;
            if (refs)
                SetU16(run, tied);
        } else {
            // Included number m, at included index m - 1, now sits at index i + m, which is number
            // i + m + 1; hence the added i + 1.
            ForEachRef(r, k, [&](uint8_t *p, uint16_t ref) { SetU16(p, (uint16_t)(ref + i + 1)); });
            if (FMT_ITEM_KIND(&e) == ITEM_KIND_DBFIELD) {
                // The hidden-th database field is paired with the entry at index i + 1 + n +
                // hidden, counted among the entries that followed the sub-format item, and that
                // entry's first reference is set to k.
                int target = i + 1 + n + hidden;
                hidden++;
                uint8_t *run = nullptr;
                if (target < count && EnumItemRefsFnUW(r, target, &run))
                    SetU16(run, (uint16_t)k);
            }
        }
        MoveBody(r, k, sub.sX, sub.sY);
    }
    r->Header.dwDataSize = D + add;
    // The included format's pictures now belong to this record.
    for (std::string &name : included->PictureFiles)
        r->PictureFiles.push_back(name);
    // Cleared so each picture name is held in one list only.
    included->PictureFiles.clear();
    return 0;
}
