/*
 * Tests the reading and writing of TQC2 format files, following the same pattern as the TQ5 tests.
 * Block builds the 32-byte common head that most bodies share. TqC2Header puts a printer type's
 * resolution class and generation into header bytes 2 and 3. TqC2Items supplies one item per kind
 * in a fixed order that later tests index into. The tests check the printer-type marks, an empty
 * format with and without a prefix, a byte-exact round trip of every kind, and the refusal of
 * corrupt files.
 */
#include "tqfmt_testkit.h"

namespace {

// Common block of text-like bodies: font 0, direction 1, flags 2, format 3,
// character size 4 and 6, x 8, y 10, pitch 12, characters 14; value at 32.
Bytes Block(unsigned font, unsigned chars, size_t size = 32)
{
    // Zero-filled, so unset fields are 0. Direction, flags, format, size, position and pitch are
    // fixed; only font and count vary per caller.
    Bytes b(size, '\0');
    Put8(b, 0, font);
    Put8(b, 1, 2);
    Put8(b, 2, 0x01);
    Put8(b, 3, 3);
    Put16(b, 4, 100);
    Put16(b, 6, 100);
    Put16(b, 8, 40);
    Put16(b, 10, 500);
    Put16(b, 12, 1);
    Put16(b, 14, chars);
    return b;
}

Bytes TqC2Header(int printerType)
{
    Bytes h = EmptyHeader(TQFORM_TQC2);
    // The class and generation come from the same functions the first test checks against its
    // table.
    Put8(h, 2, TqC2ResolutionClassFnUB(printerType));
    Put8(h, 3, TqC2GenerationFnUB(printerType));
    return h;
}

std::vector<TItem> TqC2Items()
{
    std::vector<TItem> items;
    Bytes b;

    b = Block(1, 5);           // printed text, fixed, not blank-filled
    // Five bytes at 32 make a 37-byte body, which the index records as 40.
    b += "HELLO";
    items.push_back({0x21, 0x00, 5, b});

    b = Block(0x81, 3);        // kanji text joined from six items
    // Item numbers 1 to 6 go at 32 to 37.
    for (unsigned j = 0; j < 6; j++) Put8(b, 32 + j, j + 1);
    items.push_back({0xA2, 0x20, 0, b});

    b.assign(32, '\0');        // GS1 DataBar Limited with its GS1 value
    Put8(b, 0, 10);
    Put8(b, 6, 1);
    Put8(b, 14, 0x30);
    // The variant at 22 and the segment at 25 are read back as bDataBarVariant 3 and
    // bDataBarSegment 22.
    Put8(b, 22, 3);
    Put8(b, 24, 2);
    Put8(b, 25, 22);
    b += Gs1Value();
    items.push_back({0x23, 0x20, 33, b});

    b.assign(32, '\0');        // Code 128, its text behind the data and a NUL
    Put8(b, 0, 6);
    Put8(b, 1, 2);
    Put16(b, 12, 4);
    Put8(b, 16, 1);
    // 36 is 32 plus "ABC" and its NUL, the offset of "ABC1". The length argument keeps the
    // embedded NULs in the string.
    Put8(b, 28, 36);
    b += std::string("ABC\0" "ABC1\0", 9);
    items.push_back({0x23, 0x00, 3, b});

    b.assign(32, '\0');        // frame
    Put8(b, 0, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 2);
    Put16(b, 6, 3);
    Put16(b, 8, 100);
    Put16(b, 10, 50);
    items.push_back({0x24, 0x00, 0, b});

    b.assign(32, '\0');        // picture named by a database column
    Put8(b, 4, 2);
    Put16(b, 10, 8);
    Put16(b, 12, 8);
    PutTextZ(b, 32, "PICTURE");
    // The resize to 53 gives the column name 21 bytes from 32.
    b.resize(53, '\0');
    items.push_back({0x85, 0x12, 24, b});

    b.assign(32, '\0');        // white box
    Put8(b, 1, 0x80);
    Put16(b, 8, 10);
    Put16(b, 10, 10);
    items.push_back({0x06, 0x00, 0, b});

    b = Block(1, 10);          // date
    Put16(b, 20, 2000);
    Put8(b, 22, 3);
    Put8(b, 23, 2);
    Put8(b, 24, 1);
    Put8(b, 25, 5);
    Put8(b, 26, 3);
    items.push_back({0x27, 0x30, 10, b});

    b = Block(0x81, 6, 38);    // kanji date
    Put16(b, 20, 1989);
    Put8(b, 22, 1);
    Put8(b, 23, 7);
    Put8(b, 24, 1);
    b.replace(25, 4, "\x95\xBD\x90\xAC");
    items.push_back({0xA8, 0x30, 12, b});

    b = Block(1, 5);           // time
    Put8(b, 20, 3);
    Put8(b, 21, 1);
    items.push_back({0x29, 0x30, 5, b});

    b = Block(0x81, 4);        // kanji time
    Put8(b, 20, 1);
    items.push_back({0xAA, 0x30, 8, b});

    b = Block(1, 10, 56);      // shifted date, day offset from slot 1
    Put8(b, 27, 1);
    Put8(b, 28, 1);
    Put8(b, 30, 4);
    Put8(b, 31, 5);
    // The name is NUL-terminated at 32, and the 56-byte size leaves room for 24 bytes of name.
    PutTextZ(b, 32, "SHIFT");
    items.push_back({0x2B, 0x10, 10, b});

    b = Block(0x81, 5, 55);    // kanji shifted date, fixed day offset
    // 0xFFFF at 32 is the fixed day offset, read as a 16-bit value.
    Put16(b, 32, 0xFFFF);
    items.push_back({0xAC, 0x00, 10, b});

    b = Block(1, 4);           // print quantity
    items.push_back({0x2D, 0x30, 4, b});

    b = Block(1, 6);           // serial number: step 20, start 22
    // The step 0xFFFE reads back as nStep -2, and the start at 22 as nStart 1000.
    Put16(b, 20, 0xFFFE);
    Put16(b, 22, 1000);
    items.push_back({0x2E, 0x30, 6, b});

    b = Block(1, 4, 46);       // format counter
    // The 32-bit maximum at 42 (500) ends the body at 46. The corrupt test shortens the stored
    // size to 44 to cut it off.
    Put32(b, 32, 5);
    Put16(b, 36, 2);
    Put32(b, 38, 1);
    Put32(b, 42, 500);
    items.push_back({0x2F, 0x31, 4, b});

    b = Block(1, 4);           // printer value of class 4
    Put8(b, 20, 1);
    Put8(b, 21, 2);
    Put8(b, 22, 1);
    Put8(b, 26, 7);
    items.push_back({0x30, 0x30, 4, b});

    b = Block(1, 8);           // running total
    Put8(b, 20, 2);
    Put8(b, 21, 1);
    items.push_back({0x31, 0x30, 8, b});

    b = Block(1, 8);           // calculation
    Put8(b, 20, 1);
    Put8(b, 21, 2);
    Put8(b, 22, 3);
    Put8(b, 23, 1);
    Put8(b, 24, 4);
    items.push_back({0x32, 0x30, 8, b});

    // The link body is only 20 bytes and has none of the 32-byte common head.
    b.assign(20, '\0');        // link to item 2
    Put8(b, 0, 2);
    PutTextZ(b, 1, "LINK2");
    items.push_back({0x13, 0x30, 0, b});

    b = Block(1, 10);          // database look-up
    Put8(b, 20, 1);
    PutTextZ(b, 32, "0:ITEMS.DBS");
    b.resize(55, '\0');
    items.push_back({0x34, 0x20, 10, b});

    b = Block(0x81, 5);        // kanji database look-up
    Put8(b, 20, 2);
    PutTextZ(b, 32, "1:PLU.DBS");
    b.resize(55, '\0');
    items.push_back({0xB5, 0x20, 10, b});

    b.assign(32, '\0');        // straight line
    Put16(b, 2, 5);
    Put16(b, 4, 6);
    Put16(b, 6, 2);
    Put16(b, 8, 200);
    Put16(b, 10, 6);
    items.push_back({0x36, 0x00, 0, b});

    b.assign(32, '\0');        // PDF417, fixed
    Put8(b, 1, 2);
    Put8(b, 2, 3);
    Put16(b, 12, 4);
    Put8(b, 16, 1);
    b += "PDF4";
    items.push_back({0x37, 0x00, 4, b});

    b.assign(32, '\0');        // QR Code joined from 24 items
    Put8(b, 0, 25);
    Put8(b, 1, 3);
    Put8(b, 16, 1);
    // Item numbers 1 to 24 go at 32 to 55, and alternating 0/1 flags go at 56 to 79.
    for (unsigned j = 0; j < 24; j++) {
        Put8(b, 32 + j, j + 1);
        Put8(b, 56 + j, j & 1);
    }
    items.push_back({0x38, 0x20, 0, b});

    b = Block(1, 12);          // unprinted database field
    PutTextZ(b, 32, "FIELD");
    b.resize(53, '\0');
    items.push_back({0x39, 0x12, 12, b});

    b.assign(32, '\0');        // the room kind 0x1A has: 24 bytes at 32
    b += Bytes(24, '\x33');
    items.push_back({0x1A, 0x20, 0, b});

    items.push_back({0xFF, 0x00, 0, Bytes()});
    return items;
}

} // namespace

TEST(TqC2File, EmptyFormatAndTheMarksOfEachPrinterType)
{
    struct {
        int type;
        uint8_t resolution, generation;
    } types[] = {{0, 1, 1}, {1, 2, 1}, {2, 1, 1}, {3, 1, 2}, {4, 2, 2}, {5, 1, 2}, {6, 1, 3}, {7, 2, 3}};
    for (auto &t : types) {
        EXPECT_EQ(TqC2ResolutionClassFnUB(t.type), t.resolution) << t.type;
        EXPECT_EQ(TqC2GenerationFnUB(t.type), t.generation) << t.type;
    }

    ScratchDir dir("tqc2");
    for (bool prefix : {false, true}) {
        TImage img(TQFORM_TQC2);
        img->header.tqc2.bResolution = 2;
        img->header.tqc2.bGeneration = 3;
        img->bPrefix = prefix;
        img->prefix.bModel = 7;
        // The header values 2 and 3 equal the marks of printer type 7, so TqC2Header(7) is the
        // expected header.
        Bytes want = (prefix ? Prefix(7) : Bytes()) + TqC2Header(7);
        std::string path = dir.file("EMPTY.FMT");
        EXPECT_EQ(WrittenBytes(img.get(), path), want) << prefix;

        TImage back(TQFORM_TQC2);
        ASSERT_EQ(ReadTqFmtImageFnSW(path.c_str(), back.get(), TQFMT_READ_PREFIX), 0) << prefix;
        EXPECT_EQ(back->header.tqc2.bGeneration, 3) << prefix;
        EXPECT_EQ(back->wItemCount, 0) << prefix;
    }
}

TEST(TqC2File, OneItemOfEachKindReadsAndWritesBack)
{
    ScratchDir dir("tqc2");
    std::vector<TItem> items = TqC2Items();
    Bytes header = TqC2Header(3);
    // Offset 89 gets the index of the last item, the 0xFF one.
    Put16(header, 89, (unsigned)items.size() - 1);
    Put8(header, 167, 0x80);
    TLayout l = Assemble(TQFORM_TQC2, header, items);
    // A fixed text of five bytes uses 37 bytes and takes 40.
    EXPECT_EQ(Get16(l.file, l.entry[0] + 6), 40u);

    std::string path = dir.file("EACH.FMT");
    ASSERT_TRUE(WriteBytes(path, l.file));
    TImage img(TQFORM_TQC2);
    ASSERT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), TQFMT_READ_PREFIX), 0) << QvGetLastError();
    EXPECT_FALSE(img->bPrefix);
    ASSERT_EQ(img->wItemCount, items.size());
    for (size_t i = 0; i < items.size(); i++) {
        TqFmtEntrySt e;
        ASSERT_TRUE(GetTqFmtEntryFnBL(img.get(), (int)i, &e));
        EXPECT_EQ(e.bKind, items[i].kind) << i;
        EXPECT_EQ(e.wSource, items[i].source) << i;
        EXPECT_EQ(e.wValueLength, items[i].valueLength) << i;
        // dwBodyOffset counts from the data area, and adding l.data gives the file position.
        EXPECT_EQ(e.dwBodyOffset + l.data, l.body[i]) << i;
        const BYTE *body = GetTqFmtBodyFnPUB(img.get(), (int)i, nullptr);
        EXPECT_EQ(Bytes((const char *)body, items[i].body.size()), items[i].body) << i;
    }
    const auto *databar = (const TqBarcodeBodySt *)GetTqFmtBodyFnPUB(img.get(), 2, nullptr);
    EXPECT_EQ(databar->bDataBarVariant, 3);
    EXPECT_EQ(databar->bDataBarSegment, 22);
    const auto *serial = (const TqC2NumBodySt *)GetTqFmtBodyFnPUB(img.get(), 14, nullptr);
    EXPECT_EQ(serial->u.serial.nStep, -2);
    EXPECT_EQ(serial->u.serial.nStart, 1000);
    const auto *counter = (const TqC2CounterBodySt *)GetTqFmtBodyFnPUB(img.get(), 15, nullptr);
    EXPECT_EQ(counter->dwMaximum, 500u);
    const auto *lookup = (const TqC2LookupBodySt *)GetTqFmtBodyFnPUB(img.get(), 20, nullptr);
    EXPECT_STREQ(lookup->szDbRef, "0:ITEMS.DBS");

    // Both the read-back image and the one built through BuildItems must write the original bytes.
    EXPECT_EQ(WrittenBytes(img.get(), dir.file("BACK.FMT")), l.file);
    TImage built(TQFORM_TQC2);
    memcpy(&built->header, header.data(), header.size());
    BuildItems(built.get(), items);
    EXPECT_EQ(WrittenBytes(built.get(), dir.file("BUILT.FMT")), l.file);
}

TEST(TqC2File, CorruptFilesAreRefused)
{
    std::vector<TItem> all = TqC2Items();
    // text, GS1 DataBar, Code 128, format counter, link
    std::vector<TItem> items = {all[0], all[2], all[3], all[15], all[19]};
    TLayout good = Assemble(TQFORM_TQC2, TqC2Header(5), items);
    std::vector<TCorrupt> cases = {
        {"header cut short", [](Bytes &f, const TLayout &l) { f.resize(l.header + 150); }, ZS_MSG_SHORT_READ},
        {"generation 4 is the TQ3K form", [](Bytes &f, const TLayout &l) { Put8(f, l.header + 3, 4); },
         ZS_MSG_BAD_FORMAT_HEADER},
        {"no 0xFFFF mark", [](Bytes &f, const TLayout &l) { Put16(f, l.header, 0x7FFF); },
         ZS_MSG_BAD_FORMAT_HEADER},
        {"501 items", [](Bytes &f, const TLayout &l) { Put16(f, l.header + 6, 501); }, ZS_MSG_OVERFLOW},
        {"data cut short", [](Bytes &f, const TLayout &l) { f.resize(l.index - 1); }, ZS_MSG_SHORT_READ},
        {"index cut short", [](Bytes &f, const TLayout &l) { f.resize(l.end - 1); }, ZS_MSG_SHORT_READ},
        {"body beyond the data", [](Bytes &f, const TLayout &l) { Put16(f, l.entry[4] + 8, 0x1000); },
         ZS_MSG_SHORT_READ},
        {"format counter without its values", [](Bytes &f, const TLayout &l) { Put16(f, l.entry[3] + 6, 44); },
         ZS_MSG_SHORT_READ},
        {"DataBar without its GS1 value", [](Bytes &f, const TLayout &l) { Put16(f, l.entry[1] + 6, 32); },
         ZS_MSG_SHORT_READ},
        {"GS1 part outside the value", [](Bytes &f, const TLayout &l) { Put16(f, l.body[1] + 35, 40); },
         ZS_MSG_SHORT_READ},
        {"Code 128 text beyond its body", [](Bytes &f, const TLayout &l) { Put16(f, l.body[2] + 12, 9); },
         ZS_MSG_SHORT_READ},
        {"link name without its end", [](Bytes &f, const TLayout &l) { f.replace(l.body[4] + 1, 19, 19, 'N'); },
         ZS_MSG_SHORT_READ},
    };
    ExpectRefused(TQFORM_TQC2, good, TQFMT_READ_PREFIX, cases);
}
