// The TQ3K and TQ7K format writer: the printer header from the designer
// header, every designer item kind into its printer entry and body, the two
// text-option mappings, and the refusals. Designer bodies are built here at
// their offsets; the files are read back at the offsets of the TQ3K layout.
#include "tq3k_testkit.h"

namespace {

// A byte, word or double word the row expects at an offset of the body
// (or, with header set, of the printer header).
struct Expect {
    // Offset of the value within the printer body, or within the printer header when header is
    // set; the header's offsets are counted from its first byte, not from the file's prefix.
    size_t off;
    // 1 reads a byte and 2 reads a little-endian word; At treats any other width as a double word.
    int width;
    unsigned value;
    // Chosen per entry, so one row can check the body and the header together: the printer-value
    // row checks header byte 91 this way, and the end marker checks header byte 324.
    bool header = false;
};

// One designer item and everything the writer should make of it; TextClassRows writes each row as
// the only item of a fresh designer.
struct TextRow {
    const char *name;
    // Handed unchanged to Designer::Add as the item's kind byte, flag byte and value length; the
    // entry's value length can differ, as in the conditional texts.
    unsigned kindSrc, flags, valueLength;
    // A factory, so a row can capture local data by reference (the joined row uses join) and each
    // run gets a fresh body to write.
    std::function<Bytes()> body;
    // Expected printer kind byte, source byte, entry value length and body size; size is also
    // checked against header word 8, because with one item the data size is that body's size.
    unsigned kind, source, entryLength, size;
    std::vector<Expect> expect;
    // 0 expects a kanji call, 1 and 2 roman calls; the loop also checks that kanji is set only for
    // size kind 0.
    int sizeKind;        // of the font call; -1: no call
};

// Reads the expected width at e.off. A double word is two words, low first: the bytes 'R', '5',
// 'X', 'Y' at 37 read as 0x59583552.
unsigned At(const Bytes &b, const Expect &e)
{
    if (e.width == 1) return Get8(b, e.off);
    if (e.width == 2) return Get16(b, e.off);
    return Get16(b, e.off) | Get16(b, e.off + 2) << 16;
}

// A text body with value length 10 and the date fields at 68 to 87. The date, time and
// shifted-date rows start from it and override single bytes, e.g. 77 for time and 71 for the kanji
// time style.
Bytes DateBody(unsigned flags)
{
    Bytes b = TextBody(flags, 10);
    // CallerDataChanges shows that the writer clears this byte in the caller's date and
    // shifted-date bodies.
    Put8(b, 68, 3);          // option bits: dates send none
    Put8(b, 70, 5);          // composition
    Put8(b, 71, 0x0F);       // style
    Put8(b, 72, 2);          // month/day leading zero
    Put8(b, 73, 7);          // order
    Put8(b, 74, 6);          // month style
    Put8(b, 76, 1);          // year leading zero
    Put8(b, 78, 1);          // AM/PM
    // The year, as a word; every date row expects 2000 at body 32.
    Put16(b, 79, 2000);
    // The kanji date rows expect this text, as a double word, at body 37.
    PutTextZ(b, 81, "R5XY");
    Put8(b, 85, 0x55);
    Put8(b, 86, 0x66);
    Put8(b, 87, 0x77);
    return b;
}

} // namespace

// Each test writes to OUT.TQF in its own scratch directory; the font-call record is shared by all
// writes, so it starts empty.
class Tq3KWrite : public testing::Test {
protected:
    // FontCalls() keeps growing across writes; clearing it makes the counts in each test refer to
    // that test only.
    void SetUp() override { FontCalls().clear(); }
    ScratchDir dir_{"tq3kw"};
    std::string path_ = dir_.file("OUT.TQF");
};

// Every text-class row, the links' neighbours aside: kind byte with its
// print bit, source, value length, body size and the fields of the body.
TEST_F(Tq3KWrite, TextClassRows)
{
    // Six words, 1 to 6; the joined row expects word 1 at body 48 and word 6 at 58, so the list is
    // copied into the body unchanged.
    const Bytes join("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00", 12);
    // Rows with size 0 expect no body and, except the joined and look-up ones, no font call; the
    // last two rows show kinds that the writer turns into an empty entry of kind 0.
    std::vector<TextRow> rows = {
        {"roman text, fixed value", 0x01, 0x80, 3, [] { return TextBody(0, 3, "ABC"); },
         0x21, 0x00, 3, 52, {{48, 1, 'A'}, {50, 1, 'C'}, {16, 2, 3}, {0, 1, 0x52}}, 1},
        {"kanji text, database slot 2", 0x21, 0xA2, 20, [] { return TextBody(0x02, 4, Bytes("NAME\0", 5)); },
         0xA2, 0x11, 20, 72, {{48, 1, 'N'}, {51, 1, 'E'}, {52, 1, 0}, {2, 1, 0x08}, {0, 1, 0x4B}}, 0},
        {"text joined from items", 0x61, 0x80, 9, [&] { return TextBody(0, 9, join); },
         0x21, 0x20, 9, 60, {{48, 2, 1}, {58, 2, 6}}, 1},
        {"text the printer makes", 0x81, 0x00, 4, [] { return TextBody(0, 4); }, 0x01, 0x30, 4, 48, {}, 1},
        {"text from another item has no body", 0x41, 0x80, 5, [] { return TextBody(0, 5, "3"); },
         0x21, 0x00, 5, 0, {}, -1},
        {"roman mode: second cell size", 0x01, 0xC0, 1, [] { return TextBody(0x20, 1, "X"); },
         0x21, 0x00, 1, 52, {{2, 1, 0x03}}, 2},
        {"roman date", 0x04, 0x80, 10, [] { return DateBody(0); }, 0x27, 0x30, 10, 48,
         {{2, 1, 0}, {32, 2, 2000}, {34, 1, 3}, {35, 1, 3}, {36, 1, 5}, {37, 1, 7}, {38, 1, 2}}, 1},
        {"kanji date", 0x04, 0xA0, 10, [] { return DateBody(0); }, 0xA8, 0x30, 10, 60,
         {{32, 2, 2000}, {34, 1, 1}, {35, 1, 5}, {36, 1, 1}, {37, 4, 0x59583552}}, 0},
        {"roman time", 0x04, 0x80, 10, [] { Bytes b = DateBody(0); Put8(b, 77, 1); return b; },
         0x29, 0x30, 10, 48, {{32, 1, 1}, {33, 1, 1}}, 1},
        {"kanji time", 0x04, 0x20, 10, [] { Bytes b = DateBody(0); Put8(b, 77, 1); Put8(b, 71, 0); return b; },
         0x8A, 0x30, 10, 48, {{32, 1, 1}, {33, 1, 0}}, 0},
        {"roman shifted date, fixed offset", 0x05, 0x80, 12,
         [] { return DateBody(0xC000) + Bytes("-12\0", 4); },
         0x2B, 0x00, 12, 72,
         {{16, 2, 12}, {32, 2, 2000}, {34, 1, 3}, {35, 1, 7}, {36, 1, 5}, {37, 1, 0x0F}, {38, 1, 6},
          {39, 1, 3}, {40, 1, 1}, {42, 1, 0x66}, {43, 1, 0x77}, {44, 1, 0x55}, {48, 2, 0xFFF4}}, 1},
        {"kanji shifted date, offset from an item", 0x45, 0xA0, 12,
         [] { Bytes b = DateBody(0x4000); Put16(b, 128, 7); return b; },
         0xAC, 0x20, 12, 72,
         {{16, 2, 10}, {34, 1, 3}, {35, 1, 5}, {36, 1, 0x0F}, {37, 4, 0x59583552}, {41, 1, 1}, {48, 2, 7}}, 0},
        {"shifted date, offset from a column", 0x25, 0x83, 12,
         [] { return DateBody(0) + Bytes("DAYS\0", 5); }, 0x2B, 0x12, 12, 72, {{48, 4, 0x53594144}}, 1},
        {"shifted date, joined offset is not kept", 0x65, 0x80, 12,
         [] { return DateBody(0) + Bytes("\x05\x00", 2); }, 0x2B, 0x00, 12, 72, {{48, 2, 0}}, 1},
        {"format counter B", 0x87, 0x83, 9, [] { return TextBody(0, 6); }, 0x2F, 0x31, 6, 48,
         {{32, 4, 1000}, {36, 2, 0xFFFE}, {38, 4, 10}, {42, 4, 99999}}, 1},
        {"counter of database slot 2", 0x87, 0x85, 9, [] { return TextBody(0, 6); }, 0x2F, 0x33, 6, 48,
         {{32, 4, 0}}, 1},
        {"global counter", 0x87, 0x01, 9, [] { return TextBody(0, 6); }, 0x0F, 0x30, 6, 48, {}, 1},
        {"calculation with a constant", 0x88, 0x80, 9,
         [] {
             // Flags 0xA000, value length 8 and the constant text "123456". The row expects the
             // text at body 48 to 53 with a NUL at 56, byte 70 at 32, byte 69 at 33, and the
             // double word from 76 at body 37 unchanged.
             Bytes b = TextBody(0xA000, 8, "123456");
             Put8(b, 69, 3);
             Put8(b, 70, 2);
             Put8(b, 73, 3);
             Put8(b, 74, 1);
             Put32(b, 76, 0x11223344);
             return b;
         },
         0x32, 0x30, 8, 64,
         {{2, 1, 0x0C}, {32, 1, 2}, {33, 1, 3}, {34, 1, 5}, {35, 1, 1}, {36, 1, 0}, {37, 4, 0x11223344},
          {48, 1, '1'}, {53, 1, '6'}, {56, 1, 0}}, 1},
        {"calculation of items", 0x88, 0x80, 9,
         [] { Bytes b = TextBody(0, 8); Put8(b, 70, 0); Put16(b, 128, 3); return b; }, 0x32, 0x30, 8, 48,
         {{32, 1, 1}}, 1},
        {"serial number", 0x89, 0x80, 9,
         [] { Bytes b = TextBody(0, 5); Put32(b, 132, 0x1234); Put32(b, 136, 0xFFFFFFFE); return b; },
         0x2E, 0x30, 5, 48, {{32, 2, 0xFFFE}, {34, 2, 0x1234}}, 1},
        {"running total", 0x8A, 0x80, 9,
         [] { Bytes b = TextBody(0, 7); Put8(b, 69, 0x0D); Put8(b, 70, 1); Put16(b, 128, 7); return b; },
         0x31, 0x30, 7, 48, {{2, 1, 0x04}, {32, 2, 7}, {34, 1, 5}}, 1},
        {"quantity of a field name and an item", 0x8B, 0x80, 9,
         [] {
             // A field name with a "1:" prefix. The row expects bytes 69 to 72 in order at body 32
             // to 35, the name at 48 without its prefix and NUL-ended at 54, body 38 as 1 and the
             // word at 85 at body 68.
             Bytes b = TextBody(0, 4, Bytes("1:WEIGHT\0", 9));
             Put8(b, 69, 9);
             Put8(b, 70, 1);
             Put8(b, 71, 2);
             Put8(b, 72, 0x33);
             Put16(b, 85, 0x0102);
             return b;
         },
         0x2D, 0x30, 4, 72,
         {{32, 1, 9}, {33, 1, 1}, {34, 1, 2}, {35, 1, 0x33}, {36, 1, 20}, {37, 1, 2}, {38, 1, 1},
          {48, 4, 0x47494557}, {54, 1, 0}, {68, 2, 0x0102}}, 1},
        {"quantity of a number and nothing", 0x8B, 0x80, 9,
         [] { Bytes b = TextBody(0, 4); Put8(b, 70, 0); Put8(b, 71, 3); Put32(b, 75, 500); return b; },
         0x2D, 0x30, 4, 52, {{36, 1, 4}, {37, 1, 0}, {48, 4, 500}}, 1},
        {"quantity: two field names", 0x8B, 0x80, 9,
         [] {
             // Two prefixed names back to back; the second lands at body 68 and the body grows to
             // 88 bytes, with the first name at 48 and body 38 holding 2.
             Bytes b = TextBody(0, 4, Bytes("2:A\0" "7:BB\0", 9));
             Put8(b, 70, 1);
             Put8(b, 71, 1);
             return b;
         },
         0x2D, 0x30, 4, 88, {{38, 1, 2}, {39, 1, 0}, {48, 1, 'A'}, {68, 2, 0x4242}}, 1},
        {"roman look-up", 0x8D, 0x80, 9,
         [] {
             // Word 128 goes to body 32 and word 69 to body 34; the reference " SALE " at 161
             // comes out as "0:SALE" with a NUL at 54: trimmed and given a drive prefix, as the
             // header's database references are.
             Bytes b = TextBody(0, 8);
             Put16(b, 128, 4);
             Put16(b, 69, 0x0203);
             PutTextZ(b, 161, " SALE ");
             return b;
         },
         0x34, 0x20, 8, 72, {{32, 2, 4}, {34, 2, 0x0203}, {48, 4, 0x41533A30}, {52, 2, 0x454C}, {54, 1, 0}}, 1},
        {"kanji look-up", 0x8D, 0x20, 9, [] { Bytes b = TextBody(0, 8); PutTextZ(b, 161, "2:KEY"); return b; },
         0x95, 0x20, 8, 72, {{48, 4, 0x454B3A32}}, 0},
        {"printer value", 0x93, 0x80, 9,
         [] {
             // Byte 68 is not kept in the body: the row expects it in header byte 91. Bytes 69 and
             // 70 go to 32 and 33, the double word at 73 to 34 and byte 77 to 38.
             Bytes b = TextBody(0, 3);
             Put8(b, 68, 4);
             Put8(b, 69, 1);
             Put8(b, 70, 2);
             Put8(b, 71, 2);
             Put32(b, 73, 0xAABBCCDD);
             Put8(b, 77, 9);
             return b;
         },
         0x30, 0x30, 3, 48,
         {{2, 1, 0x08}, {32, 1, 1}, {33, 1, 2}, {34, 4, 0xAABBCCDD}, {38, 1, 9}, {91, 1, 4, true}}, 1},
        {"conditional text", 0x1E, 0x00, 0,
         [] {
             // A 24-byte fixed part followed by three NUL-ended strings: an empty first operand,
             // "XY" and "RESULT". The row expects "XY" at 24 and the result at 52, and value
             // length 6, which is the result's length, in the entry and in body word 0.
             Bytes b(24, '\0');
             Put16(b, 0, 0x4000 | 0x2000 | 0x0100 | 12);
             // With an empty first operand the row expects this 5 in body word 4, where the
             // two-text case puts its first operand instead.
             Put16(b, 4, 5);
             return b + Bytes("\0XY\0RESULT\0", 11);
         },
         0x19, 0x30, 6, 60,
         {{0, 2, 6}, {2, 1, 2}, {3, 1, 1}, {4, 2, 5}, {44, 1, 0}, {24, 2, 0x5958}, {26, 1, 0}, {45, 1, 1},
          {46, 1, 2}, {47, 1, 1}, {48, 1, 1}, {49, 1, 0}, {50, 1, 0}, {52, 4, 0x55534552}, {58, 1, 0}}, -1},
        {"conditional text of two texts", 0x1E, 0x00, 0,
         [] {
             // Operands "ABC" and "DE" and result "OK": the row expects them at body 4, 24 and 52,
             // and value length 2 from the result's length.
             Bytes b(24, '\0');
             Put16(b, 0, 0x8000 | 0x0800 | 0x0003 | 24);
             return b + Bytes("ABC\0DE\0OK\0", 10);
         },
         0x19, 0x30, 2, 56,
         {{0, 2, 2}, {3, 1, 0}, {4, 4, 0x00434241}, {24, 4, 0x00004544}, {44, 1, 1}, {45, 1, 1}, {46, 1, 5},
          {47, 1, 0}, {49, 1, 1}, {50, 1, 1}, {52, 2, 0x4B4F}}, -1},
        {"end marker", 0x1F, 0x00, 0, [] { return Bytes(); }, 0xFF, 0x00, 0, 0, {{324, 1, 0x80, true}}, -1},
        {"empty entry of a printer value source", 0x80, 0x80, 5, [] { return Bytes(); },
         0x00, 0x20, 0, 0, {}, -1},
        {"kind without printer counterpart", 0x1A, 0x80, 5, [] { return Bytes(64, 'x'); },
         0x00, 0x00, 0, 0, {}, -1},
    };
    // Each row gets its own designer. Counter 1 is preset so that the format-counter row can find
    // 1000, the step -2 as 0xFFFE, 10 and 99999 at body 32, 36, 38 and 42.
    for (const TextRow &r : rows) {
        SCOPED_TRACE(r.name);
        FontCalls().clear();
        Designer d;
        d.hdr.counters.lValue[1] = 1000;
        d.hdr.counters.lStep[1] = -2;
        d.hdr.counters.lMin[1] = 10;
        d.hdr.counters.lMax[1] = 99999;
        // r.body() is called here, so each row builds its body afresh.
        d.Add(r.kindSrc, r.flags, r.valueLength, r.body());
        Tq3KFile f;
        // WriteDesigner returns 0 on success and reads the written file back into f; on failure
        // the message is the last error.
        ASSERT_EQ(WriteDesigner(d, path_, &f), 0) << QvGetLastError();
        // Even the end marker and the kinds with no printer counterpart keep their entry, so each
        // row has exactly one.
        ASSERT_EQ(f.Count(), 1u);
        EXPECT_EQ(f.Kind(0), r.kind);
        EXPECT_EQ(f.Source(0), r.source);
        EXPECT_EQ(f.ValueLength(0), r.entryLength);
        EXPECT_EQ(f.Size(0), r.size);
        EXPECT_EQ(f.H(8, 2), r.size);
        Bytes body = f.Body(0);
        for (const Expect &e : r.expect) {
            // The body is dumped in hex on failure so that neighbouring offsets can be seen.
            if (e.header) EXPECT_EQ(f.H(e.off, e.width), e.value) << "header offset " << e.off;
            else EXPECT_EQ(At(body, e), e.value) << "body offset " << e.off << "\n" << Hex(body);
        }
        // A row without a font call must not leave any call; a row with one must leave exactly
        // one, for printer type 8.
        if (r.sizeKind < 0) {
            EXPECT_TRUE(FontCalls().empty());
        } else {
            ASSERT_EQ(FontCalls().size(), 1u);
            EXPECT_EQ(FontCalls()[0].type, 8u);
            EXPECT_EQ(FontCalls()[0].sizeKind, (unsigned)r.sizeKind);
            EXPECT_EQ(FontCalls()[0].kanji, r.sizeKind == 0);
        }
    }
}

// The two option mappings, from the designer text body to head bytes 1, 2,
// 22 to 27.
TEST_F(Tq3KWrite, TextOptionMappings)
{
    // Inputs are the designer text fields set below plus the roman mode and designer kind; dir to
    // layout are the expected head fields.
    struct {
        const char *name;
        bool kanji;
        unsigned flags, direction, prtOptions, charsPerLine, optionByte;
        int romanMode, designerKind;
        unsigned dir, options, cut, ext, extWord, layout;
    } cases[] = {
        {"roman plain", false, 0, 5, 0, 0, 0, 0, ITEM_KIND_TEXT, 1, 0x00, 0, 0, 2, 0},
        {"roman background, mode bit, option bits", false, 0x20 | 0x08, 2, 0, 0, 3, 1, ITEM_KIND_TEXT,
         2, 0x0F, 2, 0, 2, 0},
        {"roman cut modes", false, 0x10, 0, 0x200, 0, 0, 0, ITEM_KIND_TEXT, 0, 0, 4, 0, 0, 0},
        {"roman cut mode 3", false, 0x0C, 0, 0, 0, 0, 0, ITEM_KIND_TEXT, 0, 0, 3, 0, 2, 0},
        {"roman box mode, lines of characters", false, 0x80, 0, 0x001 | 0x400 | 0x100 | 0x0E | 0x10 | 0x80, 0x40C,
         0, 0, ITEM_KIND_TEXT, 0, 0x30, 0, 2, 0x1F, 0x400C},
        {"roman box mode, box from the size", false, 0, 3, 0x001 | 0x20 | 0x200, 0, 0, 0, ITEM_KIND_TEXT,
         3, 0, 0, 0, 0, 0x8000},
        {"roman without box mode keeps bold out", false, 0x80, 0, 0x400 | 0x10, 5, 0, 0, ITEM_KIND_TEXT,
         0, 0, 0, 0, 2, 0},
        {"total's option byte", false, 0, 0, 0, 0, 0x200, 0, ITEM_KIND_TOTAL, 0, 0x08, 0, 0, 2, 0},
        {"kanji double", true, 0x02 | 0x20 | 0x40 | 0x80, 1, 0, 0, 3, 0, ITEM_KIND_TEXT, 1, 0x08, 0, 0, 2, 0},
        {"kanji box mode", true, 0x20 | 0x40 | 0x80, 0, 0x001 | 0x30 | 0x400, 0, 0, 0, ITEM_KIND_TEXT,
         0, 0x07, 0, 0, 2, 0x8000},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses value length 9, which the head's wLength must carry through unchanged.
        Bytes b = TextBody(c.flags, 9);
        Put16(b, 46, c.direction);
        Put16(b, 94, c.prtOptions);
        Put16(b, 64, c.charsPerLine);
        // The option byte: byte 68, 70 for totals.
        Put8(b, 68, c.optionByte & 0xFF);
        Put8(b, 70, c.optionByte >> 8);
        TextItemSt t;
        // The body's first sizeof(TextItemSt) bytes are taken as the designer text record, so the
        // offsets written above address its fields.
        memcpy(&t, b.data(), sizeof t);
        TqTextHeadSt head;
        // 0xEE marks every byte the mapping does not write, so a field left untouched fails its
        // check instead of passing as zero.
        memset(&head, 0xEE, sizeof head);
        // The kanji mapping takes no roman mode and no designer kind.
        if (c.kanji) KjTextOptsToTq3KFnV(&t, &head);
        else RmTextOptsToTq3KFnI(&t, &head, c.romanMode, c.designerKind);
        EXPECT_EQ(head.bDirection, c.dir);
        EXPECT_EQ(head.bOptions, c.options);
        EXPECT_EQ(head.bCutMode, c.cut);
        EXPECT_EQ(head.bExtOption, c.ext);
        EXPECT_EQ(head.wExtOptions, c.extWord);
        EXPECT_EQ(head.wLayout, c.layout);
        EXPECT_EQ(head.wLength, 9u);
    }
}

// The header: sizes in whole millimetres, offsets in dots with y negated,
// references in drive-prefixed form (trimmed in the caller's header), the
// carried bytes and the print flags.
TEST_F(Tq3KWrite, Header)
{
    Designer d;
    // Sizes are in tenths of a millimetre and are cut to whole millimetres: 1234 becomes 123 in
    // header word 10, 605 becomes 60, and 995 becomes 99, not 100.
    d.hdr.wLabelWidth = 1234;
    d.hdr.wLabelLength = 605;
    d.hdr.wSide84 = 995;
    // Offsets go to dots at 1.2 per tenth of a millimetre: 25 becomes 30 in word 16, and 50
    // becomes 60, stored negated in word 18.
    d.hdr.sOffsetX = 25;
    d.hdr.sOffsetY = 50;
    d.hdr.sEndItem = 1;
    // Leading and trailing spaces are trimmed and "0:" is added to a name without a drive;
    // "1:STOCK" already has one and is kept as is. Each reference fills 23 bytes, padded with
    // NULs.
    strcpy(d.hdr.v4.szDbsFile12[0], "  SALE.DBS ");
    strcpy(d.hdr.v4.szDbsFile12[1], "1:STOCK");
    // The third slot's field is 103 bytes; the printer block follows it.
    memset(d.hdr.v4.szDbsFile3, 0, sizeof d.hdr.v4.szDbsFile3);
    strcpy(d.hdr.v4.szDbsFile3, "X");
    // Values 1 to 152 make any shift of the printer block visible; the block is expected at header
    // 171 to 322.
    for (int i = 0; i < 152; i++) d.hdr.v4.bPrtBlock[i] = (uint8_t)(i + 1);
    d.hdr.v4.bPrtSetting855 = 0xA5;
    // dwPrtValue is filled as 16 bytes, which are expected in the same order at header 122 to 137.
    for (int i = 0; i < 16; i++) ((uint8_t *)d.hdr.dwPrtValue)[i] = (uint8_t)(0x40 + i);
    d.hdr.sPrtValue25 = 0x5150;
    d.hdr.bPrtValue27 = 0x52;
    for (int i = 0; i < 20; i++) d.hdr.tq3k.bPrtBlock990[i] = (uint8_t)(0x80 + i);
    d.hdr.sPrtSetting1010 = 0x9594;
    d.hdr.bPrtSetting1012 = 0x96;
    d.hdr.bPrtSetting858 = 0x11;
    d.hdr.bPrtSetting860 = 0x12;
    d.hdr.sPrtSetting862 = -300;
    d.hdr.bPrtSetting868 = 0x13;
    d.hdr.bPrtSetting869 = 0x14;
    d.hdr.bPrtSetting963 = 0x15;
    // Bit 0x1000 makes header byte 119 one; the low byte is remapped as PrintFlagByte shows, so
    // 0x40 and 0x02 become 0x02 and 0x08.
    d.hdr.wPrintFlags = 0x1000 | 0x42;
    d.Add(0x03, 0, 0, Bytes(64, '\0'));
    // The end marker's entry sets header byte 324 to 0x80.
    d.Add(0x1F, 0, 0, "");

    Tq3KFile f;
    ASSERT_EQ(WriteDesigner(d, path_, &f), 0) << QvGetLastError();
    // Header words 4, 6 and 8 are the header size, the item count and the data size; the box body
    // of 64 designer bytes takes 32.
    EXPECT_EQ(f.H(0, 2), 0xFFFFu);
    EXPECT_EQ(f.H(2), 2u);
    EXPECT_EQ(f.H(3), 4u);
    EXPECT_EQ(f.H(4, 2), 352u);
    EXPECT_EQ(f.H(6, 2), 2u);
    EXPECT_EQ(f.H(8, 2), 32u);
    EXPECT_EQ(f.H(10, 2), 123u);
    EXPECT_EQ(f.H(12, 2), 60u);
    EXPECT_EQ(f.H(14, 2), 99u);
    EXPECT_EQ(f.H(16, 2), 30u);
    EXPECT_EQ(f.H(18, 2), (unsigned)(uint16_t)-60);
    EXPECT_EQ(f.file.substr(20, 23), Bytes("0:SALE.DBS").append(13, '\0'));
    EXPECT_EQ(f.file.substr(43, 23), Bytes("1:STOCK").append(16, '\0'));
    EXPECT_EQ(f.file.substr(66, 23), Bytes("0:X").append(20, '\0'));
    EXPECT_EQ(f.H(89, 2), 1u);
    EXPECT_EQ(f.H(91), 0x15u);
    for (int i = 0; i < 20; i++) EXPECT_EQ(f.H(92 + i), 0x80u + i);
    EXPECT_EQ(f.H(112, 2), 0x9594u);
    EXPECT_EQ(f.H(114), 0x96u);
    EXPECT_EQ(f.H(115), 0x11u);
    EXPECT_EQ(f.H(116), 0x12u);
    EXPECT_EQ(f.H(118), 0x0Au);           // 0x40 and 0x02 in their places
    EXPECT_EQ(f.H(119), 1u);
    EXPECT_EQ(f.H(120), 0x13u);
    EXPECT_EQ(f.H(121), 0x14u);
    for (int i = 0; i < 16; i++) EXPECT_EQ(f.H(122 + i), 0x40u + i);
    EXPECT_EQ(f.H(138, 2), 0x5150u);
    EXPECT_EQ(f.H(140), 0x52u);
    for (int i = 141; i < 171; i++) EXPECT_EQ(f.H(i), 0u) << i;
    for (int i = 0; i < 152; i++) EXPECT_EQ(f.H(171 + i), (unsigned)(i + 1));
    EXPECT_EQ(f.H(323), 0xA5u);
    EXPECT_EQ(f.H(324), 0x80u);
    EXPECT_EQ(f.H(326, 2), (unsigned)(uint16_t)-300);
    for (int i = 328; i < 352; i++) EXPECT_EQ(f.H(i), 0u) << i;
    // The caller's header: printer type 8 and the trimmed reference.
    EXPECT_EQ(d.hdr.wPrtType, 8u);
    EXPECT_STREQ(d.hdr.v4.szDbsFile12[0], "SALE.DBS");
}

// Code 128 with fixed data: the body is the data, a NUL and the text, 33 +
// data + text bytes rounded up to four; the header's data size follows it.
TEST_F(Tq3KWrite, Code128BodyEndsWithItsText)
{
    // Each size is 33 + 5 data bytes + the text, rounded up to four: 42 and 44 both give 44, and
    // 45 gives 48.
    struct {
        const char *text;
        unsigned size;
    } cases[] = {{"HRI1", 44}, {"HRI123", 44}, {"HRI1234", 48}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Bytes b(64, '\0');
        Put8(b, 16, 8);                      // Code 128
        // Word 18 is the ratio and word 20 the narrow width, as the bar helper of Refusals lays
        // them out.
        Put16(b, 18, 25);
        Put16(b, 20, 250);
        Put16(b, 24, 5);
        // 70 is 64 + 6: the text starts right after the fixed record and the data "12345" with its
        // NUL.
        Put16(b, 32, 70);                    // its text behind "12345\0"
        b += Bytes("12345\0", 6) + c.text + Bytes(1, '\0');
        Designer d;
        d.Add(0x02, 0x80, 5, b);
        Tq3KFile f;
        ASSERT_EQ(WriteDesigner(d, path_, &f), 0) << QvGetLastError();
        EXPECT_EQ(f.Size(0), c.size);
        EXPECT_EQ(f.H(8, 2), c.size);
        Bytes want = Bytes("12345\0", 6) + c.text;
        // The expected tail is the data, a NUL and the text, padded with zeros to the rounded body
        // size.
        want.resize(c.size - 32, '\0');
        Bytes body = f.Body(0);
        // In the printer body the text begins at 38, which is 32 + 5 data bytes + the NUL; word 12
        // holds the text's length.
        EXPECT_EQ(Get8(body, 28), 38u);
        EXPECT_EQ(Get16(body, 12), (unsigned)strlen(c.text));
        EXPECT_EQ(body.substr(32), want);
    }
}

// The print flag byte takes each designer bit to its place.
TEST_F(Tq3KWrite, PrintFlagByte)
{
    // Pairs of designer bit and header bit of byte 118; bits 0x01, 0x04 and 0x80 stay in place,
    // the others move.
    const unsigned map[8][2] = {{0x01, 0x01}, {0x02, 0x08}, {0x04, 0x04}, {0x08, 0x10},
                                {0x10, 0x20}, {0x20, 0x40}, {0x40, 0x02}, {0x80, 0x80}};
    for (auto &m : map) {
        Designer d;
        d.hdr.wPrintFlags = (uint16_t)m[0];
        Tq3KFile f;
        ASSERT_EQ(WriteDesigner(d, path_, &f), 0);
        EXPECT_EQ(f.H(118), m[1]) << m[0];
        // No designer bit here reaches 0x1000, so byte 119 stays zero.
        EXPECT_EQ(f.H(119), 0u);
    }
}

// No items: a bare 352-byte header; the prefix when asked; bodies rounded
// to four bytes with their offsets chained.
TEST_F(Tq3KWrite, LayoutAndPrefix)
{
    Designer empty;
    Tq3KFile f;
    ASSERT_EQ(WriteDesigner(empty, path_, &f), 0);
    // With no items the file is only the 352-byte header, and the data size is zero.
    EXPECT_EQ(f.file.size(), 352u);
    EXPECT_EQ(f.H(8, 2), 0u);

    Designer d;
    d.Add(0x01, 0x80, 49, TextBody(0, 49, Bytes(49, 'a')));
    // A text from another item has no body but keeps its value length 3 in the entry.
    d.Add(0x41, 0x80, 3, TextBody(0, 3, "7"));
    d.Add(0x01, 0x80, 1, TextBody(0, 1, "b"));
    // Printer type 8 with the prefix requested adds 16 bytes in front of the header.
    ASSERT_EQ(WriteDesigner(d, path_, &f, 8, 1), 0);
    EXPECT_EQ(f.file.substr(0, 16), Prefix(8));
    // 48 + 49 characters = 97, rounded up to 100; the next body starts there.
    EXPECT_EQ(f.Size(0), 100u);          // 97 rounded
    EXPECT_EQ(f.Offset(1), 100u);
    EXPECT_EQ(f.Size(1), 0u);
    EXPECT_EQ(f.ValueLength(1), 3u);
    EXPECT_EQ(f.Offset(2), 100u);        // the empty body takes no room
    // 152 bytes of bodies (100 and the third item's 49 rounded to 52) plus 30 bytes after the
    // header.
    EXPECT_EQ(f.file.size(), 16u + 352 + 152 + 30);
    // Byte 97, the first byte of padding after the first body, is zero.
    EXPECT_EQ(Get8(f.file, f.Data() + 97), 0u);
}

// A link takes the value length that its item's entry received; a later
// item has none yet, number 0 none at all.
TEST_F(Tq3KWrite, Links)
{
    // A link body is its item number as a word followed by the NUL-ended name.
    auto link = [](unsigned number, const std::string &name) {
        Bytes b(2, '\0');
        Put16(b, 0, number);
        PutTextZ(b, 2, name);
        return b;
    };
    Designer d;
    // The entry's value length is 7 from the item, not the 3 of its body; the link below must take
    // the 7.
    d.Add(0x01, 0x80, 7, TextBody(0, 3, "ABC"));
    d.Add(0x0E, 0x80, 0, link(1, "FIRST"));
    d.Add(0x0E, 0x80, 0, link(4, "LATER"));
    d.Add(0x01, 0x80, 5, TextBody(0, 3, "DEF"));
    d.Add(0x0E, 0x80, 0, link(0, "NONE"));
    Tq3KFile f;
    ASSERT_EQ(WriteDesigner(d, path_, &f), 0) << QvGetLastError();
    EXPECT_EQ(f.Kind(1), 0x13u);
    EXPECT_EQ(f.Source(1), 0x30u);
    EXPECT_EQ(f.Size(1), 24u);
    EXPECT_EQ(f.ValueLength(1), 7u);
    // The link keeps its number and name at the start of its 24-byte body.
    EXPECT_EQ(f.Body(1).substr(0, 8), Bytes("\x01\x00" "FIRST\0", 8));
    // Item 4 lies after the link, so it has no entry yet when the link is written, and number 0
    // refers to nothing.
    EXPECT_EQ(f.ValueLength(2), 0u);
    EXPECT_EQ(f.ValueLength(4), 0u);
}

// TQ7K: header byte 2 is 0, the prefix names model 9, the caller's header
// and the font conversions get type 9; everything else is the TQ3K file.
TEST_F(Tq3KWrite, Tq7KDifferences)
{
    Designer d3, d7;
    // Both designers get the same text and end marker, so only the printer type differs between
    // the two writes.
    for (Designer *d : {&d3, &d7}) d->Add(0x01, 0x80, 3, TextBody(0, 3, "ABC")).Add(0x1F, 0, 0, "");
    Tq3KFile f3, f7;
    ASSERT_EQ(WriteDesigner(d3, path_, &f3, 8, 1), 0);
    // Cleared so that the single expected call belongs to the TQ7K write.
    FontCalls().clear();
    ASSERT_EQ(WriteDesigner(d7, dir_.file("OUT7.TQF"), &f7, 9, 1), 0);
    EXPECT_EQ(f7.file.substr(0, 16), Prefix(9));
    EXPECT_EQ(f7.H(2), 0u);
    EXPECT_EQ(f7.H(3), 4u);
    ASSERT_EQ(FontCalls().size(), 1u);
    EXPECT_EQ(FontCalls()[0].type, 9u);
    EXPECT_EQ(d7.hdr.wPrtType, 9u);
    Bytes a = f3.file, b = f7.file;
    // The prefix byte 8 and header byte 2 (header starts after the 16-byte prefix) are the only
    // differences; the rest must match byte for byte.
    a[8] = b[8] = 0;
    a[16 + 2] = b[16 + 2] = 0;
    EXPECT_EQ(a, b);
}

// What the writer changes in the caller's data: date and shifted-date
// bodies lose byte 68, PDF417 bodies keep only bit 0x04 of byte 32.
TEST_F(Tq3KWrite, CallerDataChanges)
{
    Designer d;
    d.Add(0x04, 0x80, 10, DateBody(0));
    d.Add(0x05, 0x80, 10, DateBody(0) + Bytes("1\0", 2));
    Bytes pdf(64, '\0');
    Put8(pdf, 32, 0x17);
    Put16(pdf, 20, 250);
    d.Add(0x95, 0x80, 0, pdf);
    // A plain text with byte 68 set shows that only date-class bodies lose that byte in the
    // caller's data.
    d.Add(0x01, 0x80, 3, [] { Bytes b = TextBody(0, 3, "ABC"); Put8(b, 68, 3); return b; }());
    Tq3KFile f;
    ASSERT_EQ(WriteDesigner(d, path_, &f), 0);
    EXPECT_EQ(Get8(d.data, d.items[0].dwBodyOffset + 68), 0u);
    EXPECT_EQ(Get8(d.data, d.items[1].dwBodyOffset + 68), 0u);
    // 0x17 keeps only its bit 0x04 in the caller's PDF417 body.
    EXPECT_EQ(Get8(d.data, d.items[2].dwBodyOffset + 32), 0x04u);
    EXPECT_EQ(Get8(d.data, d.items[3].dwBodyOffset + 68), 3u);
    // The text's caller data keeps 3 at byte 68, but the printer body still carries option bits at
    // byte 2.
    EXPECT_EQ(Get8(f.Body(3), 2), 0x0Cu);   // a text's option bits do go
}

// A body shorter than its record reads as zeros past its end; texts that
// run to the end of the body end there.
TEST_F(Tq3KWrite, ShortBodies)
{
    Designer d;
    Bytes bc(26, '\0');
    // 26 bytes end right after the narrow-width word; every field after it reads as zero.
    Put16(bc, 20, 250);      // narrow width: the last field in the body
    d.Add(0x82, 0x80, 0, bc);
    // Cut at 60 bytes; body word 16, which the text rows take from the body, reads 0 here.
    d.Add(0x81, 0x00, 4, TextBody(0, 4).substr(0, 60));   // text body cut inside its record
    Bytes lookup = TextBody(0, 2);
    // The reference ends with the body, with no NUL; the writer still ends it with a NUL and adds
    // "0:".
    lookup += Bytes(33, '\0') + "AB";                    // reference without NUL at the end
    d.Add(0x8D, 0x80, 2, lookup);
    Tq3KFile f;
    ASSERT_EQ(WriteDesigner(d, path_, &f), 0) << QvGetLastError();
    Bytes b = f.Body(0);
    EXPECT_EQ(Get8(b, 1), 3u);
    EXPECT_EQ(Get16(b, 4), 0u);
    EXPECT_EQ(f.Source(0), 0x30u);
    // Even the short bar body becomes a full 32-byte printer body.
    EXPECT_EQ(f.Size(0), 32u);
    EXPECT_EQ(Get16(f.Body(1), 16), 0u);
    EXPECT_EQ(f.Body(2).substr(48, 5), Bytes("0:AB\0", 5));
}

// Formats that cannot become a printer file: the message, the last error,
// the wait cursor off for 20075, and no file.
TEST_F(Tq3KWrite, Refusals)
{
    // The base name has 21 characters, one more than the name check allows.
    const std::string longName = dir_.file("ABCDEFGHIJKLMNOPQRSTU.TQF");
    struct Case {
        const char *name;
        std::function<void(Designer &)> make;
        UINT error;
        const char *path = nullptr;
    };
    auto text = [](size_t n) { return TextBody(0, (unsigned)n, Bytes(n, 't')); };
    auto bar = [](unsigned code, unsigned narrow, unsigned ratio) {
        Bytes b(64, '\0');
        Put8(b, 16, code);
        Put16(b, 18, ratio);
        Put16(b, 20, narrow);
        return b;
    };
    std::vector<Case> cases = {
        {"a body outside the data area", [](Designer &d) {
             d.Add(0x01, 0x80, 3, TextBody(0, 3, "ABC"));
             // 40 points outside the data area, so the body cannot be found there.
             d.items[0].dwBodyOffset = 40;
         }, 20075},
        {"a database reference beyond 22 characters", [](Designer &d) {
             // 23 characters, one beyond the limit of 22.
             strcpy(d.hdr.v4.szDbsFile12[1], "ABCDEFGHIJKLMNOPQRSTUVW");
         }, 20075},
        {"a picture reference beyond 22 characters", [](Designer &d) {
             d.Add(0x06, 0x80, 0, Bytes(32, '\0') + Bytes("PICTURE-NAME-TOO-LONG.BMP\0", 26));
         }, 20075},
        {"a look-up reference beyond 22 characters", [](Designer &d) {
             Bytes b = TextBody(0, 2);
             PutTextZ(b, 161, "LOOKUP-NAME-TOO-LONG1.DBS");
             d.Add(0x8D, 0x80, 2, b);
         }, 20075},
        {"a column name beyond 20 bytes", [](Designer &d) {
             d.Add(0x21, 0x81, 5, TextBody(0, 5, "COLUMN-NAME-TOO-LONG1"));
         }, 20075},
        {"a link beyond the item count", [](Designer &d) {
             // Number 3 refers past the only item of this designer.
             d.Add(0x0E, 0x80, 0, Bytes("\x03\x00L\0", 4));
         }, 20075},
        {"a conditional-text operand beyond 20 bytes", [](Designer &d) {
             d.Add(0x1E, 0, 0, Bytes(24, '\0') + "OPERAND-OF-21-BYTES-X" + Bytes("\0B\0R\0", 5));
         }, 20075},
        {"a quantity field name beyond 20 bytes", [](Designer &d) {
             Bytes b = TextBody(0, 4, "1:FIELD-NAME-OF-21-BYTES");
             Put8(b, 70, 1);
             d.Add(0x8B, 0x80, 4, b);
         }, 20075},
        {"a Code 128 text offset beyond a byte", [&](Designer &d) {
             Bytes b = bar(8, 250, 25);
             // The text starts at 294, past the 64-byte record and the 230 data bytes, and does
             // not fit in the body's byte.
             Put16(b, 32, 64 + 230);
             d.Add(0x02, 0x80, 230, b + Bytes(230, '1') + "HRI");
         }, 20075},
        {"a module beyond a byte", [&](Designer &d) { d.Add(0x82, 0x80, 0, bar(0, 25000, 25)); }, 20075},
        {"a wide element beyond a byte", [&](Designer &d) { d.Add(0x82, 0x80, 0, bar(0, 1000, 250)); }, 20075},
        {"a GS1 value that does not fit its body", [&](Designer &d) {
             Bytes b = bar(12, 250, 25) + Gs1Value();
             // Four bytes short of what the GS1 value needs.
             d.Add(0x02, 0x80, 0, b.substr(0, b.size() - 4));
         }, 20075},
        {"a fixed day offset beyond 16 bits", [](Designer &d) {
             // Day offsets are signed words (-12 became 0xFFF4 above), and 40000 is above 32767.
             d.Add(0x05, 0x80, 5, DateBody(0) + Bytes("40000\0", 6));
         }, 20075},
        {"printer data beyond 16 bits", [&](Designer &d) {
             // Three bodies of 30000 characters each exceed the 16-bit data size.
             for (int i = 0; i < 3; i++) d.Add(0x01, 0x80, 30000, text(30000));
         }, 20075},
        {"a base name beyond 20 characters", [&](Designer &d) { d.Add(0x1F, 0, 0, ""); }, 20119,
         longName.c_str()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Designer d;
        c.make(d);
        std::string path = c.path ? c.path : path_;
        // Removing the file first makes the FileExists check below prove that this write made no
        // file.
        DeleteFileA(path.c_str());
        // Raising the level once records the starting level to compare against after the write.
        const int levelBefore = SetWaitCursorFnV(1);
        BoxWatch watch;
        EXPECT_EQ(WriteDesigner(d, path, nullptr), -1);
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        // The message must start with the resource text of the expected error; more may follow it.
        EXPECT_EQ(watch.seen[0].text.rfind(ResText(c.error), 0), 0u) << watch.seen[0].text;
        // The base-name refusal does not set the last error, so it is checked only for 20075.
        if (c.error != 20119) {
            EXPECT_EQ(QvGetLastError(), c.error);
        }
        EXPECT_FALSE(FileExists(path));
        // 20075 took the wait cursor away once; the name check leaves it.
        EXPECT_EQ(SetWaitCursorFnV(1), c.error == 20119 ? levelBefore + 1 : levelBefore);
        // Lowers the level back to zero so that the next case starts from the same state.
        while (SetWaitCursorFnV(0) > 0) {
        }
    }
}

// A file that cannot be made leaves the system's error code (the file
// routine shows the system's text).
TEST_F(Tq3KWrite, CreateFailure)
{
    Designer d;
    d.Add(0x1F, 0, 0, "");
    BoxWatch watch;
    EXPECT_EQ(WriteDesigner(d, dir_.file("NO\\SUCH.TQF"), nullptr), -1);
    // The system's error code is left as the last error, not one of the writer's own codes.
    EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(FileExists(dir_.file("NO\\SUCH.TQF")));
}

// The entry points read the FmtFile and write the same file as the writer.
TEST_F(Tq3KWrite, ConvertFromFile)
{
    Designer d;
    Bytes box(64, '\0');
    Put16(box, 8, 100);
    Put16(box, 10, 50);
    // A 100 by 50 box followed by the end marker makes a minimal format that the reader accepts.
    d.Add(0x03, 0x80, 0, box).Add(0x1F, 0, 0, "");
    std::string fmt = dir_.file("IN.FMT");
    ASSERT_TRUE(WriteBytes(fmt, d.File()));
    for (int type : {8, 9}) {
        SCOPED_TRACE(type);
        std::string out = dir_.file("CONV.TQF");
        short r = type == 8 ? ConvertZoltoTq3KFmtFnSW(fmt.c_str(), out.c_str(), 1)
                            : ConvertZoltoTq7KFmtFnSW(fmt.c_str(), out.c_str(), 1);
        ASSERT_EQ(r, 0) << QvGetLastError();
        // A copy, because the writer changes the designer's data (see CallerDataChanges) and d
        // must stay unchanged for the next type.
        Designer again = d;
        Tq3KFile direct, converted;
        ASSERT_EQ(WriteDesigner(again, path_, &direct, (WORD)type, 1), 0);
        ASSERT_TRUE(ReadBytes(out, &converted.file));
        EXPECT_EQ(converted.file, direct.file);
    }
    // A file that is not a designer format: the reader's failure.
    ASSERT_TRUE(WriteBytes(fmt, "not a format"));
    // The reader fails on this file, and the converter reports it as 20077.
    EXPECT_EQ(ConvertZoltoTq3KFmtFnSW(fmt.c_str(), path_.c_str(), 0), -1);
    EXPECT_EQ(QvGetLastError(), 20077u);
}

// A room of limited size is zero, and so is whatever an earlier item wrote
// past the bytes it used.
TEST(Tq3KImageRoom, EarlierBytesDoNotReachTheNextBody)
{
    TImage img(TQFORM_TQ3K);
    DWORD room = 0;
    // Asks for a 16-byte room within the image's data area; room returns the size granted.
    BYTE *body = BeginTqFmtItemWithinFnPUB(img.get(), 16, &room);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(room, 16u);
    // Fills the whole room, although the item ends after 5 bytes.
    memset(body, 0xFF, room);
    ASSERT_EQ(EndTqFmtItemFnSW(img.get(), PKIND_FRAME, 0, 0, 5), 0);
    // The 5 used bytes are rounded up to 8, so the next body starts at 8.
    EXPECT_EQ(img->dwDataSize, 8u);
    body = BeginTqFmtItemWithinFnPUB(img.get(), 4, &room);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(room, 4u);
    // Only the 5 used bytes keep 0xFF; bytes 5 to 23, written by the first item or never written,
    // are zero.
    EXPECT_EQ(Bytes((const char *)img->pData, 24), Bytes("\xFF\xFF\xFF\xFF\xFF", 5) + Bytes(19, '\0'));
}

// Text items through the device-font conversions of the printer type: a
// kanji font by its number of the printer, characters in dots, the anchor
// from the far end of the label; TQ3K and TQ7K alike. A roman item goes
// through as well, without any message.
TEST_F(Tq3KWrite, TextItemsThroughTheDeviceFonts)
{
    // The same checks hold for type 8 (TQ3K) and type 9 (TQ7K).
    for (WORD type : {8, 9}) {
        SCOPED_TRACE(type);
        Designer d;
        d.hdr.wLabelLength = 1000;
        Bytes kanji = TextBody(0, 10, Bytes(10, 'k'));
        // The font is named by its designer text; the printer body gets the printer's own number
        // for it.
        PutTextZ(kanji, 12, "標準２４×２４");
        Put16(kanji, 4, 100);       // x
        Put16(kanji, 6, 200);       // y
        Put16(kanji, 8, 200);       // block width
        Put16(kanji, 10, 80);       // block height
        Put16(kanji, 56, 100);
        Put16(kanji, 58, 200);
        d.Add(0x01, 0xA0, 10, kanji);
        Bytes roman = TextBody(0, 3, "ABC");
        PutTextZ(roman, 12, "R1");
        Put16(roman, 4, 100);
        Put16(roman, 56, 100);
        Put16(roman, 58, 100);
        d.Add(0x01, 0x80, 3, roman);
        BoxWatch watch;
        // The writer entry points are called directly with the caller's header, item array and
        // data, without the prefix.
        ASSERT_EQ(type == 8 ? WriteTq3KFmtFnSW(path_.c_str(), &d.hdr, d.items.data(), (BYTE *)&d.data[0], 0)
                            : WriteTq7KFmtFnSW(path_.c_str(), &d.hdr, d.items.data(), (BYTE *)&d.data[0], 0),
                  0) << QvGetLastError();
        // Neither the kanji nor the roman item may raise a message box.
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        Tq3KFile f;
        ASSERT_TRUE(ReadBytes(path_, &f.file));
        Bytes b = f.Body(0);
        EXPECT_EQ(f.Kind(0), 0xA2u);
        EXPECT_EQ(Get8(b, 0), 4u);          // the printer's number of the font
        // Words 4 and 6 hold the character size in dots from the font.
        EXPECT_EQ(Get16(b, 4), 24u);
        EXPECT_EQ(Get16(b, 6), 48u);
        // x = 100 tenths of a millimetre at 1.2 dots each is 120.
        EXPECT_EQ(Get16(b, 8), 120u);
        EXPECT_EQ(Get16(b, 10), 864u);      // (1000 - 200) x 1.2 less the block height
        EXPECT_EQ(Get16(b, 16), 10u);
        // Block width 200 and height 80 become 240 and 96 dots at the same rate.
        EXPECT_EQ(Get16(b, 18), 240u);
        EXPECT_EQ(Get16(b, 20), 96u);
        EXPECT_EQ(b.substr(48, 10), Bytes(10, 'k'));
        EXPECT_EQ(f.Kind(1), 0x21u);
        EXPECT_EQ(f.Body(1).substr(48, 3), "ABC");
        // The roman item's x = 100 also becomes 120 dots.
        EXPECT_EQ(Get16(f.Body(1), 8), 120u);
    }
}
