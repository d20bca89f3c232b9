// The item-kind table (itemkinds.h) and the value and draw members that
// only hand an item to the generator or drawer of its kind.
#include "itemkinds.h"
#include "bands.h"
#include "valuebuffers.h"
#include "dblookup.h"
#include "inputs.h"
#include "valuepass.h"

namespace {

// Byte 0 of item i's body (a shape's flags), 0 without a body.
uint8_t FirstBodyByteFnUB(MacRecSt *r, int i)
{
    const uint8_t *body = r->ItemBodyFnP(i, 1);
    return (body && r->Items[i].wBodySize > 0) ? body[0] : 0;
}

/* ---- value pass ---- */

// A copy of another item's value, or a join of several.
uint16_t CopiedValueFnSW(MacRecSt *r, int i, int)
{
    unsigned source = FMT_ITEM_SRC(&r->Items[i]);
    if (source == ITEM_SRC_ITEM)
        r->TextItemFnV(i);
    else if (source == ITEM_SRC_JOIN)
        r->TextItemModeFnV(i);
    return 0;
}

// A QR Code's join of a long body lists more parts.
uint16_t QrValueFnSW(MacRecSt *r, int i, int update)
{
    const FmtItemSt &e = r->Items[i];
    if (FMT_ITEM_SRC(&e) == ITEM_SRC_JOIN && e.wBodySize != 74) {
        r->TextItemAltFnV(i);
        return 0;
    }
    return CopiedValueFnSW(r, i, update);
}

// The barcode data is measured as soon as the value is there.
uint16_t BarcodeValueFnSW(MacRecSt *r, int i, int update)
{
    CopiedValueFnSW(r, i, update);
    PrepareBarcodeFnSW(r, i);
    return 0;
}

// A box or circle with a caption takes its value as a text does.
uint16_t CaptionValueFnSW(MacRecSt *r, int i, int update)
{
    return (FirstBodyByteFnUB(r, i) & SHF_CAPTION) ? CopiedValueFnSW(r, i, update) : 0;
}

uint16_t DateValueFnSW(MacRecSt *r, int i, int update)
{
    r->DateItemFnV(i, update);
    return 0;
}

uint16_t ShiftDateValueFnSW(MacRecSt *r, int i, int update)
{
    return r->ShiftDateItemFnSW(i, update);
}

uint16_t CounterValueFnSW(MacRecSt *r, int i, int update)
{
    r->CounterItemFnV(i, update);
    return 0;
}

uint16_t CalcValueFnSW(MacRecSt *r, int i, int)
{
    return r->CalcItemFnU(i);
}

uint16_t SerialValueFnSW(MacRecSt *r, int i, int update)
{
    return r->SerialItemFnSW(i, update);
}

uint16_t TotalValueFnSW(MacRecSt *r, int i, int)
{
    return r->TotalItemFnSW(i);
}

// The quantity is taken only when the values are updated for a print.
uint16_t QuantityValueFnSW(MacRecSt *r, int i, int update)
{
    if (update)
        r->QuantityItemFnV(i);
    return 0;
}

uint16_t PackQuantityValueFnSW(MacRecSt *r, int i, int update)
{
    r->PackQuantityItemFnUW(i, update);
    return 0;
}

uint16_t LookupValueFnSW(MacRecSt *r, int i, int)
{
    return (uint16_t)DbItemFnI(r, i);
}

uint16_t FuncValueFnSW(MacRecSt *r, int i, int)
{
    return r->FuncItemFnSW(i);
}

uint16_t SelectValueFnSW(MacRecSt *r, int i, int)
{
    SelectItemFnV(r, i);
    return 0;
}

uint16_t ReturnDataValueFnSW(MacRecSt *r, int i, int)
{
    r->ReturnDataItemFnV(i);
    return 0;
}

/* ---- draw pass ---- */

int16_t TextDrawFnSW(MacRecSt *r, int i, int, int)
{
    return DrawTextItemFnSW(r, i);
}

int16_t BarcodeDrawFnSW(MacRecSt *r, int i, int, int)
{
    return DrawBarcodeItemFnSW(r, i);
}

int16_t ImageDrawFnSW(MacRecSt *r, int i, int, int)
{
    return DrawImageItemFnSW(r, i, 0);
}

int16_t QrDrawFnSW(MacRecSt *r, int i, int, int)
{
    return DrawQrItemFnSW(r, i);
}

int16_t PdfDrawFnSW(MacRecSt *r, int i, int, int)
{
    return DrawPdfItemFnSW(r, i);
}

int16_t DataMatrixDrawFnSW(MacRecSt *r, int i, int, int)
{
    return DrawDataMatrixItemFnSW(r, i);
}

int16_t ShapeDrawFnSW(MacRecSt *r, int i, int screenPatterns, int)
{
    return DrawShapeItemFnSW(r, i, screenPatterns, 0);
}

// Plain lines are left out of a pass that asks so.
int16_t LineDrawFnSW(MacRecSt *r, int i, int screenPatterns, int skipPlainLines)
{
    return skipPlainLines ? ITEM_NOT_DRAWN : DrawShapeItemFnSW(r, i, screenPatterns, 0);
}

// A box is a plain line when neither of its outline bits is set.
int16_t BoxDrawFnSW(MacRecSt *r, int i, int screenPatterns, int skipPlainLines)
{
    if (skipPlainLines && !(FirstBodyByteFnUB(r, i) & 3))
        return ITEM_NOT_DRAWN;
    return DrawShapeItemFnSW(r, i, screenPatterns, 0);
}

/* ---- the table ---- */

// Kinds without a row of their own: drawn as texts, moved as texts.
constexpr ItemKindSt kOtherKind = {0, nullptr, TextDrawFnSW, nullptr, SaveTextPosFnV, nullptr, nullptr};

// A text-like kind: its value computed by value, drawn, turned and moved
// as a text.
constexpr ItemKindSt TextKind(uint32_t valueAt, ItemValueFn value, ItemExtraFn extra = nullptr,
                              ItemInputFn input = nullptr)
{
    return {valueAt, value, TextDrawFnSW, TurnTextRecordFnV, SaveTextPosFnV, extra, input};
}

// A kind drawn as a text whose record the preview does not turn.
constexpr ItemKindSt UnturnedTextKind(uint32_t valueAt, ItemValueFn value, ItemExtraFn extra = nullptr)
{
    return {valueAt, value, TextDrawFnSW, nullptr, SaveTextPosFnV, extra, nullptr};
}

constexpr ItemKindSt kItemKinds[ITEM_KIND_END + 1] = {
    /* ITEM_KIND_NONE */ kOtherKind,
    /* ITEM_KIND_TEXT */ TextKind(FMT_VALUE_AT_TEXT, CopiedValueFnSW),
    /* ITEM_KIND_BARCODE */
    {FMT_VALUE_AT_CODE, BarcodeValueFnSW, BarcodeDrawFnSW, TurnCodeRecordFnV, SaveBarcodePosFnV, BarcodeExtraFnU,
     nullptr},
    /* ITEM_KIND_LINE */ {0, nullptr, LineDrawFnSW, TurnShapeRecordFnV, SaveLinePosFnV, nullptr, nullptr},
    /* ITEM_KIND_DATE */ TextKind(FMT_VALUE_AT_TEXT, DateValueFnSW),
    /* ITEM_KIND_SHIFTDATE */ TextKind(FMT_VALUE_AT_TEXT, ShiftDateValueFnSW, ShiftDateExtraFnU),
    /* ITEM_KIND_IMAGE */
    {FMT_VALUE_AT_IMAGE, CopiedValueFnSW, ImageDrawFnSW, TurnImageRecordFnV, SaveImagePosFnV, nullptr, nullptr},
    /* ITEM_KIND_COUNTER */ TextKind(0, CounterValueFnSW, nullptr, CounterInputFnV),
    /* ITEM_KIND_CALC */ TextKind(FMT_VALUE_AT_TEXT, CalcValueFnSW),
    /* ITEM_KIND_SERIAL */ TextKind(FMT_VALUE_AT_TEXT, SerialValueFnSW, StepExtraFnU),
    /* ITEM_KIND_TOTAL */ TextKind(FMT_VALUE_AT_TEXT, TotalValueFnSW, TotalExtraFnU),
    /* ITEM_KIND_QUANTITY */ TextKind(0, QuantityValueFnSW),
    /* ITEM_KIND_PACKQTY */ TextKind(0, PackQuantityValueFnSW, StepExtraFnU),
    /* ITEM_KIND_DBLOOKUP */ TextKind(FMT_VALUE_AT_TEXT, LookupValueFnSW, LookupExtraFnU, CallOutInputFnV),
    /* ITEM_KIND_LINK */ UnturnedTextKind(0, CopiedValueFnSW),
    /* ITEM_KIND_BOX */
    {FMT_VALUE_AT_CAPTION, CaptionValueFnSW, BoxDrawFnSW, TurnShapeRecordFnV, SaveLinePosFnV, nullptr, nullptr},
    /* ITEM_KIND_FUNC */ UnturnedTextKind(0, FuncValueFnSW),
    /* ITEM_KIND_CIRCLE */
    {FMT_VALUE_AT_CAPTION, CaptionValueFnSW, ShapeDrawFnSW, TurnShapeRecordFnV, SaveLinePosFnV, nullptr, nullptr},
    /* ITEM_KIND_POLYGON */ {0, nullptr, ShapeDrawFnSW, TurnPolygonPointsFnV, SavePolygonPosFnV, nullptr, nullptr},
    /* ITEM_KIND_PRTVALUE */ UnturnedTextKind(FMT_VALUE_AT_TEXT, CopiedValueFnSW, PrintValueExtraFnU),
    /* ITEM_KIND_QR */
    {FMT_VALUE_AT_CODE, QrValueFnSW, QrDrawFnSW, TurnCodeRecordFnV, SaveCodePosFnV, nullptr, nullptr},
    /* ITEM_KIND_PDF417 */
    {FMT_VALUE_AT_CODE, CopiedValueFnSW, PdfDrawFnSW, TurnCodeRecordFnV, SaveCodePosFnV, nullptr, nullptr},
    // The passes take jumps themselves.
    /* ITEM_KIND_JUMP */ {FMT_VALUE_AT_JUMP, nullptr, TextDrawFnSW, nullptr, SaveTextPosFnV, nullptr, nullptr},
    /* 23 */ kOtherKind,
    // A sub-format's items were merged into the format when it loaded.
    /* ITEM_KIND_SUBFMT */ {FMT_VALUE_AT_SUBFMT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* ITEM_KIND_SELECT */ UnturnedTextKind(0, SelectValueFnSW),
    /* ITEM_KIND_DATAMATRIX */
    {FMT_VALUE_AT_CODE, CopiedValueFnSW, DataMatrixDrawFnSW, TurnCodeRecordFnV, SaveCodePosFnV, nullptr, nullptr},
    /* 27 */ kOtherKind,
    /* 28 */ kOtherKind,
    /* ITEM_KIND_DBFIELD */ UnturnedTextKind(0, CopiedValueFnSW),
    /* ITEM_KIND_RETDATA */ UnturnedTextKind(0, ReturnDataValueFnSW),
    /* ITEM_KIND_END */ kOtherKind,
};

} // namespace

const ItemKindSt &ItemKindFnR(unsigned kind)
{
    return kind <= ITEM_KIND_END ? kItemKinds[kind] : kOtherKind;
}
