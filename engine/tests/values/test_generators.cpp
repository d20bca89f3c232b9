// Item value generators: dates with minute rounding, shifted dates, the
// calculation and rounding matrix, expressions through QvCalc, serial,
// quantity and pack sequences over several labels, running totals,
// counters and returned data. Dates, roundings and expressions are also
// written out for the outside checks (Python's datetime and decimal).
#include "host.h"
#include <math.h>
#include <stdio.h>
#include <functional>
#include <string>
#include "boxwatch.h"
#include "valuebuffers.h"
#include "engineres.h"
#include "itemfixture.h"
#include "qvbprdll.h"
#include "qvcalc.h"
#include "testutil.h"
#include "tqlib.h"
#include "valuegen.h"

using namespace itemfix;

namespace {

// "YYYY-MM-DD hh:mm:ss" as a date template (timestr.h).
std::string Template()
{
    std::string text = "\x1B" "0-\x1B" "9-\x1B" "F \x1B" "N:\x1B" "Q:\x1B" "T";
    std::string t(2, '\0');
    // The first byte holds the whole length, counting the two leading bytes as well as the text.
    // The second byte stays zero.
    t[0] = (char)(text.size() + 2);
    return t + text;
}

DateTimeSt At(int y, int mo, int d, int h, int mi, int s)
{
    // Zero-initialised first, so the fields not set here, such as the weekday and milliseconds,
    // stay 0 in every test date.
    DateTimeSt t = {};
    t.wYear = (uint16_t)y;
    t.wMonth = (uint16_t)mo;
    t.wDay = (uint16_t)d;
    t.wHour = (uint16_t)h;
    t.wMinute = (uint16_t)mi;
    t.wSecond = (uint16_t)s;
    return t;
}

// Puts back the engine-wide values the generators read.
class Generators : public ::testing::Test {
protected:
    // Tests write `g_Engine` fields such as `LabelTime`, `CondFlags`, `PrintNum` and `DbQuantity`.
    // Restoring the initial state after each test keeps one case's flags from leaking into the
    // next.
    void TearDown() override { g_Engine = EngineStateInitial(); }
};

FILE *OutsideFile(const char *name)
{
    // The checked files go into the program folder, where the outside Python checks read them. The
    // caller must test for `nullptr` before writing.
    return fopen((ProgramFolder() + "\\" + name).c_str(), "w");
}

TEST_F(Generators, DatesRoundedToTheirMinuteStep)
{
    // Mode 1 rounds up to the next step and mode 2 rounds down. Mode 3 and step 0 both leave the
    // time as it is. For example, 10:46:30 with step 15 gives 11:00 in mode 1 and 10:45 in mode 2.
    // An exact step plus seconds, such as 10:00:30, goes back to 10:00 in both modes. Rounding up
    // also carries across the day, the year and a leap day.
    struct { DateTimeSt now; int step, mode; const char *want; } cases[] = {
        {At(2026, 5, 4, 10, 46, 30), 15, 1, "2026-05-04 11:00:00"},
        {At(2026, 5, 4, 10, 45, 30), 15, 1, "2026-05-04 10:45:00"},
        {At(2026, 5, 4, 23, 50, 0), 15, 1, "2026-05-05 00:00:00"},
        {At(2026, 12, 31, 23, 59, 59), 10, 1, "2027-01-01 00:00:00"},
        {At(2024, 2, 28, 23, 31, 0), 30, 1, "2024-02-29 00:00:00"},
        {At(2026, 5, 4, 10, 46, 30), 15, 2, "2026-05-04 10:45:00"},
        {At(2026, 5, 4, 10, 0, 30), 15, 2, "2026-05-04 10:00:00"},
        {At(2026, 5, 4, 10, 0, 30), 15, 1, "2026-05-04 10:00:00"},
        {At(2026, 5, 4, 10, 46, 30), 0, 1, "2026-05-04 10:46:30"},
        {At(2026, 5, 4, 10, 46, 30), 15, 3, "2026-05-04 10:46:30"},
        {At(2026, 5, 4, 22, 10, 0), 200, 1, "2026-05-05 01:20:00"},  // a step above an hour
    };
    FILE *out = OutsideFile("gen_dates.txt");
    ASSERT_NE(out, nullptr);
    for (auto c : cases) {
        Record r = NewRecord();
        Body body;
        // The step and the mode are single bytes at their `TextItemSt` offsets in the item body.
        // The date template goes at `TEXT_AT_VALUE`.
        body.At(offsetof(TextItemSt, lbl.bMinuteStep), (uint8_t)c.step).At(offsetof(TextItemSt, lbl.bMinuteRound), (uint8_t)c.mode);
        body.Text(TEXT_AT_VALUE, Template());
        // A width of 19 fits "YYYY-MM-DD hh:mm:ss" exactly, so no expected value is cut.
        int i = AddItem(r.get(), ITEM_KIND_DATE, 19, body);
        g_Engine.LabelTime = c.now;
        // The second argument 1 is the full refresh, which writes the date no matter what the
        // per-label flag says.
        r->DateItemFnV(i, 1);
        EXPECT_EQ(Value(r.get(), i), c.want) << c.now.wHour << ":" << c.now.wMinute << " step " << c.step;
        // Each line holds the input time, the step, the mode and the engine's result, separated by
        // '|', for the outside datetime check.
        fprintf(out, "%04d-%02d-%02d %02d:%02d:%02d|%d|%d|%s\n", c.now.wYear, c.now.wMonth, c.now.wDay, c.now.wHour,
                c.now.wMinute, c.now.wSecond, c.step, c.mode, Value(r.get(), i).c_str());
    }
    fclose(out);
}

TEST_F(Generators, DatesFollowTheFlagsOfBlankAndPerLabel)
{
    Record r = NewRecord();
    int i = AddItem(r.get(), ITEM_KIND_DATE, 19, Body().Text(TEXT_AT_VALUE, Template()));
    g_Engine.LabelTime = At(2026, 1, 2, 3, 4, 5);
    Put(r.get(), i, "OLD");
    // With argument 0 (per label), the date is only rewritten when the record header carries
    // `FMT_DF_DATE_PER_LABEL`.
    r->DateItemFnV(i, 0);                 // per label without 0x800: unchanged
    EXPECT_EQ(Value(r.get(), i), "OLD");
    r->Header.dwDateFlags = FMT_DF_DATE_PER_LABEL;
    r->DateItemFnV(i, 0);
    EXPECT_EQ(Value(r.get(), i), "2026-01-02 03:04:05");
    SetDateBlankFlagFnV(TRUE);
    r->DateItemFnV(i, 0);                 // blank per label: unchanged
    EXPECT_EQ(Value(r.get(), i), "2026-01-02 03:04:05");
    r->DateItemFnV(i, 1);                 // blank in a full refresh: empty
    EXPECT_EQ(Value(r.get(), i), "");
    SetDateBlankFlagFnV(FALSE);
    EXPECT_EQ(g_Engine.CondFlags & COND_DATE_BLANK, 0u);
    // A template running past the item data gives an empty date.
    Record s = NewRecord();
    int j = AddItem(s.get(), ITEM_KIND_DATE, 19, Body().Text(TEXT_AT_VALUE, Template()));
    // The body is moved to 130 bytes before the end of the record data, so the template read from
    // it reaches past the data.
    s->Items[j].dwBodyOffset = MAC_DATA_SIZE - 130;
    // These two bytes sit in the last two bytes of the data, where the moved template's text would
    // continue.
    memcpy(s->Data + MAC_DATA_SIZE - 2, "\xF0\x00", 2);
    Put(s.get(), j, "OLD");
    s->DateItemFnV(j, 1);
    EXPECT_EQ(Value(s.get(), j), "");
}

// A shifted date: base-date item 1 (a text item) when base is set, the
// shift count fixed or from item 2.
struct ShiftCase {
    // Declared first, so the record exists before the constructor adds items. Items are added in
    // order: the base at index 0, the count at index 1, then the shifted date.
    Record r = NewRecord();
    int base = -1, count = -1, item = -1;
    ShiftCase(int unit, const char *baseText, int layout, bool countFromItem, const char *countText)
    {
        // Item numbers stored in bodies count from 1, so item 1 is this base item at index 0. A
        // null base text sets `wBaseDateItem` to 0, so no base item is named.
        base = AddItem(r.get(), ITEM_KIND_TEXT, 20);
        Put(r.get(), base, baseText ? baseText : "");
        count = AddItem(r.get(), ITEM_KIND_TEXT, 8);
        Body body;
        body.At(0, (uint32_t)unit << TXF_SHIFT_UNIT_SHIFT)
            .At(offsetof(TextItemSt, lbl.bBaseDateFormat), (uint8_t)layout)
            .At(offsetof(TextItemSt, lbl.wBaseDateItem), (uint16_t)(baseText ? 1 : 0))
            .Text(TEXT_AT_SHIFTDATE_TMPL, Template());
        // Only a count taken from an item stores an item number, 2, meaning the count item at
        // index 1.
        if (countFromItem)
            body.At(TEXT_AT_SHIFTDATE_OFFSET, (uint16_t)2);
        // `ITEM_SRC_ITEM` is OR-ed into the kind to mark that the count comes from another item.
        item = AddItem(r.get(), ITEM_KIND_SHIFTDATE | (countFromItem ? ITEM_SRC_ITEM : 0), 19, body);
        // A count from an item is written into that item. Otherwise the count text is the shifted
        // item's own value.
        if (countFromItem)
            Put(r.get(), count, countText);
        else
            Put(r.get(), item, countText);
    }
};

TEST_F(Generators, ShiftedDates)
{
    // Month and year shifts clamp to the last day of the target month. For example, 2026/01/31
    // plus one month is 2026-02-28, and 2024-02-29 plus one year is 2025-02-28. The layout number
    // picks how the base text is read, so 13 reads "01.03.2024" and 5 reads "12312026". Hour
    // shifts carry into the date: 2026/12/31 plus 25 hours is 2027-01-01 01:00.
    struct { int unit; const char *base; int layout; const char *count; const char *want; } cases[] = {
        {SHIFT_MONTHS, "2026/01/31", 1, "1", "2026-02-28 00:00:00"},
        {SHIFT_MONTHS, "2024/01/31", 1, "1", "2024-02-29 00:00:00"},
        {SHIFT_MONTHS, "2024/03/31", 1, "-1", "2024-02-29 00:00:00"},
        {SHIFT_YEARS, "2024-02-29", 2, "1", "2025-02-28 00:00:00"},
        {SHIFT_DAYS, "01.03.2024", 13, "-1", "2024-02-29 00:00:00"},
        {SHIFT_DAYS, "12312026", 5, "1", "2027-01-01 00:00:00"},
        {SHIFT_DAYS, "2026/05/04", 1, "0", "2026-05-04 00:00:00"},
        {SHIFT_HOURS, "2026/12/31", 1, "25", "2027-01-01 01:00:00"},
        {SHIFT_DAYS, "2000/01/01", 1, "99999", "2273-10-15 00:00:00"},
        {SHIFT_DAYS, "2030/01/01", 1, "-9999", "2002-08-17 00:00:00"},
        {SHIFT_HOURS, "2026/01/01", 1, "99999", "2037-05-29 15:00:00"},
        // Beyond a 16-bit count: as one shift by the whole count.
        {SHIFT_MONTHS, "2020/01/31", 1, "40000", "3999-12-31 00:00:00"},
        {SHIFT_YEARS, "2020/01/31", 1, "40000", "3999-12-31 00:00:00"},
    };
    FILE *out = OutsideFile("gen_shifts.txt");
    ASSERT_NE(out, nullptr);
    for (auto c : cases) {
        // `false` puts the count text into the shifted item's own value.
        ShiftCase s(c.unit, c.base, c.layout, false, c.count);
        EXPECT_EQ(s.r->ShiftDateItemFnSW(s.item, 1), 0) << c.base << " " << c.count;
        // The shifted date is read with `FirstPart`, and the count with `Value` (see
        // `ShiftCountsFromAnItem`).
        EXPECT_EQ(FirstPart(s.r.get(), s.item), c.want) << c.base << " + " << c.count << " unit " << c.unit;
        DateTimeSt parsed = {};
        // Item 1 is parsed with the same layout, so the file records the base date as the engine
        // read it, not the test's text.
        ASSERT_EQ(s.r->CheckDateFieldFnSW(&parsed, 1, c.layout), 0) << c.base;
        fprintf(out, "%04d-%02d-%02d|%d|%s|%s\n", parsed.wYear, parsed.wMonth, parsed.wDay, c.unit, c.count,
                FirstPart(s.r.get(), s.item).c_str());
    }
    fclose(out);
}

TEST_F(Generators, ShiftCountsFromAnItem)
{
    // `offset` is what `Value` shows after the call: the count as the engine read it from item 2.
    // Leading blanks and a '+' sign are dropped, and reading stops at the first non-digit
    // ("-9999x" gives -9999). Counts past 99999 or below -9999 give no date and one message box. A
    // blank count gives neither.
    struct { const char *count; const char *offset; const char *want; bool message; } cases[] = {
        {"  +3", "3", "2026-05-07 00:00:00", false},
        {"-9999x", "-9999", "1998-12-18 00:00:00", false},
        {"99999", "99999", "2300-02-16 00:00:00", false},
        {"100000", "", "", true},
        {"-10000", "", "", true},
        {"", "", "", false},
        {"   ", "", "", false},
    };
    for (auto c : cases) {
        BoxWatch watch;
        ShiftCase s(SHIFT_DAYS, "2026/05/04", 1, true, c.count);
        // With `StopOnError` set, a rejected count shows a box, which `BoxWatch` counts.
        s.r->StopOnError = 1;
        // "77" is written first to show that the item's own value is replaced by the count read
        // from item 2.
        Put(s.r.get(), s.item, "77");
        EXPECT_EQ(s.r->ShiftDateItemFnSW(s.item, 0), 0) << c.count;
        EXPECT_EQ(Value(s.r.get(), s.item), c.offset) << c.count;
        EXPECT_EQ(FirstPart(s.r.get(), s.item), c.want) << c.count;
        EXPECT_EQ(watch.seen.size(), c.message ? 1u : 0u) << c.count;
    }
}

TEST_F(Generators, ShiftedDateFailures)
{
    // Date and layout failures return 0xFFFF. A count item that does not exist returns 0 but still
    // leaves the date empty. Each case shows exactly one box.
    struct { const char *base; int layout; uint16_t countItem; int want; size_t boxes; } cases[] = {
        {"2026/13/01", 1, 0, 0xFFFF, 1},   // not a calendar date
        {"2026/02/30", 1, 0, 0xFFFF, 1},
        {"tomorrow", 1, 0, 0xFFFF, 1},     // not a date at all
        {"", 1, 0, 0xFFFF, 1},
        {"2026/01/01", 99, 0, 0xFFFF, 1},  // no such layout
        {"2026/01/01", 1, 9, 0, 1},        // the count item does not exist: no count, no date
    };
    for (auto c : cases) {
        BoxWatch watch;
        ShiftCase s(SHIFT_DAYS, c.base, c.layout, c.countItem != 0, "1");
        if (c.countItem) {
            // `ItemBodyFnP` gives the body pointer. Writing 9 as the count item number points past
            // the three items of this record.
            memcpy(s.r->ItemBodyFnP(s.item, 130) + TEXT_AT_SHIFTDATE_OFFSET, &c.countItem, 2);
        }
        s.r->StopOnError = 1;
        // The four bytes include the terminator. The empty `FirstPart` afterwards shows that a
        // failure clears what was there.
        memcpy(s.r->ValuePtr[s.item], "OLD", 4);
        EXPECT_EQ(s.r->ShiftDateItemFnSW(s.item, 1), c.want) << c.base;
        EXPECT_EQ(FirstPart(s.r.get(), s.item), "") << c.base;
        EXPECT_EQ(watch.seen.size(), c.boxes) << c.base;
    }
    // Previews stay silent.
    BoxWatch watch;
    ShiftCase s(SHIFT_DAYS, "2026/13/01", 1, false, "1");
    // `PrintMode` 0 is the preview. With `StopOnError` set, the failure still returns 0xFFFF but
    // shows no box.
    s.r->PrintMode = 0;
    s.r->StopOnError = 1;
    EXPECT_EQ(s.r->ShiftDateItemFnSW(s.item, 1), 0xFFFF);
    EXPECT_TRUE(watch.seen.empty());
    // Shifted dates stay empty with CondFlags 0x400.
    g_Engine.CondFlags = COND_SHIFTDATE_BLANK;
    ShiftCase b(SHIFT_DAYS, "2026/01/01", 1, false, "1");
    memcpy(b.r->ValuePtr[b.item], "OLD", 4);
    EXPECT_EQ(b.r->ShiftDateItemFnSW(b.item, 1), 0);
    EXPECT_EQ(FirstPart(b.r.get(), b.item), "");
}

// A calculation over items 1 and 2 (text items) or constants.
struct CalcCase {
    // Items a and b are added first, so their indices 0 and 1 are the item numbers 1 and 2 written
    // at `TEXT_AT_CALC_OPERAND1` and `TEXT_AT_CALC_OPERAND2`.
    Record r = NewRecord();
    int a = -1, b = -1, item = -1;
    CalcCase(int op, unsigned sources, const char *va, const char *vb, double ca, double cb, int decimals,
             int rounding, bool emptyAsZero = false)
    {
        a = AddItem(r.get(), ITEM_KIND_TEXT, 20);
        b = AddItem(r.get(), ITEM_KIND_TEXT, 20);
        Put(r.get(), a, va);
        Put(r.get(), b, vb);
        Body body;
        // The word at offset 0 written here is written again below with the alignment bit added.
        // Only that second value is kept.
        body.At(0, (uint32_t)op << TXF_CALC_OP_SHIFT)
            .At(offsetof(TextItemSt, opt.bDecimals), (uint8_t)decimals)
            .At(offsetof(TextItemSt, opt.bRounding), (uint8_t)rounding)
            .At(offsetof(TextItemSt, lbl.bOperandSources), (uint8_t)sources)
            .At(offsetof(TextItemSt, lbl.bEmptyAsZero), (uint8_t)emptyAsZero)
            .At(TEXT_AT_CALC_OPERAND1, (uint16_t)1)
            .At(TEXT_AT_CALC_OPERAND2, (uint16_t)2)
            .At(TEXT_AT_CALC_CONST1, ca)
            .At(TEXT_AT_CALC_CONST2, cb);
        // Left-aligned (0x04 of the 0x1C bits): the text as formatted.
        body.At(0, ((uint32_t)op << TXF_CALC_OP_SHIFT) | (1u << TXF_ALIGN_SHIFT));
        // The width of 30 holds every expected result of the matrix without cutting.
        item = AddItem(r.get(), ITEM_KIND_CALC, 30, body);
    }
    std::string Out() { return Value(r.get(), item); }
};

TEST_F(Generators, CalculationAndRoundingMatrix)
{
    const unsigned both = CALC_SRC_ITEM1 | CALC_SRC_ITEM2;
    // The rounding modes work on the magnitude. For example, -7/2 = -3.5 gives -4 with
    // `ROUND_HALF` and `ROUND_UP`, and -3 with `ROUND_DOWN`. `ROUND_UP` gives 1/3 at 2 decimals as
    // 0.34. A zero divisor, a NaN power and an overflowing power all give 0 at the requested
    // decimals. An operator outside the known ones returns operand A. Operands are read with
    // `atof`, so "abc" is 0 and "2x" is 2.
    struct { int op; const char *a, *b; int decimals, rounding; const char *want; } cases[] = {
        {CALC_OP_DIV, "7", "2", 0, ROUND_HALF, "4"},    {CALC_OP_DIV, "7", "2", 0, ROUND_DOWN, "3"},
        {CALC_OP_DIV, "-7", "2", 0, ROUND_HALF, "-4"},  {CALC_OP_DIV, "-7", "2", 0, ROUND_UP, "-4"},
        {CALC_OP_DIV, "-7", "2", 0, ROUND_DOWN, "-3"},  {CALC_OP_DIV, "7", "2", 0, ROUND_UP, "4"},
        {CALC_OP_DIV, "1", "3", 2, ROUND_UP, "0.34"},   {CALC_OP_DIV, "-1", "3", 2, ROUND_UP, "-0.34"},
        {CALC_OP_DIV, "2", "3", 3, ROUND_HALF, "0.667"}, {CALC_OP_DIV, "2", "3", 3, ROUND_DOWN, "0.666"},
        {CALC_OP_DIV, "5", "0", 2, ROUND_HALF, "0.00"}, {CALC_OP_MOD, "5", "0", 1, ROUND_HALF, "0.0"},
        {CALC_OP_ADD, "1.25", "2", 2, 9, "3.25"},       {CALC_OP_SUB, "1", "3.5", 1, ROUND_HALF, "-2.5"},
        {CALC_OP_MUL, "1.5", "-4", 0, ROUND_HALF, "-6"}, {CALC_OP_MOD, "7.5", "2", 1, ROUND_HALF, "1.5"},
        {CALC_OP_MOD, "-7", "3", 0, ROUND_HALF, "-1"},  {CALC_OP_POW, "2", "10", 0, ROUND_HALF, "1024"},
        {CALC_OP_POW, "-8", "0.5", 2, ROUND_HALF, "0.00"}, // no real value
        {CALC_OP_POW, "10", "400", 0, ROUND_HALF, "0"},    // no finite value
        {6, "12", "5", 0, ROUND_HALF, "12"},               // another operator: A
        {CALC_OP_ADD, "abc", "2", 0, ROUND_HALF, "2"},     // atof reads what it can
        {CALC_OP_ADD, "1e3", "2x", 0, ROUND_HALF, "1002"},
    };
    for (auto c : cases) {
        // Both operands come from the items, so the constants 0, 0 go unused.
        CalcCase k(c.op, both, c.a, c.b, 0, 0, c.decimals, c.rounding);
        EXPECT_EQ(k.r->CalcItemFnU(k.item), 0);
        EXPECT_EQ(k.Out(), c.want) << c.a << " op" << c.op << " " << c.b << " d" << c.decimals << " r" << c.rounding;
        // `GuardIntact` checks that the write stayed within the item's width.
        EXPECT_TRUE(GuardIntact(k.r.get(), k.item));
    }
    // Constants.
    CalcCase k(CALC_OP_MUL, 0, "", "", 2.5, 4, 1, ROUND_HALF);
    // With no source bits set, both constants are used: 2.5 × 4 = 10, shown with 1 decimal as
    // "10.0".
    EXPECT_EQ(k.r->CalcItemFnU(k.item), 0);
    EXPECT_EQ(k.Out(), "10.0");
    // Only operand 2 is taken from an item: 3 − 0.5 = 2.50. The constant 99 goes unused.
    CalcCase m(CALC_OP_SUB, CALC_SRC_ITEM2, "", "0.5", 3, 99, 2, ROUND_HALF);
    EXPECT_EQ(m.r->CalcItemFnU(m.item), 0);
    EXPECT_EQ(m.Out(), "2.50");
}

TEST_F(Generators, CalculationWithEmptyOperands)
{
    const unsigned both = CALC_SRC_ITEM1 | CALC_SRC_ITEM2;
    // Without empty-as-zero, a blank or space-only item operand empties the result. With it, the
    // blank operand counts as 0. When both item operands are blank, the result stays empty anyway.
    struct { unsigned sources; const char *a, *b; bool emptyAsZero; const char *want; } cases[] = {
        {both, "", "2", false, ""},     {both, "3", " ", false, ""},
        {both, "", "2", true, "2"},     {both, "3", "", true, "3"},
        {both, "", " ", true, ""},      // both blank: empty still
        {CALC_SRC_ITEM1, "", "", true, "5"},   // the one item operand counts as 0
        {CALC_SRC_ITEM1, "", "", false, ""},
    };
    for (auto c : cases) {
        // Constant 2 is 5, so in the `CALC_SRC_ITEM1` cases the result is item 1 plus 5, which is
        // "5" when item 1 counts as 0.
        CalcCase k(CALC_OP_ADD, c.sources, c.a, c.b, 0, 5, 0, ROUND_HALF, c.emptyAsZero);
        // "OLD" is written first so that an empty result shows the item was cleared, not left
        // untouched.
        Put(k.r.get(), k.item, "OLD");
        EXPECT_EQ(k.r->CalcItemFnU(k.item), 0);
        EXPECT_EQ(k.Out(), c.want) << "[" << c.a << "] [" << c.b << "] " << c.emptyAsZero << " src " << c.sources;
    }
    BoxWatch watch;
    CalcCase bad(CALC_OP_ADD, CALC_SRC_ITEM2, "1", "2", 0, 0, 0, 0);
    // Operand 2 now names item 4, but the record has only three items (a, b and the calculation).
    // The call therefore fails with 0xFFFF, an empty value and one box.
    memcpy(bad.r->ItemBodyFnP(bad.item, 132) + TEXT_AT_CALC_OPERAND2, "\x04\x00", 2);
    bad.r->StopOnError = 1;
    EXPECT_EQ(bad.r->CalcItemFnU(bad.item), 0xFFFF);
    EXPECT_EQ(bad.Out(), "");
    ASSERT_EQ(watch.seen.size(), 1u);
}

// An expression item over three text items.
struct ExprCase {
    Record r = NewRecord();
    int item = -1;
    ExprCase(const std::string &expr, const char *v1, const char *v2, const char *v3, bool emptyAsZero = false,
             int decimals = 2)
    {
        for (const char *v : {v1, v2, v3}) {
            // The width of 200 lets the long operands in the expansion cases below fit in their
            // items.
            int i = AddItem(r.get(), ITEM_KIND_TEXT, 200);
            Put(r.get(), i, v);
        }
        // The body is sized to reach the end of the expression area.
        Body body(TEXT_AT_CALC_EXPR + CALC_EXPR_SIZE);
        body.At(0, 1u << TXF_ALIGN_SHIFT)
            .At(offsetof(TextItemSt, opt.bDecimals), (uint8_t)decimals)
            .At(offsetof(TextItemSt, lbl.bExpression), (uint8_t)1)
            .At(offsetof(TextItemSt, lbl.bEmptyAsZero), (uint8_t)emptyAsZero);
        // At most `CALC_EXPR_SIZE` bytes are copied. An expression of exactly that length
        // therefore has no terminator inside the area.
        memcpy(&body.b[TEXT_AT_CALC_EXPR], expr.data(), expr.size() < CALC_EXPR_SIZE ? expr.size() : CALC_EXPR_SIZE);
        item = AddItem(r.get(), ITEM_KIND_CALC, 30, body);
    }
};

TEST_F(Generators, Expressions)
{
    // `#n` names item n, and leading zeros are allowed ("#01", "#002"). A reference to item 0, a
    // bare '#', a missing item or an oversized number returns 0xFFFF. An expression that does not
    // evaluate ("#1/0", "#1+") returns 0 with the value 0.00. A blank referenced item returns 0
    // and an empty value.
    struct { std::string expr; const char *v1, *v2, *v3; uint16_t status; const char *want; } cases[] = {
        {"#3*2", "", "", "1.5", 0, "3.00"},
        {"#1+#2*#3", "1", "2", "3", 0, "7.00"},
        {"(#1+#2)*#3", "1", "2", "3", 0, "9.00"},
        {"#01-#002", "10", "4", "", 0, "6.00"},
        {"-#1/4", "3", "", "", 0, "-0.75"},
        {"#1/0", "3", "", "", 0, "0.00"},           // no value: 0
        {"#1+", "3", "", "", 0, "0.00"},
        {"#2+1", "3", "", "", 0, ""},                // item 2 blank
        {"#0+1", "3", "", "", 0xFFFF, ""},
        {"#+1", "3", "", "", 0xFFFF, ""},            // '#' without digits is item 0
        {"#5+1", "3", "", "", 0xFFFF, ""},
        {"#99999999999+1", "3", "", "", 0xFFFF, ""},
        {std::string(CALC_EXPR_SIZE, '1'), "", "", "", 0xFFFF, ""},  // 250 characters, no terminator: too long
    };
    for (const auto &c : cases) {
        ExprCase e(c.expr, c.v1, c.v2, c.v3);
        Put(e.r.get(), e.item, "OLD");
        // Status 0xFFFF goes with an empty value, so "OLD" is always replaced.
        EXPECT_EQ(e.r->CalcItemFnU(e.item), c.status) << c.expr;
        EXPECT_EQ(Value(e.r.get(), e.item), c.want) << c.expr;
    }
    // Empty as zero puts the blank value in its place.
    ExprCase z("#2+1", "3", "", "", true);
    EXPECT_EQ(z.r->CalcItemFnU(z.item), 0);
    EXPECT_EQ(Value(z.r.get(), z.item), "1.00");
    // An expansion beyond 249 characters is no expression: never cut.
    std::string v(125, '1');
    ExprCase big("#1+#1+1", v.c_str(), "", "");
    Put(big.r.get(), big.item, "OLD");
    EXPECT_EQ(big.r->CalcItemFnU(big.item), 0xFFFF);
    EXPECT_EQ(Value(big.r.get(), big.item), "");
    // With 120 digits, "#1+#1" expands to 241 characters. The 120 ones doubled are 120 twos, so
    // the first five characters are "22222".
    ExprCase fits("#1+#1", v.substr(5).c_str(), "", "", false, 0);
    EXPECT_EQ(fits.r->CalcItemFnU(fits.item), 0);
    EXPECT_EQ(Value(fits.r.get(), fits.item).substr(0, 5), "22222");
}

TEST(QvCalc, TextCal)
{
    // Ordinary precedence and left-to-right order hold: 8-3-2 is 3 and 16/4/2 is 2. Unary signs
    // stack ("--2"). Spaces around tokens are allowed, but not between two numbers. Exponent
    // notation, a lone '.', a double dot and division by zero all fail.
    struct { const char *text; int ok; double want; } cases[] = {
        {"1+2*3", 1, 7},      {"(1+2)*3", 1, 9},    {"2*-3", 1, -6},     {"--2", 1, 2},
        {"-(2+3)*2", 1, -10}, {"10/4", 1, 2.5},     {"8-3-2", 1, 3},     {"16/4/2", 1, 2},
        {" 1.5 * 2 ", 1, 3},  {".5+1.", 1, 1.5},    {"+4", 1, 4},        {"0.1+0.2", 1, 0.1 + 0.2},
        {"", 0, 0},           {"1+", 0, 0},         {"(1", 0, 0},        {"1)", 0, 0},
        {"1/0", 0, 0},        {"1/(2-2)", 0, 0},    {"1e3", 0, 0},       {"1 2", 0, 0},
        {"abc", 0, 0},        {".", 0, 0},          {"2*(3", 0, 0},      {"1..2", 0, 0},
    };
    for (auto c : cases) {
        // `x` starts at 99. The expected 0 in failing cases shows that a failure writes 0 into the
        // result rather than leaving it.
        double x = 99;
        EXPECT_EQ(TextCal(c.text, &x) != 0, c.ok != 0) << c.text;
        EXPECT_EQ(x, c.want) << c.text;
    }
    double x = 1;
    EXPECT_EQ(TextCal(nullptr, &x), 0);
    // 200 opening parentheses are rejected for depth, while 60 pairs around "1" still evaluate, to
    // 1.
    EXPECT_EQ(TextCal(std::string(200, '(').c_str(), &x), 0);  // nested too deep
    EXPECT_EQ(TextCal((std::string(60, '(') + "1" + std::string(60, ')')).c_str(), &x), 1);
    EXPECT_EQ(x, 1);
}

// Random expressions and their values, for the outside check against
// Python's arithmetic.
TEST(QvCalc, WritesExpressionsForTheOutsideCheck)
{
    FILE *out = OutsideFile("textcal.txt");
    ASSERT_NE(out, nullptr);
    // A fixed seed with the classic linear congruential step makes the written file the same on
    // every run.
    unsigned seed = 20261215;
    auto next = [&seed](unsigned n) { return ((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    // `std::function` lets the lambda call itself for bracketed sub-expressions. `depth < 3`
    // limits nesting to three levels.
    std::function<std::string(int)> expr = [&](int depth) -> std::string {
        std::string e;
        // Each level has 1 to 4 terms joined by random operators. A leading minus, a decimal part
        // and a trailing space each appear at random.
        int terms = 1 + (int)next(4);
        for (int t = 0; t < terms; t++) {
            if (t)
                e += "+-*/"[next(4)];
            if (next(5) == 0)
                e += "-";
            if (depth < 3 && next(4) == 0) {
                e += "(" + expr(depth + 1) + ")";
            } else {
                e += std::to_string(next(1000));
                if (next(2))
                    e += "." + std::to_string(next(100));
            }
            if (next(6) == 0)
                e += " ";
        }
        return e;
    };
    for (int k = 0; k < 400; k++) {
        std::string e = expr(0);
        double x = 0;
        int ok = TextCal(e.c_str(), &x);
        // `%.17g` prints enough digits for the double to be read back exactly by the outside
        // check.
        fprintf(out, "%s|%d|%.17g\n", e.c_str(), ok, x);
    }
    fclose(out);
}

// A serial item counting from 100 by 5 (or from items 1 and 2).
struct SerialCase {
    // The two source items take indices 0 and 1, the item numbers 1 and 2 that the body names for
    // the start and step.
    Record r = NewRecord();
    int start = -1, step = -1, item = -1;
    SerialCase(unsigned direction, unsigned sources, const char *startText = "", const char *stepText = "",
               int32_t startConst = 100, int32_t stepConst = 5)
    {
        start = AddItem(r.get(), ITEM_KIND_TEXT, 12);
        step = AddItem(r.get(), ITEM_KIND_TEXT, 12);
        Put(r.get(), start, startText);
        Put(r.get(), step, stepText);
        Body body;
        body.At(0, (direction << TXF_SERIAL_DIR_SHIFT) | (1u << TXF_ALIGN_SHIFT))
            .At(offsetof(TextItemSt, lbl.bOperandSources), (uint8_t)sources)
            .At(TEXT_AT_SERIAL_START_ITEM, (uint16_t)1)
            .At(TEXT_AT_SERIAL_STEP_ITEM, (uint16_t)2)
            .At(TEXT_AT_SERIAL_START, startConst)
            .At(TEXT_AT_SERIAL_STEP, stepConst);
        item = AddItem(r.get(), ITEM_KIND_SERIAL, 12, body);
    }
    // The values of a full refresh and then of n printed labels.
    std::string Sequence(int labels)
    {
        std::string seq;
        // The first call is a preview full refresh, which sets the start value. The per-label
        // calls in print mode then advance it by the step.
        r->PrintMode = 0;
        EXPECT_EQ(r->SerialItemFnSW(item, 1), 0);
        seq = Value(r.get(), item);
        r->PrintMode = 1;
        for (int k = 0; k < labels; k++) {
            EXPECT_EQ(r->SerialItemFnSW(item, 0), 0);
            seq += "," + Value(r.get(), item);
        }
        return seq;
    }
};

TEST_F(Generators, SerialSequences)
{
    // Direction 2 neither adds nor subtracts. A start taken from an item keeps its text for the
    // first value ("0007"), then counts on from its number: 7, 4, 1, -2. A blank start item gives
    // empty values on every label. Counting past `INT32_MAX` wraps: 2147483643 + 5 gives
    // -2147483648.
    struct { unsigned direction, sources; const char *start, *step; int32_t c0, c1; const char *want; } cases[] = {
        {SERIAL_UP, 0, "", "", 100, 5, "100,105,110,115"},
        {SERIAL_DOWN, 0, "", "", 100, 5, "100,95,90,85"},
        {2, 0, "", "", 100, 5, "100,100,100,100"},
        {SERIAL_UP, SERIAL_SRC_START | SERIAL_SRC_STEP, "0007", "-3", 0, 0, "0007,4,1,-2"},
        {SERIAL_UP, SERIAL_SRC_STEP, "", "", 1, 0, ""},                  // blank step item: empty
        {SERIAL_UP, SERIAL_SRC_START, "", "", 0, 2, ",,,"},              // blank start: nothing counts
        {SERIAL_UP, 0, "", "", INT32_MAX - 4, 5, "2147483643,-2147483648,-2147483643,-2147483638"},
    };
    for (auto c : cases) {
        SerialCase s(c.direction, c.sources, c.start, c.step, c.c0, c.c1);
        // The blank-step case is empty already at the full refresh, so no labels are printed for
        // it.
        std::string seq = s.Sequence(c.sources == SERIAL_SRC_STEP ? 0 : 3);
        EXPECT_EQ(seq, c.want) << c.direction << " " << c.sources;
        EXPECT_TRUE(GuardIntact(s.r.get(), s.item));
    }
    // The preview does not count.
    SerialCase s(SERIAL_UP, 0);
    s.Sequence(0);
    s.r->PrintMode = 0;
    // In preview, a per-label call does not advance, so the value stays at the start, 100.
    s.r->SerialItemFnSW(s.item, 0);
    EXPECT_EQ(Value(s.r.get(), s.item), "100");
}

TEST_F(Generators, QuantitiesAndPacks)
{
    // With flag 1 and a pack size, the value is the number of packs, rounded up: 10 in packs of 3
    // is 4, and 9 is 3. Otherwise it is the print count. A source item replaces `PrintNum` with
    // its number, so " 25x" gives 25, and a negative number gives 0. `DbPrintQty` always matches
    // the shown value.
    struct { int32_t printNum, pack; unsigned flags; const char *from; const char *want; int32_t printNumAfter; } cases[] = {
        {10, 3, 1, nullptr, "4", 10},  {10, 3, 0, nullptr, "10", 10}, {10, 0, 1, nullptr, "10", 10},
        {9, 3, 1, nullptr, "3", 9},    {10, 3, 1, "7", "3", 7},       {10, 3, 0, " 25x", "25", 25},
        {10, 3, 0, "-2", "0", 0},      {10, 3, 0, "", "0", 0},        {0, 3, 1, nullptr, "0", 0},
    };
    for (auto c : cases) {
        Record r = NewRecord();
        int src = AddItem(r.get(), ITEM_KIND_TEXT, 8);
        Put(r.get(), src, c.from ? c.from : "");
        Body body;
        body.At(0, 1u << TXF_ALIGN_SHIFT).At(offsetof(TextItemSt, from.bFromItem), (uint8_t)(c.from != nullptr))
            .At(offsetof(TextItemSt, from.wItemNo), (uint16_t)1);
        // The last argument of `AddItem` holds the item flags tested here.
        int q = AddItem(r.get(), ITEM_KIND_QUANTITY, 8, body, (uint16_t)c.flags);
        g_Engine.PrintNum = c.printNum;
        g_Engine.DbQuantity = c.pack;
        r->QuantityItemFnV(q);
        EXPECT_EQ(Value(r.get(), q), c.want) << c.printNum << " / " << c.pack;
        EXPECT_EQ(g_Engine.PrintNum, c.printNumAfter);
        EXPECT_EQ(r->DbPrintQty, atoi(c.want));
    }
}

TEST_F(Generators, PackQuantitySequences)
{
    // With flag 1, each label shows a full pack until the rest is smaller: 10 in packs of 4 gives
    // 4, 4, 2, and 12 gives 4, 4, 4, 0. With flag 0, each label shows the pack size. A blank,
    // zero, negative or 0x1000000-and-above pack text falls back to packs of one. 16777215 is
    // accepted and is larger than the print count, so the value is 10.
    struct { int32_t printNum; const char *packText; unsigned flags; int labels; const char *want; int32_t pack; } cases[] = {
        {10, "4", 1, 3, "4|4,4,2", 4},
        {12, "4", 1, 4, "4|4,4,4,0", 4},
        {3, "4", 1, 2, "3|3,3", 4},
        {10, "4", 0, 2, "4|4,4", 4},
        {10, "", 0, 1, "1|1", 1},               // blank: packs of one
        {10, "0", 0, 1, "1|1", 1},
        {10, "16777216", 0, 1, "1|1", 1},      // 0x1000000 and above
        {10, "-1", 0, 1, "1|1", 1},            // negative, read as unsigned
        {10, "16777215", 1, 1, "10|10", 16777215},
    };
    for (auto c : cases) {
        Record r = NewRecord();
        int src = AddItem(r.get(), ITEM_KIND_TEXT, 10);
        Put(r.get(), src, c.packText);
        Body body;
        body.At(0, 1u << TXF_ALIGN_SHIFT).At(offsetof(TextItemSt, from.bFromItem), (uint8_t)1)
            .At(offsetof(TextItemSt, from.wItemNo), (uint16_t)1);
        int p = AddItem(r.get(), ITEM_KIND_PACKQTY, 10, body, (uint16_t)c.flags);
        g_Engine.PrintNum = c.printNum;
        // `DbQuantity` is cleared so that the check afterwards shows the pack size the item set,
        // read from its source item.
        g_Engine.DbQuantity = 0;
        r->PrintMode = 0;
        // The full refresh in preview sets up the count, and the per-label calls in print mode
        // then use it up.
        r->PackQuantityItemFnUW(p, 1);
        std::string seq = Value(r.get(), p) + "|";
        r->PrintMode = 1;
        for (int k = 0; k < c.labels; k++) {
            r->PackQuantityItemFnUW(p, 0);
            seq += (k ? "," : "") + Value(r.get(), p);
        }
        EXPECT_EQ(seq, c.want) << c.printNum << " packs of " << c.packText;
        EXPECT_EQ(g_Engine.DbQuantity, c.pack);
        EXPECT_TRUE(GuardIntact(r.get(), p));
    }
}

// A running total of item 1 (text, or a quantity item).
struct TotalCase {
    Record r = NewRecord();
    int summed = -1, item = -1;
    // The summed item is added first, so it is item number 1 as named at `TEXT_AT_TOTAL_ITEM`.
    TotalCase(unsigned summedKind, const char *value, int decimals, int rounding)
    {
        summed = AddItem(r.get(), summedKind, 16);
        Put(r.get(), summed, value);
        Body body;
        body.At(0, 1u << TXF_ALIGN_SHIFT)
            .At(offsetof(TextItemSt, opt.bDecimals), (uint8_t)decimals)
            .At(offsetof(TextItemSt, opt.bRounding), (uint8_t)rounding)
            .At(TEXT_AT_TOTAL_ITEM, (uint16_t)1);
        item = AddItem(r.get(), ITEM_KIND_TOTAL, 30, body);
    }
    std::string Labels(int n)
    {
        std::string seq;
        for (int k = 0; k < n; k++) {
            // Each call adds one label's value into the running total and shows it.
            EXPECT_EQ(r->TotalItemFnSW(item), 0);
            seq += (k ? "," : "") + Value(r.get(), item);
        }
        return seq;
    }
};

TEST_F(Generators, RunningTotals)
{
    // `COND_TOTALS` must be set for totals to count at all (see the end of this test).
    g_Engine.CondFlags = COND_TOTALS;
    // Each added value is rounded to the decimals before summing. 2.5 at 0 decimals adds 3 per
    // label (3, 6, 9 rather than 3, 5, 8). Likewise 1.26 with `ROUND_DOWN` adds 1.2, and 1.21 with
    // `ROUND_UP` adds 1.3. A quantity item adds 1 per label, whatever its text. Totals past 32
    // bits of scaled units still come out right.
    struct { unsigned kind; const char *value; int decimals, rounding; const char *want; } cases[] = {
        {ITEM_KIND_TEXT, "2.5", 1, ROUND_HALF, "2.5,5.0,7.5"},
        {ITEM_KIND_TEXT, "2.5", 0, ROUND_HALF, "3,6,9"},
        {ITEM_KIND_TEXT, "-2.5", 0, ROUND_HALF, "-3,-6,-9"},
        {ITEM_KIND_TEXT, "1.26", 1, ROUND_DOWN, "1.2,2.4,3.6"},
        {ITEM_KIND_TEXT, "1.21", 1, ROUND_UP, "1.3,2.6,3.9"},
        {ITEM_KIND_QUANTITY, "40", 2, ROUND_HALF, "1.00,2.00,3.00"},
        // Beyond 32 bits of scaled units the total stays right.
        {ITEM_KIND_TEXT, "1500000000", 2, ROUND_HALF, "1500000000.00,3000000000.00,4500000000.00"},
        {ITEM_KIND_TEXT, "3000000000", 0, ROUND_HALF, "3000000000,6000000000,9000000000"},
    };
    for (auto c : cases) {
        TotalCase t(c.kind, c.value, c.decimals, c.rounding);
        EXPECT_EQ(t.Labels(3), c.want) << c.value << " d" << c.decimals << " r" << c.rounding;
        EXPECT_TRUE(GuardIntact(t.r.get(), t.item));
    }
    // Not counted without CondFlags 0x1, nor in the preview; a blank item
    // empties the total.
    TotalCase t(ITEM_KIND_TEXT, "2", 0, ROUND_HALF);
    t.Labels(2);
    // Without `COND_TOTALS`, the call shows the total so far (4) without adding.
    g_Engine.CondFlags = 0;
    EXPECT_EQ(t.Labels(1), "4");
    g_Engine.CondFlags = COND_TOTALS;
    // The preview also shows the total without adding.
    t.r->PrintMode = 0;
    EXPECT_EQ(t.Labels(1), "4");
    t.r->PrintMode = 1;
    // A summed item holding only a space empties the total's value, and the call still returns 0.
    Put(t.r.get(), t.summed, " ");
    EXPECT_EQ(t.r->TotalItemFnSW(t.item), 0);
    EXPECT_EQ(Value(t.r.get(), t.item), "");
}

TEST_F(Generators, TotalsCarryOverInTheirTablePosition)
{
    g_Engine.CondFlags = COND_TOTALS;
    TotalCase t(ITEM_KIND_TEXT, "1.5", 1, ROUND_HALF);
    // The total registered for the item at load continues from its entry.
    t.r->TotalCount = 1;
    // An entry of {item index, sum} in `Totals` seeds the running total, so 10 + 1.5 gives 11.5,
    // then 13.0. The sum is written back to the same entry.
    t.r->Totals[0] = {(uint16_t)t.item, 10.0};
    EXPECT_EQ(t.Labels(2), "11.5,13.0");
    EXPECT_EQ(t.r->Totals[0].dSum, 13.0);
    // A later format's first total picks it up.
    TotalCase next(ITEM_KIND_TEXT, "2", 0, ROUND_HALF);
    next.r->TotalCount = 1;
    // Carrying the 13.0 over as the first entry of another record continues it: 13 + 2 = 15.
    next.r->Totals[0] = {(uint16_t)next.item, t.r->Totals[0].dSum};
    EXPECT_EQ(next.Labels(1), "15");
}

TEST_F(Generators, DefinitionErrorsOfItemNumbers)
{
    // Both definition errors fail with 0xFFFF either way. Boxes are shown only when `StopOnError`
    // is set.
    for (int stop : {0, 1}) {
        BoxWatch watch;
        size_t expected = 0;
        SerialCase s(SERIAL_UP, SERIAL_SRC_START);
        // Item number 0 for the start names no item.
        memcpy(s.r->ItemBodyFnP(s.item, 140) + TEXT_AT_SERIAL_START_ITEM, "\x00\x00", 2);
        s.r->StopOnError = stop;
        EXPECT_EQ(s.r->SerialItemFnSW(s.item, 1), 0xFFFF);
        expected++;
        TotalCase t(ITEM_KIND_TEXT, "1", 0, 0);
        g_Engine.CondFlags = COND_TOTALS;
        // Item number 5 points past the two items of this record. The total's value is emptied.
        memcpy(t.r->ItemBodyFnP(t.item, 130) + TEXT_AT_TOTAL_ITEM, "\x05\x00", 2);
        t.r->StopOnError = stop;
        Put(t.r.get(), t.item, "OLD");
        EXPECT_EQ(t.r->TotalItemFnSW(t.item), 0xFFFF);
        EXPECT_EQ(Value(t.r.get(), t.item), "");
        expected++;
        EXPECT_EQ(watch.seen.size(), stop ? expected : 0u);
    }
}

TEST_F(Generators, ReturnedDataIsCutToTheItem)
{
    // Returned data is read from the engine's ini section. The LOT entry written here is deleted
    // at the end of the test.
    const char *ini = ZOLGetIniFileName();
    WritePrivateProfileStringA(QVBPR_SECTION, "LOT", "AB123456", ini);
    // Values are cut to the item's width, so "AB123456" in 5 characters is "AB123". A missing or
    // empty key gives an empty value.
    struct { const char *key; uint16_t len; const char *want; } cases[] = {
        {"LOT", 5, "AB123"}, {"LOT", 20, "AB123456"}, {"NONE", 8, ""}, {"", 8, ""},
    };
    for (auto c : cases) {
        Record r = NewRecord();
        int i = AddItem(r.get(), ITEM_KIND_RETDATA, c.len, Body(40).Text(RETDATA_AT_KEY, c.key));
        Put(r.get(), i, "");
        r->ReturnDataItemFnV(i);
        EXPECT_EQ(Value(r.get(), i), c.want) << c.key << " " << c.len;
        EXPECT_TRUE(GuardIntact(r.get(), i));
    }
    // The library writes what it holds into its buffer, whatever the item.
    std::string longValue(3000, 'v');
    WritePrivateProfileStringA(QVBPR_SECTION, "LONG", longValue.c_str(), ini);
    std::string buffer(QVBPR_VALUE_MAX + 16, '#');
    // The library copies at most `QVBPR_VALUE_MAX - 1` characters plus a terminator. The '#' just
    // past that shows nothing further in the buffer is written.
    EXPECT_EQ(QvGetReturnData("LONG", &buffer[0]), QVBPR_VALUE_MAX - 1);
    EXPECT_EQ(buffer[QVBPR_VALUE_MAX - 1], '\0');
    EXPECT_EQ(buffer[QVBPR_VALUE_MAX], '#');
    Record r = NewRecord();
    int i = AddItem(r.get(), ITEM_KIND_RETDATA, 6, Body(40).Text(RETDATA_AT_KEY, "LONG"));
    r->ReturnDataItemFnV(i);
    // Even a value that fills the library's buffer is cut to the item's six characters.
    EXPECT_EQ(Value(r.get(), i), "vvvvvv");
    EXPECT_TRUE(GuardIntact(r.get(), i));
    SetHstStatusModeFnV(0);
    // A null key deletes the whole section, removing both entries this test wrote.
    WritePrivateProfileStringA(QVBPR_SECTION, nullptr, nullptr, ini);
}

// The state kept behind values (serial step, running total, pack rest, the
// printer value's copy of its source) in the buffers the value set-up
// hands out: every generator keeps to its own buffer.
TEST_F(Generators, StateBehindValuesInTheBuffersOfTheValueSetUp)
{
    Record r = NewRecord();
    r->Header.wLabelWidth = r->Header.wLabelLength = 400;
    // Fixed text items of width 4 hold their text in the body. They sit between the generators as
    // markers, so a generator writing past its own buffer would change them.
    auto fixed = [&](const char *text) {
        return AddItem(r.get(), ITEM_KIND_TEXT, 4, Body(TEXT_ITEM_SIZE).Text(TEXT_AT_VALUE, text));
    };
    int amount = fixed("2.5");
    Body serial;
    // No direction bits are set, so the serial counts up by -1000000 from -7: -1000007, -2000007,
    // then -3000007 after three labels. That is exactly the 8-character width.
    serial.At(0, 1u << TXF_ALIGN_SHIFT).At(TEXT_AT_SERIAL_START, (int32_t)-7).At(TEXT_AT_SERIAL_STEP, (int32_t)-1000000);
    int s = AddItem(r.get(), ITEM_KIND_SERIAL, 8, serial);
    int mark1 = fixed("AAAA");
    Body total;
    total.At(0, 1u << TXF_ALIGN_SHIFT).At(offsetof(TextItemSt, opt.bDecimals), (uint8_t)1)
        .At(TEXT_AT_TOTAL_ITEM, (uint16_t)(amount + 1));
    int t = AddItem(r.get(), ITEM_KIND_TOTAL, 2, total);
    int mark2 = fixed("BBBB");
    Body pack;
    pack.At(0, 1u << TXF_ALIGN_SHIFT);
    // Width 1 with flag 1 counts packs of `DbQuantity`, 3, out of `PrintNum`, 7: 3, 3, then the
    // rest, 1.
    int p = AddItem(r.get(), ITEM_KIND_PACKQTY, 1, pack, 1);
    int mark3 = fixed("CCCC");
    // The printer value copies item `mark3` ("CCCC") into a width of 2.
    int copy = AddItem(r.get(), ITEM_KIND_PRTVALUE | ITEM_SRC_ITEM, 2,
                       Body(TEXT_ITEM_SIZE).At(TEXT_AT_VALUE, (uint16_t)(mark3 + 1)));
    int mark4 = fixed("DDDD");
    // The value set-up hands out the buffers that hold the generators' state. It has to run after
    // all items are added and before any generator is called.
    ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
    g_Engine.CondFlags = COND_TOTALS;
    g_Engine.PrintNum = 7;
    g_Engine.DbQuantity = 3;
    r->PrintMode = 1;
    EXPECT_EQ(r->SerialItemFnSW(s, 1), 0);
    r->PackQuantityItemFnUW(p, 1);
    for (int label = 0; label < 3; label++) {
        EXPECT_EQ(r->SerialItemFnSW(s, 0), 0);
        EXPECT_EQ(r->TotalItemFnSW(t), 0);
        r->PackQuantityItemFnUW(p, 0);
        r->TextItemFnV(copy);
    }
    EXPECT_EQ(Value(r.get(), s), "-3000007");
    // The total of 2.5 over three labels at 1 decimal is 7.5, cut to the 2-character width as
    // "7.".
    EXPECT_EQ(Value(r.get(), t), "7.");
    EXPECT_EQ(Value(r.get(), p), "1");
    EXPECT_EQ(Value(r.get(), copy), "CC");
    // The value "CC" and its terminator take 3 bytes. The full copy of the source is kept right
    // after them, in the same buffer.
    EXPECT_STREQ(r->ValuePtr[copy] + 3, "CCCC");
    // Every marker, and the summed amount, must still hold its own text after the generators have
    // run.
    for (auto m : {std::make_pair(mark1, "AAAA"), std::make_pair(mark2, "BBBB"), std::make_pair(mark3, "CCCC"),
                   std::make_pair(mark4, "DDDD"), std::make_pair(amount, "2.5")})
        EXPECT_EQ(Value(r.get(), m.first), m.second) << m.first;
}

// Roundings of multiples of 1/8 (exact in binary) for the outside check
// against Python's decimal.
TEST_F(Generators, WritesRoundingsForTheOutsideCheck)
{
    FILE *out = OutsideFile("gen_roundings.txt");
    ASSERT_NE(out, nullptr);
    unsigned seed = 99;
    auto next = [&seed](unsigned n) { return ((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    for (int k = 0; k < 300; k++) {
        // `eighths` is an integer from -2000 to 2000. Divided by 8, 4 or 2, the operand stays an
        // exact binary fraction. For example, 5/8 = 0.625 at 2 decimals is an exact tie for
        // `ROUND_HALF`.
        int eighths = (int)next(4001) - 2000;
        int divisor = 1 + (int)next(3);  // a third of the cases exact halves at 2 decimals
        // Decimals of 0 to 2 and rounding modes 0 to 2 are drawn separately, so every combination
        // occurs.
        int decimals = (int)next(3), rounding = (int)next(3);
        char a[32];
        snprintf(a, sizeof a, "%d", eighths);
        CalcCase c(CALC_OP_DIV, CALC_SRC_ITEM1 | CALC_SRC_ITEM2, a, divisor == 1 ? "8" : divisor == 2 ? "4" : "2", 0, 0,
                   decimals, rounding);
        ASSERT_EQ(c.r->CalcItemFnU(c.item), 0);
        // Each line holds the dividend, the divisor, the decimals, the mode and the engine's
        // result, for the outside decimal check.
        fprintf(out, "%s|%s|%d|%d|%s\n", a, divisor == 1 ? "8" : divisor == 2 ? "4" : "2", decimals, rounding,
                c.Out().c_str());
    }
    fclose(out);
}

}  // namespace
