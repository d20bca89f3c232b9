// Item value generators: dates, shifted dates, counters, calculations,
// serial numbers, running totals, quantities, pack quantities and returned
// data. Each reads its item's entry and body and other items' values and
// stores the item's new value; a status of 0xFFFF means the item's
// definition cannot be served.
#include "engine.h"
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "counters.h"
#include "engineres.h"
#include "itembody.h"
#include "qvbprdll.h"
#include "qvcalc.h"
#include "qvdrw/datetime.h"
#include "tqlib.h"
#include "valuefmt.h"
#include "valuegen.h"

/* ---- shared helpers ---- */

double RoundByModeFnD(double y, int mode)
{
    // Rounds symmetrically about zero. ROUND_HALF takes halves away from zero (−2.5 gives −3),
    // ROUND_DOWN goes towards zero (−2.7 gives −2), and ROUND_UP goes away from zero (−2.1 gives
    // −3). Any other mode returns y unchanged.
    switch (mode) {
    case ROUND_HALF: return y >= 0 ? qvfloor(y + 0.5) : qvceil(y - 0.5);
    case ROUND_DOWN: return y >= 0 ? qvfloor(y) : qvceil(y);
    case ROUND_UP: return y < 0 ? qvfloor(y) : qvceil(y);
    default: return y;
    }
}

char *FormatDecimalsFnPCH(double x, int decimals, char *out, size_t size)
{
    // A result without a value (an overflow, a power of a negative number)
    // shows as 0, as a failed expression does.
    if (!isfinite(x))
        x = 0;
    // The decimal count is clamped to 0 to 9 here as well, so callers may pass any count.
    snprintf(out, size, "%.*lf", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals, x);
    return out;
}

void ValueErrorMessageFnV(const MacRecSt &rec, UINT id, int i)
{
    // Whether a message appears depends on the record's StoppingFnB. Otherwise the error stays
    // silent, and only the 0xFFFF status or the cleared item shows it.
    if (rec.StoppingFnB())
        ItemMessageFnV(id, i);
}

void ItemMessageFnV(UINT id, int i)
{
    char extra[32] = "";
    // The text shows i exactly as the callers pass it, which is the item index from 0. A negative
    // i gives the message with no item text.
    if (i >= 0)
        snprintf(extra, sizeof extra, "項目 %d", i);
    ErrorMessageFnV(g_Engine.OwnerWindow, id, i >= 0 ? extra : nullptr);
}

const char *ItemFirstPartFnPCH(MacRecSt &rec, int i)
{
    // An index outside the items, or a missing value buffer, gives "", so callers can always read
    // a text.
    return (i >= 0 && i < MAC_ITEMS_MAX && rec.ValuePtr[i]) ? rec.ValuePtr[i] : "";
}

void SetLabelTimeFnV()
{
    // DateItemFnV and ShiftDateItemFnSW both start from a copy of this one time, so every date
    // item of a label uses the same moment.
    GetRealTimeFnV(&g_Engine.LabelTime);
}

void SetDateBlankFlagFnV(BOOL on)
{
    if (on)
        g_Engine.CondFlags |= COND_DATE_BLANK;
    else
        g_Engine.CondFlags &= ~(uint32_t)COND_DATE_BLANK;
}

// The value of item number n (from 1) and whether it is blank.
static const char *ItemValueOfNoFnPCH(MacRecSt &rec, unsigned n)
{
    // A null value becomes "", so the strtol and atof calls of the generators never receive null.
    const char *value = rec.GetItemValueFnP((int)n - 1);
    return value ? value : "";
}

static bool ItemNoBlankFnB(MacRecSt &rec, unsigned n)
{
    // Item number n counts from 1. Blankness is judged by IsEmptyStrFnB over that item's L bytes.
    return IsEmptyStrFnB(ItemValueOfNoFnPCH(rec, n), rec.GetItemEntryFnP((int)n - 1)->wValueLength) != 0;
}

static uint16_t BodyWordFnUW(const uint8_t *body, uint32_t at)
{
    uint16_t v;
    // The value is copied out byte by byte because a body offset need not be aligned for a 16-bit
    // read.
    memcpy(&v, body + at, sizeof v);
    return v;
}

// The state an item keeps behind its value (serial step, running total,
// pack remainder): after the L + 1 bytes of the value.
static uint8_t *StateBehindValueFnP(MacRecSt &rec, int i)
{
    // The buffer holds L bytes of text, then a terminator at offset L, then the item's state from
    // offset L + 1.
    return rec.ValuePtr[i] ? (uint8_t *)rec.ValuePtr[i] + rec.Items[i].wValueLength + 1 : nullptr;
}

// Stores text in the first part of item i's value buffer: cut to L on a
// character boundary, the rest of the L bytes zero.
static void StoreFirstPartFnV(MacRecSt &rec, int i, const char *text)
{
    char *dest = rec.ValuePtr[i];
    if (!dest)
        return;
    // TextCutFnU gives the byte count that fits in L without splitting a character. The memset
    // then zeroes bytes p to L inclusive, so no older text survives behind the new one.
    size_t len = rec.Items[i].wValueLength, p = TextCutFnU(text, len);
    memmove(dest, text, p);
    memset(dest + p, 0, len - p + 1);
}

static void StoreLongFnV(MacRecSt &rec, int i, long v)
{
    char text[16];
    snprintf(text, sizeof text, "%ld", v);
    rec.SetItemTextFnU(i, text);
}

/* ---- dates ---- */

// Rounds the minutes of t to a step: mode 1 up, 2 down; seconds become 0.
// Rounding up past the hour carries into the hour, day, month and year.
static void RoundMinutesFnV(DateTimeSt *t, unsigned step, unsigned mode)
{
    // A step of 0, or any mode other than 1 or 2, leaves t unchanged, seconds included.
    if (step == 0 || (mode != 1 && mode != 2))
        return;
    t->wSecond = 0;
    if (mode == 2) {
        // Worked example: minute 47 with step 15 goes down to 45.
        t->wMinute = (uint16_t)(t->wMinute / step * step);
        return;
    }
    // Worked example: minute 47 with step 15 goes up to 60, which the loop turns into minute 0 of
    // the next hour. A minute already on a step, such as 45, stays as it is.
    unsigned minute = (t->wMinute + step - 1) / step * step;
    // A step above 60 can pass more than one hour.
    while (minute >= 60) {
        minute -= 60;
        ShiftDateTimeFnV(t, 1, SHIFT_HOURS);
    }
    t->wMinute = (uint16_t)minute;
}

// Expands the date template at body offset `at` of item i for t; "" when
// the template does not lie inside the item data.
static std::string ExpandTemplateFnS(MacRecSt &rec, int i, uint32_t at, const DateTimeSt &t, BYTE charset)
{
    // ItemBodyFnP only vouches for the template header. The length test that follows also keeps
    // the template's declared length inside MAC_DATA_SIZE.
    const uint8_t *body = rec.ItemBodyFnP(i, at + TIMESTR_HEAD_SIZE);
    if (!body)
        return std::string();
    const TimeStrTemplate *tmpl = (const TimeStrTemplate *)(body + at);
    uint32_t start = rec.Items[i].dwBodyOffset + at;
    if (tmpl->wLength > MAC_DATA_SIZE - start)
        return std::string();
    // The top bit of the reported length is masked off. The buffer is zero-filled, so the text is
    // terminated even if fewer characters are written.
    std::vector<char> out((GetTimeStrLenFnUW(tmpl) & 0x7FFF) + 1u, '\0');
    GetTimeStringFnUW(out.data(), t, tmpl, charset);
    return std::string(out.data());
}

// On update the date is always written. Other calls write it only when the format asks for a date
// per label; otherwise the last written date stays.
void MacRecSt::DateItemFnV(int i, int update)
{
    const TextItemSt *body = (const TextItemSt *)ItemBodyFnP(i, sizeof(TextItemSt));
    if (!body || !ValuePtr[i])
        return;
    if (g_Engine.CondFlags & COND_DATE_BLANK) {
        if (update)
            ClearItemTextFnV(i);
        return;
    }
    if (!update && !(Header.dwDateFlags & FMT_DF_DATE_PER_LABEL))
        return;
    DateTimeSt t = g_Engine.LabelTime;
    // Rounding works on a copy, so g_Engine.LabelTime stays unrounded for the other items.
    RoundMinutesFnV(&t, body->lbl.bMinuteStep, body->lbl.bMinuteRound);
    StoreFirstPartFnV(*this, i, ExpandTemplateFnS(*this, i, TEXT_AT_VALUE, t, body->bCharset).c_str());
}

// Row k, counting from 1, serves layout code k. Its order, separator, year form and kanji flag are
// passed to ParseDateFnSW as they stand.
static const struct {
    uint8_t order, sepKind, yearForm, kanji;
} kDateLayouts[] = {
    /*  1 */ {DATE_ORDER_YMD, DATE_SEP_SLASH, DATE_YEAR_WESTERN, 0},
    /*  2 */ {DATE_ORDER_YMD, DATE_SEP_DASH, DATE_YEAR_WESTERN, 0},
    /*  3 */ {DATE_ORDER_YMD, DATE_SEP_DOT, DATE_YEAR_WESTERN, 0},
    /*  4 */ {DATE_ORDER_YMD, DATE_SEP_SPACE, DATE_YEAR_WESTERN, 0},
    /*  5 */ {DATE_ORDER_MDY, DATE_SEP_NONE, DATE_YEAR_WESTERN, 0},
    /*  6 */ {DATE_ORDER_MDY, DATE_SEP_SLASH, DATE_YEAR_WESTERN, 0},
    /*  7 */ {DATE_ORDER_MDY, DATE_SEP_DASH, DATE_YEAR_WESTERN, 0},
    /*  8 */ {DATE_ORDER_MDY, DATE_SEP_DOT, DATE_YEAR_WESTERN, 0},
    /*  9 */ {DATE_ORDER_MDY, DATE_SEP_SPACE, DATE_YEAR_WESTERN, 0},
    /* 10 */ {DATE_ORDER_DMY, DATE_SEP_NONE, DATE_YEAR_WESTERN, 0},
    /* 11 */ {DATE_ORDER_DMY, DATE_SEP_SLASH, DATE_YEAR_WESTERN, 0},
    /* 12 */ {DATE_ORDER_DMY, DATE_SEP_DASH, DATE_YEAR_WESTERN, 0},
    /* 13 */ {DATE_ORDER_DMY, DATE_SEP_DOT, DATE_YEAR_WESTERN, 0},
    /* 14 */ {DATE_ORDER_DMY, DATE_SEP_SPACE, DATE_YEAR_WESTERN, 0},
    /* 15 */ {DATE_ORDER_YMD, DATE_SEP_KANJI, DATE_YEAR_WESTERN, 0},
    /* 16 */ {DATE_ORDER_YMD, DATE_SEP_NONE, 0, 0},
    /* 17 */ {DATE_ORDER_YMD, DATE_SEP_SLASH, 0, 0},
    /* 18 */ {DATE_ORDER_YMD, DATE_SEP_DASH, 0, 0},
    /* 19 */ {DATE_ORDER_YMD, DATE_SEP_DOT, 0, 0},
    /* 20 */ {DATE_ORDER_YMD, DATE_SEP_SPACE, 0, 0},
    /* 21 */ {DATE_ORDER_YMD, DATE_SEP_KANJI, 0, 0},
    /* 22 */ {DATE_ORDER_YMD, DATE_SEP_KANJI, DATE_YEAR_WESTERN, 1},
};

int16_t MacRecSt::CheckDateFieldFnSW(DateTimeSt *out, int itemNo, int layout)
{
    // Only the low byte of layout picks the row; code 0, or a code beyond the table's 22 rows,
    // returns −1.
    unsigned code = layout & 0xFF;
    if (!out || itemNo < 1 || !ValidItemNoFnB((unsigned)itemNo) || code < 1 ||
        code > sizeof kDateLayouts / sizeof kDateLayouts[0])
        return -1;
    const char *text = GetItemValueFnP(itemNo - 1);
    if (!text || !text[0])
        return -1;
    const auto &form = kDateLayouts[code - 1];
    DateTimeSt date = {};
    // −1 means an empty or unparsable text and −2 means a parsed date IsValidDateFnBL refuses. The
    // caller picks its message from this.
    if (ParseDateFnSW(&date, text, form.order, form.sepKind, form.yearForm, form.kanji) != 0)
        return -1;
    if (!IsValidDateFnBL(&date))
        return -2;
    // Only the date is taken; the weekday and the time of day are zeroed, so the caller must
    // recompute the weekday itself.
    out->wDay = date.wDay;
    out->wMonth = date.wMonth;
    out->wYear = date.wYear;
    out->wWeekday = out->wHour = out->wMinute = out->wSecond = 0;
    return 0;
}

// Shifts t by k units. ShiftDateTimeFnV takes a 16-bit count, so a larger
// one is made of several shifts; for months and years the day is set back
// before each further shift, so the day is cut to the end of a month only
// once, as one shift by the whole count would.
static void ShiftByCountFnV(DateTimeSt *t, long k, BYTE unit)
{
    const uint16_t day = t->wDay;
    while (k != 0) {
        // Each step is clamped to ±32767. For example, k = 40000 runs as 32767 and then 7233.
        short step = (short)(k > 32767 ? 32767 : k < -32767 ? -32767 : k);
        k -= step;
        ShiftDateTimeFnV(t, step, unit);
        if (k != 0 && (unit == SHIFT_MONTHS || unit == SHIFT_YEARS))
            t->wDay = day;
    }
}

#define SHIFT_COUNT_MIN (-9999L)
#define SHIFT_COUNT_MAX 99999L

uint16_t MacRecSt::ShiftDateItemFnSW(int i, int update)
{
    const TextItemSt *body = (const TextItemSt *)ItemBodyFnP(i, TEXT_AT_SHIFTDATE_OFFSET + 2);
    if (!body || !ValuePtr[i])
        return 0;
    if (g_Engine.CondFlags & COND_SHIFTDATE_BLANK) {
        if (update)
            ClearItemTextFnV(i);
        return 0;
    }
    // With an item source, the count is read from item n each time and stored as this item's text.
    // A bad item number, or a count outside −9999 to 99999, reports and stores "", which the empty
    // check below then clears.
    if (FMT_ITEM_SRC(&Items[i]) == ITEM_SRC_ITEM) {
        unsigned n = BodyWordFnUW((const uint8_t *)body, TEXT_AT_SHIFTDATE_OFFSET);
        char text[16] = "";
        if (!ValidItemNoFnB(n)) {
            ValueErrorMessageFnV(*this, IDS_QVE_BAD_ITEM_NO, i);
        } else if (!IsEmptyStrFnB(ItemValueOfNoFnPCH(*this, n), GetItemMaxLenFnI((int)n - 1))) {
            long k = strtol(ItemValueOfNoFnPCH(*this, n), nullptr, 10);
            if (k >= SHIFT_COUNT_MIN && k <= SHIFT_COUNT_MAX)
                snprintf(text, sizeof text, "%d", (int)k);
            else
                ValueErrorMessageFnV(*this, IDS_QVE_SHIFT_COUNT, i);
        }
        SetItemTextFnU(i, text);
    } else if (!update && !(Header.dwDateFlags & FMT_DF_DATE_PER_LABEL)) {
        return 0;
    }
    const char *offset = GetItemValueFnP(i);
    // The shift count is read from the first MAC_SHIFT_DAYS_LEN characters of this item's own
    // value. An empty count clears the item and returns 0.
    if (IsEmptyStrFnB(offset, MAC_SHIFT_DAYS_LEN)) {
        ClearItemTextFnV(i);
        return 0;
    }
    DateTimeSt t = g_Engine.LabelTime;
    // A base-date item replaces the label time. Its time of day becomes 0:00, because
    // CheckDateFieldFnSW zeroes the hour, minute and second.
    if (body->lbl.wBaseDateItem != 0) {
        DateTimeSt base = t;
        int16_t r = CheckDateFieldFnSW(&base, body->lbl.wBaseDateItem, body->lbl.bBaseDateFormat);
        if (r != 0) {
            ValueErrorMessageFnV(*this, r == -2 ? IDS_QVE_BASE_DATE_INVALID : IDS_QVE_BASE_DATE_TEXT, i);
            ClearItemTextFnV(i);
            return 0xFFFF;
        }
        t = base;
        // Its weekday: a day forward and back again recomputes it.
        ShiftDateTimeFnV(&t, 1, SHIFT_DAYS);
        ShiftDateTimeFnV(&t, -1, SHIFT_DAYS);
    }
    char count[MAC_SHIFT_DAYS_LEN + 1];
    CopyNFnV(count, offset, MAC_SHIFT_DAYS_LEN);
    // The unit comes from two bits of dwFlags, and minutes are rounded only after the shift.
    ShiftByCountFnV(&t, strtol(count, nullptr, 10), (BYTE)((body->dwFlags >> TXF_SHIFT_UNIT_SHIFT) & 3));
    RoundMinutesFnV(&t, body->lbl.bMinuteStep, body->lbl.bMinuteRound);
    StoreFirstPartFnV(*this, i, ExpandTemplateFnS(*this, i, TEXT_AT_SHIFTDATE_TMPL, t, body->bCharset).c_str());
    return 0;
}

/* ---- counters ---- */

void MacRecSt::CounterItemFnV(int i, int update)
{
    // With COND_COUNTER_REFRESH set, only update calls show the counter; otherwise every call
    // does.
    if (!ValuePtr[i] || ((g_Engine.CondFlags & COND_COUNTER_REFRESH) && !update))
        return;
    int subtype = Items[i].wFlags & ITEM_FLAG_NIBBLE;
    MacCounterSt *block = CounterBlockFnP(*this, subtype);
    // Subtypes of 7 and above have no block and leave the item as it is.
    if (!block)
        return;
    if (subtype == COUNTER_GLOBAL1 || subtype == COUNTER_GLOBAL2) {
        // A global counter is reloaded from the settings file on every call, so the item shows the
        // value the file holds at that moment.
        LoadGlobalCounterFnV(subtype);
    } else if (subtype >= COUNTER_DBSLOT1 && SlotRows[subtype - COUNTER_DBSLOT1] == -1) {
        // No row of the slot is selected: no value to show.
        ClearItemTextFnV(i);
        return;
    }
    // The counter's current value is only shown here; this call never advances it.
    StoreLongFnV(*this, i, (long)block->lValue);
}

/* ---- calculations ---- */

// The longest expanded expression handed to TextCal.
#define CALC_EXPANDED_MAX 249

// Works in one of two modes. A free expression has its #n item references expanded and is handed
// to TextCal. Otherwise a single operator joins two operands, each either a constant in the body
// or an item. Either result is then rounded to the item's decimals.
uint16_t MacRecSt::CalcItemFnU(int i)
{
    const TextItemSt *body = (const TextItemSt *)ItemBodyFnP(i, TEXT_AT_CALC_EXPR);
    if (!body || !ValuePtr[i])
        return 0xFFFF;
    const uint8_t *bytes = (const uint8_t *)body;
    double x = 0;
    if (body->lbl.bExpression) {
        // The whole expression field must lie inside the item data; if it does not, the item is
        // cleared and the call returns 0xFFFF.
        const uint8_t *full = ItemBodyFnP(i, TEXT_AT_CALC_EXPR + CALC_EXPR_SIZE);
        if (!full) {
            ClearItemTextFnV(i);
            return 0xFFFF;
        }
        const char *expr = (const char *)full + TEXT_AT_CALC_EXPR;
        size_t len = strnlen(expr, CALC_EXPR_SIZE);
        std::string expanded;
        for (size_t p = 0; p < len; p++) {
            if (expr[p] != '#') {
                expanded += expr[p];
            } else {
                // The digits of this reference only; no digit is item 0.
                unsigned long n = 0;
                bool tooLong = false;
                // Worked example: in "#12*2" the digits 1 and 2 give n = 12, p stops on the '2',
                // and "*2" is copied after the value. Checking n against MAC_ITEMS_MAX on each
                // digit stops a long run of digits from wrapping back into a valid number.
                while (p + 1 < len && expr[p + 1] >= '0' && expr[p + 1] <= '9') {
                    n = n * 10 + (unsigned long)(expr[++p] - '0');
                    tooLong = tooLong || n > MAC_ITEMS_MAX;
                }
                if (tooLong || !ValidItemNoFnB((unsigned)n)) {
                    ValueErrorMessageFnV(*this, IDS_QVE_BAD_ITEM_NO, i);
                    ClearItemTextFnV(i);
                    return 0xFFFF;
                }
                // Unless blanks count as zero, a blank referenced item empties the result, and the
                // call returns 0.
                if (!body->lbl.bEmptyAsZero && ItemNoBlankFnB(*this, (unsigned)n)) {
                    ClearItemTextFnV(i);
                    return 0;
                }
                expanded += ItemValueOfNoFnPCH(*this, (unsigned)n);
            }
            // Never cut into another expression: one that does not fit is
            // no value.
            if (expanded.size() > CALC_EXPANDED_MAX) {
                ClearItemTextFnV(i);
                return 0xFFFF;
            }
        }
        // A failed evaluation gives 0, which is then rounded and shown like any other result.
        if (!TextCal(expanded.c_str(), &x))
            x = 0;
    } else {
        double operand[2];
        bool blank[2] = {false, false};
        const unsigned sources = body->lbl.bOperandSources;
        for (int k = 0; k < 2; k++) {
            if (!(sources & (k == 0 ? CALC_SRC_ITEM1 : CALC_SRC_ITEM2))) {
                // A constant operand is a double copied byte by byte out of the body.
                memcpy(&operand[k], bytes + (k == 0 ? TEXT_AT_CALC_CONST1 : TEXT_AT_CALC_CONST2), sizeof(double));
                continue;
            }
            unsigned n = BodyWordFnUW(bytes, k == 0 ? TEXT_AT_CALC_OPERAND1 : TEXT_AT_CALC_OPERAND2);
            if (!ValidItemNoFnB(n)) {
                ValueErrorMessageFnV(*this, IDS_QVE_BAD_ITEM_NO, i);
                ClearItemTextFnV(i);
                return 0xFFFF;
            }
            blank[k] = ItemNoBlankFnB(*this, n);
            operand[k] = atof(ItemValueOfNoFnPCH(*this, n));
        }
        bool bothItems = (sources & (CALC_SRC_ITEM1 | CALC_SRC_ITEM2)) == (CALC_SRC_ITEM1 | CALC_SRC_ITEM2);
        // The result is emptied in two cases: a blank operand that does not count as zero, or two
        // blank item operands even when blanks count as zero.
        if ((!body->lbl.bEmptyAsZero && (blank[0] || blank[1])) || (bothItems && blank[0] && blank[1])) {
            ClearItemTextFnV(i);
            return 0;
        }
        for (int k = 0; k < 2; k++)
            if (blank[k])
                operand[k] = 0;
        const double a = operand[0], b = operand[1];
        switch ((body->dwFlags & TXF_CALC_OP_MASK) >> TXF_CALC_OP_SHIFT) {
        case CALC_OP_ADD: x = a + b; break;
        case CALC_OP_SUB: x = a - b; break;
        case CALC_OP_MUL: x = a * b; break;
        // Division or modulus by zero gives 0. A pow result without a value, such as a negative
        // base with a fractional power, is later shown as 0 by FormatDecimalsFnPCH.
        case CALC_OP_DIV: x = b == 0 ? 0 : a / b; break;
        case CALC_OP_MOD: x = b == 0 ? 0 : fmod(a, b); break;
        case CALC_OP_POW: x = pow(a, b); break;
        default: x = a; break;
        }
    }
    int decimals = body->opt.bDecimals > 9 ? 9 : body->opt.bDecimals;
    double p = pow(10.0, decimals);
    // Worked example: 2/3 with 2 decimals gives 66.67; ROUND_HALF makes 67, shown as "0.67".
    double y = RoundByModeFnD(x * p, body->opt.bRounding);
    char text[VALUE_NUMBER_TEXT];
    SetItemTextFnU(i, FormatDecimalsFnPCH(y / p, decimals, text, sizeof text));
    return 0;
}

/* ---- serial numbers and running totals ---- */

uint16_t MacRecSt::SerialItemFnSW(int i, int update)
{
    const TextItemSt *body = (const TextItemSt *)ItemBodyFnP(i, TEXT_AT_SERIAL_STEP + 4);
    uint8_t *state = StateBehindValueFnP(*this, i);
    if (!body || !state)
        return 0xFFFF;
    const uint8_t *bytes = (const uint8_t *)body;
    int32_t step;
    if (update) {
        // On update the start value is set, either copied as text from the start item or taken
        // from the body's constant. The step is then saved behind the value.
        if (body->lbl.bOperandSources & SERIAL_SRC_START) {
            unsigned s = BodyWordFnUW(bytes, TEXT_AT_SERIAL_START_ITEM);
            if (!ValidItemNoFnB(s)) {
                ValueErrorMessageFnV(*this, IDS_QVE_BAD_ITEM_NO, i);
                ClearItemTextFnV(i);
                return 0xFFFF;
            }
            SetItemTextFnU(i, ItemValueOfNoFnPCH(*this, s));
        } else {
            int32_t start;
            memcpy(&start, bytes + TEXT_AT_SERIAL_START, sizeof start);
            StoreLongFnV(*this, i, (long)start);
        }
        if (body->lbl.bOperandSources & SERIAL_SRC_STEP) {
            unsigned t = BodyWordFnUW(bytes, TEXT_AT_SERIAL_STEP_ITEM);
            if (!ValidItemNoFnB(t)) {
                ValueErrorMessageFnV(*this, IDS_QVE_BAD_ITEM_NO, i);
                ClearItemTextFnV(i);
                return 0xFFFF;
            }
            // A blank step item clears this item, with status 0, and leaves the saved step as it
            // was.
            if (ItemNoBlankFnB(*this, t)) {
                ClearItemTextFnV(i);
                return 0;
            }
            step = (int32_t)strtol(ItemValueOfNoFnPCH(*this, t), nullptr, 10);
        } else {
            memcpy(&step, bytes + TEXT_AT_SERIAL_STEP, sizeof step);
        }
        memcpy(state, &step, sizeof step);
        return 0;
    }
    const char *value = GetItemValueFnP(i);
    // An empty value gives nothing to count, and the call returns 0.
    if (IsEmptyStrFnB(value, Items[i].wValueLength))
        return 0;
    // Worked example: "2147483647" stepped up by 1 wraps to 2147483648 as a uint32 and is stored
    // as −2147483648. A direction that is neither up nor down rewrites the value unchanged.
    uint32_t v = (uint32_t)(int32_t)strtol(value, nullptr, 10);
    memcpy(&step, state, sizeof step);
    if (PrintMode) {
        // In 32 bits, wrapping as the counters do.
        uint32_t direction = body->dwFlags >> TXF_SERIAL_DIR_SHIFT;
        if (direction == SERIAL_UP)
            v += (uint32_t)step;
        else if (direction == SERIAL_DOWN)
            v -= (uint32_t)step;
    }
    StoreLongFnV(*this, i, (long)(int32_t)v);
    return 0;
}

uint16_t MacRecSt::TotalItemFnSW(int i)
{
    const TextItemSt *body = (const TextItemSt *)ItemBodyFnP(i, TEXT_AT_TOTAL_ITEM + 2);
    uint8_t *state = StateBehindValueFnP(*this, i);
    if (!body || !state)
        return 0xFFFF;
    int k = 0;
    // When the loop ends with k equal to TotalCount, the item has no Totals entry, and the sum
    // behind the value is used alone.
    while (k < TotalCount && Totals[k].wItem != i)
        k++;
    // Without COND_TOTALS the total is neither changed nor shown anew, and the call returns 0.
    if (!(g_Engine.CondFlags & COND_TOTALS))
        return 0;
    double s;
    memcpy(&s, state, sizeof s);
    if (k < TotalCount)
        s = Totals[k].dSum;
    int decimals = body->opt.bDecimals > 9 ? 9 : body->opt.bDecimals;
    double p = pow(10.0, decimals);
    // Summing happens in scaled units. Worked example with 2 decimals: a total of 1.5 becomes 150;
    // adding "2.25" gives 375, which is stored as 3.75.
    s *= p;
    if (PrintMode) {
        unsigned n = BodyWordFnUW((const uint8_t *)body, TEXT_AT_TOTAL_ITEM);
        if (!ValidItemNoFnB(n)) {
            ValueErrorMessageFnV(*this, IDS_QVE_BAD_ITEM_NO, i);
            ClearItemTextFnV(i);
            return 0xFFFF;
        }
        if (ItemNoBlankFnB(*this, n)) {
            ClearItemTextFnV(i);
            return 0;
        }
        // A quantity item adds 1 per label, rather than adding its own value.
        if (FMT_ITEM_KIND(&Items[n - 1]) == ITEM_KIND_QUANTITY)
            s += p;
        else
            s += atof(ItemValueOfNoFnPCH(*this, n)) * p;
    }
    // Whole scaled units in a double: no 32-bit cut, so a large total stays
    // right.
    s = RoundByModeFnD(s, body->opt.bRounding) / p;
    if (!isfinite(s))
        s = 0;
    // The sum is stored unscaled both behind the value and in the Totals entry, so the next call
    // starts from the same figure.
    memcpy(state, &s, sizeof s);
    if (k < TotalCount)
        Totals[k].dSum = s;
    char text[VALUE_NUMBER_TEXT];
    SetItemTextFnU(i, FormatDecimalsFnPCH(s, decimals, text, sizeof text));
    return 0;
}

/* ---- quantities ---- */

#define PACK_SIZE_LIMIT 0x1000000u

void MacRecSt::QuantityItemFnV(int i)
{
    const TextItemSt *body = (const TextItemSt *)ItemBodyFnP(i, sizeof(TextItemSt));
    if (!body || !ValuePtr[i])
        return;
    // The count comes from g_Engine.PrintNum, or from the source item when one is set. A blank or
    // negative source gives 0 and also rewrites PrintNum.
    int64_t q = g_Engine.PrintNum;
    unsigned n = body->from.wItemNo;
    if (body->from.bFromItem && ValidItemNoFnB(n)) {
        long v = ItemNoBlankFnB(*this, n) ? 0 : strtol(ItemValueOfNoFnPCH(*this, n), nullptr, 10);
        q = v > 0 ? v : 0;
        g_Engine.PrintNum = (int32_t)q;
    }
    if ((Items[i].wFlags & 1) && g_Engine.DbQuantity != 0)
        q = (g_Engine.DbQuantity + q - 1) / g_Engine.DbQuantity;
    StoreLongFnV(*this, i, (long)(int32_t)q);
    const char *stored = GetItemValueFnP(i);
    // DbPrintQty is read back from the stored text, so it is the value after cutting to the item's
    // length.
    DbPrintQty = stored ? (int32_t)strtol(stored, nullptr, 10) : 0;
}

void MacRecSt::PackQuantityItemFnUW(int i, int update)
{
    const TextItemSt *body = (const TextItemSt *)ItemBodyFnP(i, sizeof(TextItemSt));
    uint8_t *state = StateBehindValueFnP(*this, i);
    if (!body || !state)
        return;
    unsigned n = body->from.wItemNo;
    if (!(PrintMode && g_Engine.DbQuantity != 0) && body->from.bFromItem && ValidItemNoFnB(n)) {
        // Through the uint32 cast a negative text becomes a huge number. For example, "-5" reaches
        // the limit and, like 0 or a blank, gives a pack size of 1.
        uint32_t v = ItemNoBlankFnB(*this, n) ? 0 : (uint32_t)strtol(ItemValueOfNoFnPCH(*this, n), nullptr, 10);
        g_Engine.DbQuantity = (v == 0 || v >= PACK_SIZE_LIMIT) ? 1 : (int32_t)v;
    }
    // Without flag bit 1, the value shown is the pack size itself.
    if (!(Items[i].wFlags & 1)) {
        StoreLongFnV(*this, i, (long)g_Engine.DbQuantity);
        return;
    }
    // With flag bit 1, the state holds the count still to pack, and update restarts it from
    // PrintNum. Worked example for 25 with packs of 10: 10, then 10, then 5, and 5 again after
    // that.
    uint32_t rest;
    memcpy(&rest, state, sizeof rest);
    if (update)
        rest = (uint32_t)g_Engine.PrintNum;
    // The comparison is done in 64 bits, because rest is unsigned and DbQuantity is signed.
    if ((int64_t)rest >= (int64_t)g_Engine.DbQuantity) {
        StoreLongFnV(*this, i, (long)g_Engine.DbQuantity);
        if (PrintMode)
            rest -= (uint32_t)g_Engine.DbQuantity;
    } else {
        StoreLongFnV(*this, i, (long)(int32_t)rest);
    }
    memcpy(state, &rest, sizeof rest);
}

/* ---- returned data ---- */

void MacRecSt::ReturnDataItemFnV(int i)
{
    const uint8_t *body = ItemBodyFnP(i, RETDATA_AT_KEY);
    if (!body || !ValuePtr[i])
        return;
    // The key as a text that ends inside the item data.
    char key[QVBPR_KEY_MAX];
    // room runs from the key's start to the end of the item data, so strnlen never reads past
    // MAC_DATA_SIZE. The key is also cut to QVBPR_KEY_MAX − 1 characters.
    size_t room = MAC_DATA_SIZE - (Items[i].dwBodyOffset + RETDATA_AT_KEY);
    size_t len = strnlen((const char *)body + RETDATA_AT_KEY, room < sizeof key - 1 ? room : sizeof key - 1);
    memcpy(key, body + RETDATA_AT_KEY, len);
    key[len] = '\0';
    // The library is not told the size of the buffer: it gets one of the
    // size it may fill, and the value keeps at most L characters of it.
    char value[QVBPR_VALUE_MAX];
    value[0] = '\0';
    QvGetReturnData(key, value);
    // The last byte is forced to zero, so the value is terminated whatever the library wrote;
    // SetItemTextFnU then cuts it to L.
    value[sizeof value - 1] = '\0';
    SetItemTextFnU(i, value);
}
