/* Text-class items of the TQ3K form from designer items, and the links and
 * conditional texts: each row fills the printer body after the text head
 * that the option mapping and the device-font conversion make. */
#include "tq3kwriter.h"
#include "tqlib.h"
#include <limits.h>
#include <stdlib.h>
#include <string.h>

// Byte counts that the rows report as dwUsed: 60 for a kanji date body, 72 and 71 for the roman
// and kanji shifted dates, 71 for a database look-up and 24 for a link.
#define TQ3K_TEXT_HEAD_KDATE   60
#define TQ3K_SHIFTDATE_SIZE    72
#define TQ3K_KSHIFTDATE_SIZE   71
#define TQ3K_LOOKUP_SIZE       71
#define TQ3K_LINK_SIZE         24
#define TQ3K_QTY_NAME          20   /* field-name operand of a quantity */
#define TQ3K_IF_OPERAND        20   /* text operand of a conditional text */
#define TQ3K_IF_RESULT         52   /* result text of a conditional text */
// A fixed calculation operand is copied as six bytes, and the second one follows the first in the
// designer body at FMT_VALUE_AT_TEXT + 6.
#define CALC_OPERAND_BYTES     6

/* Byte n (68 to 87) of the kind area of a text body. */
static BYTE KindByte(const TextItemSt &t, int n) { return t.bKindArea[n - 68]; }

// Reads two bytes at designer body offset off through the body view, in host byte order; for
// example, offset 0 of a link is its item number.
static WORD BodyWord(const FmtBodyViewSt *body, DWORD off)
{
    WORD v;
    FmtBodyReadFnV(body, off, &v, sizeof v);
    return v;
}

/* ---- links and conditional texts --------------------------------------- */

static short Link(Tq3KWriterSt *w, const FmtBodyViewSt *body, BYTE *room, Tq3KItemOutSt *out)
{
    Tq3KLinkBodySt *p = (Tq3KLinkBodySt *)room;
    // The first body word is the linked item number. A number of 0 passes the range check and gets
    // a value length of 0 below.
    WORD number = BodyWord(body, 0);
    DWORD nameLength = FmtBodyTextLenFnDW(body, offsetof(Tq3KLinkBodySt, szName));
    /* The number names an entry of this format; the name keeps its NUL. */
    if (number > w->hdr->wItemCount || nameLength >= sizeof p->szName) return Tq3KRefuseFnSW();
    p->wItem = number;
    FmtBodyReadFnV(body, offsetof(Tq3KLinkBodySt, szName), p->szName, nameLength);
    out->bKind = PKIND_LINK;
    out->wSource = PSRC_PRINTER;
    /* The value length of the linked entry as written so far (a later one
     * has none yet). */
    out->wValueLength = number && number - 1 < w->img.wItemCount ? w->img.pItems[number - 1].wValueLength : 0;
    out->dwUsed = TQ3K_LINK_SIZE;
    return 0;
}

static short IfText(const FmtBodyViewSt *body, BYTE *room, DWORD roomSize, Tq3KItemOutSt *out)
{
    Tq3KIfTextBodySt *p = (Tq3KIfTextBodySt *)room;
    // The flag word packs the whole condition. Bits 12 and 13 pass as one two-bit value, bits 0
    // and 1 are stored inverted as "clear" bytes, bits 11, 14 and 15 pass one by one, and the
    // relation sits under ITEM_FLAG_REL_MASK.
    const WORD f = BodyWord(body, 0);
    p->bFlags12 = (BYTE)((f >> 12) & 3);
    p->bFlag0Clear = (f & 0x0001) ? 0 : 1;

    /* Text A at 24, text B after its NUL, the result after B's. */
    const DWORD textA = 24;
    // An operand that names an item has no text, so its length counts as 0 and only its NUL stays
    // in the layout. With operand 1 an item, text B starts at 25.
    const DWORD lenA = (f & ITEM_FLAG_OPERAND1_ITEM) ? 0 : FmtBodyTextLenFnDW(body, textA);
    const DWORD textB = textA + lenA + 1;
    const DWORD lenB = (f & ITEM_FLAG_OPERAND2_ITEM) ? 0 : FmtBodyTextLenFnDW(body, textB);
    // Each operand text must fit the 20-byte printer operand.
    if (lenA > TQ3K_IF_OPERAND || lenB > TQ3K_IF_OPERAND) return Tq3KRefuseFnSW();
    // Item operands take their numbers from designer words 4 and 6, which the reader fills from
    // the printer operands.
    if (f & ITEM_FLAG_OPERAND1_ITEM) {
        p->a.nItem = (short)BodyWord(body, 4);
        p->bAIsText = 0;
    } else {
        FmtBodyReadFnV(body, textA, p->a.szText, lenA);
        p->bAIsText = 1;
    }
    if (f & ITEM_FLAG_OPERAND2_ITEM) {
        p->b.nItem = (short)BodyWord(body, 6);
        p->bBIsText = 0;
    } else {
        FmtBodyReadFnV(body, textB, p->b.szText, lenB);
        p->bBIsText = 1;
    }
    // The printer relation is one less than the designer field, and 0 is sent as 0: a field of 3
    // writes 2. The reader rebuilds the field as (printer value + 1) × 4 under the mask.
    const int relation = (f & ITEM_FLAG_REL_MASK) >> 2;
    p->bRelation = (BYTE)(relation ? relation - 1 : 0);
    p->bFlag1Clear = (f & 0x0002) ? 0 : 1;
    p->bFlag14 = (f >> 14) & 1;
    p->bFlag15 = (f >> 15) & 1;
    p->bFlag11 = (f >> 11) & 1;

    // The result starts after B's NUL, at 24 + lenA + 1 + lenB + 1. With lenA 3 and lenB 4, B is
    // at 28 and the result at 33.
    const DWORD resultAt = 25 + lenA + lenB + 1;
    const DWORD length = FmtBodyTextLenFnDW(body, resultAt);
    // The result is written behind the fixed part at byte 52 and must leave two more bytes in
    // room. Its length must also fit the 16-bit result length.
    if (TQ3K_IF_RESULT + length + 2 > roomSize || length > 0xFFFF) return Tq3KRefuseFnSW();
    FmtBodyReadFnV(body, resultAt, room + TQ3K_IF_RESULT, length);
    p->wResultLength = (WORD)length;
    out->bKind = PKIND_IFTEXT;
    out->wSource = PSRC_PRINTER;
    out->wValueLength = (WORD)length;
    // For example, a 10-byte result reports 64 bytes used.
    out->dwUsed = length + TQ3K_IF_RESULT + 2;
    return 0;
}

/* ---- dates --------------------------------------------------------------- */

static void DateFields(const TextItemSt &t, bool kanji, BYTE *room, DWORD *used)
{
    // Only the masked low bits of each designer field reach the printer. The kanji form reports 60
    // bytes used; the roman form reports TQ3K_TEXT_VALUE.
    const TextDateAreaSt &d = t.date;
    if (kanji) {
        Tq3KKDateBodySt *p = (Tq3KKDateBodySt *)room;
        p->wYearBase = d.wBaseYear;
        p->bLeadZero = d.bYearZero & 1;
        p->bComposition = d.bComposition & 7;
        p->bNumeral = d.bStyle & 1;
        memcpy(p->achEra, d.cEra, sizeof p->achEra);
        *used = TQ3K_TEXT_HEAD_KDATE;
    } else {
        Tq3KDateBodySt *p = (Tq3KDateBodySt *)room;
        p->wYearBase = d.wBaseYear;
        // The year-style bit 1 and the leading-zero bit 0 share one printer byte.
        p->bLeadZero = (BYTE)((d.bYearStyle & 2) | (d.bYearZero & 1));
        p->bOrder = d.bOrder & 3;
        p->bComposition = d.bComposition;
        p->bStyle = d.bStyle & 7;
        p->bMonthStyle = d.bMonthStyle & 3;
        *used = TQ3K_TEXT_VALUE;
    }
}

/* The decimal value of a fixed day offset; false when it is beyond 16 bits. */
static bool DayOffset(const FmtBodyViewSt *body, short *days)
{
    char text[32];
    DWORD n = FmtBodyTextLenFnDW(body, FMT_VALUE_AT_TEXT);
    // Longer texts are cut to 31 characters. strtol reads an optional sign and leading digits, so
    // text with no digits gives 0 and "-12" gives -12.
    if (n >= sizeof text) n = sizeof text - 1;
    FmtBodyReadFnV(body, FMT_VALUE_AT_TEXT, text, n);
    text[n] = '\0';
    long v = strtol(text, NULL, 10);
    // A value outside −32768..32767, such as "40000", makes the caller refuse the item instead of
    // wrapping.
    if (v < SHRT_MIN || v > SHRT_MAX) return false;
    *days = (short)v;
    return true;
}

static short ShiftDate(const FmtItemSt *it, const TextItemSt &t, bool kanji, const FmtBodyViewSt *body,
                       BYTE *room, Tq3KItemOutSt *out)
{
    const TextDateAreaSt &d = t.date;
    // Bits 14 and 15 of the designer text flags are the two-bit text setting of both forms. The
    // reader puts printer byte 39 (roman) or 41 (kanji) back there.
    const BYTE textFlags = (BYTE)((t.dwFlags >> 14) & 3);
    TqDayOffsetUn *day;
    if (kanji) {
        Tq3KKShiftDateBodySt *p = (Tq3KKShiftDateBodySt *)room;
        p->wYearBase = d.wBaseYear;
        p->bFlags = (BYTE)((d.bYearZero & 1) | ((d.bAmPm & 1) << 1));
        p->bComposition = d.bComposition;
        p->bNumeral = d.bStyle;
        memcpy(p->achEra, d.cEra, sizeof p->achEra);
        p->bTextFlags = textFlags;
        // The shift bytes go in the order 86, 87, 85. This mirrors the reader, which stores
        // printer bytes 42, 43 and 44 into designer bytes 86, 87 and 85.
        p->abShift[0] = d.bShift86;
        p->abShift[1] = KindByte(t, 87);
        p->abShift[2] = d.bShift85;
        day = &p->day;
    } else {
        Tq3KShiftDateBodySt *p = (Tq3KShiftDateBodySt *)room;
        p->wYearBase = d.wBaseYear;
        p->bLeadZero = (BYTE)((d.bYearStyle & 2) | (d.bYearZero & 1));
        p->bOrder = d.bOrder;
        p->bComposition = d.bComposition;
        p->bStyle = d.bStyle;
        p->bMonthStyle = d.bMonthStyle;
        p->bTextFlags = textFlags;
        p->bAmPm = d.bAmPm & 1;
        p->abShift[0] = d.bShift86;
        p->abShift[1] = KindByte(t, 87);
        p->abShift[2] = d.bShift85;
        /* The roman form counts the value length, not the text length. */
        p->head.wLength = it->wValueLength;
        day = &p->day;
    }
    // Zeroing the day field leaves every byte that the chosen source does not fill at 0, including
    // all of it for the printer source.
    memset(day, 0, sizeof *day);
    // A source that matches no case keeps source 0.
    out->wSource = 0;
    switch (it->bKindSrc & ITEM_SRC_MASK) {
    case ITEM_SRC_FIXED:
        // A fixed offset is decimal text in the designer value. One beyond 16 bits refuses the
        // whole item.
        if (!DayOffset(body, &day->nDays)) return Tq3KRefuseFnSW();
        out->wSource = PSRC_FIXED;
        break;
    case ITEM_SRC_DBCOLUMN:
        // The column name is copied at its full field size, not only up to its NUL.
        FmtBodyReadFnV(body, FMT_VALUE_AT_TEXT, day->szColumn, sizeof day->szColumn);
        out->wSource = (WORD)Tq3KValueSourceFnI(it);
        break;
    case ITEM_SRC_ITEM:
        day->nItem = (short)BodyWord(body, FMT_VALUE_AT_TEXT);
        out->wSource = PSRC_JOIN;
        break;
    case ITEM_SRC_PRINTER:
        out->wSource = PSRC_PRINTER;
        break;
    default:
        break;
    }
    // Both forms report a fixed size, whatever the source.
    out->dwUsed = kanji ? TQ3K_KSHIFTDATE_SIZE : TQ3K_SHIFTDATE_SIZE;
    return 0;
}

/* ---- quantities ------------------------------------------------------------ */

static BYTE QuantityOperandSize(BYTE kind)
{
    // These are the printer bytes each operand kind takes: a field name 20, an item number 2, kind
    // 3 nothing, and any other kind a 4-byte value. The reader consumes the same counts.
    switch (kind) {
    case 1:  return TQ3K_QTY_NAME;
    case 2:  return 2;
    case 3:  return 0;
    default: return 4;
    }
}

/* One operand of a quantity into dst; a field-name operand takes its text
 * at *textAt ("digit:name") and moves *textAt past it. */
static short QuantityOperand(const FmtBodyViewSt *body, BYTE kind, DWORD *textAt, BYTE *slot,
                             DWORD itemAt, DWORD valueAt, BYTE *dst)
{
    switch (kind) {
    case 1: {
        // For "1:PRICE", n is 7, the slot is 1 and the name is the 5 bytes after "1:".
        DWORD n = FmtBodyTextLenFnDW(body, *textAt);
        char first = 0;
        FmtBodyReadFnV(body, *textAt, &first, n ? 1 : 0);
        *slot = (first >= '0' && first <= '2') ? (BYTE)(first - '0') : 0;
        // A text of one or two characters has no name. A name over 20 bytes refuses the item.
        DWORD nameLength = n > 2 ? n - 2 : 0;
        if (nameLength > TQ3K_QTY_NAME) return Tq3KRefuseFnSW();
        // *textAt then moves past the NUL, so a second field-name operand reads the next text;
        // from "1:PRICE" it advances by 8.
        FmtBodyReadFnV(body, *textAt + 2, dst, nameLength);
        *textAt += n + 1;
        break;
    }
    case 2:
        // Item and value operands come from fixed designer offsets that the caller passes for each
        // operand.
        FmtBodyReadFnV(body, itemAt, dst, 2);
        break;
    case 3:
        break;
    default:
        FmtBodyReadFnV(body, valueAt, dst, 4);
        break;
    }
    return 0;
}

static short Quantity(const TextItemSt &t, const FmtBodyViewSt *body, BYTE *room, DWORD *used)
{
    Tq3KQuantityBodySt *p = (Tq3KQuantityBodySt *)room;
    // The four setting bytes start at designer byte 69.
    FmtBodyReadFnV(body, 69, p->abSettings, sizeof p->abSettings);
    const BYTE kind1 = t.qty.bOperandKindA, kind2 = t.qty.bOperandKindB;
    p->abOperandSize[0] = QuantityOperandSize(kind1);
    p->abOperandSize[1] = QuantityOperandSize(kind2);
    DWORD textAt = FMT_VALUE_AT_TEXT;
    // The operands are packed behind the text head with no gaps, the second one at the first one's
    // size. With kinds 0 and 2, the item number lands 4 bytes in and the row uses head + 6 bytes.
    BYTE *operand = room + TQ3K_TEXT_VALUE;
    // Operand A reads its item at 83 and its value at 75; operand B reads at 85 and 79. Both name
    // operands share one text cursor that starts at the value text.
    if (QuantityOperand(body, kind1, &textAt, &p->abOperandSlot[0], 83, 75, operand) != 0) return -1;
    operand += p->abOperandSize[0];
    if (QuantityOperand(body, kind2, &textAt, &p->abOperandSlot[1], 85, 79, operand) != 0) return -1;
    *used = TQ3K_TEXT_VALUE + p->abOperandSize[0] + p->abOperandSize[1];
    return 0;
}

/* ---- the text-class rows ------------------------------------------------- */

/* Kinds whose designer flag 0x20 chooses a kanji device font. */
static bool KanjiByChoice(BYTE kind)
{
    // Every other kind converts with a roman device font, even when the designer flag is set.
    return kind == ITEM_KIND_TEXT || kind == ITEM_KIND_DATE || kind == ITEM_KIND_SHIFTDATE ||
           kind == ITEM_KIND_DBLOOKUP;
}

// These are bits of FmtItemSt.wFlags. 0x20 picks the kanji font for the kinds above. 0x40 picks
// roman mode, which reaches the font conversion as size kind 2 instead of 1. The reader's TextFont
// returns the same bits.
#define FMT_FLAG_KANJI       0x20
#define FMT_FLAG_ROMAN_MODE  0x40

/* The rows of the text-class kinds after the text head, one function a
 * kind: each fills the printer body in room and out's kind, source and
 * bytes used; 0, or -1 after a message. print is the kind's print bit. */

static short TextRow(const FmtItemSt *it, const TextItemSt &t, bool kanji, BYTE print, const FmtBodyViewSt *body,
                     BYTE *room, DWORD roomSize, Tq3KItemOutSt *out)
{
    // The print bit is or-ed into the kind code.
    out->bKind = (BYTE)((kanji ? PKIND_KTEXT : PKIND_TEXT) | print);
    out->wValueLength = it->wValueLength;
    int source = Tq3KValueSourceFnI(it);
    out->wSource = (WORD)source;
    BYTE *value = room + TQ3K_TEXT_VALUE;
    // Only the class bits choose how the value is stored. A source outside the three classes keeps
    // the caller's used size, the head alone.
    switch (source & PSRC_CLASS_MASK) {
    case PSRC_FIXED:
        // A fixed text is copied at its designer length behind the head and must fit room; for
        // example, room for head + 100 refuses a 101-byte text.
        if ((DWORD)TQ3K_TEXT_VALUE + t.wLength > roomSize) return Tq3KRefuseFnSW();
        FmtBodyReadFnV(body, FMT_VALUE_AT_TEXT, value, t.wLength);
        out->dwUsed = TQ3K_TEXT_VALUE + t.wLength;
        break;
    case PSRC_DBCOLUMN:
        // A column reference takes TQ_COLUMN_SIZE bytes, whatever its text length.
        if (Tq3KCopyColumnFnSW(body, FMT_VALUE_AT_TEXT, value) != 0) return -1;
        out->dwUsed = TQ3K_TEXT_VALUE + TQ_COLUMN_SIZE;
        break;
    case PSRC_JOIN:
        // A join takes TQ_JOIN_ITEMS item words of two bytes each.
        FmtBodyReadFnV(body, FMT_VALUE_AT_TEXT, value, TQ_JOIN_ITEMS * 2);
        out->dwUsed = TQ3K_TEXT_VALUE + TQ_JOIN_ITEMS * 2;
        break;
    default:
        break;
    }
    return 0;
}

/* A date, or a time when the date item says so. */
static short DateRow(const FmtItemSt *it, const TextItemSt &t, bool kanji, BYTE print, BYTE *room,
                     Tq3KItemOutSt *out)
{
    out->wValueLength = it->wValueLength;
    // A time writes only its composition (low two bits) and whether it has a lead field. Its used
    // size stays the head size that the caller set.
    if (t.date.bTimeItem) {
        Tq3KTimeBodySt *p = (Tq3KTimeBodySt *)room;
        p->bComposition = t.date.bComposition & 3;
        p->bLeadField = t.date.bStyle ? 1 : 0;
        out->bKind = (BYTE)((kanji ? PKIND_KTIME : PKIND_TIME) | print);
    } else {
        DateFields(t, kanji, room, &out->dwUsed);
        out->bKind = (BYTE)((kanji ? PKIND_KDATE : PKIND_DATE) | print);
    }
    return 0;
}

/* A counter: a format counter carries the header's values, a database
 * slot's counter its slot. */
static short CounterRow(const Tq3KWriterSt *w, const FmtItemSt *it, BYTE print, BYTE *room, Tq3KItemOutSt *out)
{
    Tq3KCounterBodySt *p = (Tq3KCounterBodySt *)room;
    // The counter subtype is the nibble field of the item flags.
    const int subtype = it->wFlags & ITEM_FLAG_NIBBLE;
    out->bKind = PKIND_COUNTER | print;
    if (subtype == COUNTER_FMT_A || subtype == COUNTER_FMT_B) {
        const FmtCountersSt &c = w->hdr->counters;
        // k is 0 for counter A and 1 for counter B, and indexes the header's counter arrays. The
        // reader fills the same indexes from the first two format counters.
        const int k = subtype - COUNTER_FMT_A;
        // Values are narrowed to the printer's widths; the step, for example, goes to 16 bits.
        p->dwValue = (uint32_t)c.lValue[k];
        p->nStep = (int16_t)c.lStep[k];
        p->dwMinimum = (uint32_t)c.lMin[k];
        p->dwMaximum = (uint32_t)c.lMax[k];
        out->wSource = PSRC_COUNTER_FMT;
    } else if (subtype >= COUNTER_DBSLOT1 && subtype <= COUNTER_DBSLOT1 + 2) {
        out->wSource = (WORD)(PSRC_COUNTER_DBSLOT1 + subtype - COUNTER_DBSLOT1);
    } else {
        out->wSource = PSRC_COUNTER_GLOBAL;
    }
    return 0;
}

static short CalcRow(const TextItemSt &t, BYTE print, const FmtBodyViewSt *body, BYTE *room, Tq3KItemOutSt *out)
{
    Tq3KCalcBodySt *p = (Tq3KCalcBodySt *)room;
    const BYTE rounding = t.opt.bRounding;
    // Designer rounding 0 becomes printer 1, 2 stays 2, and any other value becomes 0. The reader
    // maps printer 0, 1 and 2 back to 1, 0 and 2.
    p->bRounding = rounding == 0 ? 0x01 : rounding == 2 ? 0x02 : 0;
    p->bDecimals = t.opt.bDecimals;
    p->bOperator = (BYTE)((t.dwFlags & TXF_CALC_OP_MASK) >> TXF_CALC_OP_SHIFT);
    p->bKind1 = KindByte(t, 74);
    p->bKind2 = KindByte(t, 75);
    // The four setting bytes 76 to 79 are copied unchanged.
    memcpy(&p->dwSetting, &t.bKindArea[76 - 68], sizeof p->dwSetting);
    // Only an operand of kind 1 carries fixed bytes. If either operand does, the whole calculation
    // body is used; otherwise the used size stays the head size.
    if (p->bKind1 == 1) {
        FmtBodyReadFnV(body, FMT_VALUE_AT_TEXT, p->abOperand1, CALC_OPERAND_BYTES);
        out->dwUsed = sizeof *p;
    }
    if (p->bKind2 == 1) {
        FmtBodyReadFnV(body, FMT_VALUE_AT_TEXT + CALC_OPERAND_BYTES, p->abOperand2, CALC_OPERAND_BYTES);
        out->dwUsed = sizeof *p;
    }
    out->bKind = PKIND_CALC | print;
    return 0;
}

static short SerialRow(BYTE print, const FmtBodyViewSt *body, BYTE *room, Tq3KItemOutSt *out)
{
    Tq3KSerialBodySt *p = (Tq3KSerialBodySt *)room;
    // The reader stores start and step as 4-byte values, and these reads take their first two
    // bytes.
    p->wStart = BodyWord(body, TEXT_AT_SERIAL_START);
    p->nStep = (int16_t)BodyWord(body, TEXT_AT_SERIAL_STEP);
    out->bKind = PKIND_SERIAL | print;
    return 0;
}

static short TotalRow(const TextItemSt &t, BYTE print, const FmtBodyViewSt *body, BYTE *room, Tq3KItemOutSt *out)
{
    Tq3KTotalBodySt *p = (Tq3KTotalBodySt *)room;
    p->wItem = BodyWord(body, TEXT_AT_TOTAL_ITEM);
    // Only the low three bits of the designer decimals are or-ed in.
    p->bDecimals |= t.opt.bDecimals & 7;
    out->bKind = PKIND_TOTAL | print;
    return 0;
}

static short LookupRow(bool kanji, BYTE print, const FmtBodyViewSt *body, BYTE *room, Tq3KItemOutSt *out)
{
    Tq3KLookupBodySt *p = (Tq3KLookupBodySt *)room;
    p->nKey = (int16_t)BodyWord(body, TEXT_AT_LOOKUP_KEY);
    p->nSetting = (int16_t)BodyWord(body, 69);
    // The database reference is converted with the ".DBS" extension, and a failure there fails the
    // row. The used size is 71 whatever the reference length.
    if (Tq3KFileRefFnSW(body, TEXT_AT_LOOKUP_REF, ".DBS", p->szDbRef) != 0) return -1;
    out->bKind = (BYTE)((kanji ? PKIND_KDBLOOKUP : PKIND_DBLOOKUP) | print);
    out->wSource = PSRC_JOIN;
    out->dwUsed = TQ3K_LOOKUP_SIZE;
    return 0;
}

static short PrintValueRow(Tq3KWriterSt *w, const TextItemSt &t, BYTE print, BYTE *room, Tq3KItemOutSt *out)
{
    Tq3KPrtValueBodySt *p = (Tq3KPrtValueBodySt *)room;
    /* The last printer value of a format sets the header's byte. */
    w->img.header.tq3k.bPrtValue = t.opt.bOption;
    // Designer bytes 69, 70, 73 to 76 and 77 of the kind area go to the printer settings
    // unchanged.
    p->bSetting32 = KindByte(t, 69);
    p->bSetting33 = KindByte(t, 70);
    memcpy(&p->dwSetting34, &t.bKindArea[73 - 68], sizeof p->dwSetting34);
    p->bSetting38 = KindByte(t, 77);
    out->bKind = PKIND_PRTVALUE | print;
    return 0;
}

/* The designer text body of item it, as the printer row needs it: dates
 * pass no option bits to the printer, and the designer's body loses them
 * too. */
static void ReadTextBody(const FmtItemSt *it, const FmtBodyViewSt *body, TextItemSt *t)
{
    const BYTE kind = it->bKindSrc & ITEM_KIND_MASK;
    // The whole designer text item is read at offset 0, before any font or row uses it.
    FmtBodyReadFnV(body, 0, t, sizeof *t);
    if (kind == ITEM_KIND_DATE || kind == ITEM_KIND_SHIFTDATE) {
        t->opt.bOption = 0;
        // The write reaches the caller's body only when a writable original exists and is long
        // enough to hold the option byte.
        if (body->pOrig && body->dwSize > offsetof(TextItemSt, opt.bOption))
            body->pOrig[offsetof(TextItemSt, opt.bOption)] = 0;
    }
}

short Tq3KTextItemFnSW(Tq3KWriterSt *w, int index, const FmtBodyViewSt *body, BYTE *room,
                       DWORD roomSize, Tq3KItemOutSt *out)
{
    const FmtItemSt *it = &w->items[index];
    const BYTE kind = it->bKindSrc & ITEM_KIND_MASK;
    const BYTE print = (it->wFlags & ITEM_FLAG_PRINT) ? PKIND_PRINT : 0;
    // out starts zeroed, so any field that a row leaves unset is sent as 0.
    memset(out, 0, sizeof *out);
    // Links and conditional texts have no text head or font, so they branch off before the text
    // body is read.
    if (kind == ITEM_KIND_LINK) return Link(w, body, room, out);
    if (kind == ITEM_KIND_IFTEXT) return IfText(body, room, roomSize, out);

    TextItemSt t;
    ReadTextBody(it, body, &t);
    const bool kanji = KanjiByChoice(kind) && (it->wFlags & FMT_FLAG_KANJI);
    const int romanMode = (it->wFlags & FMT_FLAG_ROMAN_MODE) ? 1 : 0;

    // A negative source means the value comes from another item. Only the kind and value length
    // are set, and no bytes are used.
    if (kind == ITEM_KIND_TEXT && Tq3KValueSourceFnI(it) < 0) {
        /* A value taken from another item has no body here. */
        out->bKind = (BYTE)((kanji ? PKIND_KTEXT : PKIND_TEXT) | print);
        out->wValueLength = it->wValueLength;
        return 0;
    }

    TqTextHeadSt *head = (TqTextHeadSt *)room;
    // The head options are mapped into the start of room, and textFont then turns the font into a
    // device font there. Its size kind is 0 for kanji, 2 in roman mode and 1 otherwise.
    if (kanji) KjTextOptsToTq3KFnV(&t, head);
    else RmTextOptsToTq3KFnI(&t, head, romanMode, kind);
    BYTE sizeKind = kanji ? 0 : (romanMode ? 2 : 1);
    if (w->textFont(room, &t, sizeKind, w->hdr, w->wPrinterType, kanji) != 0) return -1;

    /* Numeric kinds count the text length; texts and dates the value length. */
    out->wValueLength = t.wLength;
    // These are defaults for the rows: the printer source and the head alone as used size. Each
    // row overrides what its kind needs.
    out->wSource = PSRC_PRINTER;
    out->dwUsed = TQ3K_TEXT_VALUE;
    switch (kind) {
    case ITEM_KIND_TEXT: return TextRow(it, t, kanji, print, body, room, roomSize, out);
    case ITEM_KIND_DATE: return DateRow(it, t, kanji, print, room, out);
    // ShiftDate sets neither the kind nor the value length, so both are set here first.
    case ITEM_KIND_SHIFTDATE:
        out->wValueLength = it->wValueLength;
        out->bKind = (BYTE)((kanji ? PKIND_KSHIFTDATE : PKIND_SHIFTDATE) | print);
        return ShiftDate(it, t, kanji, body, room, out);
    case ITEM_KIND_COUNTER: return CounterRow(w, it, print, room, out);
    case ITEM_KIND_CALC: return CalcRow(t, print, body, room, out);
    case ITEM_KIND_SERIAL: return SerialRow(print, body, room, out);
    case ITEM_KIND_TOTAL: return TotalRow(t, print, body, room, out);
    case ITEM_KIND_QUANTITY:
        if (Quantity(t, body, room, &out->dwUsed) != 0) return -1;
        out->bKind = PKIND_QUANTITY | print;
        return 0;
    case ITEM_KIND_DBLOOKUP: return LookupRow(kanji, print, body, room, out);
    case ITEM_KIND_PRTVALUE: return PrintValueRow(w, t, print, room, out);
    // Any other kind is refused.
    default: return Tq3KRefuseFnSW();
    }
}
