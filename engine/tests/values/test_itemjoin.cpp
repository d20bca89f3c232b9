// Copied and joined values: copies whole and right parts, continuation
// chains (looping ones included), short joins with GS1-128 identifiers and
// their FNC1 mask, and the long QR join with its separators.
#include "host.h"
#include <string>
#include <vector>
#include "boxwatch.h"
#include "itemfixture.h"

using namespace itemfix;

namespace {

// A body whose design text (at the kind's value offset) holds item numbers.
Body WithItemNumbers(unsigned kind, std::vector<uint16_t> numbers, size_t size = 400)
{
    Body body(size);
    // Numbers go at two-byte steps from the kind's value text offset: {1, 2} puts 1 at that offset
    // and 2 two bytes later, and the rest of the body stays as Body(size) made it.
    size_t at = ValueTextOffsetByKindFnU(kind);
    for (size_t k = 0; k < numbers.size(); k++)
        body.At(at + 2 * k, numbers[k]);
    return body;
}

int Text(MacRecSt *r, uint16_t len, const std::string &value)
{
    // Items are referred to by number, one above the index AddItem returns, so the first text item
    // added to a new record is item 1.
    int i = AddItem(r, ITEM_KIND_TEXT, len);
    Put(r, i, value);
    return i;
}

int Copy(MacRecSt *r, unsigned kind, uint16_t len, uint16_t source, unsigned mode, Body body = Body())
{
    Body b = body;
    // The source item number goes where the copy's kind keeps its value text, and mode becomes the
    // last AddItem argument, which the cases below show selects how much of the source is taken.
    b.At(ValueTextOffsetByKindFnU(kind), source);
    return AddItem(r, kind | ITEM_SRC_ITEM, len, b, (uint16_t)mode);
}

TEST(ItemJoin, CopiesWholeAndRightParts)
{
    // The only difference from the plain Body(128) case below is BCF_CHECK in the header at offset
    // 0, so the two barcode cases isolate the place kept for the check character.
    BarcodeItemSt check = {};
    check.dwFlags = BCF_CHECK;
    Body checkBody(128);
    checkBody.At(0, check);
    // Each case copies item 1: mode 0 takes the left len characters, mode 1 the whole source even
    // past len, and mode 2 the right part (len 3 of ABCDEFGH gives FGH); a source shorter than len
    // is taken whole.
    struct { unsigned kind; uint16_t len; unsigned mode; const char *source; Body body; const char *want; } cases[] = {
        {ITEM_KIND_TEXT, 5, 0, "ABCDEFGH", Body(), "ABCDE"},
        {ITEM_KIND_TEXT, 12, 1, "ABCDEFGH", Body(), "ABCDEFGH"},
        {ITEM_KIND_TEXT, 3, 2, "ABCDEFGH", Body(), "FGH"},
        {ITEM_KIND_BARCODE, 4, 2, "ABCDEFGH", checkBody, "FGH"},    // a place kept for the check character
        {ITEM_KIND_BARCODE, 4, 2, "ABCDEFGH", Body(128), "EFGH"},
        {ITEM_KIND_TEXT, 5, 2, "AB", Body(), "AB"},
        {ITEM_KIND_TEXT, 5, 4, "ABCDEFGH", Body(), "OLD"},          // sub-modes 4 to 15 leave the value
        {ITEM_KIND_TEXT, 5, 15, "ABCDEFGH", Body(), "OLD"},
    };
    for (auto &c : cases) {
        Record r = NewRecord();
        Text(r.get(), 20, c.source);
        int i = Copy(r.get(), c.kind, c.len, 1, c.mode, c.body);
        // OLD is written first so that a mode which leaves the value can be told apart from one
        // that writes a new value.
        Put(r.get(), i, "OLD");
        r->TextItemFnV(i);
        EXPECT_EQ(Value(r.get(), i), c.want) << c.kind << " mode " << c.mode << " length " << c.len;
        EXPECT_TRUE(GuardIntact(r.get(), i));
    }
}

TEST(ItemJoin, CopyOfNoItemShowsItsMessageInEveryPass)
{
    BoxWatch watch;
    Record r = NewRecord();
    Text(r.get(), 20, "X");
    // Source 7 names no item, since the record holds only items 1 and 2; PrintMode is set to 0 to
    // check that the message still comes in that pass.
    int i = Copy(r.get(), ITEM_KIND_TEXT, 5, 7, 0);
    r->PrintMode = 0;
    Put(r.get(), i, "OLD");
    r->TextItemFnV(i);
    EXPECT_EQ(Value(r.get(), i), "");
    // The one copy computed must add exactly one entry to watch.seen.
    EXPECT_EQ(watch.seen.size(), 1u);
}

TEST(ItemJoin, ContinuationChains)
{
    Record r = NewRecord();
    std::string text = "0123456789abcdefghijKLMNO";  // 25 characters in an item of 30
    int x = Text(r.get(), 30, text);
    // a (mode 0) takes bytes 0 to 9 of x; b, c and d each use mode 3 on the copy before them and
    // so continue at offsets 10, 20 and 30 of x.
    int a = Copy(r.get(), ITEM_KIND_TEXT, 10, (uint16_t)(x + 1), 0);
    int b = Copy(r.get(), ITEM_KIND_TEXT, 10, (uint16_t)(a + 1), 3);
    int c = Copy(r.get(), ITEM_KIND_TEXT, 10, (uint16_t)(b + 1), 3);
    int d = Copy(r.get(), ITEM_KIND_TEXT, 10, (uint16_t)(c + 1), 3);   // past the text
    int e = Copy(r.get(), ITEM_KIND_TEXT, 10, (uint16_t)(x + 1), 3);   // X copies nothing
    for (int i : {a, b, c, d, e}) {
        Put(r.get(), i, "OLD");
        r->TextItemFnV(i);
    }
    EXPECT_EQ(Value(r.get(), a), "0123456789");
    EXPECT_EQ(Value(r.get(), b), "abcdefghij");
    // c spans bytes 20 to 29 of the 30-byte item, which holds only 25 characters, so Bytes shows
    // KLMNO followed by five zero bytes.
    EXPECT_EQ(Bytes(r.get(), c), std::string("KLMNO\0\0\0\0\0", 10));
    // d would start at offset 30, the end of x, so nothing is left to copy.
    EXPECT_EQ(Value(r.get(), d), "");
    EXPECT_EQ(Value(r.get(), e), "");
}

TEST(ItemJoin, ContinuationChainsThatComeRoundEndEmpty)
{
    BoxWatch watch;  // an item copying no item says so
    // Item k + 1 gets sources[k] as its source: {2, 1} makes items 1 and 2 continue each other,
    // and {2, 9} ends at a number no item has; every case must end with an empty value instead of
    // looping.
    struct { const char *name; std::vector<uint16_t> sources; std::vector<unsigned> modes; } cases[] = {
        {"two continuing each other", {2, 1}, {3, 3}},
        {"continuing itself", {1}, {3}},
        {"a ring of three", {2, 3, 1}, {3, 3, 3}},
        {"into a ring", {2, 3, 2}, {3, 3, 3}},
        {"to no item", {2, 9}, {3, 3}},
    };
    for (const auto &c : cases) {
        Record r = NewRecord();
        std::vector<int> items;
        for (size_t k = 0; k < c.sources.size(); k++)
            items.push_back(Copy(r.get(), ITEM_KIND_TEXT, 10, c.sources[k], c.modes[k]));
        for (int i : items) {
            Put(r.get(), i, "OLD");
            r->TextItemFnV(i);
            EXPECT_EQ(Value(r.get(), i), "") << c.name << " item " << i;
        }
    }
}

TEST(ItemJoin, ShortJoins)
{
    // Bit k of rawBits marks part k as raw: a raw part is taken at its text length, a plain one at
    // its item length, and the rest is filled with zeros if any part is raw, with spaces
    // otherwise. For 8 and 0x02, part 1 gives 12 and a space, part 2 gives AB, then three zeros
    // follow.
    struct { uint16_t len; unsigned rawBits; std::vector<uint16_t> parts; std::string want; } cases[] = {
        {6, 0x03, {1, 2}, std::string("12AB\0\0", 6)},
        {8, 0x00, {1, 2}, "12 AB   "},
        {8, 0x02, {1, 2}, std::string("12 AB\0\0\0", 8)},
        {4, 0x00, {3, 1}, "ABCD"},                        // the first part fills the item
        {6, 0x01, {3, 1}, "ABCDEF"},
        {6, 0x00, {0, 9, 2, 1000, 1}, "AB 12 "},          // numbers of no item are skipped
        {5, 0x00, {}, "     "},
    };
    for (const auto &c : cases) {
        Record r = NewRecord();
        // Items 1, 2 and 3 hold 12, AB and ABCDEFGHIJ in items of 3, 3 and 20 bytes; part numbers
        // 0, 9 and 1000 in the cases name no item.
        Text(r.get(), 3, "12");
        Text(r.get(), 3, "AB");
        Text(r.get(), 20, "ABCDEFGHIJ");
        int i = AddItem(r.get(), ITEM_KIND_TEXT | ITEM_SRC_JOIN, c.len, WithItemNumbers(ITEM_KIND_TEXT, c.parts),
                        (uint16_t)c.rawBits);
        r->TextItemModeFnV(i);
        EXPECT_EQ(Bytes(r.get(), i), c.want) << c.len << " raw " << c.rawBits;
        EXPECT_TRUE(GuardIntact(r.get(), i));
    }
}

// A GS1-128 barcode joining items 1 and 2 with the identifier list given.
int Gs1Join(MacRecSt *r, uint16_t len, unsigned rawBits, const std::string &ais, std::vector<uint16_t> parts)
{
    // The 300-byte body gets the barcode header at offset 0, the part numbers at the value text
    // offset and the identifier list as text at 200, the same offset set as wControlOffset.
    Body body = WithItemNumbers(ITEM_KIND_BARCODE, parts, 300);
    BarcodeItemSt b = {};
    b.bBarcodeType = 12;
    b.at32.wControlOffset = 200;
    memcpy(&body.b[0], &b, sizeof b);
    // The numbers are written again after the header copy, so they hold even where the value text
    // offset lies inside the copied header.
    for (size_t k = 0; k < parts.size(); k++)
        body.At(ValueTextOffsetByKindFnU(ITEM_KIND_BARCODE) + 2 * k, parts[k]);
    body.Text(200, ais);
    return AddItem(r, ITEM_KIND_BARCODE | ITEM_SRC_JOIN, len, body, (uint16_t)rawBits);
}

TEST(ItemJoin, Gs1JoinsAndTheirMask)
{
    // Each identifier is the text before a '^', and part k is led by (identifier k); the mask has
    // one character per value byte. With both parts raw (0x03) a '^' stands at index 18, just
    // after (01) and the 14 digits of part 1; with only part 2 raw (0x02) there is none.
    struct { const char *ais; unsigned rawBits; const char *p0, *p1; uint16_t len; std::string want, mask; } cases[] = {
        {"01^10^", 0x02, "12345678901234", "ABC", 40, "(01)12345678901234(10)ABC", std::string(25, '0')},
        {"01^10^", 0x03, "12345678901234", "ABC", 40, "(01)12345678901234(10)ABC",
         std::string(18, '0') + "^" + std::string(6, '0')},
        {"01^10^", 0x03, "1234^1", "ABC", 40, "(01)1234^1(10)ABC", std::string(17, '0')},  // an FNC1 already given
        {"01^", 0x00, "12345678901234", "ABC", 40, "(01)12345678901234ABC", std::string(21, '0')},
        {"01^10", 0x00, "1", "A", 40, "(01)1A", std::string(8, '0')},             // after the last '^': no identifier
        {"01^^", 0x02, "1", "", 40, "(01)1", std::string(5, '0')},                 // empty identifier, empty part
        {"01^10^", 0x03, "12345678901234", "ABC", 20, "(01)12345678901234(1", std::string(18, '0') + "^0"},
    };
    for (const auto &c : cases) {
        Record r = NewRecord();
        // Part 1's item is exactly as long as its text, so a plain first part brings no trailing
        // spaces; part 2's item is 3 bytes.
        Text(r.get(), (uint16_t)strlen(c.p0), c.p0);
        Text(r.get(), 3, c.p1);
        int i = Gs1Join(r.get(), c.len, c.rawBits, c.ais, {1, 2});
        r->TextItemModeFnV(i);
        std::string value = Value(r.get(), i);
        if (!(c.rawBits & 3))  // filled with spaces when no part is raw
            value.erase(value.find_last_not_of(' ') + 1);
        EXPECT_EQ(value, c.want) << c.ais << " raw " << c.rawBits;
        // For 01^10 with parts 1 and A, the untrimmed value is (01)1A plus the two spaces of A's
        // 3-byte item, which is why that mask has 8 characters.
        EXPECT_EQ(std::string(r->Fnc1Mask[i]), c.mask) << c.ais << " raw " << c.rawBits;
    }
    // A raw part that is itself a GS1-128 barcode brings its own mask.
    Record r = NewRecord();
    Text(r.get(), 3, "A");
    int inner = Gs1Join(r.get(), 30, 0x00, "17^", {1});
    r->TextItemModeFnV(inner);
    // The inner mask is overwritten after its value is computed, so the outer mask can only match
    // it if it is taken from the inner item.
    strcpy(r->Fnc1Mask[inner], "0000^00");
    // The outer join has an empty identifier list and one raw part, the inner item.
    int outer = Gs1Join(r.get(), 60, 0x01, "", {(uint16_t)(inner + 1)});
    r->TextItemModeFnV(outer);
    EXPECT_STREQ(r->Fnc1Mask[outer], "0000^00");
}

TEST(ItemJoin, Gs1MaskStaysWithinItsSpace)
{
    Record r = NewRecord();
    // Three copies of the 400-character part plus the (01) prefix come to more than the 1000-byte
    // item holds.
    std::string part(400, '7');
    int p = AddItem(r.get(), ITEM_KIND_TEXT, 400);
    Put(r.get(), p, part);
    int i = Gs1Join(r.get(), 1000, 0x01, "01^", {1, 1, 1});
    r->TextItemModeFnV(i);
    EXPECT_EQ(Value(r.get(), i).size(), 1000u);
    // The mask stops at MAC_FNC1_MASK - 1 characters, which leaves its last byte for the
    // terminator; strnlen keeps the check inside the array.
    EXPECT_EQ(strnlen(r->Fnc1Mask[i], MAC_FNC1_MASK), (size_t)MAC_FNC1_MASK - 1);
    EXPECT_TRUE(GuardIntact(r.get(), i));
}

// A QR item joining in the long form: numbers, then a flag byte a part.
int LongJoin(MacRecSt *r, uint16_t len, std::vector<std::pair<uint16_t, uint8_t>> parts)
{
    Body body(300);
    // The number slots take 48 bytes from the value text offset, room for 24 two-byte numbers, and
    // flag byte k follows them at offset 48 + k.
    size_t at = ValueTextOffsetByKindFnU(ITEM_KIND_QR);
    for (size_t k = 0; k < parts.size(); k++) {
        body.At(at + 2 * k, parts[k].first);
        body.At(at + 48 + k, parts[k].second);
    }
    return AddItem(r, ITEM_KIND_QR | ITEM_SRC_JOIN, len, body);
}

TEST(ItemJoin, LongQrJoins)
{
    const uint8_t raw = 0x20;
    // The 0x20 bit of a flag marks its part raw, and the low bits pick the separator written after
    // that part, e.g. 2 gives CR LF; non-raw parts are taken at their item length. In the second
    // case the 13 bytes of parts and separators are cut at 12, so the last A is lost.
    struct { uint16_t len; std::vector<std::pair<uint16_t, uint8_t>> parts; std::string want; } cases[] = {
        {8, {{1, raw | 2}, {2, raw}}, std::string("A\r\nB\0\0\0\0", 8)},
        {12, {{1, raw | 1}, {2, raw | 3}, {1, raw | 4}, {2, raw | 5}, {1, raw | 6}, {2, raw | 7}, {1, raw | 9}},
         std::string("A B\tA,B\x1E" "A\x1D" "B\x04" "A", 12)},
        {2, {{1, raw | 2}, {2, raw}}, "A\r"},            // separators as far as they fit
        {6, {{1, 2}, {2, 0}}, "A \r\nB "},               // parts at their lengths, spaces after
        {3, {{3, raw}, {1, raw}}, "LON"},
        {4, {{0, raw}, {25, raw}, {2, raw}}, std::string("B\0\0\0", 4)},
    };
    for (const auto &c : cases) {
        Record r = NewRecord();
        // Items 1 to 3 hold A, B and LONGER; numbers 0 and 25 in the last case name no item and
        // are skipped, which leaves B followed by zeros.
        Text(r.get(), 2, "A");
        Text(r.get(), 2, "B");
        Text(r.get(), 10, "LONGER");
        int i = LongJoin(r.get(), c.len, c.parts);
        r->TextItemAltFnV(i);
        EXPECT_EQ(Bytes(r.get(), i), c.want) << c.len;
        EXPECT_TRUE(GuardIntact(r.get(), i));
    }
}

TEST(ItemJoin, PrinterValueCopyKeepsTheWholeSourceValue)
{
    // The value buffer's second part, sized for the source.
    Record s = NewRecord();
    Text(s.get(), 12, "ABCDEFGHIJ");
    // The final argument 12 sizes a second part of the value buffer. The 4-byte value and its
    // terminator take the first 5 bytes, so that part starts at ValuePtr[j] + 5 and holds all ten
    // source characters while the value shows four.
    int j = AddItem(s.get(), ITEM_KIND_PRTVALUE | ITEM_SRC_ITEM, 4, WithItemNumbers(ITEM_KIND_PRTVALUE, {1}), 0, 12);
    s->TextItemFnV(j);
    EXPECT_EQ(Value(s.get(), j), "ABCD");
    EXPECT_STREQ(s->ValuePtr[j] + 5, "ABCDEFGHIJ");
    EXPECT_TRUE(GuardIntact(s.get(), j, 12));
    // Other items have no such part.
    EXPECT_FALSE(s->CopyPrinterValueFnBL(0));
    Record t = NewRecord();
    Text(t.get(), 12, "X");
    int k = AddItem(t.get(), ITEM_KIND_PRTVALUE | ITEM_SRC_JOIN, 4, WithItemNumbers(ITEM_KIND_PRTVALUE, {1}));
    EXPECT_FALSE(t->CopyPrinterValueFnBL(k));
    EXPECT_TRUE(GuardIntact(t.get(), k));
}

}  // namespace
