/* The TQ3K and TQ7K format reader: the designer header from the printer
 * header, every printer entry back into a designer item, and the FmtFile
 * that an upload is stored as. */
#include "convert/tq3kread.h"
#include "convert/conversions.h"
#include "convert/fmtfileio.h"
#include "convert/timestrbuild.h"
#include "convert/tq3kconv.h"
#include "convert/tqfmtfile.h"
#include "msgids.h"
#include "storage.h"
#include "storagelog.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"
#include "tqlib.h"
#include <stdio.h>
#include <string.h>
#include <vector>

namespace {

// This is the designer data area's size. Each body is placed at the running offset and may use
// only what is left of it.
const DWORD kDataRoom = TQ3K_READ_DATA_ROOM;
// Fixed designer texts are capped at 400 bytes; TextFont cuts longer printer lengths.
const DWORD kMaxFixedText = 400;
const DWORD kTextBodyHead = TEXT_ITEM_SIZE + 1;  /* body and the NUL of its text */
// This is the offset of a shifted date's template in its designer body. It lies behind the value
// at TEXT_AT_VALUE, which holds the day offset.
const int kShiftDateTemplateAt = TEXT_AT_SHIFTDATE_TMPL;
// Zeros are kept behind the largest body, so reads at fixed offsets past a short body see 0.
const DWORD kBodyTailMax = 1024;
/* A printer body copy: the largest body the 16-bit data area holds, and
 * zeros past its end. */
const DWORD kBodyCopy = 0x10000 + kBodyTailMax;
/* The largest designer body built here before it is placed. */
const DWORD kScratch = 0x10000 + 1024;
/* What a text-class body can use of it: the text item, a fixed value of at
 * most 400 bytes or a date template behind it. */
const DWORD kTextScratch = 2048;


// Holds the state for one upload: the output header, items and data area, the parsed printer
// image, and two heap buffers. The body copy serves every P-read, and the scratch area is where a
// designer body is built before ConvertEntry places it.
struct ReaderSt {
    FmtHeaderSt *hdr;
    FmtItemSt   *items;
    BYTE        *data;
    WORD         wPrinterType;
    BOOL         bQuiet;
    TqFmtImageSt img;
    BYTE        *pBody;     /* copy of the current printer body, zero tail */
    DWORD        dwBodySize;
    BYTE        *pScratch;  /* the designer body being built */
};

/* Reads n bytes at off of the current printer body; zeros past its end. */
void PRead(const ReaderSt *r, DWORD off, void *dst, DWORD n)
{
    memcpy(dst, r->pBody + off, n);  /* the copy has a zero tail of kBodyCopy */
}

/* Length of the NUL-terminated text at off within the current printer body
 * and at most max bytes. */
DWORD PTextLen(const ReaderSt *r, DWORD off, DWORD max)
{
    // Stops at max, at the body's end or at a NUL. A 25-character name with max 20 gives 20, and a
    // text that runs to the body's last byte without a NUL stops there.
    DWORD n = 0;
    while (n < max && off + n < r->dwBodySize && r->pBody[off + n]) n++;
    return n;
}

// P8 indexes the copy directly; P16 and P32 read through PRead in host byte order.
BYTE P8(const ReaderSt *r, DWORD off) { return r->pBody[off]; }
WORD P16(const ReaderSt *r, DWORD off)
{
    WORD v;
    PRead(r, off, &v, 2);
    return v;
}
DWORD P32(const ReaderSt *r, DWORD off)
{
    DWORD v;
    PRead(r, off, &v, 4);
    return v;
}

/* A reference that the printer sends for the designer, labeller and server
 * to open: an optional drive prefix and a bare file name of at most 20
 * characters before its extension. */
bool IsSafePrinterRef(const char *ref)
{
    // An empty reference is accepted.
    if (!ref[0]) return true;
    const char *name = ref;
    // A drive prefix takes one byte, or two when the first byte is 0x82, followed by either one
    // colon byte or two more bytes. Only what follows is checked as a bare name.
    if (GetDrivePrefixNumber(ref) >= 0) {
        name += (BYTE)ref[0] == 0x82 ? 2 : 1;
        name += *name == ':' ? 1 : 2;
    }
    if (!IsSafeBareFileName(name)) return false;
    const char *dot = strrchr(name, '.');
    // The base is the part before the last dot, or the whole name when there is no dot or the dot
    // is the first character: "ABC.DBS" has base 3 and ".DBS" has base 4.
    size_t base = dot && dot != name ? (size_t)(dot - name) : strlen(name);
    return base <= PRINTER_BASE_NAME_MAX;
}

/* Keeps a reference field of size bytes only in the safe form; clears it
 * and logs it otherwise. */
void CheckRefField(char *field, size_t size, const char *what)
{
    char ref[TQ_REF_SIZE + 1] = "";
    // A text longer than TQ_REF_SIZE fails, because the copied length then differs from the
    // field's text length. The copy also supplies a NUL for a field that has none within size
    // bytes.
    size_t n = strnlen(field, size);
    if (n > TQ_REF_SIZE) n = TQ_REF_SIZE;
    memcpy(ref, field, n);
    ref[n] = '\0';
    if (n == strnlen(field, size) && IsSafePrinterRef(ref)) return;
    StorageLog("<ER>%s reference of an uploaded format refused: %s\r\n", what, ref);
    // A refused reference is cleared across the whole field, so the designer later sees an empty
    // name.
    memset(field, 0, size);
}

BYTE YearStyleFromBase(WORD base)
{
    // For example, base 1900 gives 1.
    return base == 0 ? 0 : base == 2000 ? 2 : 1;
}

/* A numbered message (a session thread's messages go to its sink, not to
 * a box). */
void ShowMessage(UINT id, const char *extra)
{
    ErrorMessageFnV(GetFocus(), id, extra);
}

short Refuse(UINT id)
{
    // The message id is kept as the last error. ReadForm shows it on failure unless quiet, and
    // Retry acts on the -1.
    QvSetLastError(id);
    return -1;
}

/* ---- header -------------------------------------------------------------- */

void BuildHeader(ReaderSt *r)
{
    FmtHeaderSt *F = r->hdr;
    const TqFmtHeaderSt &P = r->img.header.tq3k;
    BYTE *f = (BYTE *)F;
    F->wItemCount = P.wItemCount;
    // Printer sizes are whole millimetres and the designer keeps tenths, so 50 mm becomes 500.
    F->wLabelWidth = (WORD)(P.wWidthMm * 10);
    F->dwDataSize = P.wDataSize;
    F->wLabelLength = (WORD)(P.wLengthMm * 10);
    F->wSide84 = (WORD)(P.wSideMm * 10);
    // Offsets are converted from printer dots, and the vertical offset changes sign.
    F->sOffsetX = dot2dmm(P.nOffsetX, TQ3K_DENSITY);
    F->sOffsetY = (short)-dot2dmm(P.nOffsetY, TQ3K_DENSITY);
    F->sEndItem = P.nEndMarkItem;

    // There are three database references: two fields of the designer array and a third field of
    // 30 bytes. Each gets at most TQ_REF_SIZE bytes and then the reference check, which can clear
    // it.
    char *refs[3] = {F->v4.szDbsFile12[0], F->v4.szDbsFile12[1], F->v4.szDbsFile3};
    size_t sizes[3] = {sizeof F->v4.szDbsFile12[0], sizeof F->v4.szDbsFile12[1], 30};
    for (int k = 0; k < 3; k++) {
        memset(refs[k], 0, sizes[k]);
        memcpy(refs[k], P.aszDbRef[k], strnlen(P.aszDbRef[k], TQ_REF_SIZE));
        CheckRefField(refs[k], sizes[k], "Database");
    }
    F->bPrtSetting858 = P.bSetting858;
    F->bReserved859 = 0;
    F->bPrtSetting860 = P.bSetting860;
    F->bReserved861 = 0;
    F->sPrtSetting862 = P.nSetting862;
    F->bPrtSetting868 = P.bSetting868;
    F->bPrtSetting869 = P.bSetting869;
    // Blocks that the designer does not interpret are carried over unchanged at fixed header
    // places.
    memcpy(f + offsetof(FmtHeaderSt, dwPrtValue), P.abCarried122, sizeof P.abCarried122);
    F->bReserved8 = P.bGeneration;
    memcpy(f + offsetof(FmtHeaderSt, v4.bPrtBlock), P.abCarried171, sizeof P.abCarried171);
    F->bPrtSetting963 = P.bPrtValue;
    memcpy(f + offsetof(FmtHeaderSt, tq3k.bPrtBlock990), P.abCarried92, sizeof P.abCarried92);
    f[962] = P.bSubVersion;

    // 0x2000 is added when bits 0x70 of the printer flags are all clear. Bit 0 of the second flags
    // sets both FMT_PF_SETTING_1000 and FMT_PF_SETTING_800, and a clear bit removes
    // FMT_PF_SETTING_800.
    WORD flags = FmtPrintFlagsFromTqFnUW(P.bPrintFlags);
    if (!(P.bPrintFlags & 0x70)) flags |= 0x2000;
    if (P.bPrintFlags2 & 1) flags |= FMT_PF_SETTING_1000 | FMT_PF_SETTING_800;
    else flags &= (WORD)~FMT_PF_SETTING_800;
    F->wPrintFlags = flags;
}

/* ---- text-class items ------------------------------------------------------ */

struct TextKindSt {
    BYTE designerKind;
    BYTE designerSource;  /* 0xFF: by the printer source */
    bool kanji;
};

// Maps a printer kind code to a designer kind. Times become the date kind and are told apart later
// by their body; the k forms differ only in the kanji choice. Texts and shifted dates take their
// source from the entry. A false result sends the code to ConvertEntry's own switch.
bool TextKind(BYTE code, TextKindSt *k)
{
    switch (code) {
    case PKIND_CODE(PKIND_TEXT):       *k = {ITEM_KIND_TEXT, 0xFF, false}; return true;
    case PKIND_CODE(PKIND_KTEXT):      *k = {ITEM_KIND_TEXT, 0xFF, true}; return true;
    case PKIND_CODE(PKIND_DATE):       *k = {ITEM_KIND_DATE, ITEM_SRC_PRINTER, false}; return true;
    case PKIND_CODE(PKIND_KDATE):      *k = {ITEM_KIND_DATE, ITEM_SRC_PRINTER, true}; return true;
    case PKIND_CODE(PKIND_TIME):       *k = {ITEM_KIND_DATE, ITEM_SRC_PRINTER, false}; return true;
    case PKIND_CODE(PKIND_KTIME):      *k = {ITEM_KIND_DATE, ITEM_SRC_PRINTER, true}; return true;
    case PKIND_CODE(PKIND_SHIFTDATE):  *k = {ITEM_KIND_SHIFTDATE, 0xFF, false}; return true;
    case PKIND_CODE(PKIND_KSHIFTDATE): *k = {ITEM_KIND_SHIFTDATE, 0xFF, true}; return true;
    case PKIND_CODE(PKIND_QUANTITY):   *k = {ITEM_KIND_QUANTITY, ITEM_SRC_PRINTER, false}; return true;
    case PKIND_CODE(PKIND_SERIAL):     *k = {ITEM_KIND_SERIAL, ITEM_SRC_ITEM, false}; return true;
    case PKIND_CODE(PKIND_COUNTER):    *k = {ITEM_KIND_COUNTER, ITEM_SRC_PRINTER, false}; return true;
    case PKIND_CODE(PKIND_PRTVALUE):   *k = {ITEM_KIND_PRTVALUE, ITEM_SRC_PRINTER, false}; return true;
    case PKIND_CODE(PKIND_TOTAL):      *k = {ITEM_KIND_TOTAL, ITEM_SRC_ITEM, false}; return true;
    case PKIND_CODE(PKIND_CALC):       *k = {ITEM_KIND_CALC, ITEM_SRC_ITEM, false}; return true;
    case PKIND_CODE(PKIND_DBLOOKUP):   *k = {ITEM_KIND_DBLOOKUP, ITEM_SRC_ITEM, false}; return true;
    case PKIND_CODE(PKIND_KDBLOOKUP):  *k = {ITEM_KIND_DBLOOKUP, ITEM_SRC_ITEM, true}; return true;
    default: return false;
    }
}

/* The font, size, position and option fields of the designer body. Gives
 * the FmtItemSt flag of the font class (0x40 roman mode, 0x20 kanji). */
WORD TextFont(ReaderSt *r, const TextKindSt &k, TextItemSt *text)
{
    TqTextHeadSt head;
    PRead(r, 0, &head, sizeof head);
    const bool tq7k = r->wPrinterType == PRT_TYPE_TQ7000;
    WORD classFlag;
    /* The font conversions rewrite the printer item they read: they get a
     * copy of its head and kind fields. */
    BYTE prt[TQ3K_TEXT_VALUE];
    PRead(r, 0, prt, sizeof prt);
    // Kanji takes the kanji size kind. Roman takes ROMAN2 when the options report roman mode and
    // ROMAN1 otherwise, and the returned flag is 0x20, 0x40 or 0. The head keeps the printer
    // length whatever the conversions do to their copy.
    if (k.kanji) {
        KjTextOptsFromTq3KFnV(&head, text, TQ3K_DENSITY);
        if (tq7k) TransferKjFontTQ7KToPCMc(prt, text, DEVFONT_SIZE_KANJI, r->hdr, r->wPrinterType, TQ3K_DENSITY);
        else TransferKjFontTQ3KToPCMc(prt, text, DEVFONT_SIZE_KANJI, r->hdr, r->wPrinterType, TQ3K_DENSITY);
        classFlag = 0x20;
    } else {
        int roman = RmTextOptsFromTq3KFnI(&head, text, k.designerKind);
        BYTE sizeKind = roman ? DEVFONT_SIZE_ROMAN2 : DEVFONT_SIZE_ROMAN1;
        if (tq7k) TransferRmFontTQ7KToPCMc(prt, text, sizeKind, r->hdr, r->wPrinterType, TQ3K_DENSITY);
        else TransferRmFontTQ3KToPCMc(prt, text, sizeKind, r->hdr, r->wPrinterType, TQ3K_DENSITY);
        classFlag = roman ? 0x40 : 0;
    }
    /* The font conversions take the length from the head; the designer
     * keeps at most 400 bytes. */
    text->wLength = head.wLength > kMaxFixedText ? (WORD)kMaxFixedText : head.wLength;
    // The designer body records the printer type it came from.
    text->prt.wPrtType = r->wPrinterType;
    return classFlag;
}

/* The template of a date body and the body size it gives. */
DWORD DateTemplate(ReaderSt *r, TextItemSt *text, int at, int mode)
{
    TimeStrTemplate *t = (TimeStrTemplate *)(r->pScratch + at);
    // MakeTimeStrFnSW builds the template from the date fields already filled in the body. The
    // body ends two bytes per unit of the template's wLength past at: at 128 with length 10, the
    // size is 148.
    MakeTimeStrFnSW(text, t, mode, r->wPrinterType);
    return (DWORD)at + 2u * t->wLength;
}

/* A text value by source at 128. Gives the body size, 0 when there is none;
 * room is what the data area has left at the body's offset. */
DWORD TextValue(ReaderSt *r, int index, const TqFmtEntrySt &e, DWORD room, FmtItemSt *item, bool *refused)
{
    BYTE *b = r->pScratch;
    TextItemSt *text = (TextItemSt *)b;
    WORD nibble = 0;
    switch (e.wSource & PSRC_CLASS_MASK) {
    case PSRC_FIXED: {
        item->bKindSrc |= ITEM_SRC_FIXED;
        // Without room for the text item and its NUL, the item is refused.
        if (room < kTextBodyHead) {
            *refused = true;
            return 0;
        }
        // For example, 100 bytes of room after the head cut a 150-byte text to 100, with a message
        // naming the item index.
        if (text->wLength > room - kTextBodyHead) {
            /* The text would pass the end of the designer data: cut it. */
            char extra[16];
            snprintf(extra, sizeof extra, "(%i)", index);
            ShowMessage(ZS_MSG_FIXED_TEXT_CUT, extra);
            text->wLength = (WORD)(room - kTextBodyHead);
        }
        if (e.wValueLength > kMaxFixedText) return 0;
        // The body is the item, the text and its NUL, so a 10-byte text gives TEXT_ITEM_SIZE + 11.
        DWORD n = text->wLength;
        PRead(r, TQ3K_TEXT_VALUE, b + TEXT_AT_VALUE, n);
        b[TEXT_AT_VALUE + n] = 0;
        return n + kTextBodyHead;
    }
    case PSRC_DBCOLUMN: {
        item->bKindSrc |= ITEM_SRC_DBCOLUMN;
        // The column's slot replaces the item's nibble field. The name keeps at most
        // TQ_COLUMN_SIZE - 1 bytes plus its NUL.
        nibble = SlotNibbleFromPsrcFnUB((BYTE)(e.wSource & PSRC_SLOT_MASK));
        item->wFlags = (WORD)((item->wFlags & ~ITEM_FLAG_NIBBLE) | nibble);
        DWORD n = PTextLen(r, TQ3K_TEXT_VALUE, TQ_COLUMN_SIZE - 1);
        PRead(r, TQ3K_TEXT_VALUE, b + TEXT_AT_VALUE, n);
        b[TEXT_AT_VALUE + n] = 0;
        return TEXT_AT_VALUE + n + 1;
    }
    case PSRC_JOIN:
        item->bKindSrc |= ITEM_SRC_JOIN;
        PRead(r, TQ3K_TEXT_VALUE, b + TEXT_AT_VALUE, TQ_JOIN_ITEMS * 2);
        return TEXT_AT_VALUE + TQ_JOIN_ITEMS * 2;
    default:
        // A value that the printer supplies has no value bytes, so the body ends where the value
        // would start.
        item->bKindSrc |= ITEM_SRC_PRINTER;
        return TEXT_AT_VALUE;
    }
}

/* One quantity operand: its designer fields and, for a field name, its
 * text at *at. Gives the printer bytes it took. */
DWORD QuantityOperand(ReaderSt *r, BYTE kind, DWORD from, BYTE digit, int lenAt, int valueAt, int itemAt,
                      DWORD *at)
{
    BYTE *b = r->pScratch;
    // Each kind sets the designer length byte at lenAt and returns the printer bytes it consumed,
    // the same counts that the writer packs: value 4, name 20, item 2, kind 3 none, and any other
    // kind 4 with length 0.
    switch (kind) {
    case 0:
        b[lenAt] = 4;
        PRead(r, from, b + valueAt, 4);
        return 4;
    case 1: {
        char name[TQ_COLUMN_SIZE] = "";
        DWORD n = PTextLen(r, from, TQ_COLUMN_SIZE - 1);
        PRead(r, from, name, n);
        name[n] = '\0';
        // A name becomes "digit:name". Digit 1 and "PRICE" give "1:PRICE" of length 7, and *at
        // moves 8 bytes, past the NUL.
        int len = snprintf((char *)b + *at, 32, "%d:%s", digit, name);
        b[lenAt] = (BYTE)len;
        *at += (DWORD)len + 1;
        return 20;
    }
    case 2:
        b[lenAt] = 2;
        PRead(r, from, b + itemAt, 2);
        return 2;
    case 3:
        b[lenAt] = 0;
        return 0;
    default:
        b[lenAt] = 0;
        return 4;
    }
}

/* Counts the format counters among the items converted so far. */
int FormatCountersBefore(const ReaderSt *r, int index)
{
    int n = 0;
    // Only items before index count, so entries must be converted in order.
    for (int i = 0; i < index; i++) {
        const FmtItemSt *it = &r->items[i];
        WORD sub = it->wFlags & ITEM_FLAG_NIBBLE;
        if (FMT_ITEM_KIND(it) == ITEM_KIND_COUNTER && (sub == COUNTER_FMT_A || sub == COUNTER_FMT_B)) n++;
    }
    return n;
}

/* The bodies of the text-class kinds after the font, one function a kind,
 * each built in the scratch area b over the printer record; each gives the
 * body's size. */

DWORD LatinDateBody(ReaderSt *r, BYTE *b, TextItemSt *text)
{
    // Printer bytes 32 to 38 fill the designer date fields. The year base word at 32 is copied to
    // 79 and also gives the year style at 75.
    b[73] = P8(r, 35);
    b[70] = P8(r, 36);
    b[71] = P8(r, 37);
    b[74] = P8(r, 38);
    PRead(r, 32, b + 79, 2);
    // Bits 1 and 0 of printer byte 34 go to two separate designer bytes.
    b[72] = (P8(r, 34) >> 1) & 1;
    b[76] = P8(r, 34) & 1;
    b[75] = YearStyleFromBase(P16(r, 32));
    return DateTemplate(r, text, TEXT_AT_VALUE, TIMESTR_MODE_LATIN);
}

DWORD KanjiDateBody(ReaderSt *r, BYTE *b, TextItemSt *text)
{
    b[76] = P8(r, 34) & 1;
    b[70] = P8(r, 35);
    b[71] = P8(r, 36);
    PRead(r, 32, b + 79, 2);
    // The kanji form copies its four era bytes from printer 37 to designer 81, and its year style
    // goes to 72.
    PRead(r, 37, b + 81, 4);
    b[72] = YearStyleFromBase(P16(r, 32));
    return DateTemplate(r, text, TEXT_AT_VALUE, TIMESTR_MODE_KANJI);
}

DWORD TimeBody(ReaderSt *r, BYTE *b, TextItemSt *text, const TextKindSt &k)
{
    b[70] = P8(r, 32);
    b[71] = P8(r, 33);
    // TextKind gives times the date kind, so byte 77 set to 1 is what marks this body as a time.
    // The template uses a time mode.
    b[77] = 1;
    return DateTemplate(r, text, TEXT_AT_VALUE, k.kanji ? TIMESTR_MODE_KANJI_TIME : TIMESTR_MODE_LATIN_TIME);
}

/* A shifted date: the date fields of its form, and the day offset at 128
 * by source. */
DWORD ShiftDateBody(ReaderSt *r, BYTE *b, TextItemSt *text, const TqFmtEntrySt &e, const TextKindSt &k,
                    FmtItemSt *item)
{
    PRead(r, 32, b + 79, 2);
    b[85] = P8(r, 44);
    b[86] = P8(r, 42);
    b[87] = P8(r, 43);
    if (!k.kanji) {
        b[70] = P8(r, 36);
        b[71] = P8(r, 37);
        b[72] = (P8(r, 34) >> 1) & 1;
        b[73] = P8(r, 35);
        b[74] = P8(r, 38);
        b[76] = P8(r, 34) & 1;
        b[78] = P8(r, 40);
        b[75] = YearStyleFromBase(P16(r, 32));
        // The two-bit text setting goes back to flag bits 14 and 15, where the writer reads it.
        text->dwFlags |= (DWORD)(P8(r, 39) & 3) << 14;
    } else {
        b[76] = P8(r, 34) & 1;
        b[78] = (P8(r, 34) >> 1) & 1;
        b[70] = P8(r, 35);
        b[71] = P8(r, 36);
        PRead(r, 37, b + 81, 4);
        b[72] = YearStyleFromBase(P16(r, 32));
        text->dwFlags |= (DWORD)(P8(r, 41) & 3) << 14;
    }
    switch (e.wSource & PSRC_CLASS_MASK) {
    case PSRC_FIXED:
        item->bKindSrc |= ITEM_SRC_FIXED;
        // A fixed day offset becomes signed decimal text: the word 0xFFF6 gives "-10", which the
        // writer parses back with strtol.
        snprintf((char *)b + TEXT_AT_VALUE, 8, "%d", (short)P16(r, TQ3K_TEXT_VALUE));
        break;
    case PSRC_DBCOLUMN: {
        item->bKindSrc |= ITEM_SRC_DBCOLUMN;
        // The slot is or-ed into the flags here, while TextValue replaces the nibble field.
        item->wFlags |= SlotNibbleFromPsrcFnUB((BYTE)(e.wSource & PSRC_SLOT_MASK));
        PRead(r, TQ3K_TEXT_VALUE, b + TEXT_AT_VALUE, 20);
        break;
    }
    case PSRC_JOIN:
        // A join source becomes the designer item source, carrying the item number word.
        item->bKindSrc |= ITEM_SRC_ITEM;
        PRead(r, TQ3K_TEXT_VALUE, b + TEXT_AT_VALUE, 2);
        break;
    default:
        item->bKindSrc |= ITEM_SRC_PRINTER;
        break;
    }
    // The template lies past the value area, so the day offset stays intact.
    return DateTemplate(r, text, kShiftDateTemplateAt, k.kanji ? TIMESTR_MODE_KANJI_DT : TIMESTR_MODE_LATIN_DT);
}

DWORD QuantityBody(ReaderSt *r, BYTE *b)
{
    b[69] = P8(r, 32);
    b[70] = P8(r, 33);
    b[71] = P8(r, 34);
    b[72] = P8(r, 35);
    DWORD at = TEXT_AT_VALUE;
    // The second operand starts after the printer bytes that the first one consumed. Printer bytes
    // 38 and 39 are the digits of the two name texts.
    DWORD used = QuantityOperand(r, P8(r, 33), TQ3K_TEXT_VALUE, P8(r, 38), 73, 75, 83, &at);
    QuantityOperand(r, P8(r, 34), TQ3K_TEXT_VALUE + used, P8(r, 39), 74, 79, 85, &at);
    // The body size is the end of the name texts, or TEXT_AT_VALUE when neither operand is a name.
    return at;
}

DWORD SerialBody(ReaderSt *r, BYTE *b)
{
    // The start is widened without sign and the step with sign, so a step word 0xFFFF becomes -1.
    DWORD start = P16(r, 34);
    INT32 step = (short)P16(r, 32);
    memcpy(b + TEXT_AT_SERIAL_START, &start, 4);
    memcpy(b + TEXT_AT_SERIAL_STEP, &step, 4);
    return 140;
}

/* A counter: its kind by source; the first two format counters also give
 * the header's counter values. */
DWORD CounterBody(ReaderSt *r, int index, const TqFmtEntrySt &e, FmtItemSt *item)
{
    WORD sub = COUNTER_GLOBAL1;
    // The source is matched whole, not by class; anything else leaves a global counter.
    switch (e.wSource) {
    case PSRC_COUNTER_FMT: {
        // The first format counter becomes A and the second B. A third or later one becomes A
        // again, and its values are not kept in the header, which has two sets.
        int before = FormatCountersBefore(r, index);
        sub = before == 1 ? COUNTER_FMT_B : COUNTER_FMT_A;
        if (before <= 1) {
            FmtCountersSt &c = r->hdr->counters;
            c.lValue[before] = (INT32)P32(r, 32);
            c.lStep[before] = (short)P16(r, 36);
            c.lMin[before] = (INT32)P32(r, 38);
            c.lMax[before] = (INT32)P32(r, 42);
        }
        break;
    }
    case PSRC_COUNTER_DBSLOT1: sub = COUNTER_DBSLOT1; break;
    case PSRC_COUNTER_DBSLOT2: sub = COUNTER_DBSLOT1 + 1; break;
    case PSRC_COUNTER_DBSLOT3: sub = COUNTER_DBSLOT1 + 2; break;
    default: break;
    }
    item->wFlags |= sub;
    return TEXT_ITEM_SIZE;
}

DWORD PrintValueBody(ReaderSt *r, BYTE *b)
{
    // The header's value, which came from the printer header, goes back into byte 68 of each
    // print-value body.
    b[68] = r->img.header.tq3k.bPrtValue;
    b[69] = P8(r, 32);
    b[70] = P8(r, 33);
    PRead(r, 34, b + 73, 4);
    b[77] = P8(r, 38);
    return TEXT_ITEM_SIZE;
}

DWORD TotalBody(ReaderSt *r, BYTE *b, const TextItemSt *text)
{
    BYTE decimals = P8(r, 34) & 7;
    // The width is the text length less the decimals and the point: length 8 with 2 decimals gives
    // 5, and a negative width gives 0.
    int width = (int)text->wLength - (decimals ? decimals + 1 : 0);
    b[69] = P8(r, 34);
    b[68] = (BYTE)(width > 0 ? width : 0);
    PRead(r, 32, b + TEXT_AT_TOTAL_ITEM, 2);
    return 130;
}

DWORD CalcBody(ReaderSt *r, BYTE *b, TextItemSt *text)
{
    BYTE decimals = P8(r, 33);
    int width = (int)text->wLength - (decimals ? decimals + 1 : 0);
    b[69] = decimals;
    b[68] = (BYTE)(width > 0 ? width : 0);
    BYTE rounding = P8(r, 32);
    // Printer rounding 0 and 1 swap to designer 1 and 0; other values pass unchanged.
    b[70] = rounding == 0 ? 1 : rounding == 1 ? 0 : rounding;
    b[74] = P8(r, 35);
    b[75] = P8(r, 36);
    // Byte 71 gets 1 when operand 1 has kind 0, plus 2 when operand 2 has kind 0.
    b[71] = (BYTE)((P8(r, 35) == 0 ? 1 : 0) + (P8(r, 36) == 0 ? 2 : 0));
    PRead(r, 37, b + 76, 4);
    text->dwFlags = (text->dwFlags & ~TXF_CALC_OP_MASK) | ((DWORD)(P8(r, 34) & 7) << TXF_CALC_OP_SHIFT);
    // Each fixed operand of kind 1 copies six bytes, from printer 48 and 56 to designer 128 and
    // 134.
    if (P8(r, 35) == 1) PRead(r, 48, b + 128, 6);
    if (P8(r, 36) == 1) PRead(r, 56, b + 134, 6);
    return 140;
}

DWORD LookupBody(ReaderSt *r, BYTE *b)
{
    PRead(r, 32, b + TEXT_AT_LOOKUP_KEY, 2);
    PRead(r, 34, b + 69, 2);
    // The reference is read up to TQ_REF_SIZE - 1 bytes and checked. The size uses strlen after
    // the check, so a cleared reference gives TEXT_AT_LOOKUP_REF + 1.
    DWORD n = PTextLen(r, TQ3K_TEXT_VALUE, TQ_REF_SIZE - 1);
    PRead(r, TQ3K_TEXT_VALUE, b + TEXT_AT_LOOKUP_REF, n);
    b[TEXT_AT_LOOKUP_REF + n] = 0;
    CheckRefField((char *)b + TEXT_AT_LOOKUP_REF, n + 1, "Look-up");
    return TEXT_AT_LOOKUP_REF + 1 + strlen((char *)b + TEXT_AT_LOOKUP_REF);
}

/* Builds a text-class designer body in the scratch area. Gives its size;
 * *refused when it cannot be placed. */
DWORD TextItem(ReaderSt *r, int index, const TqFmtEntrySt &e, const TextKindSt &k, DWORD room, FmtItemSt *item,
               bool *refused)
{
    BYTE *b = r->pScratch;
    TextItemSt *text = (TextItemSt *)b;
    // The scratch is cleared over the whole text-class area first, so every field that a body
    // leaves out is 0.
    memset(b, 0, kTextScratch);
    item->bKindSrc = k.designerKind;
    if (k.designerSource != 0xFF) item->bKindSrc |= k.designerSource;
    if (e.bKind & PKIND_PRINT) item->wFlags |= ITEM_FLAG_PRINT;
    // Font flags are or-ed in before the body is built; TextValue later replaces only the nibble
    // field.
    item->wFlags |= TextFont(r, k, text);

    DWORD size;
    switch (PKIND_CODE(e.bKind)) {
    case PKIND_CODE(PKIND_TEXT):
    case PKIND_CODE(PKIND_KTEXT):
        size = TextValue(r, index, e, room, item, refused);
        // Plain texts take the value length from the printer entry; the other kinds take it from
        // the body's text length below.
        item->wValueLength = e.wValueLength;
        return size;
    case PKIND_CODE(PKIND_DATE): size = LatinDateBody(r, b, text); break;
    case PKIND_CODE(PKIND_KDATE): size = KanjiDateBody(r, b, text); break;
    case PKIND_CODE(PKIND_TIME):
    case PKIND_CODE(PKIND_KTIME): size = TimeBody(r, b, text, k); break;
    case PKIND_CODE(PKIND_SHIFTDATE):
    case PKIND_CODE(PKIND_KSHIFTDATE): size = ShiftDateBody(r, b, text, e, k, item); break;
    case PKIND_CODE(PKIND_QUANTITY): size = QuantityBody(r, b); break;
    case PKIND_CODE(PKIND_SERIAL): size = SerialBody(r, b); break;
    case PKIND_CODE(PKIND_COUNTER): size = CounterBody(r, index, e, item); break;
    case PKIND_CODE(PKIND_PRTVALUE): size = PrintValueBody(r, b); break;
    case PKIND_CODE(PKIND_TOTAL): size = TotalBody(r, b, text); break;
    case PKIND_CODE(PKIND_CALC): size = CalcBody(r, b, text); break;
    case PKIND_CODE(PKIND_DBLOOKUP):
    case PKIND_CODE(PKIND_KDBLOOKUP): size = LookupBody(r, b); break;
    default: return TEXT_ITEM_SIZE;
    }
    /* The value length is the designer text's length, as its body left it. */
    item->wValueLength = text->wLength;
    return size;
}

/* A link: the item number and name; the value length of the linked item. */
DWORD LinkItem(ReaderSt *r, int index, FmtItemSt *item)
{
    BYTE *b = r->pScratch;
    memset(b, 0, TEXT_ITEM_SIZE);
    item->bKindSrc = ITEM_KIND_LINK | ITEM_SRC_ITEM;
    item->wFlags = 0;
    WORD number = P16(r, 0);
    memcpy(b, &number, 2);
    // The name is up to 21 bytes from printer offset 2. The body is the 2-byte number, the name
    // and its NUL, so a 5-byte name gives 8.
    DWORD n = PTextLen(r, 2, 21);
    PRead(r, 2, b + 2, n);
    b[2 + n] = 0;
    /* Only an item already converted has a value length. */
    item->wValueLength = number >= 1 && (int)number - 1 < index ? r->items[number - 1].wValueLength : 0;
    return n + 3;
}

/* A conditional text: operands, relation and flags, and the result text. */
DWORD IfTextItem(ReaderSt *r, FmtItemSt *item)
{
    BYTE *b = r->pScratch;
    memset(b, 0, 64);
    item->bKindSrc = ITEM_KIND_IFTEXT;
    // Bits 12 and 13 take the low two bits of printer byte 2, the reverse of the writer.
    WORD flags = (WORD)((P8(r, 2) & 3) << 12);
    if (P8(r, 3) != 1) flags |= 0x0001;
    // The relation field is (printer byte + 1) × 4 under the mask: printer 1 gives 8, which the
    // writer turns back into 1.
    flags |= (WORD)(((P8(r, 46) + 1) * 4) & ITEM_FLAG_REL_MASK);
    if (P8(r, 47) == 0) flags |= 0x0002;
    if (P8(r, 50)) flags |= 0x0800;
    if (P8(r, 48)) flags |= 0x4000;
    if (P8(r, 49)) flags |= 0x8000;
    DWORD at = 24;
    // A zero operand-kind byte at 44 (or at 45 below) marks an item operand. Its number goes to
    // designer word 4 (or 6), and its text is empty, so only a NUL is written.
    if (P8(r, 44) == 0) {
        flags |= ITEM_FLAG_OPERAND1_ITEM;
        PRead(r, 4, b + 4, 2);
        b[at++] = 0;
    } else {
        DWORD n = PTextLen(r, 4, 20);
        PRead(r, 4, b + at, n);
        at += n;
        b[at++] = 0;
    }
    if (P8(r, 45) == 0) {
        flags |= ITEM_FLAG_OPERAND2_ITEM;
        PRead(r, 24, b + 6, 2);
        b[at++] = 0;
    } else {
        DWORD n = PTextLen(r, 24, 20);
        PRead(r, 24, b + at, n);
        at += n;
        b[at++] = 0;
    }
    /* The result text, within its printer body. */
    DWORD n = P16(r, 0);
    DWORD have = r->dwBodySize > 52 ? r->dwBodySize - 52 : 0;
    if (n > have) n = have;
    PRead(r, 52, b + at, n);
    at += n;
    b[at] = 0;
    item->wFlags = flags;
    item->wValueLength = 0;
    // The size counts the result's NUL.
    return at + 1;
}

/* Converts entry i into designer item i at *offset. */
short ConvertEntry(ReaderSt *r, int i, DWORD *offset)
{
    TqFmtEntrySt e;
    FmtItemSt *item = &r->items[i];
    // The item is zeroed and takes the current offset before the entry is read.
    memset(item, 0, sizeof *item);
    item->dwBodyOffset = *offset;
    if (!GetTqFmtEntryFnBL(&r->img, i, &e)) return Refuse(ZS_MSG_SHORT_READ);
    DWORD size = 0;
    const BYTE *body = GetTqFmtBodyFnPUB(&r->img, i, &size);
    // Only the previous body's bytes are cleared. The rest of the copy is still zero, so reads
    // past a short body see zeros.
    memset(r->pBody, 0, r->dwBodySize);  /* the tail behind it is still 0 */
    r->dwBodySize = body ? size : 0;
    if (body && size) memcpy(r->pBody, body, size);

    // room is what the data area has left at this item.
    const DWORD room = kDataRoom - *offset;
    const BYTE code = PKIND_CODE(e.bKind);
    TextKindSt k;
    DWORD bodySize = 0;
    bool built = false, refused = false;
    if (TextKind(code, &k)) {
        bodySize = TextItem(r, i, e, k, room, item, &refused);
        built = true;
    } else {
        switch (code) {
        // No-kind and end entries have no body, so their size stays 0.
        case PKIND_CODE(PKIND_NONE):
            item->bKindSrc = ITEM_KIND_NONE;
            if (e.bKind & PKIND_PRINT) item->wFlags = ITEM_FLAG_PRINT;
            break;
        case PKIND_CODE(PKIND_END):
            item->bKindSrc = ITEM_KIND_END;
            break;
        case PKIND_CODE(PKIND_LINK):
            bodySize = LinkItem(r, i, item);
            built = true;
            break;
        case PKIND_CODE(PKIND_IFTEXT):
            bodySize = IfTextItem(r, item);
            built = true;
            break;
        case PKIND_CODE(PKIND_BARCODE):
        case PKIND_CODE(PKIND_FRAME):
        case PKIND_CODE(PKIND_BOX):
        case PKIND_CODE(PKIND_LINE):
        case PKIND_CODE(PKIND_IMAGE):
        case PKIND_CODE(PKIND_QR):
        case PKIND_CODE(PKIND_PDF417): {
            // Graphic kinds write straight into the data area instead of the scratch, and report
            // their own body size.
            if (Tq3KGraphicToFmtFnSW(&e, r->pBody, (short)r->hdr->wLabelLength, item, r->data + *offset, room) != 0)
                return Refuse(ZS_MSG_OVERFLOW);
            item->dwBodyOffset = *offset;
            // A fixed picture's path goes through the reference check, and a cleared path also
            // clears the value length.
            if (code == PKIND_CODE(PKIND_IMAGE) && FMT_ITEM_SRC(item) == ITEM_SRC_FIXED &&
                item->wBodySize > IMAGE_AT_PATH) {
                char *path = (char *)r->data + *offset + IMAGE_AT_PATH;
                CheckRefField(path, item->wBodySize - IMAGE_AT_PATH, "Picture");
                if (!path[0]) item->wValueLength = 0;
            }
            *offset += item->wBodySize;
            return 0;
        }
        default:
            /* Codes the printers do not write: an empty entry. */
            item->bKindSrc = ITEM_KIND_NONE;
            break;
        }
    }
    if (refused) return Refuse(ZS_MSG_OVERFLOW);
    if (built) {
        // A built body must fit both room and the 16-bit body size before it is copied from the
        // scratch.
        if (bodySize > room || bodySize > 0xFFFF) return Refuse(ZS_MSG_OVERFLOW);
        memcpy(r->data + *offset, r->pScratch, bodySize);
    }
    item->wBodySize = (WORD)bodySize;
    *offset += bodySize;
    return 0;
}

short ReadForm(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode, WORD printerType)
{
    // All output buffers and the path are required.
    if (!path || !hdr || !items || !data) return -1;
    ReaderSt r = {};
    r.hdr = hdr;
    r.items = items;
    r.data = data;
    r.wPrinterType = printerType;
    r.bQuiet = (mode & TQ3K_READ_QUIET) != 0;
    const DWORD quiet = r.bQuiet ? TQFMT_QUIET : 0;
    if (InitTqFmtImageFnSW(&r.img, TQFORM_TQ3K, quiet) != 0) return -1;
    DWORD layout = mode & TQFMT_READ_MODE_MASK;
    // Read mode 3 is read as the bare layout.
    if (layout == 3) layout = TQFMT_READ_BARE;
    if (ReadTqFmtImageFnSW(path, &r.img, layout | quiet) != 0) {
        FreeTqFmtImageFnV(&r.img);
        return -1;
    }
    // Both buffers start zeroed, which the body copy's zero tail depends on.
    r.pBody = (BYTE *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kBodyCopy);
    r.pScratch = (BYTE *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kScratch);
    short result = -1;
    if (!r.pBody || !r.pScratch) {
        if (!r.bQuiet) ShowMessage(ZS_MSG_NO_MEMORY, NULL);
        QvSetLastError(ZS_MSG_NO_MEMORY);
    } else {
        hdr->wPrtType = printerType;
        GetFontFamiliesFnV(printerType);
        // The header comes first: graphic conversions use its label length, and counter bodies
        // later write into its counters.
        BuildHeader(&r);
        DWORD offset = 0;
        result = 0;
        // Entries go in order and stop at the first failure, because links and counters read items
        // converted before them.
        for (int i = 0; i < (int)r.img.wItemCount && result == 0; i++) result = ConvertEntry(&r, i, &offset);
        if (result == 0) {
            // The data size becomes the bytes placed, replacing the printer value that BuildHeader
            // set.
            hdr->dwDataSize = offset;
            // A zero scale factor is set to 1.
            if (hdr->wFactorX == 0) hdr->wFactorX = 1;
            if (hdr->wFactorY == 0) hdr->wFactorY = 1;
            QvSetLastError(0);
        } else if (!r.bQuiet) {
            ShowMessage(QvGetLastError(), NULL);
        }
    }
    if (r.pBody) HeapFree(GetProcessHeap(), 0, r.pBody);
    if (r.pScratch) HeapFree(GetProcessHeap(), 0, r.pScratch);
    FreeTqFmtImageFnV(&r.img);
    return result;
}

typedef short (*ReadFn)(const char *, FmtHeaderSt *, FmtItemSt *, BYTE *, DWORD);

short Retry(ReadFn read, const char *path, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    // The first read is quiet and uses the prefix layout. Only -1 leads to a second read with the
    // preamble layout, which is not quiet, so its failure shows its message.
    short r = read(path, hdr, items, data, TQ3K_READ_PREFIX | TQ3K_READ_QUIET);
    if ((WORD)r == 0xFFFF) r = read(path, hdr, items, data, TQ3K_READ_PREAMBLE);
    return r;
}

short Convert(ReadFn read, const char *printerPath, const char *fmtPath)
{
    // The buffers hold the header, up to FMT_SERVER_MAX_ITEMS items and the data area. The FmtFile
    // is written in version 4 only after a successful read.
    FmtHeaderSt *hdr = (FmtHeaderSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FmtHeaderSt));
    FmtItemSt *items =
        (FmtItemSt *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, FMT_SERVER_MAX_ITEMS * sizeof(FmtItemSt));
    BYTE *data = (BYTE *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, TQ3K_READ_DATA_ROOM);
    short result = -1;
    if (!hdr || !items || !data) {
        QvSetLastError(ZS_MSG_NO_MEMORY);
    } else if (Retry(read, printerPath, hdr, items, data) == 0) {
        result = WriteZolFmtFileVerFnSW(fmtPath, hdr, items, data, FMT_VER_4) == 0 ? 0 : -1;
    }
    if (hdr) HeapFree(GetProcessHeap(), 0, hdr);
    if (items) HeapFree(GetProcessHeap(), 0, items);
    if (data) HeapFree(GetProcessHeap(), 0, data);
    return result;
}

} // namespace

short ReadTq3KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode)
{
    // The printer type picks the font conversions and is stored in the header; ReadTq7KFmtFnSW
    // passes PRT_TYPE_TQ7000 instead.
    return ReadForm(printerPath, hdr, items, data, mode, PRT_TYPE_TQ3000A);
}

short ReadTq7KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode)
{
    return ReadForm(printerPath, hdr, items, data, mode, PRT_TYPE_TQ7000);
}

short ReadTq3KFmtRetryFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    return Retry(ReadTq3KFmtFnSW, printerPath, hdr, items, data);
}

short ReadTq7KFmtRetryFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data)
{
    return Retry(ReadTq7KFmtFnSW, printerPath, hdr, items, data);
}

// Both conversions share Convert and differ only in the reader they pass.
short ConvertTq3KtoZolFmtFnSW(const char *printerPath, const char *fmtPath)
{
    return Convert(ReadTq3KFmtFnSW, printerPath, fmtPath);
}

short ConvertTq7KtoZolFmtFnSW(const char *printerPath, const char *fmtPath)
{
    return Convert(ReadTq7KFmtFnSW, printerPath, fmtPath);
}
