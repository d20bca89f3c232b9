// The symbology table: for every symbology code the drawer takes, how its
// data is readied, its encoder and painter (or the maker that makes the
// GS1 DataBar pictures whole), the text that goes with its bars, and its
// ways with check methods, blanks, the text band and the EAN/UPC family's
// long bars.
#include "bcint.h"
#include <string.h>

namespace {

// ---- Data readied for the encoder ----------------------------------------

// The data as it lies; no control string.
bool ReadyAsIs(DrwBarJobSt *job)
{
    job->control = "";
    return true;
}

// A zero-terminated copy: Code 128 keeps the caller's data as it is, and
// the DataBar maker takes the data as a string.
bool ReadyCopy(DrwBarJobSt *job)
{
    job->copy.assign((const char *)job->work, (size_t)job->n);
    job->work = (const BYTE *)job->copy.c_str();
    return true;
}

// GS1-128's code-set escapes made from its application identifiers; the
// escapes come from the data, not from a control string.
bool ReadyGs1(DrwBarJobSt *job)
{
    if (job->n >= GS1_PREPARE_BYTES) return false;
    char gs1[GS1_PREPARE_BYTES];
    memcpy(gs1, job->work, (size_t)job->n);
    gs1[job->n] = '\0';
    int prepared = DrwPrepareGs1FnI(gs1);
    if (prepared < 0) return false;
    job->copy.assign(gs1, (size_t)prepared);
    job->work = (const BYTE *)job->copy.c_str();
    job->n = prepared;
    job->control = "";
    return true;
}

// ---- Encoders and painters in the table's shapes --------------------------

template <int (*Encode)(BarcodeItemSt *, const BYTE *, int, BYTE *)>
int EncodeBars(BarcodeItemSt *item, DrwBarJobSt *job)
{
    return Encode(item, job->work, job->n, job->elements);
}

int EncodeCode128(BarcodeItemSt *item, DrwBarJobSt *job)
{
    return DrwEncodeCode128(item, job->work, job->n, job->control, job->elements, &job->shown);
}

// Painters without the long bars of the EAN/UPC family.
template <void (*Paint)(const BarcodeItemSt *, const BYTE *, const DrwBarPainter &)>
void PaintBars(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p, bool, bool)
{
    Paint(item, elements, p);
}

// ---- The text with the bars ----------------------------------------------

// The EAN/UPC family: the digits as encoded, check digits included.
std::string DigitsAsEncoded(const BarcodeItemSt *, const DrwBarJobSt &job)
{
    std::string text;
    for (int i = 0; i < job.count; i++) text += (char)('0' + job.elements[i]);
    return text;
}

// The data with the check character the encoder made: before a stop
// character the data ends with, or appended.
std::string DataWithCheck(const BarcodeItemSt *item, const DrwBarJobSt &job)
{
    std::string text((const char *)job.work, (size_t)job.n);
    const BarTextBytesSt *t = BarTextBytesOf((BYTE *)job.elements, job.count);
    if ((item->dwFlags & BCF_CHECK) && t->check) {
        if (t->stop && !text.empty() && text.back() == t->stop) text.insert(text.size() - 1, 1, t->check);
        else text += t->check;
    }
    return text;
}

// Code 128 and GS1-128: the text the encoder gave, escapes taken out.
std::string TextShown(const BarcodeItemSt *, const DrwBarJobSt &job)
{
    return job.shown;
}

// GS1 DataBar: the data as given to the maker.
std::string DataAsGiven(const BarcodeItemSt *, const DrwBarJobSt &job)
{
    return std::string((const char *)job.work, (size_t)job.n);
}

// ---- The table ------------------------------------------------------------

constexpr BYTE kChecked = SYM_TEXT_BAND | SYM_WRITE_BACK;

constexpr DrwSymbologySt kCode39 = {ReadyAsIs, EncodeBars<DrwEncodeCode39>, PaintBars<DrwPaintCode39>, nullptr,
                                    DataWithCheck, kChecked | SYM_CHECK_METHOD, SYM_NO_FALLBACK};
constexpr DrwSymbologySt kTwoOfFive = {ReadyAsIs, EncodeBars<DrwEncodeTwoOfFive>, PaintBars<DrwPaintTwoOfFive>,
                                       nullptr, DataWithCheck, kChecked | SYM_CHECK_METHOD, SYM_NO_FALLBACK};
constexpr DrwSymbologySt kNw7 = {ReadyAsIs, EncodeBars<DrwEncodeNw7>, PaintBars<DrwPaintNw7>, nullptr,
                                 DataWithCheck, kChecked | SYM_CHECK_METHOD, SYM_NO_FALLBACK};
constexpr DrwSymbologySt kEan = {ReadyAsIs, EncodeBars<DrwEncodeEan>, DrwPaintEan, nullptr, DigitsAsEncoded,
                                 kChecked | SYM_LONG_BARS, SYM_NO_FALLBACK};
// EAN-13: data it refuses is tried as EAN-8.
constexpr DrwSymbologySt kEan13 = {ReadyAsIs, EncodeBars<DrwEncodeEan>, DrwPaintEan, nullptr, DigitsAsEncoded,
                                   kChecked | SYM_LONG_BARS, BT_EAN8};
constexpr DrwSymbologySt kCode128 = {ReadyCopy, EncodeCode128, PaintBars<DrwPaintCode128>, nullptr, TextShown,
                                     SYM_TERMINATED | SYM_TEXT_BAND, SYM_NO_FALLBACK};
constexpr DrwSymbologySt kGs1128 = {ReadyGs1, EncodeCode128, PaintBars<DrwPaintCode128>, nullptr, TextShown,
                                    SYM_TERMINATED | SYM_TEXT_BAND, SYM_NO_FALLBACK};
// The customer barcode: always trimmed, no text band.
constexpr DrwSymbologySt kPostal = {ReadyAsIs, EncodeBars<DrwEncodePostal>, PaintBars<DrwPaintPostal>, nullptr,
                                    DataWithCheck, SYM_ALWAYS_TRIM | SYM_WRITE_BACK, SYM_NO_FALLBACK};
// GS1 DataBar: the maker makes the picture; no text band.
constexpr DrwSymbologySt kDataBar = {ReadyCopy, nullptr, nullptr, DrwDataBarBitmapFnHB, DataAsGiven, 0,
                                     SYM_NO_FALLBACK};

// By symbology code; code 14 has no symbology.
constexpr const DrwSymbologySt *kByCode[] = {
    /* BT_CODE39 */ &kCode39,           /* BT_ITF */ &kTwoOfFive,
    /* BT_EAN8 */ &kEan,                /* BT_EAN13 */ &kEan13,
    /* BT_UPCA */ &kEan,                /* BT_NW7 */ &kNw7,
    /* BT_EAN13_PRICE4 */ &kEan,        /* BT_EAN13_PRICE5 */ &kEan,
    /* BT_CODE128 */ &kCode128,         /* BT_MATRIX2OF5 */ &kTwoOfFive,
    /* BT_POST */ &kPostal,             /* BT_2OF5_ORDERED */ &kTwoOfFive,
    /* BT_GS1_128 */ &kGs1128,          /* BT_EAN13_INNER_CD */ &kEan,
    /* 14 */ nullptr,                   /* BT_DATABAR */ &kDataBar,
    /* BT_DATABAR_ALT */ &kDataBar,     /* BT_DATABAR_STACKED */ &kDataBar,
    /* BT_DATABAR_STACKED_OMNI */ &kDataBar, /* BT_DATABAR_LIMITED */ &kDataBar,
    /* BT_DATABAR_EXPANDED */ &kDataBar,
};
static_assert(sizeof kByCode / sizeof kByCode[0] == BT_DATABAR_EXPANDED + 1, "an entry for every symbology code");

}  // namespace

const DrwSymbologySt *DrwSymbologyOf(int type)
{
    return type >= 0 && type < (int)(sizeof kByCode / sizeof kByCode[0]) ? kByCode[type] : nullptr;
}
