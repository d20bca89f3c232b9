// The value pass and the draw pass of a labeller record (valuepass.h).
#include "valuepass.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "bands.h"
#include "valuebuffers.h"
#include "canvas.h"
#include "dblookup.h"
#include "driver.h"
#include "engine.h"
#include "events.h"
#include "heldstate.h"
#include "itemkinds.h"
#include "prdriver.h"
#include "printrequest.h"
#include "qvdrw.h"
#include "tqlib.h"
#include "valuefmt.h"
#include "valuegen.h"

namespace {

// Section of the INI file named by ZOLGetIniFileName. The value pass writes 0 to its Error key
// before the first item and reads it back after the last. Any nonzero value found there turns the
// pass's result into 0xFFFF.
const char kBackPrinting[] = "BackPrinting";

// Item number n (from 1) names an item of the format.
bool ValidNoFnB(MacRecSt *r, unsigned n)
{
    return r->ValidItemNoFnB(n);
}

// Item numbers count from 1, so number 1 reads index 0. A missing value reads as "", so atof and
// strcmp below never get a null pointer.
const char *ValueOfNoFnPCH(MacRecSt *r, unsigned n)
{
    const char *v = r->GetItemValueFnP((int)n - 1);
    return v ? v : "";
}

const char *ValueOfFnPCH(MacRecSt *r, int i)
{
    const char *v = r->GetItemValueFnP(i);
    return v ? v : "";
}

// The text of a body from at, when it ends inside the body's size;
// otherwise "" (*next: the byte after its terminator).
const char *BodyTextFnPCH(MacRecSt *r, int i, uint32_t at, uint32_t *next)
{
    // The whole body is fetched so the terminator can be searched up to its declared size. *next
    // is set to the size first, so a read from next after a failed text also gives "". Example:
    // with a body of 20 bytes, at 10 and a zero at 14, the text starts at 10 and *next becomes 15,
    // where the second text of a jump or select starts.
    const uint8_t *body = r->ItemBodyFnP(i, r->Items[i].wBodySize);
    uint32_t size = r->Items[i].wBodySize;
    *next = size;
    if (!body || at >= size)
        return "";
    const void *end = memchr(body + at, 0, size - at);
    if (!end)
        return "";
    *next = (uint32_t)((const uint8_t *)end - body) + 1;
    return (const char *)body + at;
}

// The relation codes of jumps and selects on D = A - B (numbers) or the
// sign of the byte comparison (texts).
bool RelationHoldsFnB(double d, unsigned relation)
{
    // Differences under 0.000001 either way count as equal, so 0.1 + 0.2 against 0.3 meets EQ, LE
    // and GE and fails NE. Text comparisons give exactly -1, 0 or 1.
    if (fabs(d) < 0.000001)
        return relation == ITEM_REL_EQ || relation == ITEM_REL_LE || relation == ITEM_REL_GE;
    if (d < 0)
        return relation == ITEM_REL_LT || relation == ITEM_REL_LE || relation == ITEM_REL_NE;
    return relation == ITEM_REL_GT || relation == ITEM_REL_GE || relation == ITEM_REL_NE;
}

double CompareTextsFnD(const char *a, const char *b)
{
    int c = strcmp(a, b);   // bytes compared as unsigned values
    // Only the sign is kept, so texts go through the same relation test as numbers.
    return c < 0 ? -1.0 : (c > 0 ? 1.0 : 0.0);
}

bool IsShapeKindFnB(unsigned kind)
{
    return kind == ITEM_KIND_LINE || kind == ITEM_KIND_BOX || kind == ITEM_KIND_CIRCLE || kind == ITEM_KIND_POLYGON;
}

uint8_t BodyByteFnUB(MacRecSt *r, int i, uint32_t at)
{
    // At least at + 1 bytes are asked for and the declared size is checked too. A shorter body
    // reads as 0, so the shape flag test in IsPrintableItemFnB then fails.
    const uint8_t *body = r->ItemBodyFnP(i, at + 1);
    return (body && r->Items[i].wBodySize > at) ? body[at] : 0;
}

// Whether the generator of a kind returned a failure that stops the pass.
bool Failed(uint16_t status)
{
    // Only 0xFFFF counts; any other status, even a nonzero one, lets the pass go on.
    return status == 0xFFFF;
}

} // namespace

// An item is drawn when its entry has ITEM_FLAG_PRINT, or when it is a line, box, circle or
// polygon whose first body byte has bit 0x02 or SHF_CAPTION set. Both loops of the draw pass use
// this same test.
bool IsPrintableItemFnB(MacRecSt *r, int i)
{
    const FmtItemSt &e = r->Items[i];
    if (e.wFlags & ITEM_FLAG_PRINT)
        return true;
    return IsShapeKindFnB(FMT_ITEM_KIND(&e)) && (BodyByteFnUB(r, i, 0) & (0x02 | SHF_CAPTION));
}

/* ---- jumps and selects ---- */

BOOL EvalJumpFnBL(MacRecSt *r, int *i)
{
    int at = *i;
    // The body must hold a whole JumpItemSt. When it does not, as with every failed check below,
    // the jump is not taken and the caller moves to the next item.
    const JumpItemSt *jump = (const JumpItemSt *)r->ItemBodyFnP(at, sizeof(JumpItemSt));
    if (!jump || r->Items[at].wBodySize < sizeof(JumpItemSt))
        return FALSE;
    unsigned target = jump->wTarget;
    // A target that names no item does not jump.
    if (!ValidNoFnB(r, target))
        return FALSE;
    bool jumps;
    if (jump->wFlags & JPF_ALWAYS) {
        // With JPF_ALWAYS no operands are read, and the jump happens only when the low eight bits
        // of the target number are nonzero.
        jumps = (target & 0xFF) != 0;
    } else {
        double d;
        if (jump->wFlags & JPF_NUMERIC) {
            // Each operand is a constant from the body unless its JPF_A_ITEM or JPF_B_ITEM flag
            // names an item, whose text is then read with atof. An operand number that names no
            // item cancels the jump.
            double a = jump->dConstA, b = jump->dConstB;
            if (jump->wFlags & JPF_A_ITEM) {
                if (!ValidNoFnB(r, jump->wOperandA))
                    return FALSE;
                a = atof(ValueOfNoFnPCH(r, jump->wOperandA));
            }
            if (jump->wFlags & JPF_B_ITEM) {
                if (!ValidNoFnB(r, jump->wOperandB))
                    return FALSE;
                b = atof(ValueOfNoFnPCH(r, jump->wOperandB));
            }
            d = a - b;
        } else {
            uint32_t next;
            // The two text constants lie one after the other from JUMP_AT_TEXTS, the second
            // starting after the first's terminator. Either is "" when it does not end inside the
            // body.
            const char *a = BodyTextFnPCH(r, at, JUMP_AT_TEXTS, &next);
            const char *b = BodyTextFnPCH(r, at, next, &next);
            if (jump->wFlags & JPF_A_ITEM) {
                if (!ValidNoFnB(r, jump->wOperandA))
                    return FALSE;
                a = ValueOfNoFnPCH(r, jump->wOperandA);
            }
            if (jump->wFlags & JPF_B_ITEM) {
                if (!ValidNoFnB(r, jump->wOperandB))
                    return FALSE;
                b = ValueOfNoFnPCH(r, jump->wOperandB);
            }
            d = CompareTextsFnD(a, b);
        }
        // Only the relation bits of the flags choose the test; d is a - b, or the sign of the text
        // comparison.
        jumps = RelationHoldsFnB(d, jump->wFlags & JPF_REL_MASK);
    }
    if (!jumps)
        return FALSE;
    *i = (int)target - 1;
    return TRUE;
}

BOOL TakeJumpFnBL(MacRecSt *r, JumpGuardSt *guard, int *i)
{
    // guard->last holds the index of the jump met last. Meeting the same jump again with no other
    // jump in between raises repeats before the test. With JUMP_REPEAT_LIMIT 3, such a jump is
    // taken on its first three visits and falls through on the fourth.
    if (guard->last == *i) {
        if (++guard->repeats >= JUMP_REPEAT_LIMIT)
            return FALSE;
    } else {
        guard->last = *i;
        guard->repeats = 0;
    }
    // budget bounds the jumps taken over the whole pass, wherever they are. It is spent only by a
    // jump actually taken, not by one that is refused or whose relation is false.
    if (guard->budget <= 0)
        return FALSE;
    if (!EvalJumpFnBL(r, i))
        return FALSE;
    guard->budget--;
    return TRUE;
}

void SelectItemFnV(MacRecSt *r, int i)
{
    const SelectItemSt *sel = (const SelectItemSt *)r->ItemBodyFnP(i, sizeof(SelectItemSt));
    if (!sel || r->Items[i].wBodySize < sizeof(SelectItemSt))
        return;
    // Unlike a jump, a select keeps its numeric, operand and relation flags in the item entry, not
    // in its body.
    unsigned flags = r->Items[i].wFlags;
    double d;
    if (flags & ITEM_FLAG_SEL_NUMERIC) {
        double a = sel->dConstA, b = sel->dConstB;
        if (flags & ITEM_FLAG_SEL_A_ITEM)
            a = ValidNoFnB(r, sel->wOperandA) ? atof(ValueOfNoFnPCH(r, sel->wOperandA)) : 0.0;
        if (flags & ITEM_FLAG_SEL_B_ITEM)
            b = ValidNoFnB(r, sel->wOperandB) ? atof(ValueOfNoFnPCH(r, sel->wOperandB)) : 0.0;
        d = a - b;
    } else {
        uint32_t next;
        std::string a = BodyTextFnPCH(r, i, SELECT_AT_TEXTS, &next);
        std::string b = BodyTextFnPCH(r, i, next, &next);
        if (flags & ITEM_FLAG_SEL_A_ITEM)
            a = ValidNoFnB(r, sel->wOperandA) ? ValueOfNoFnPCH(r, sel->wOperandA) : "";
        if (flags & ITEM_FLAG_SEL_B_ITEM)
            b = ValidNoFnB(r, sel->wOperandB) ? ValueOfNoFnPCH(r, sel->wOperandB) : "";
        // Both texts are cut to the byte count TextCutFnU gives for 100 before comparing, so at
        // most their first 100 bytes decide.
        a = a.substr(0, TextCutFnU(a.c_str(), 100));
        b = b.substr(0, TextCutFnU(b.c_str(), 100));
        d = CompareTextsFnD(a.c_str(), b.c_str());
    }
    // wThenItem is chosen when the relation holds and wElseItem otherwise. A chosen number that
    // names no item sets the select's text to "".
    unsigned chosen = RelationHoldsFnB(d, flags & ITEM_FLAG_REL_MASK) ? sel->wThenItem : sel->wElseItem;
    // Copied first: the chosen item may share nothing with the select's
    // buffer, but its text is read before the select's is written.
    std::string value = ValidNoFnB(r, chosen) ? ValueOfNoFnPCH(r, chosen) : "";
    r->SetItemTextFnU(i, value.c_str());
}

/* ---- barcode data ---- */

void InsertFnc1FnV(BarcodeItemSt *rec, char *data, const char *mask)
{
    // Each mask character stands for one data byte, and a '^' also puts the two bytes "^1" before
    // that byte. q walks the data, shifting its rest and terminator two bytes right for each
    // marker. Example: data "ABC" with mask "^xx" becomes "^1ABC" with length 5. The buffer needs
    // the mask's length plus two bytes per marker, which BarcodeDataFnB provides.
    if (!mask || !mask[0])
        return;
    size_t q = 0;
    for (size_t p = 0; mask[p]; p++) {
        if (mask[p] == '^') {
            size_t len = strlen(data);
            if (q <= len)
                memmove(data + q + 2, data + q, len - q + 1);
            data[q] = '^';
            data[q + 1] = '1';
            q += 2;
        }
        q += 1;
    }
    data[q] = '\0';
    rec->wDataLength = (uint16_t)q;
}

namespace {

// The data a barcode item draws, in a buffer of its own with room for the
// check characters QvDrw writes back and for FNC1 markers.
struct BarcodeDataSt {
    // A copy of the body's record, changed for the call (data length, offsets, turns) without
    // touching the format.
    BarcodeItemSt rec;
    std::vector<char> data;     // what QvDrw draws
    std::string control;        // the second text ("" for none)
    // Whether control is passed at all; without it DrawBarcodeFnSW gets a null pointer.
    bool hasControl = false;
};

// The record and the data of barcode item i: the value cut to the declared
// data length (and to the first part of the buffer) into the first part;
// false without a body or a buffer.
bool BarcodeDataFnB(MacRecSt *r, int i, BarcodeDataSt *out)
{
    const FmtItemSt &e = r->Items[i];
    const uint8_t *body = r->ItemBodyFnP(i, sizeof(BarcodeItemSt));
    if (!body || e.wBodySize < sizeof(BarcodeItemSt) || !r->ValuePtr[i])
        return false;
    memcpy(&out->rec, body, sizeof out->rec);
    size_t n = out->rec.wDataLength;
    if (n > e.wValueLength)
        n = e.wValueLength;   // the first part holds no more
    char *first = r->ValuePtr[i];
    // The value is cut in place into the item's first part, which then ends at n bytes.
    CopyNFnV(first, ValueOfFnPCH(r, i), (int)n);
    const char *mask = r->Fnc1Mask[i];
    // Markers are counted only within MAC_FNC1_MASK bytes, as strnlen bounds the mask length,
    // since a mask that fills its array need not end in a zero.
    size_t markers = 0;
    for (size_t p = 0; p < MAC_FNC1_MASK && mask[p]; p++)
        markers += mask[p] == '^';
    size_t maskLen = strnlen(mask, MAC_FNC1_MASK);
    // QvDrw reads up to the declared length and writes check characters
    // and the marked data behind it.
    size_t room = out->rec.wDataLength;
    if (room < maskLen)
        room = maskLen;
    // Example: a declared length of 20 and a 12-byte mask with 3 markers give max(20, 12) + 6 + 8
    // = 34 bytes. All of them are zero, so byte n ends the copied data.
    room += 2 * markers + 8;
    out->data.assign(room, '\0');
    memcpy(out->data.data(), first, n);
    if (out->rec.bBarcodeType != BT_GS1_128)
        out->rec.wDataLength = (uint16_t)strlen(first);
    out->hasControl = false;
    out->control.clear();
    if (out->rec.bBarcodeType == BT_CODE128) {
        // A Code 128 control text is read only when its offset lies at or past the end of the
        // record in the body; otherwise none is passed.
        uint32_t at = out->rec.at32.wControlOffset, next;
        if (at >= sizeof(BarcodeItemSt)) {
            out->control = BodyTextFnPCH(r, i, at, &next);
            out->hasControl = true;
        }
    } else if (out->rec.bBarcodeType == BT_GS1_128) {
        // The marked copy is drawn; the first part keeps the data unmarked.
        std::string m(mask, maskLen);
        InsertFnc1FnV(&out->rec, out->data.data(), m.c_str());
        out->control = first;
        out->hasControl = true;
    }
    return true;
}

// QvDrw's check characters written back into the data go into the first
// part as far as it holds them.
void KeepDrawnDataFnV(MacRecSt *r, int i, const BarcodeDataSt &d)
{
    // Code 128 and GS1-128 data are not copied back. For the other types, the data as QvDrw left
    // it replaces the first part, cut to the value length.
    if (d.rec.bBarcodeType == BT_CODE128 || d.rec.bBarcodeType == BT_GS1_128)
        return;
    CopyNFnV(r->ValuePtr[i], d.data.data(), r->Items[i].wValueLength);
}

short CallBarcodeFnSW(HDC dc, BarcodeDataSt *d)
{
    return DrawBarcodeFnSW(dc, &d->rec, d->data.data(), d->hasControl ? d->control.c_str() : nullptr);
}

} // namespace

// Calls DrawBarcodeFnSW with no device context and keeps the data it writes back only on a result
// of 0. An item without a body or buffer gives 0 with no call.
int16_t PrepareBarcodeFnSW(MacRecSt *r, int i)
{
    BarcodeDataSt d;
    if (!BarcodeDataFnB(r, i, &d))
        return 0;
    short result = CallBarcodeFnSW(nullptr, &d);
    if (result == 0)
        KeepDrawnDataFnV(r, i, d);
    return result;
}

/* ---- value pass ---- */

uint16_t UpdateItemValuesFnSW(MacRecSt *r, int update)
{
    // An unopened or unloaded record fails at once, before the Error key is reset.
    if (!r->IsOpen || !r->IsLoaded)
        return 0xFFFF;
    // Cleared first, so that a nonzero value left by an earlier pass does not fail this one.
    WritePrivateProfileStringA(kBackPrinting, "Error", "0", ZOLGetIniFileName());
    SetLabelTimeFnV();
    // Barcodes are measured at the labeller's density.
    SetHeadDpmFnV(g_PrintDataB.wDensity);
    JumpGuardSt guard;
    // The pass covers FirstItem up to the smaller of EndItem and the item count, never past
    // MAC_ITEMS_MAX.
    int end = r->EndItem < r->Header.wItemCount ? r->EndItem : r->Header.wItemCount;
    if (end > MAC_ITEMS_MAX)
        end = MAC_ITEMS_MAX;
    for (int i = r->FirstItem; i < end;) {
        unsigned kind = FMT_ITEM_KIND(&r->Items[i]);
        if (kind == ITEM_KIND_JUMP) {
            // A taken jump has already moved i to its target; a refused or false one goes on with
            // the next item.
            if (TakeJumpFnBL(r, &guard, &i))
                continue;
            i++;
            continue;
        }
        ItemValueFn value = ItemKindFnR(kind).value;
        // A kind without a value generator gives status 0 and nothing is written for it.
        uint16_t status = value ? value(r, i, update) : 0;
        // A failure stops the pass only when StoppingFnB says so; otherwise the following items
        // still get their values.
        if (Failed(status) && r->StoppingFnB())
            return 0xFFFF;
        i++;
    }
    // Apart from a stopping failure, only the Error key decides the result.
    return GetPrivateProfileIntA(kBackPrinting, "Error", 0, ZOLGetIniFileName()) != 0 ? 0xFFFF : 0;
}

/* ---- turning for the preview ---- */

namespace {

template <typename T> void TurnPoint(T *x, T *y, int s)
{
    // A quarter turn inside a side of length s maps (x, y) to (y, s - x). Example: with s = 100,
    // (10, 30) becomes (30, 90).
    T ox = *x;
    *x = *y;
    *y = (T)(s - ox);
}

} // namespace

void TurnTextRecordFnV(void *record, PolygonPointSt *, int, int side)
{
    TextItemSt *t = (TextItemSt *)record;
    // Only the two low bits of the direction turn, wrapping 3 to 0, and the higher bits stay, so
    // 0x13 becomes 0x10.
    t->wDirection = (uint16_t)((t->wDirection & ~3u) | ((t->wDirection + 1) & 3));
    TurnPoint(&t->sX, &t->sY, side);
}

void TurnCodeRecordFnV(void *record, PolygonPointSt *, int, int side)
{
    // Barcodes and 2-D codes keep their direction at offset 12.
    BarcodeItemSt *b = (BarcodeItemSt *)record;
    // Here the whole direction is replaced by its next quarter, so any bits above the low two are
    // dropped.
    b->wDirection = (uint16_t)((b->wDirection + 1) & 3);
    TurnPoint(&b->sX, &b->sY, side);
}

void TurnShapeRecordFnV(void *record, PolygonPointSt *, int, int side)
{
    ShapeItemSt *sh = (ShapeItemSt *)record;
    // After the turn the old width runs against y, since y' = s - x falls as x grows. Hence the
    // height becomes minus the old width: 40 by 10 becomes 10 by -40.
    int16_t w = sh->sWidth;
    TurnPoint(&sh->sX, &sh->sY, side);
    sh->sWidth = sh->sHeight;
    sh->sHeight = (int16_t)-w;
}

void TurnImageRecordFnV(void *record, PolygonPointSt *, int, int side)
{
    ImageItemSt *im = (ImageItemSt *)record;
    im->wDirection = (uint16_t)((im->wDirection + 1) & 3);
    int16_t w = im->sWidth;
    TurnPoint(&im->sX, &im->sY, side);
    // Unlike a shape, an image swaps width and height keeping both signs, and turns its direction
    // as well.
    im->sWidth = im->sHeight;
    im->sHeight = w;
}

void TurnPolygonPointsFnV(void *, PolygonPointSt *points, int count, int side)
{
    // Each polygon point turns on its own; this turner leaves the record untouched.
    for (int k = 0; k < count; k++)
        TurnPoint(&points[k].sX, &points[k].sY, side);
}

void RotateItemForPreviewFnV(const MacRecSt *r, int kind, void *record, PolygonPointSt *points, int count)
{
    ItemTurnFn turn = ItemKindFnR((unsigned)kind).turn;
    // Printing is never turned, and a kind without a turner is drawn as stored.
    if (r->PrintMode == 1 || !turn)
        return;
    // A Rotation outside 0 to 3 means no turn. The sides alternate because each quarter turn swaps
    // the label's width and length, so Rotation 3 turns with width, length, width.
    int turns = (r->Rotation >= 0 && r->Rotation <= 3) ? r->Rotation : 0;
    for (int c = 0; c < turns; c++)
        turn(record, points, count, (c & 1) ? r->Header.wLabelLength : r->Header.wLabelWidth);
}

/* ---- the drawers ---- */

namespace {

// A value with nothing to draw: empty or blanks over the value length.
bool BlankValueFnB(MacRecSt *r, int i, const char *value)
{
    // A null value, or one IsEmptyStrFnB finds empty over the value length, draws nothing. It
    // returns 0, which the draw pass counts as drawn, and stores no new rectangle.
    return !value || IsEmptyStrFnB(value, r->Items[i].wValueLength);
}

template <typename T> bool CopyRecordFnB(MacRecSt *r, int i, T *rec)
{
    // The record is copied so that offsets and preview turns change only the copy, never the
    // format's body.
    const uint8_t *body = r->ItemBodyFnP(i, sizeof(T));
    if (!body || r->Items[i].wBodySize < sizeof(T))
        return false;
    memcpy(rec, body, sizeof(T));
    return true;
}

template <typename T> void AddOffsetsFnV(const MacRecSt *r, T *rec)
{
    // The header offsets move every drawn record; the sums wrap to 16 bits.
    rec->sX = (int16_t)(rec->sX + r->Header.sOffsetX);
    rec->sY = (int16_t)(rec->sY + r->Header.sOffsetY);
}

template <typename T> short StoreRectFnSW(MacRecSt *r, int i, const T &rec, short result)
{
    // The rectangle is stored only after a successful draw, from the record as moved and turned,
    // so a failed draw keeps the previous rectangle.
    if (result == 0)
        StoreItemRectFnI(r, i, rec.sX, rec.sY, rec.sWidth, rec.sHeight);
    return result;
}

int16_t DrawCodeFnSW(MacRecSt *r, int i, int kind)
{
    const char *value = r->GetItemValueFnP(i);
    Code2DItemSt rec;
    // An empty value, a short body or a zero declared data length draws nothing. Otherwise the
    // declared length is replaced by the value's real length.
    if (!value || !value[0] || !CopyRecordFnB(r, i, &rec) || rec.wDataLength == 0)
        return 0;
    rec.wDataLength = (uint16_t)strlen(value);
    AddOffsetsFnV(r, &rec);
    RotateItemForPreviewFnV(r, kind, &rec, nullptr, 0);
    short result;
    // QR and PDF417 have their own drawers; any other kind given here is drawn as Data Matrix,
    // with a last argument of 0.
    if (kind == ITEM_KIND_QR)
        result = DrawQrCodeFnSW(r->TargetDc, &rec, (const BYTE *)value);
    else if (kind == ITEM_KIND_PDF417)
        result = DrawPdfCodeFnSW(r->TargetDc, &rec, (const BYTE *)value);
    else
        result = DrawDataMatrixFnSW(r->TargetDc, &rec, (const BYTE *)value, 0);
    return StoreRectFnSW(r, i, rec, result);
}

} // namespace

int16_t DrawTextItemFnSW(MacRecSt *r, int i)
{
    // The first part: for a shifted date the date, not its day offset.
    const char *value = r->ValuePtr[i];
    TextItemSt rec;
    if (BlankValueFnB(r, i, value) || !CopyRecordFnB(r, i, &rec) || rec.wLength == 0)
        return 0;
    AddOffsetsFnV(r, &rec);
    RotateItemForPreviewFnV(r, FMT_ITEM_KIND(&r->Items[i]), &rec, nullptr, 0);
    // DrawStringFnSW gets 1 when the item's source field is 0 and 0 otherwise, along with the
    // entry's flags.
    int sizeFromText = FMT_ITEM_SRC(&r->Items[i]) == 0 ? 1 : 0;
    short result = DrawStringFnSW(r->TargetDc, &rec, value, sizeFromText, r->Items[i].wFlags);
    return StoreRectFnSW(r, i, rec, result);
}

int16_t DrawImageItemFnSW(MacRecSt *r, int i, int flag)
{
    const char *value = r->GetItemValueFnP(i);
    ImageItemSt rec;
    if (BlankValueFnB(r, i, value) || !CopyRecordFnB(r, i, &rec))
        return 0;
    char path[MAX_PATH];
    if (!GetFullFileNameFnBL(value, path)) {
        // No such file where the name leads: QvDrw reports it.
        size_t n = TextCutFnU(value, sizeof path - 1);
        memcpy(path, value, n);
        path[n] = '\0';
    }
    AddOffsetsFnV(r, &rec);
    RotateItemForPreviewFnV(r, ITEM_KIND_IMAGE, &rec, nullptr, 0);
    short result = DrawImageFnSW(r->TargetDc, &rec, (const BYTE *)path, flag);
    return StoreRectFnSW(r, i, rec, result);
}

int16_t DrawBarcodeItemFnSW(MacRecSt *r, int i)
{
    const char *value = r->GetItemValueFnP(i);
    BarcodeDataSt d;
    // The same data PrepareBarcodeFnSW builds is drawn here on the target DC, after offsets and
    // the preview turn. The rectangle comes from the moved record.
    if (!value || !value[0] || !BarcodeDataFnB(r, i, &d))
        return 0;
    AddOffsetsFnV(r, &d.rec);
    RotateItemForPreviewFnV(r, ITEM_KIND_BARCODE, &d.rec, nullptr, 0);
    short result = CallBarcodeFnSW(r->TargetDc, &d);
    if (result == 0)
        KeepDrawnDataFnV(r, i, d);
    return StoreRectFnSW(r, i, d.rec, result);
}

int16_t DrawQrItemFnSW(MacRecSt *r, int i)
{
    return DrawCodeFnSW(r, i, ITEM_KIND_QR);
}

int16_t DrawPdfItemFnSW(MacRecSt *r, int i)
{
    return DrawCodeFnSW(r, i, ITEM_KIND_PDF417);
}

int16_t DrawDataMatrixItemFnSW(MacRecSt *r, int i)
{
    return DrawCodeFnSW(r, i, ITEM_KIND_DATAMATRIX);
}

int16_t DrawShapeItemFnSW(MacRecSt *r, int i, int screenPatterns, int greyOutline)
{
    const FmtItemSt &e = r->Items[i];
    unsigned kind = FMT_ITEM_KIND(&e);
    ShapeItemSt rec;
    if (!CopyRecordFnB(r, i, &rec))
        return 0;
    const char *value = ValueOfFnPCH(r, i);
    // The print flag goes to QvDrw as the pen flag for every shape kind.
    int penFlag = e.wFlags & ITEM_FLAG_PRINT;
    AddOffsetsFnV(r, &rec);
    if (kind == ITEM_KIND_POLYGON) {
        // A polygon of more points than QvDrw draws, or whose points do not
        // lie in its body, is refused as QvDrw refuses it: nothing drawn.
        unsigned count = rec.wParam1;
        // The count is checked before the body is fetched, so memcpy copies at most
        // SHAPE_POLYGON_MAX_POINTS points into the local array.
        if (count > SHAPE_POLYGON_MAX_POINTS || SHAPE_AT_EXTRA + count * sizeof(PolygonPointSt) > e.wBodySize)
            return 0;
        const uint8_t *body = r->ItemBodyFnP(i, SHAPE_AT_EXTRA + count * sizeof(PolygonPointSt));
        if (!body)
            return 0;
        PolygonPointSt points[SHAPE_POLYGON_MAX_POINTS];
        memcpy(points, body + SHAPE_AT_EXTRA, count * sizeof(PolygonPointSt));
        for (unsigned k = 0; k < count; k++) {
            // Points carry their own coordinates, so the header offsets are added to each one; the
            // record's offsets do not move them.
            points[k].sX = (int16_t)(points[k].sX + r->Header.sOffsetX);
            points[k].sY = (int16_t)(points[k].sY + r->Header.sOffsetY);
        }
        RotateItemForPreviewFnV(r, ITEM_KIND_POLYGON, &rec, points, (int)count);
        short result = DrawPolygonFnSW(r->TargetDc, &rec, points, screenPatterns, greyOutline, penFlag);
        if (result == 0 && count > 0) {
            // The polygon's extent: the box around its points, in dots.
            int l = points[0].sX, t = points[0].sY, rt = l, b = t;
            for (unsigned k = 1; k < count; k++) {
                l = points[k].sX < l ? points[k].sX : l;
                rt = points[k].sX > rt ? points[k].sX : rt;
                t = points[k].sY < t ? points[k].sY : t;
                b = points[k].sY > b ? points[k].sY : b;
            }
            // Example: points (10,5), (30,2) and (20,40) give left 10, top 2, right 30 and bottom
            // 40. The width and height are the differences of the converted edges.
            int dl = DrwDmm2Dot((short)l), dt = DrwDmm2Dot((short)t);
            StoreItemRectFnI(r, i, dl, dt, DrwDmm2Dot((short)rt) - dl, DrwDmm2Dot((short)b) - dt);
        }
        return result;
    }
    ShapeTextSt caption;
    ShapeTextSt *captionPtr = nullptr;
    // A caption is passed only when SHF_CAPTION is set and the body holds a whole ShapeTextSt
    // after SHAPE_AT_EXTRA; otherwise QvDrw gets a null caption.
    if ((rec.dwFlags & SHF_CAPTION) && e.wBodySize >= SHAPE_AT_EXTRA + sizeof caption) {
        const uint8_t *body = r->ItemBodyFnP(i, SHAPE_AT_EXTRA + sizeof caption);
        if (body) {
            memcpy(&caption, body + SHAPE_AT_EXTRA, sizeof caption);
            captionPtr = &caption;
        }
    }
    RotateItemForPreviewFnV(r, (int)kind, &rec, nullptr, 0);
    // Circles have their own drawer; lines and boxes share DrawLineBoxFnSW.
    short result = kind == ITEM_KIND_CIRCLE
                       ? DrawCircleFnSW(r->TargetDc, &rec, captionPtr, value, screenPatterns, greyOutline, penFlag)
                       : DrawLineBoxFnSW(r->TargetDc, &rec, captionPtr, value, screenPatterns, greyOutline, penFlag);
    return StoreRectFnSW(r, i, rec, result);
}

/* ---- draw pass ---- */

namespace {

int16_t DrawOneFnSW(MacRecSt *r, int i, int screenPatterns, int skipPlainLines, bool *drawn)
{
    ItemDrawFn draw = ItemKindFnR(FMT_ITEM_KIND(&r->Items[i])).draw;
    // A kind without a drawer counts as not drawn. For ITEM_NOT_DRAWN, drawn becomes false and the
    // result reads 0.
    int16_t result = draw ? draw(r, i, screenPatterns, skipPlainLines) : ITEM_NOT_DRAWN;
    *drawn = result != ITEM_NOT_DRAWN;
    return *drawn ? result : 0;
}

// A partial redraw sends the rectangles it erased; an item now drawn beyond
// its erased rectangle (a longer value, a wider barcode) sends its new one
// too, or the labeller would keep a cut drawing. With the list full the
// last entry is widened to take it.
void AddGrownRectFnV(MacRecSt *r, const MacRectSt &erased, const MacRectSt &now)
{
    // A new rectangle inside the erased one is already covered.
    if (now.left >= erased.left && now.top >= erased.top && now.right <= erased.right && now.bottom <= erased.bottom)
        return;
    // Nothing more is done when the rectangle was added, or when the list is empty and there is no
    // last entry to widen.
    if (AddDirtyRectFnSW(r, now.left, now.top, now.right, now.bottom) >= 0 || r->DirtyCount == 0)
        return;
    MacRectSt &last = r->DirtyRects[r->DirtyCount - 1];
    last.left = last.left < now.left ? last.left : now.left;
    last.top = last.top < now.top ? last.top : now.top;
    last.right = last.right > now.right ? last.right : now.right;
    last.bottom = last.bottom > now.bottom ? last.bottom : now.bottom;
}

int EndOfPassFnI(const MacRecSt *r)
{
    // These are the value pass's bounds, so both passes walk the same range.
    int end = r->EndItem < r->Header.wItemCount ? r->EndItem : r->Header.wItemCount;
    return end > MAC_ITEMS_MAX ? MAC_ITEMS_MAX : end;
}

} // namespace

int16_t DrawItemsFnSW(MacRecSt *r, int screenPatterns, int skipPlainLines)
{
    if (!r->IsOpen || !r->IsLoaded)
        return -1;
    // PrintMode 1 draws on PrintDc at rate 1.0; any other mode draws on PreviewDc at the record's
    // Zoom.
    bool printing = r->PrintMode == 1;
    r->TargetDc = printing ? r->PrintDc : r->PreviewDc;
    // Saved here and put back at the end, so the header offsets leave the pass as they entered it,
    // whatever the drawers do.
    int16_t offsetX = r->Header.sOffsetX, offsetY = r->Header.sOffsetY;
    // A full draw clears the whole canvas and a partial print starts an empty dirty list. A
    // partial preview clears neither and relies on the erasing below.
    if (!r->PartialMode)
        ClearCanvasFnV(r);
    else if (printing)
        ClearDirtyRectsFnV(r);
    SetDispRateFnV(printing ? 1.0 : r->Zoom);
    SetHeadDpmFnV(g_PrintDataB.wDensity);
    int end = EndOfPassFnI(r);

    // Before anything is drawn, this loop takes every printable item whose low three redraw bits
    // are set. It calls MarkOverlapsFnV, erases the item's old rectangle and records it as dirty.
    // Jumps are followed with a guard of its own, as in the drawing loop.
    if (r->PartialMode) {
        JumpGuardSt guard;
        for (int i = r->FirstItem; i < end;) {
            if (FMT_ITEM_KIND(&r->Items[i]) == ITEM_KIND_JUMP) {
                if (TakeJumpFnBL(r, &guard, &i))
                    continue;
            } else if (IsPrintableItemFnB(r, i) && (r->RedrawClass[i] & 7)) {
                MarkOverlapsFnV(r, i);
                EraseItemRectFnV(r, i);
                const MacRectSt &rect = r->ItemRects[i];
                AddDirtyRectFnSW(r, rect.left, rect.top, rect.right, rect.bottom);
            }
            i++;
        }
    }

    bool failed = false;
    JumpGuardSt guard;
    for (int i = r->FirstItem; i < end && !failed;) {
        if (FMT_ITEM_KIND(&r->Items[i]) == ITEM_KIND_JUMP) {
            if (TakeJumpFnBL(r, &guard, &i))
                continue;
            i++;
            continue;
        }
        // In a partial draw, an item is drawn when any of its low four redraw bits is set, one bit
        // more than the erase loop tests.
        if (!IsPrintableItemFnB(r, i) || (r->PartialMode && !(r->RedrawClass[i] & 0x0F))) {
            i++;
            continue;
        }
        bool drawn;
        // The rectangle before drawing, kept to see whether the drawing outgrew it.
        const MacRectSt erased = r->ItemRects[i];
        int16_t result = DrawOneFnSW(r, i, screenPatterns, skipPlainLines, &drawn);
        if (drawn && result == 0) {
            // A success clears the failure mark. In a partial print, an item now beyond its erased
            // rectangle also adds its new one.
            r->RedrawClass[i] &= (uint8_t)~REDRAW_DRAW_FAILED;
            if (printing && r->PartialMode)
                AddGrownRectFnV(r, erased, r->ItemRects[i]);
        } else if (drawn) {
            // A failure stops the pass only when StoppingFnB says so: alarm event 7, a message
            // with the error code and item index, and -1. Otherwise the item is marked
            // REDRAW_DRAW_FAILED and the pass goes on.
            if (r->StoppingFnB()) {
                RaiseEventFnV(PRTEV_ALARM_7, 0);
                ItemMessageFnV(GetErrorCodeFnUW(), i);
                failed = true;
            } else {
                r->RedrawClass[i] |= REDRAW_DRAW_FAILED;
            }
        }
        i++;
    }
    // Dirty rectangles are sent only for a partial print that did not stop, on a record that is
    // not disabled.
    if (printing && r->PartialMode && !failed && !r->IsDisabled)
        SendDirtyRectsFnSW(r);
    r->Header.sOffsetX = offsetX;
    r->Header.sOffsetY = offsetY;
    return failed ? -1 : 0;
}

int16_t RefreshRecordFnSW(MacRecSt *r, int update, int screenPatterns, int restoreBands)
{
    // Only IsLoaded is checked here; both passes also check IsOpen.
    if (!r->IsLoaded)
        return -1;
    // Kept in a local for the whole refresh, across both passes.
    auto waiting = WaitCursorShown();
    if (restoreBands)
        RestoreBandsFnV(r);
    // A failed value pass draws nothing.
    if (UpdateItemValuesFnSW(r, update) == 0xFFFF)
        return -1;
    // restoreBands is also passed on as skipPlainLines.
    return DrawItemsFnSW(r, screenPatterns, restoreBands);
}

int RefreshMacItemsFnSW(int n, int a, int b, int c)
{
    // n picks one of the ENGINE_LABELLERS records. Out of range it gives -1 here, but 0 from
    // RefreshMacPreviewFnI.
    if (n < 0 || n >= ENGINE_LABELLERS)
        return -1;
    return RefreshRecordFnSW(&g_MacRecords[n], a, b, c);
}

int RefreshMacPreviewFnI(int n)
{
    if (n < 0 || n >= ENGINE_LABELLERS)
        return 0;
    return MakePreviewFileFnSW(&g_MacRecords[n]);
}
