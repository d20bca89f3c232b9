/*
 * Tests the conversion of format files to printer type 9 and the GS1 and item-reference helpers it
 * relies on. Helpers write a source format, run MigrateFmtToType9FnSW on it, and read the output
 * back through Migrated. Migrated reads the output as a 1024-byte header, one 16-byte entry per
 * item, then the data area. An item body's position is its entry's u32 at 8 plus the end of the
 * entry table, and its length is the entry's u16 at 6. Other tests call the lower-level steps (AI
 * table lookup, part parsing, reference lookup, header settings move) on bytes built in memory.
 */
#include "boxwatch.h"
#include "convert/fmtfileio.h"
#include "convert/migrate9.h"
#include "msgids.h"
#include "outsidefolder.h"
#include "storefixture.h"
#include "tqdrw/fontcat.h"
#include "tqlib.h"
#include <cstring>
#include <fstream>

namespace {

// A text-like body: face, magnification, then the value behind offset 128.
std::string TextBody(const std::string &face, unsigned pct = 100, const std::string &value = "",
                     unsigned flags = 0)
{
    // Fixed 128-byte head: flags as u32 at 0, face name at 12, the magnification in both u16s at
    // 56 and 58, and the value's length as u16 at 66, so the value is appended starting at offset
    // 128.
    std::string b(128, '\0');
    PutU32(b, 0, flags);
    PutText(b, 12, face);
    PutU16(b, 56, pct);
    PutU16(b, 58, pct);
    PutU16(b, 66, (unsigned)value.size());
    return b + value;
}

// Packs each number as a two-byte u16 in order, so Refs({2, 4}) is four bytes; the migration tests
// read item references in this form.
std::string Refs(std::initializer_list<unsigned> numbers)
{
    std::string r;
    for (unsigned n : numbers) {
        std::string two(2, '\0');
        PutU16(two, 0, n);
        r += two;
    }
    return r;
}

// Example: with Count() 9 and an entry whose u32 at 8 is 100, Body() starts at 1024 + 16 * 9 + 100
// = 1268.
struct Migrated {
    std::string bytes;
    unsigned Count() const { return GetU16(bytes, 2); }
    std::string Entry(unsigned i) const { return bytes.substr(1024 + 16 * i, 16); }
    unsigned Kind(unsigned i) const { return (BYTE)Entry(i)[0]; }
    std::string Body(unsigned i) const
    {
        std::string e = Entry(i);
        return bytes.substr(1024 + 16 * Count() + GetU32(e, 8), GetU16(e, 6));
    }
};

// Returns the migration's result, 0 on success and -1 on refusal in these tests; the output is
// read into out only on success and only when out is given.
short Migrate(ScratchDir &dir, const FmtBytes &f, Migrated *out, const char *name = "out.fmt")
{
    EXPECT_TRUE(WriteBytes(dir.file("in.fmt"), f.Bytes()));
    short r = MigrateFmtToType9FnSW(dir.file("in.fmt").c_str(), dir.file(name).c_str());
    if (r == 0 && out) {
        EXPECT_TRUE(ReadBytes(dir.file(name), &out->bytes));
    }
    return r;
}

const char kRoman[] = "Plain 10";

// A type-3 format: hidden database fields at 1 and 3, the end marker at 4,
// a join before it naming both fields and the item behind the marker, and a
// text behind the marker taking its value from item 6.
FmtBytes HiddenFields(unsigned type = 3)
{
    // The u16 at 86 holds the index of the end-marker item; tests without a marker put 0xFFFF
    // there. References in item values are item numbers counted from 1: 2 and 4 name the fields at
    // indexes 1 and 3, and 7 names index 6.
    FmtBytes f('3', type);
    PutU16(f.header, 86, 4);
    f.Item(ITEM_KIND_TEXT, TextBody(kRoman, 100, "A"));                                  // 0
    f.Item(ITEM_KIND_DBFIELD | ITEM_SRC_DBCOLUMN, TextBody(kRoman, 100, "F1"), 0x81);    // 1
    f.Item(ITEM_KIND_TEXT | ITEM_SRC_JOIN, TextBody(kRoman, 100, Refs({2, 4, 7, 0, 0, 900}))); // 2
    f.Item(ITEM_KIND_DBFIELD | ITEM_SRC_DBCOLUMN, TextBody(kRoman, 100, "F3"), 0x82);    // 3
    f.Item(ITEM_KIND_END, "");                                                          // 4
    f.Item(ITEM_KIND_TEXT | ITEM_SRC_ITEM, TextBody(kRoman, 100, Refs({7})));           // 5
    f.Item(ITEM_KIND_TEXT, TextBody(kRoman, 100, "B"));                                  // 6
    return f;
}

} // namespace

TEST(Gs1AiTable, TellingRowsAndLookups)
{
    struct Row {
        DWORD ai;
        unsigned total, flags;
        std::vector<std::pair<unsigned, unsigned>> comps;
    };
    const Row rows[] = {
        {0, 20, 0x01, {{1, 1}, {7, 1}, {9, 1}}},  {1, 16, 0x01, {{1, 1}, {12, 1}}},
        {2, 16, 0, {{14, 1}}},                    {10, 22, 0x10, {{20, 10}}},
        {11, 8, 0, {{6, 1}}},                     {30, 10, 0x10, {{8, 2}}},
        {3100, 10, 0, {{6, 1}}},                  {3910, 25, 0x10, {{3, 1}, {18, 2}}},
        {7001, 17, 0, {{4, 1}, {2, 1}, {7, 1}}},  {8003, 34, 0x10, {{1, 1}, {12, 1}, {16, 10}}},
        {99, 32, 0x10, {{30, 10}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ai);
        // For each row, the lookup must find the AI, and the row must match the expected total
        // length, flags and per-component character count and type; unused component slots must be
        // zeroed.
        int i = FindGs1AiFnI(r.ai);
        ASSERT_GE(i, 0);
        const Gs1AiTableSt &t = g_Gs1AiTable[i];
        EXPECT_EQ(t.wMaxLength, r.total);
        EXPECT_EQ(t.wFlags, r.flags);
        ASSERT_EQ(t.dwComponents, r.comps.size());
        for (size_t k = 0; k < GS1AI_MAX_COMPONENTS; k++) {
            if (k < r.comps.size()) {
                EXPECT_EQ(t.comp[k].wChars, r.comps[k].first);
                EXPECT_EQ(t.comp[k].wCharType, r.comps[k].second);
            } else {
                EXPECT_EQ(t.comp[k].wChars, 0);
                EXPECT_EQ(t.comp[k].szLabel[0], 0);
            }
        }
    }
    // The order of the table, and the decimal-digit AIs found by any n.
    EXPECT_EQ(FindGs1AiFnI(0), 0);
    EXPECT_EQ(FindGs1AiFnI(99), GS1AI_RECORDS - 1);
    // AIs such as 3100 and 3930 stand for a run whose last digit varies, so any last digit finds
    // the same row.
    EXPECT_EQ(FindGs1AiFnI(3103), FindGs1AiFnI(3100));
    EXPECT_EQ(FindGs1AiFnI(3939), FindGs1AiFnI(3930));
    EXPECT_EQ(FindGs1AiFnI(3100), 18);
    for (DWORD unknown : {3940u, 3u, 8019u, 7040u, 100u}) EXPECT_EQ(FindGs1AiFnI(unknown), -1) << unknown;
    // Rows are compared only when their AIs have the same number of decimal digits, because the
    // table is ordered by length block first.
    for (int i = 1; i < GS1AI_RECORDS; i++) {
        // Sorted within each block of equal AI length, as the table lists them.
        const Gs1AiTableSt &a = g_Gs1AiTable[i - 1], &b = g_Gs1AiTable[i];
        if (std::to_string(a.dwAi).size() == std::to_string(b.dwAi).size()) {
            EXPECT_LT(a.dwAi, b.dwAi) << i;
        }
    }

    // The dump that the outside check reads.
    std::ofstream dump(OutsideFolder("gs1_out") + "gs1ai.bin", std::ios::binary | std::ios::trunc);
    // Writes the whole table as raw bytes, in memory layout, with nothing converted.
    dump.write((const char *)g_Gs1AiTable, sizeof g_Gs1AiTable);
    ASSERT_TRUE(dump.good());
}

TEST(Gs1Parts, ComponentLengthsAndBounds)
{
    // AI 8003: three components, of types 0, 4 and 1.
    std::string part = std::string("8003") + '\0';
    // A part is the AI in ASCII, a NUL, then for each component a flag byte, a length byte and
    // that component's data.
    part += std::string("\x00\x01", 2) + "0";
    part += std::string("\x40\x00", 2) + "12";
    // The flag 0x10 makes the component 20 bytes long whatever its length byte says (see the table
    // below), so 20 digits follow instead of 5.
    part += std::string("\x10\x05", 2) + std::string(20, '9');
    Gs1PartSt p;
    ParseGs1PartFnV((const BYTE *)part.data(), (DWORD)part.size(), &p);
    ASSERT_EQ(p.iAiIndex, FindGs1AiFnI(8003));
    EXPECT_EQ(p.nComponents, 3);
    // 5 bytes of AI and NUL, plus 2 + 1, 2 + 2 and 2 + 20, gives 34, the whole string.
    EXPECT_EQ(p.dwPartLength, part.size());
    BYTE got[32];
    EXPECT_EQ(CopyGs1PartDataFnI((const BYTE *)part.data(), &p, 1, got, sizeof got), 2);
    EXPECT_EQ(std::string((char *)got, 2), "12");
    // The third component is 20 bytes, more than the 10-byte buffer offered, so the copy is
    // refused.
    EXPECT_EQ(CopyGs1PartDataFnI((const BYTE *)part.data(), &p, 2, got, 10), -1);

    // One byte short of the last component's data, an unknown AI, no NUL.
    ParseGs1PartFnV((const BYTE *)part.data(), (DWORD)part.size() - 1, &p);
    EXPECT_EQ(p.iAiIndex, -1);
    EXPECT_EQ(p.dwPartLength, 0u);
    ParseGs1PartFnV((const BYTE *)"8019\0\0\0", 7, &p);
    EXPECT_EQ(p.iAiIndex, -1);
    // The AI digits with no NUL after them.
    ParseGs1PartFnV((const BYTE *)"8003", 4, &p);
    EXPECT_EQ(p.iAiIndex, -1);

    // Expected component lengths for pairs of flag byte and length byte; some flags fix the
    // length, while the others take it from the length byte.
    const struct { BYTE flag, length; int want; } lengths[] = {
        {0x00, 7, 7}, {0x10, 7, 20}, {0x30, 0, 20}, {0x40, 9, 2}, {0x50, 9, 0}, {0x8F, 3, 3},
    };
    for (auto &l : lengths) EXPECT_EQ(GetGs1PartLengthFnI(l.flag, l.length), l.want) << (int)l.flag;
}

TEST(MigrateType9, ItemReferencesByKindAndPrinterType)
{
    // Each case gives one item's printer type, kind, body size and body bytes 69 to 71. It expects
    // the number of references GetItemRefsFnUW reports and where in the body the first one sits.
    // For example, a join with a 140-byte body has (140 - 128) / 2 = 6 references at 128.
    const struct {
        WORD type;
        BYTE kindSrc;
        size_t size;
        BYTE b69, b70, b71;
        WORD count;
        DWORD at;
    } cases[] = {
        {9, ITEM_KIND_QUANTITY, 128, 2, 2, 2, 2, 83},
        {9, ITEM_KIND_QUANTITY, 128, 2, 2, 0, 1, 83},
        {9, ITEM_KIND_QUANTITY, 128, 2, 0, 2, 1, 85},
        {9, ITEM_KIND_QUANTITY, 128, 2, 3, 3, 0, 0},
        {8, ITEM_KIND_QUANTITY, 128, 1, 2, 0, 1, 83},
        {9, ITEM_KIND_PRTVALUE, 128, 0, 0, 0, 2, 73},
        {9, ITEM_KIND_IFTEXT, 128, 0, 0, 0, 2, 4},
        {9, ITEM_KIND_TEXT | ITEM_SRC_JOIN, 140, 0, 0, 0, 6, 128},
        {9, ITEM_KIND_QR | ITEM_SRC_JOIN, 136, 0, 0, 0, 24, 64},
        {9, ITEM_KIND_QR | ITEM_SRC_JOIN, 135, 0, 0, 0, 6, 64},
        {9, ITEM_KIND_CALC | ITEM_SRC_ITEM, 132, 0, 0, 1, 1, 76},
        {9, ITEM_KIND_CALC | ITEM_SRC_ITEM, 132, 0, 0, 2, 1, 78},
        {9, ITEM_KIND_SERIAL | ITEM_SRC_ITEM, 132, 0, 0, 3, 2, 76},
        {9, ITEM_KIND_CALC | ITEM_SRC_ITEM, 132, 0, 0, 0, 0, 0},
        {9, ITEM_KIND_TEXT | ITEM_SRC_ITEM, 130, 0, 0, 0, 1, 128},
        {9, ITEM_KIND_TEXT, 140, 0, 0, 0, 0, 0},
        {3, ITEM_KIND_CALC | ITEM_SRC_ITEM, 132, 0, 0, 2, 1, 130},
        {3, ITEM_KIND_CALC | ITEM_SRC_ITEM, 132, 0, 0, 3, 2, 128},
        {3, ITEM_KIND_PRTVALUE, 128, 0, 0, 0, 0, 0},
        {3, ITEM_KIND_LINK | ITEM_SRC_ITEM, 64, 0, 0, 0, 1, 0},
        {3, ITEM_KIND_QUANTITY, 128, 2, 2, 2, 0, 0},
        {3, ITEM_KIND_TEXT | ITEM_SRC_JOIN, 139, 0, 0, 0, 0, 0},   // six numbers do not fit
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " kind " << (int)c.kindSrc << " size " << c.size);
        FmtHeaderSt hdr = {};
        hdr.wPrtType = c.type;
        hdr.wItemCount = 2;
        std::vector<BYTE> data(512);
        FmtItemSt items[2] = {};
        items[1].bKindSrc = c.kindSrc;
        items[1].wBodySize = (uint16_t)c.size;
        // The body starts 16 bytes into the zeroed data area, and dwDataSize covers exactly that
        // body, so any reference beyond the body size falls outside the data.
        items[1].dwBodyOffset = 16;
        hdr.dwDataSize = 16 + (DWORD)c.size;
        data[16 + 69] = c.b69;
        data[16 + 70] = c.b70;
        data[16 + 71] = c.b71;
        WORD *refs = nullptr;
        EXPECT_EQ(GetItemRefsFnUW(1, &refs, &hdr, items, data.data()), c.count);
        if (c.count) {
            // refs must point into the caller's data buffer, not into a copy.
            EXPECT_EQ((BYTE *)refs - data.data(), (ptrdiff_t)(16 + c.at));
        }
    }
}

TEST(MigrateType9, HeaderSettingsMove)
{
    FmtHeaderSt hdr;
    // Filling with 0x77 shows which bytes the move clears and which it leaves untouched.
    memset(&hdr, 0x77, sizeof hdr);
    BYTE *h = (BYTE *)&hdr;
    h[964] = 0x11;
    for (int k = 0; k < 11; k++) {
        h[965 + 2 * k] = (BYTE)(0x20 + k);
        h[966 + 2 * k] = (BYTE)(0xA0 + k);
    }
    h[987] = 0x05;  // pairs 0 and 2 are u16 values, the others two bytes
    h[988] = 0x04;  // and pair 10
    h[989] = 0x42;
    // The source block is bytes 964 to 989. The byte at 964 goes to 703, the byte at 989 to u16
    // 854, and each of the 11 byte pairs at 965 + 2k goes to the two u16s at 704 + 4k and 706 +
    // 4k. Bits in 987 and 988 choose whether a pair moves as one u16.
    MigrateHeaderSettingsFnV(&hdr);
    std::string s((char *)h, 1024);
    EXPECT_EQ(h[703], 0x11);
    EXPECT_EQ(GetU16(s, 854), 0x42u);
    for (int k = 0; k < 11; k++) {
        SCOPED_TRACE(k);
        unsigned lo = 0x20 + k, hi = 0xA0 + k;
        if (k == 0 || k == 2 || k == 10) {
            EXPECT_EQ(h[824 + k], 0x80);
            // Example for pair 0: lo 0x20 and hi 0xA0 become u16 0xA020 at 704 with 0 at 706, and
            // byte 824 is set to 0x80.
            EXPECT_EQ(GetU16(s, 704 + 4 * k), lo | hi << 8);
            EXPECT_EQ(GetU16(s, 706 + 4 * k), 0u);
        } else {
            EXPECT_EQ(h[824 + k], 0);
            EXPECT_EQ(GetU16(s, 704 + 4 * k), lo);
            EXPECT_EQ(GetU16(s, 706 + 4 * k), hi);
        }
    }
    // The rest of the block is cleared; bytes outside it stay.
    EXPECT_EQ(h[760], 0);
    EXPECT_EQ(h[853], 0);
    EXPECT_EQ(h[702], 0x77);
    EXPECT_EQ(h[856], 0x77);
}

TEST(MigrateType9, HiddenFieldsBecomeQuantityItemsAndReferencesFollow)
{
    BoxWatch watch;
    ScratchDir dir;
    FmtBytes f = HiddenFields();
    Migrated m;
    ASSERT_EQ(Migrate(dir, f, &m), 0);
    EXPECT_EQ(m.bytes[0], 'F');
    EXPECT_EQ(m.bytes[1], '4');
    EXPECT_EQ(GetU16(m.bytes, 856), 9u);
    EXPECT_EQ(GetU16(m.bytes, 868), 463u);
    ASSERT_EQ(m.Count(), 9u);
    // The end marker moves from index 4 to 6 because the two quantity items are inserted before
    // it; the header entry is read as signed.
    EXPECT_EQ((int16_t)GetU16(m.bytes, 86), 6);
    EXPECT_EQ(GetU32(m.bytes, 4), m.bytes.size());
    // The stated size is the header, nine 16-byte entries and the data size held as u32 at 32.
    EXPECT_EQ(GetU32(m.bytes, 4), 1024 + 16 * 9 + GetU32(m.bytes, 32));

    // The hidden fields stay in place as unprinted database texts.
    for (unsigned i : {1u, 3u}) {
        EXPECT_EQ(m.Kind(i), (unsigned)(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN)) << i;
        EXPECT_EQ(GetU16(m.Entry(i), 2) & ITEM_FLAG_PRINT, 0u) << i;
        EXPECT_EQ(m.Entry(i)[1], 0) << i;
    }
    // One quantity item per field before the end marker, reading its field.
    const struct { unsigned slot, field; } quantities[] = {{4, 2}, {5, 4}};
    for (auto &q : quantities) {
        SCOPED_TRACE(q.slot);
        EXPECT_EQ(m.Kind(q.slot), (unsigned)(ITEM_KIND_QUANTITY | ITEM_SRC_PRINTER));
        std::string b = m.Body(q.slot);
        ASSERT_EQ(b.size(), 128u);
        // Fixed operand bytes of a migrated quantity; the u16 at 85 is the field's item number
        // counted from 1.
        EXPECT_EQ(b.substr(69, 4), std::string("\x02\x03\x02\x02", 4));
        EXPECT_EQ(b[74], 2);
        EXPECT_EQ(GetU16(b, 85), q.field);
        EXPECT_EQ(b[96], 9);
    }
    EXPECT_EQ(m.Kind(6), (unsigned)ITEM_KIND_END);

    // The join names the quantity items instead of the fields, the moved
    // item by its new number; numbers past the count stay.
    EXPECT_EQ(m.Body(2).substr(128, 12), Refs({5, 6, 9, 0, 0, 900}));
    // Behind the marker the reference follows the move.
    EXPECT_EQ(m.Body(7).substr(128, 2), Refs({9}));
    EXPECT_EQ(m.Body(8).substr(128, 1), "B");
}

TEST(MigrateType9, RulesPerKind)
{
    BoxWatch watch;
    ScratchDir dir;
    FmtBytes f('3', 1);
    // 0xFFFF with no end item: no marker, so no quantity items are inserted and references are not
    // renumbered.
    PutU16(f.header, 86, 0xFFFF);
    std::string calc = TextBody(kRoman, 100, Refs({1, 2}));
    // Reference-lookup cases for printer type 9 with this kind give 1 at 76 when byte 71 is 1; the
    // check below shows the migration sets it to 3 with the references left in place.
    calc[71] = 1;
    f.Item(ITEM_KIND_CALC | ITEM_SRC_ITEM, calc);                 // 0
    std::string qty = TextBody(kRoman);
    qty[69] = 7;
    f.Item(ITEM_KIND_QUANTITY, qty);                              // 1
    std::string prt = TextBody(kRoman);
    prt[68] = 9;
    f.Item(ITEM_KIND_PRTVALUE, prt);                              // 2
    f.Item(ITEM_KIND_FUNC, std::string(40, 'x'));                 // 3 emptied
    std::string pitched = TextBody(kRoman);
    PutU16(pitched, 60, 5);
    f.Item(ITEM_KIND_TEXT, pitched);                              // 4
    f.Item(ITEM_KIND_TEXT, TextBody("標準２４×２４", 100, "", TXF_BOLD)); // 5
    f.Item(ITEM_KIND_TEXT, TextBody(kRoman, 100, "", TXF_BOLD));   // 6
    f.Item(ITEM_KIND_LINE, std::string(24, 'L'));                 // 7
    Migrated m;
    ASSERT_EQ(Migrate(dir, f, &m), 0);
    ASSERT_EQ(m.Count(), 8u);

    std::string b = m.Body(0);
    EXPECT_EQ(b[71], 3);
    EXPECT_EQ(b.substr(76, 4), Refs({1, 2}));
    // No hidden field and no end marker: the quantity keeps its bytes.
    EXPECT_EQ(m.Body(1)[69], 7);
    // A printer value's byte 68 is rewritten, here from 9 to 3.
    EXPECT_EQ(m.Body(2)[68], 3);
    // The function item is emptied: kind 0, an all-zero entry and no body.
    EXPECT_EQ(m.Kind(3), 0u);
    EXPECT_EQ(m.Entry(3), std::string(16, '\0'));
    // A nonzero u16 at 60 and bold on a kanji face both set bit 0 of byte 94; bold on the roman
    // face does not.
    EXPECT_EQ(m.Body(4)[94] & 1, 1);
    EXPECT_EQ(m.Body(5)[94] & 1, 1);   // bold kanji
    EXPECT_EQ(m.Body(6)[94] & 1, 0);   // bold roman
    EXPECT_EQ(m.Body(7), std::string(24, 'L'));
    // Bodies packed without the emptied one.
    EXPECT_EQ(GetU32(m.Entry(4), 8), GetU32(m.Entry(2), 8) + 128);

    // With an end marker before it, a quantity gets the printer's operands.
    FmtBytes g('3', 1);
    PutU16(g.header, 86, 0);
    g.Item(ITEM_KIND_END, "");
    g.Item(ITEM_KIND_QUANTITY, qty);
    ASSERT_EQ(Migrate(dir, g, &m, "g.fmt"), 0);
    std::string q = m.Body(1);
    // With the end marker at index 0, the quantity behind it gets the fixed operands checked here
    // in place of its own byte 69.
    EXPECT_EQ(q.substr(69, 3), std::string("\x02\x00\x00", 3));
    EXPECT_EQ(q.substr(73, 10), std::string("\x04\x04\x01\x00\x00\x00\x01\x00\x00\x00", 10));
}

TEST(MigrateType9, Fonts)
{
    // Expected v2 name of the OCRB face, produced by the same renaming the migration is expected
    // to apply for some printer types.
    char v2[64] = "OCRB-Standard 10";
    ASSERT_TRUE(RmFontNameV1ToV2(v2));
    const struct {
        unsigned type;
        const char *face;
        unsigned pct;
        const char *wantFace;
        unsigned wantPct;
    } cases[] = {
        {0, kRoman, 100, kRoman, 150},
        {0, "OCRB-Standard 10", 100, v2, 150},
        {1, "OCRB-Standard 10", 100, v2, 100},
        {4, "OCRB-Standard 10", 100, "OCRB-Standard 10", 100},
        {7, "OCRB-Standard 10", 100, "OCRB-Standard 10", 100},
        {1, "標準３２×３２", 100, "標準１５×１５", 200},
        {3, "標準３２×３２", 100, "標準１５×１５", 300},
        {4, "標準１６×１６", 100, "標準１５×１５", 100},
        {7, "ゴシック２３×２３", 120, "標準２３×２３", 120},
        {2, "ゴシック５３×５４", 101, "標準５３×５４", 152},
        {1, "標準１５×１５", 100, "標準１５×１５", 100},
    };
    BoxWatch watch;
    ScratchDir dir;
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.face) + " type " + std::to_string(c.type));
        FmtBytes f('3', c.type);
        PutU16(f.header, 86, 0xFFFF);
        f.Item(ITEM_KIND_TEXT, TextBody(c.face, c.pct));
        Migrated m;
        ASSERT_EQ(Migrate(dir, f, &m), 0);
        std::string b = m.Body(0);
        // The migrated face is read as a C string at body offset 12, and both magnification fields
        // must change together.
        EXPECT_STREQ(b.c_str() + 12, c.wantFace);
        EXPECT_EQ(GetU16(b, 56), c.wantPct);
        EXPECT_EQ(GetU16(b, 58), c.wantPct);
    }
}

TEST(MigrateType9, Gs1ReserveBehindBarcodeBodies)
{
    // A GS1-128 body whose value holds AI 10 (one component of type 4) and
    // AI 8003 (types 4, 4, 0): three bytes kept free; an unknown AI none.
    auto barcode = [](const std::string &part1, const std::string &part2) {
        // Byte 16 of the 64-byte head is set to 12, and the value structure follows at 64. In its
        // 14-byte header, byte 2 and the u16 at 3 place the first part at 14, and byte 5 and the
        // u16 at 6 place an optional second part.
        std::string body(64, '\0');
        body[16] = 12;
        std::string gs(14, '\0');
        gs[2] = 1;
        PutU16(gs, 3, 14);
        gs += part1;
        if (!part2.empty()) {
            gs[5] = 1;
            PutU16(gs, 6, (unsigned)gs.size());
            gs += part2;
        }
        // The u16 at 0 states the whole structure's length. The cut-short case keeps this stated
        // length while losing bytes, so the parts cannot be read and nothing is reserved.
        PutU16(gs, 0, (unsigned)gs.size());
        return body + gs;
    };
    std::string ai10 = std::string("10\0\x40\x00", 5) + "AB";
    std::string ai8003 = std::string("8003\0", 5) + std::string("\x40\x00", 2) + "12" +
                         std::string("\x40\x00", 2) + "34" + std::string("\x00\x03", 2) + "XYZ";
    std::string unknown = std::string("8019\0\x40\x00", 7) + "AB";
    BoxWatch watch;
    ScratchDir dir;
    const struct { std::string body; unsigned reserve; } cases[] = {
        {barcode(ai10, ai8003), 3},
        {barcode(unknown, ""), 0},
        {barcode(ai10, "") .substr(0, 64 + 14 + 3), 0},   // value structure cut short
    };
    for (auto &c : cases) {
        FmtBytes f('3', 1);
        PutU16(f.header, 86, 0xFFFF);
        f.Item(ITEM_KIND_BARCODE, c.body);
        f.Item(ITEM_KIND_LINE, std::string(8, 'L'));
        Migrated m;
        ASSERT_EQ(Migrate(dir, f, &m), 0);
        EXPECT_EQ(GetU16(m.Entry(0), 6), c.body.size());
        // The entry still states the body's own size, but the next body starts after the reserved
        // bytes. For two known AIs that is 3 bytes later.
        EXPECT_EQ(GetU32(m.Entry(1), 8), c.body.size() + c.reserve);
        // The data size counts the reserve and the 8-byte line body.
        EXPECT_EQ(GetU32(m.bytes, 32), c.body.size() + c.reserve + 8);
        EXPECT_EQ(m.Body(1), std::string(8, 'L'));
    }
}

TEST(MigrateType9, EmbeddedPicturesCarriedOver)
{
    BoxWatch watch;
    ScratchDir dir;
    FmtBytes f('3', 1);
    PutU16(f.header, 86, 0xFFFF);
    f.Item(ITEM_KIND_IMAGE, ImageBody("LOGO.BMP", 48, IMF_EMBEDDED));
    f.Item(ITEM_KIND_FUNC, std::string(20, 'x'));
    f.Item(ITEM_KIND_DBFIELD, TextBody(kRoman));
    f.Item(ITEM_KIND_IMAGE, ImageBody("MARK.BMP", 48, IMF_EMBEDDED));
    std::string blocks;
    // Pictures are stored behind the format data as blocks of a u32 length followed by the picture
    // bytes.
    for (const std::string &pic : {std::string("BM-first-picture"), std::string("BM-second")}) {
        std::string len(4, '\0');
        PutU32(len, 0, pic.size());
        blocks += len + pic;
    }
    ASSERT_TRUE(WriteBytes(dir.file("in.fmt"), f.Bytes() + blocks));
    ASSERT_EQ(MigrateFmtToType9FnSW(dir.file("in.fmt").c_str(), dir.file("out.fmt").c_str()), 0);
    Migrated m;
    ASSERT_TRUE(ReadBytes(dir.file("out.fmt"), &m.bytes));
    // Four items, plus one quantity item for the database field, gives five.
    ASSERT_EQ(m.Count(), 5u);
    // The picture blocks stay after the size stated at offset 4, copied byte for byte.
    EXPECT_EQ(GetU32(m.bytes, 4) + blocks.size(), m.bytes.size());
    EXPECT_EQ(m.bytes.substr(GetU32(m.bytes, 4)), blocks);
    for (unsigned i : {0u, 3u}) {
        EXPECT_EQ(m.Kind(i), (unsigned)ITEM_KIND_IMAGE);
        EXPECT_EQ(GetU32(m.Body(i), 0) & IMF_EMBEDDED, (unsigned long)IMF_EMBEDDED);
    }
    EXPECT_EQ(m.Body(3).substr(32, 8), "MARK.BMP");
}

TEST(MigrateType9, SourcesOfTypes8And9)
{
    BoxWatch watch;
    ScratchDir dir;
    FmtBytes nine = HiddenFields(9);
    // A source already of type 9 is reported as success without writing any target.
    EXPECT_EQ(Migrate(dir, nine, nullptr, "nine.fmt"), 0);
    EXPECT_EQ(GetFileAttributesA(dir.file("nine.fmt").c_str()), INVALID_FILE_ATTRIBUTES);

    FmtBytes eight = HiddenFields(8);
    Migrated m;
    ASSERT_EQ(Migrate(dir, eight, &m, "eight.fmt"), 0);
    // For type 8 the items are left unchanged, and only the version byte and the two header u16s
    // are rewritten.
    std::string want = eight.Bytes();
    want[1] = '4';
    PutU16(want, 856, 9);
    PutU16(want, 868, 463);
    EXPECT_EQ(m.bytes, want);
}

TEST(MigrateType9, RefusalsLeaveTheTarget)
{
    BoxWatch watch;
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.file("out.fmt"), "old"));
    auto keepsOld = [&]() {
        std::string got;
        ASSERT_TRUE(ReadBytes(dir.file("out.fmt"), &got));
        EXPECT_EQ(got, "old");
        // A refusal must also remove the temporary file written next to the target.
        EXPECT_EQ(GetFileAttributesA(dir.file("out.fmt.~mg").c_str()), INVALID_FILE_ATTRIBUTES);
    };

    // 499 items, two of them hidden fields: 501 with the quantity items.
    FmtBytes many('3', 1);
    PutU16(many.header, 86, 0xFFFF);
    for (int i = 0; i < 497; i++) many.Item(ITEM_KIND_LINE, "");
    many.Item(ITEM_KIND_DBFIELD, TextBody(kRoman));
    many.Item(ITEM_KIND_DBFIELD, TextBody(kRoman));
    // The two quantity items would raise the item count past what the format allows, so nothing is
    // written.
    EXPECT_EQ(Migrate(dir, many, nullptr), -1);
    EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_OVERFLOW);
    keepsOld();

    // Data that fits until the quantity item's 128 bytes are added.
    FmtBytes full('3', 1);
    PutU16(full.header, 86, 0xFFFF);
    full.Item(ITEM_KIND_DBFIELD, TextBody(kRoman));
    full.Item(ITEM_KIND_LINE, std::string(60000, 'L'));
    full.Item(ITEM_KIND_LINE, std::string(60000, 'L'));
    // The source data totals FMT_MAX_DATA_SIZE - 64 (128 + 60000 + 60000 + the rest), so the
    // 128-byte quantity item exceeds the limit by 64.
    full.Item(ITEM_KIND_LINE, std::string(FMT_MAX_DATA_SIZE - 120000 - 128 - 64, 'L'));
    EXPECT_EQ(Migrate(dir, full, nullptr), -1);
    EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_OVERFLOW);
    keepsOld();

    // A body outside the data area.
    FmtBytes bad('3', 1);
    PutU16(bad.header, 86, 0xFFFF);
    bad.Item(ITEM_KIND_TEXT, TextBody(kRoman));
    // The first item's entry offset, its u32 at 8, is pointed past the end of the data area.
    PutU32(bad.items[0], 8, 4096);
    EXPECT_EQ(Migrate(dir, bad, nullptr), -1);
    EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_BAD_FORMAT_HEADER);
    keepsOld();

    // A target that cannot be written in full keeps the old one.
    ASSERT_TRUE(CreateDirectoryA(dir.file("out.fmt.~mg").c_str(), NULL));
    EXPECT_EQ(Migrate(dir, HiddenFields(), nullptr), -1);
    std::string got;
    ASSERT_TRUE(ReadBytes(dir.file("out.fmt"), &got));
    EXPECT_EQ(got, "old");
    RemoveDirectoryA(dir.file("out.fmt.~mg").c_str());

    // Source and target one file.
    ASSERT_TRUE(WriteBytes(dir.file("same.fmt"), HiddenFields().Bytes()));
    // In-place migration must work: seven items plus two quantity items give a count of 9.
    ASSERT_EQ(MigrateFmtToType9FnSW(dir.file("same.fmt").c_str(), dir.file("same.fmt").c_str()), 0);
    ASSERT_TRUE(ReadBytes(dir.file("same.fmt"), &got));
    EXPECT_EQ(got[1], '4');
    EXPECT_EQ(GetU16(got, 2), 9u);
}
