// The date template builder: the bytes it emits for each mode, composition,
// order and style, and what each template expands to for one date.
#include "convert/timestrbuild.h"
#include "tqdrw/datetime.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Build copies these fields onto the item's date block; the cases list them in the order of the
// column comment in the Latin test.
struct Fields {
    int comp, style, b72, order, month, year, zero, time, ampm;
};

// The template text with ESC written as '~'.
std::string Build(const Fields &f, int mode, int printerType, std::string *expanded = nullptr)
{
    // The buffer is filled with 0xCC and only the item's TEXT_ITEM_SIZE bytes are zeroed, so the
    // template written at TEXT_AT_VALUE sits among marker bytes and any write past its wLength
    // shows up as a changed 0xCC.
    std::vector<BYTE> body(512, 0xCC);
    memset(body.data(), 0, TEXT_ITEM_SIZE);
    TextItemSt *item = (TextItemSt *)body.data();
    item->date.bComposition = (BYTE)f.comp;
    item->date.bStyle = (BYTE)f.style;
    item->date.bYearStyle = (BYTE)f.b72;
    item->date.bOrder = (BYTE)f.order;
    item->date.bMonthStyle = (BYTE)f.month;
    item->date.bLatinYearStyle = (BYTE)f.year;
    item->date.bYearZero = (BYTE)f.zero;
    item->date.bTimeItem = (BYTE)f.time;
    item->date.bAmPm = (BYTE)f.ampm;
    item->date.wBaseYear = 1988;
    // The base year and era name feed the era years: 2005 with base 1988 gives era year 17, as in
    // "7,3,17" and "平成17年".
    memcpy(item->date.cEra, "平成", 4);
    TimeStrTemplate *t = (TimeStrTemplate *)(body.data() + TEXT_AT_VALUE);
    // The builder returns 0 in every case here, including unknown modes and empty templates.
    EXPECT_EQ(MakeTimeStrFnSW(item, t, mode, printerType), 0);
    std::string text;
    // The loop stops two bytes short of wLength, so those bytes are not part of the compared text.
    // Each ESC becomes '~', so a code reads as '~' plus its following byte, as in "~0/~8/~E".
    for (size_t i = 0; i + 2 < t->wLength; i++) {
        BYTE c = TIMESTR_TEXT(t)[i];
        text += c == TIMESTR_ESC ? '~' : (char)c;
    }
    // wLength, counted from the template start, must cover every byte the builder wrote.
    EXPECT_EQ(body[TEXT_AT_VALUE + t->wLength], 0xCC) << "nothing written past the template";
    if (expanded) {
        // 2005-03-07 (Monday) 15:04:09, day 66.
        DateTimeEraSt e = {};
        e.dt = {7, 3, 2005, 1, 15, 4, 9, 66};
        // ERA_FROM_ITEM_BOTH copies the item's base year and era name into e before expansion, the
        // behaviour EraFromItem checks.
        SetDateEraFromItemFnV(item, &e, ERA_FROM_ITEM_BOTH);
        char out[256];
        GetTimeStringFnUW(out, e, t, 1);
        *expanded = out;
    }
    return text;
}

} // namespace

TEST(DateTemplate, LatinDates)
{
    // Year style 2 gives the year without its century, 5, in ~1, or 05 in ~2 when the zero field
    // is 1. Year style 1 gives the era year 17 in ~3 or ~4.
    struct Case { Fields f; int type; const char *text; const char *expanded; } cases[] = {
        // composition, style, 72, order, month style, year style, 76, time, AM/PM
        {{0, 1, 0, 0, 0, 0, 0, 0, 0}, 0, "~0/~8/~E", "2005/3/7"},
        {{0, 0, 1, 0, 0, 2, 0, 0, 0}, 0, "~1.~9.~F", "5.03.07"},
        {{0, 2, 0, 1, 0, 2, 1, 0, 0}, 0, "~8-~E-~2", "3-7-05"},
        {{0, 3, 0, 2, 0, 1, 0, 0, 0}, 0, "~E,~8,~3", "7,3,17"},
        {{0, 4, 0, 3, 0, 0, 0, 0, 0}, 0, "~F~0~9", "07200503"},
        {{0, 4, 0, 0, 0, 1, 0, 0, 0}, 0, "~4~9~F", "170307"},
        // Month styles: code, name, abbreviation; an unknown style writes the number.
        {{1, 1, 0, 0, 1, 0, 0, 0, 0}, 0, "~0/~C", "2005/MR"},
        {{3, 1, 0, 0, 2, 0, 0, 0, 0}, 0, "~A/~E", "March/7"},
        {{4, 1, 0, 0, 3, 0, 0, 0, 0}, 0, "~B", "MAR"},
        {{4, 1, 1, 0, 9, 0, 0, 0, 0}, 0, "~9", "03"},
        // Style 5: a space or a comma by position and printer type.
        {{0, 5, 0, 0, 2, 0, 0, 0, 0}, 0, "~0 ~A,~E", "2005 March,7"},
        {{0, 5, 0, 0, 2, 0, 0, 0, 0}, 8, "~0 ~A,~E", "2005 March,7"},
        {{0, 5, 0, 1, 2, 0, 0, 0, 0}, 0, "~A ~E,~0", "March 7,2005"},
        {{0, 5, 0, 1, 2, 0, 0, 0, 0}, 8, "~A,~E ~0", "March,7 2005"},
        {{0, 5, 0, 2, 2, 0, 0, 0, 0}, 9, "~E,~A ~0", "7,March 2005"},
        {{0, 5, 0, 3, 2, 0, 0, 0, 0}, 0, "~E ~0,~A", "7 2005,March"},
        {{0, 5, 0, 3, 2, 0, 0, 0, 0}, 9, "~E ~0 ~A", "7 2005 March"},
        // A separator only before a further part.
        {{2, 1, 0, 0, 0, 0, 0, 0, 0}, 0, "~0", "2005"},
        {{5, 1, 0, 0, 0, 0, 0, 0, 0}, 0, "~E", "7"},
        {{5, 4, 0, 0, 0, 0, 0, 0, 0}, 0, "~F", "07"},
        {{1, 1, 0, 1, 0, 0, 0, 0, 0}, 0, "~8/~0", "3/2005"},
        {{3, 5, 0, 0, 2, 0, 0, 0, 0}, 0, "~A,~E", "March,7"},
        // No date parts: an order above 3, a composition without them.
        {{0, 1, 0, 4, 0, 0, 0, 0, 0}, 0, "", ""},
        {{10, 1, 0, 0, 0, 0, 0, 0, 0}, 0, "", ""},
    };
    // Every Latin case has the time field at 0, so TIMESTR_MODE_LATIN_TIME must build the same
    // template as the plain Latin mode.
    for (const Case &c : cases) {
        std::string expanded;
        EXPECT_EQ(Build(c.f, TIMESTR_MODE_LATIN, c.type, &expanded), c.text) << c.text;
        EXPECT_EQ(expanded, c.expanded) << c.text;
        EXPECT_EQ(Build(c.f, TIMESTR_MODE_LATIN_TIME, c.type), c.text) << "mode 2 " << c.text;
    }
}

TEST(DateTemplate, KanjiDates)
{
    // An era style of 1 puts the era name (~[) before the year; order 2 reverses the parts to day,
    // month, year; order 5 yields an empty template.
    struct Case { Fields f; const char *text; const char *expanded; } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, "~5年~D月~H日", "二〇〇五年三月七日"},
        {{0, 1, 0, 0, 0, 0, 0, 0, 0}, "~0年~8月~E日", "2005年3月7日"},
        {{0, 0, 1, 0, 0, 0, 0, 0, 0}, "~[~7年~D月~H日", "平成十七年三月七日"},
        {{1, 1, 1, 0, 0, 0, 1, 0, 0}, "~[~4年~8月", "平成17年3月"},
        {{2, 1, 1, 0, 0, 0, 0, 0, 0}, "~[~3年", "平成17年"},
        {{2, 0, 2, 0, 0, 0, 0, 0, 0}, "~6年", "五年"},
        {{2, 0, 2, 0, 0, 0, 1, 0, 0}, "~@年", "〇五年"},
        {{2, 1, 2, 0, 0, 0, 1, 0, 0}, "~2年", "05年"},
        {{2, 1, 2, 0, 0, 0, 0, 0, 0}, "~1年", "5年"},
        {{0, 0, 0, 2, 0, 0, 0, 0, 0}, "~H日~D月~5年", "七日三月二〇〇五年"},
        {{3, 0, 0, 1, 0, 0, 0, 0, 0}, "~D月~H日", "三月七日"},
        {{0, 0, 0, 5, 0, 0, 0, 0, 0}, "", ""},
    };
    for (const Case &c : cases) {
        std::string expanded;
        // Every kanji case is built for printer type 8, and the same fields in
        // TIMESTR_MODE_KANJI_TIME must give the same template.
        EXPECT_EQ(Build(c.f, TIMESTR_MODE_KANJI, 8, &expanded), c.text) << c.text;
        EXPECT_EQ(expanded, c.expanded) << c.text;
        EXPECT_EQ(Build(c.f, TIMESTR_MODE_KANJI_TIME, 8), c.text) << "mode 3 " << c.text;
    }
}

TEST(DateTemplate, TimesAndDateTimes)
{
    struct Case { Fields f; int mode; const char *text; const char *expanded; } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, "~M:~Q:~T", "15:04:09"},
        {{1, 1, 0, 0, 0, 0, 0, 1, 0}, 2, "~Y ~M:~Q", "PM 3:04"},
        {{2, 0, 0, 0, 0, 0, 0, 1, 0}, 0, "~M", "15"},
        {{0, 0, 0, 0, 0, 0, 0, 1, 0}, 1, "~M時~Q分~T秒", "15時04分09秒"},
        {{0, 1, 0, 0, 0, 0, 0, 1, 0}, 3, "~V~M時~Q分~T秒", "午後3時04分09秒"},
        {{2, 0, 0, 0, 0, 0, 0, 1, 0}, 1, "~M時", "15時"},
        // Date and time: the hour follows the date parts.
        {{6, 1, 0, 0, 0, 0, 0, 0, 1}, 4, "~8/~E ~Y~\\:00", "3/7 PM 3:00"},
        {{6, 1, 0, 0, 0, 0, 0, 0, 0}, 4, "~8/~E ~M:00", "3/7 15:00"},
        {{9, 4, 0, 0, 0, 0, 0, 0, 0}, 4, "~0~9~F~N:00", "2005030715:00"},
        {{7, 2, 0, 1, 0, 0, 0, 0, 0}, 4, "~E ~M:00", "7 15:00"},
        {{8, 1, 0, 0, 0, 0, 0, 0, 1}, 4, " ~Y~\\:00", " PM 3:00"},
        {{0, 1, 0, 0, 0, 0, 0, 0, 1}, 4, "~0/~8/~E", "2005/3/7"},
        {{6, 0, 0, 0, 0, 0, 0, 0, 1}, 5, "~D月~H日　~V~M時", "三月七日　午後3時"},
        {{9, 1, 0, 0, 0, 0, 0, 0, 0}, 5, "~0年~8月~E日~M時", "2005年3月7日15時"},
        {{10, 0, 0, 0, 0, 0, 0, 0, 0}, 5, "~^", "六十六"},
        {{10, 1, 0, 0, 0, 0, 0, 0, 0}, 5, "~]", "66"},
        {{10, 0, 0, 0, 0, 0, 0, 0, 0}, 4, "~]", "66"},
        // The time field is ignored in the date-and-time modes.
        {{5, 1, 0, 0, 0, 0, 0, 1, 0}, 4, "~E", "7"},
        // No such mode.
        {{0, 1, 0, 0, 0, 0, 0, 0, 0}, 6, "", ""},
        {{0, 1, 0, 0, 0, 0, 0, 0, 0}, -1, "", ""},
    };
    for (const Case &c : cases) {
        std::string expanded;
        // Printer type 0 is used for every case; modes 6 and -1 still return 0 but build and
        // expand to nothing.
        EXPECT_EQ(Build(c.f, c.mode, 0, &expanded), c.text) << c.mode << " " << c.text;
        EXPECT_EQ(expanded, c.expanded) << c.mode << " " << c.text;
    }
}

TEST(DateTemplate, EraFromItem)
{
    TextItemSt item = {};
    item.date.wBaseYear = 2019;
    memcpy(item.date.cEra, "令和", 4);
    DateTimeEraSt e;
    // Filling e with 0x55 shows which bytes each mode writes: ERA_FROM_ITEM_BASE sets only
    // wEraBase and leaves szEra untouched.
    memset(&e, 0x55, sizeof e);
    SetDateEraFromItemFnV(&item, &e, ERA_FROM_ITEM_BASE);
    EXPECT_EQ(e.wEraBase, 2019);
    EXPECT_EQ((BYTE)e.szEra[0], 0x55);
    SetDateEraFromItemFnV(&item, &e, ERA_FROM_ITEM_NAME);
    EXPECT_STREQ(e.szEra, "令和");
    // An empty name clears the first 8 bytes; other modes change nothing.
    memset(&e, 0x55, sizeof e);
    memset(item.date.cEra, 0, 4);
    SetDateEraFromItemFnV(&item, &e, ERA_FROM_ITEM_BOTH);
    EXPECT_EQ(e.wEraBase, 2019);
    EXPECT_EQ(std::string(e.szEra, 8), std::string(8, '\0'));
    EXPECT_EQ((BYTE)e.szEra[8], 0x55);
    DateTimeEraSt before = e;
    // Mode 3 is none of the named modes, and the whole struct must compare equal byte for byte
    // afterwards.
    SetDateEraFromItemFnV(&item, &e, 3);
    EXPECT_EQ(memcmp(&before, &e, sizeof e), 0);
    // A full four-byte name is terminated after its four bytes.
    memcpy(item.date.cEra, "ABCD", 4);
    SetDateEraFromItemFnV(&item, &e, ERA_FROM_ITEM_NAME);
    EXPECT_STREQ(e.szEra, "ABCD");
}
