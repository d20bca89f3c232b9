// The date template builder: the printer-style date fields of a designer
// date item (which parts, their order, the separator, the year and month
// styles, kanji or Latin numerals) become the item's date template.
#include "convert/timestrbuild.h"
#include <string.h>

namespace {

enum Part { PART_YEAR, PART_MONTH, PART_DAY, PART_NONE };

// Indexed by bOrder 0 to 3; DateParts returns before indexing when bOrder is larger.
const Part kOrders[4][3] = {
    {PART_YEAR, PART_MONTH, PART_DAY},   // 0 year-month-day
    {PART_MONTH, PART_DAY, PART_YEAR},   // 1 month-day-year
    {PART_DAY, PART_MONTH, PART_YEAR},   // 2 day-month-year
    {PART_DAY, PART_YEAR, PART_MONTH},   // 3 day-year-month
};

// bStyle 0 to 3 picks a separator character. Style 4 writes none and also changes the Latin number
// fields. Style 5 picks the separator by position, order and printer type.
const BYTE kSepNone = 4;
const BYTE kSepByPosition = 5;

// Which date parts a composition shows.
bool Shows(BYTE composition, Part part)
{
    // Compositions 0 and 9 show all three parts. 1 shows year and month, 2 year, 3 and 6 month and
    // day, 4 month, and 5 and 7 day. 8, 10 and any other value show no date part.
    switch (composition) {
    case 0: case 9: return true;
    case 1: return part != PART_DAY;
    case 2: return part == PART_YEAR;
    case 3: case 6: return part != PART_YEAR;
    case 4: return part == PART_MONTH;
    case 5: case 7: return part == PART_DAY;
    default: return false;  // 8 hour, 10 julian day
    }
}

// Appends bytes at TIMESTR_TEXT(t); n_ counts them, and MakeTimeStrFnSW adds that count to the
// header size for wLength.
class Writer {
public:
    explicit Writer(TimeStrTemplate *t) : text_(TIMESTR_TEXT(t)) {}
    void Byte(int b) { text_[n_++] = (BYTE)b; }
    void Field(int code)
    {
        // Each field takes two bytes: the escape byte, then its code.
        Byte(TIMESTR_ESC);
        Byte(code);
    }
    // Copies the string's bytes without its terminator, so kanji literals enter the template in
    // their encoded form.
    void Text(const char *s)
    {
        while (*s) Byte((BYTE)*s++);
    }
    size_t Length() const { return n_; }

private:
    BYTE *text_;
    size_t n_ = 0;
};

// The separator after the part in position 0 or 1 of the order; 0: none.
int Separator(const TextDateAreaSt &d, int position, int printerType)
{
    static const char kSeparators[] = {'.', '/', '-', ','};
    if (d.bStyle < 4) return kSeparators[d.bStyle];
    if (d.bStyle != kSepByPosition) return 0;
    const bool family3k = printerType == 8 || printerType == 9;
    // Example: with order 1 (month-day-year), printers 8 and 9 write month, comma, day, space,
    // year. Other printers write month, space, day, comma, year.
    if (position == 0) return d.bOrder == 1 || d.bOrder == 2 ? (family3k ? ',' : ' ') : ' ';
    if (d.bOrder == 0) return ',';
    return family3k ? ' ' : ',';
}

void LatinPart(Writer &w, const TextDateAreaSt &d, Part part)
{
    const bool noSep = d.bStyle == kSepNone;
    // With style 4 or any nonzero bYearStyle, month and day take TF_MONTH and TF_DAY instead of
    // the _Z fields. Style 4 also sends era and two-digit years to the fields that bYearZero
    // selects.
    const bool zero = d.bYearStyle != 0 || noSep;  // month and day leading zero
    switch (part) {
    case PART_YEAR:
        if (d.bLatinYearStyle == 1) w.Field(d.bYearZero || noSep ? TF_ERA_YEAR : TF_ERA_YEAR_Z);
        else if (d.bLatinYearStyle == 2) w.Field(d.bYearZero || noSep ? TF_YEAR2 : TF_YEAR2_Z);
        else w.Field(TF_YEAR4);
        break;
    case PART_MONTH:
        switch (d.bMonthStyle) {
        case 1: w.Field(TF_MONTH_CODE); break;
        case 2: w.Field(TF_MONTH_NAME); break;
        case 3: w.Field(TF_MONTH_ABBR); break;
        default: w.Field(zero ? TF_MONTH : TF_MONTH_Z); break;  // 0, and styles no printer defines
        }
        break;
    default:
        w.Field(zero ? TF_DAY : TF_DAY_Z);
        break;
    }
}

void KanjiPart(Writer &w, const TextDateAreaSt &d, Part part)
{
    // Kanji numerals only with bStyle 0. Other styles write digit fields but still add the kanji
    // unit character after each part.
    const bool kanji = d.bStyle == 0;
    switch (part) {
    case PART_YEAR:
        if (d.bYearStyle == 1) {
            w.Field(TF_ERA_NAME);
            w.Field(kanji ? TF_ERA_YEAR_KANJI : d.bYearZero ? TF_ERA_YEAR : TF_ERA_YEAR_Z);
        } else if (d.bYearStyle == 2) {
            if (kanji) w.Field(d.bYearZero ? TF_YEAR2_KANJI0 : TF_YEAR2_KANJI);
            else w.Field(d.bYearZero ? TF_YEAR2 : TF_YEAR2_Z);
        } else {
            w.Field(kanji ? TF_YEAR4_KANJI : TF_YEAR4);
        }
        w.Text("年");
        break;
    case PART_MONTH:
        w.Field(kanji ? TF_MONTH_KANJI : TF_MONTH_Z);
        w.Text("月");
        break;
    default:
        w.Field(kanji ? TF_DAY_KANJI : TF_DAY_Z);
        w.Text("日");
        break;
    }
}

void DateParts(Writer &w, const TextDateAreaSt &d, bool kanji, int printerType)
{
    // An order past the table writes no date parts. In the date-and-time modes, the hour or Julian
    // field still follows.
    if (d.bOrder > 3) return;
    const Part *order = kOrders[d.bOrder];
    for (int pos = 0; pos < 3; pos++) {
        if (!Shows(d.bComposition, order[pos])) continue;
        if (kanji) {
            KanjiPart(w, d, order[pos]);
            continue;
        }
        LatinPart(w, d, order[pos]);
        // A separator only between two parts that are written.
        bool further = false;
        // Example: composition 1 in order 0 writes year, separator, month, with no separator after
        // the month because the day is hidden. Kanji parts take no separators; their unit
        // characters divide them.
        for (int next = pos + 1; next < 3; next++) further = further || Shows(d.bComposition, order[next]);
        int sep = Separator(d, pos, printerType);
        if (further && sep) w.Byte(sep);
    }
}

void TimeParts(Writer &w, const TextDateAreaSt &d, bool kanji)
{
    // bStyle 0 leaves out AM/PM; in Latin, the AM/PM field is followed by a space before the hour.
    if (d.bStyle != 0) {
        if (kanji) {
            w.Field(TF_AMPM_KANJI);
        } else {
            w.Field(TF_AMPM);
            w.Byte(' ');
        }
    }
    w.Field(TF_HOUR_Z);
    if (kanji) w.Text("時");
    // Composition 0 gives hour, minute and second, 1 gives hour and minute, and any other value
    // gives the hour alone. Latin fields are joined by colons, kanji ones followed by their unit
    // characters.
    if (d.bComposition == 0 || d.bComposition == 1) {
        if (!kanji) w.Byte(':');
        w.Field(TF_MINUTE);
        if (kanji) w.Text("分");
    }
    if (d.bComposition == 0) {
        if (!kanji) w.Byte(':');
        w.Field(TF_SECOND);
        if (kanji) w.Text("秒");
    }
}

void HourOfDateTime(Writer &w, const TextDateAreaSt &d, bool kanji)
{
    if (kanji) {
        if (d.bAmPm) {
            // An ideographic space separates the date from the kanji AM/PM field.
            w.Text("　");
            w.Field(TF_AMPM_KANJI);
        }
        w.Field(TF_HOUR_Z);
        w.Text("時");
        return;
    }
    // Example: Latin style 1 with bAmPm 0 writes a space, TF_HOUR_Z and the literal :00. Style 4
    // writes no space and uses TF_HOUR.
    const bool noSep = d.bStyle == kSepNone;
    if (!noSep) w.Byte(' ');
    if (d.bAmPm) w.Field(TF_AMPM);
    if (noSep) w.Field(TF_HOUR);
    else w.Field(d.bAmPm ? TF_HOUR_SPACE : TF_HOUR_Z);
    w.Text(":00");
}

} // namespace

short MakeTimeStrFnSW(const TextItemSt *item, TimeStrTemplate *out, int mode, int printerType)
{
    if (!out) return 0;
    // wLength is set to the bare header before validation, so a null item or an out-of-range mode
    // still leaves an empty template.
    out->wLength = TIMESTR_HEAD_SIZE;
    if (!item || mode < 0 || mode > TIMESTR_MODE_KANJI_DT) return 0;
    const TextDateAreaSt &d = item->date;
    // Odd modes are the kanji forms.
    const bool kanji = (mode & 1) != 0;
    Writer w(out);
    // Modes 0 to 3 write time or date as bTimeItem chooses, so 0 and 2, like 1 and 3, build the
    // same template. Modes 4 and 5 write the date, then the hour for compositions 6 to 9 or the
    // Julian day for 10.
    if (mode <= TIMESTR_MODE_KANJI_TIME) {
        if (d.bTimeItem) TimeParts(w, d, kanji);
        else DateParts(w, d, kanji, printerType);
    } else {
        DateParts(w, d, kanji, printerType);
        if (d.bComposition >= 6 && d.bComposition <= 9) {
            HourOfDateTime(w, d, kanji);
        } else if (d.bComposition == 10) {
            w.Field(kanji && d.bStyle == 0 ? TF_JULIAN_KANJI : TF_JULIAN);
        }
    }
    out->wLength = (WORD)(TIMESTR_HEAD_SIZE + w.Length());
    return 0;
}

void SetDateEraFromItemFnV(const TextItemSt *item, DateTimeEraSt *out, int mode)
{
    if (!item || !out) return;
    if (mode == ERA_FROM_ITEM_BASE || mode == ERA_FROM_ITEM_BOTH) out->wEraBase = item->date.wBaseYear;
    if (mode == ERA_FROM_ITEM_NAME || mode == ERA_FROM_ITEM_BOTH) {
        const char *era = item->date.cEra;
        // n stops at the first NUL or at the end of cEra, so an unterminated name is taken whole.
        size_t n = 0;
        while (n < sizeof item->date.cEra && era[n]) n++;
        // An empty name clears the first ERA_NAME_SHOWN bytes of szEra.
        if (n == 0) {
            memset(out->szEra, 0, ERA_NAME_SHOWN);
        } else {
            memcpy(out->szEra, era, n);
            out->szEra[n] = '\0';
        }
    }
}
