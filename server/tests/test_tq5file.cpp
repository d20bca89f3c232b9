/*
 * Tests the reading and writing of TQ5 format files. Item bodies are built byte by byte and
 * assembled by the testkit into whole files. ReadTqFmtImageFnSW must then parse the optional
 * prefix, the header, the item index and the trailing settings block, and writing the image must
 * reproduce the same bytes. RomanHead and KanjiHead fill the field layout shared by each of the
 * two text families. Tq5Items supplies one item per kind in a fixed order that later tests index
 * into. Further tests cover reader modes, when a settings block is accepted, corrupt files refused
 * with specific error codes, and writer limits on byte-sized fields.
 */
#include "tqfmt_testkit.h"

namespace {

// Roman text fields: font 0, magnifications 4 and 6, x 8, y 10, pitch 12,
// characters 14.
Bytes RomanHead(unsigned font, unsigned chars, size_t size = 20)
{
    // Zero-filled, so every field a caller leaves alone reads as 0. The default size of 20 lets
    // the characters be appended right after the fields; kinds with extra fields pass a larger
    // size.
    Bytes b(size, '\0');
    Put8(b, 0, font);
    // Magnifications, position and pitch are the same for every roman item; only the font and the
    // character count vary per caller.
    Put16(b, 4, 100);
    Put16(b, 6, 200);
    Put16(b, 8, 16);
    Put16(b, 10, 320);
    Put16(b, 12, 2);
    Put16(b, 14, chars);
    return b;
}

// Kanji text fields: font 1, character size 4 and 6, x 8, y 10, pitch 12,
// two-byte characters 16.
Bytes KanjiHead(unsigned font, unsigned chars, size_t size = 20)
{
    Bytes b(size, '\0');
    // The kanji font sits at offset 1 rather than 0, and the count sits at 16 rather than 14. That
    // leaves byte 14 free, which the kanji database item sets to 1.
    Put8(b, 1, font);
    Put16(b, 4, 24);
    Put16(b, 6, 24);
    Put16(b, 8, 16);
    Put16(b, 10, 320);
    Put16(b, 12, 2);
    Put16(b, 16, chars);
    return b;
}

// Each TItem is {kind, source, valueLength, body}. Tests refer to items by position (3 is GS1-128,
// 11 and 12 the shifted dates, 15 the counter, 18 the calculation, 19 the link), so the order must
// be kept. The list ends with kind 0xFF.
std::vector<TItem> Tq5Items()
{
    std::vector<TItem> items;
    Bytes b;

    b = RomanHead(1, 5);       // printed roman text, blank-filled to its length
    // Five bytes to match the count of 5 and the value length of 5, with the two trailing blanks
    // filling the text out.
    b += "ABC  ";
    items.push_back({0x21, 0x00, 5, b});

    b = KanjiHead(2, 4);       // kanji text from a database column, slot code 0
    Put8(b, 2, 0x40);
    Put8(b, 14, 1);
    // The column name is NUL-terminated at 20, and the resize to 41 gives the name field 21 bytes.
    PutTextZ(b, 20, "NAME");
    b.resize(41, '\0');
    items.push_back({0xA2, 0x10, 20, b});

    b.assign(20, '\0');        // Code 128 with its text behind the value
    Put8(b, 0, 6);
    Put8(b, 1, 2);
    Put8(b, 2, 5);
    Put16(b, 4, 80);
    Put8(b, 7, 0x01);
    Put8(b, 8, 0x01);
    Put16(b, 14, 5);
    Put8(b, 16, 26);
    // The length argument is needed because the literal holds NULs that a plain const char*
    // constructor would stop at. Offset 16 holds 26, which is 20 plus the six bytes of "12345" and
    // its NUL, pointing at the second copy.
    b += std::string("12345\0" "12345\0", 12);
    items.push_back({0x23, 0x00, 5, b});

    b.assign(20, '\0');        // GS1-128 with its GS1 value
    Put8(b, 0, 8);
    Put8(b, 7, 1);
    Put8(b, 8, 0x30);
    // Offset 16 points at 20, where the GS1 value is appended. The corrupt-file test rewrites the
    // first two bytes of this value and expects both a larger and a smaller figure to be refused.
    Put32(b, 16, 20);
    b += Gs1Value();
    items.push_back({0x23, 0x20, 34, b});

    b.assign(20, '\0');        // frame with a caption
    Put8(b, 0, 2);
    Put8(b, 1, 0x80);
    Put16(b, 2, 10);
    Put16(b, 4, 20);
    Put16(b, 6, 2);
    Put16(b, 8, 300);
    Put16(b, 10, 200);
    items.push_back({0x24, 0x40, 0, b});

    b.assign(16, '\0');        // picture, reference at 16
    Put8(b, 4, 3);
    Put16(b, 6, 1);
    Put16(b, 8, 2);
    Put16(b, 10, 30);
    Put16(b, 12, 40);
    // The resize to 51 gives the reference 35 bytes from offset 16.
    PutTextZ(b, 16, "0:LOGO.BMP");
    b.resize(51, '\0');
    items.push_back({0x85, 0x00, 24, b});

    b.assign(20, '\0');        // black box
    Put16(b, 0, 3);
    Put16(b, 2, 4);
    Put16(b, 4, 50);
    Put16(b, 6, 60);
    items.push_back({0x26, 0x00, 0, b});

    b = RomanHead(1, 0);       // date
    Put8(b, 1, 0x1C);
    Put8(b, 2, 0x28);
    // Bytes 14 and 15 are written one at a time, replacing the 16-bit character count of the head
    // with two separate byte fields.
    Put8(b, 14, 10);
    Put8(b, 15, 3);
    Put16(b, 16, 1989);
    items.push_back({0x27, 0x30, 10, b});

    b = KanjiHead(2, 6, 26);   // kanji date with its era text
    Put8(b, 2, 0x0C);
    Put16(b, 20, 1989);
    // Four bytes of era text overwrite 22 to 25, the end of the 26-byte body.
    b.replace(22, 4, "\x95\xBD\x90\xAC");
    items.push_back({0xA8, 0x30, 12, b});

    b = RomanHead(1, 0);       // time
    Put8(b, 2, 0x18);
    Put8(b, 14, 5);
    items.push_back({0x29, 0x30, 5, b});

    b = KanjiHead(2, 4);       // kanji time
    Put8(b, 3, 0x10);
    items.push_back({0xAA, 0x30, 8, b});

    b = RomanHead(1, 0, 44);   // shifted date, day offset from item 3
    // 0x1000 | 0x0200 | 10 is 0x120A: two flag bits above a count of 10.
    Put16(b, 14, 0x1000 | 0x0200 | 10);
    // The day item at 40 and the 16-bit year at odd offset 41 are read back as bDayItem 3 and
    // nYearBase 2000.
    Put8(b, 40, 3);
    Put16(b, 41, 2000);
    items.push_back({0x2B, 0x20, 10, b});

    b = KanjiHead(2, 5, 47);   // kanji shifted date, fixed day offset
    // The 16-bit value 0xFFFE reads back as nDays -2 through two's complement.
    Put16(b, 18, 0xFFFE);
    Put16(b, 41, 1926);
    // The era text takes bytes 43 to 46, ending exactly at the 47-byte body size.
    b.replace(43, 4, "\x8F\xBA\x98\x61");
    items.push_back({0xAC, 0x00, 10, b});

    b = RomanHead(1, 4);       // print quantity
    Put8(b, 1, 0x80);
    items.push_back({0x2D, 0x30, 4, b});

    b = RomanHead(1, 6);       // serial number: start 16, step 18
    Put8(b, 1, 0x80);
    Put16(b, 16, 100);
    Put16(b, 18, 5);
    items.push_back({0x2E, 0x30, 6, b});

    b = RomanHead(1, 4, 30);   // format counter with its values
    Put8(b, 1, 0x80);
    Put32(b, 16, 7);
    // 0xFFFF at 20 reads back as a step of -1. The 32-bit fields at 22 and 26 hold 1 and the
    // maximum 99999, which makes the body 30 bytes.
    Put16(b, 20, 0xFFFF);
    Put32(b, 22, 1);
    Put32(b, 26, 99999);
    items.push_back({0x2F, 0x31, 4, b});

    b = RomanHead(1, 4);       // printer value of class 4
    Put8(b, 1, 0x80);
    Put8(b, 2, 0x40);
    Put8(b, 3, 5);
    items.push_back({0x30, 0x30, 4, b});

    b = RomanHead(1, 8);       // running total of item 2
    Put8(b, 1, 0x80);
    Put32(b, 16, 2);
    items.push_back({0x31, 0x30, 8, b});

    b = RomanHead(1, 8);       // calculation: item 1 operator 2 item 3
    Put8(b, 1, 0x80);
    Put8(b, 16, 1);
    Put8(b, 17, 2);
    // The item at 18 is the one read back as u.calc.bItem2 == 3.
    Put8(b, 18, 3);
    items.push_back({0x32, 0x30, 8, b});

    b.assign(20, '\0');        // link to item 1
    Put8(b, 0, 1);
    // The link name must carry its NUL inside the 20 bytes. The corrupt test fills bytes 1 to 19
    // with 'N' so that no NUL is found.
    PutTextZ(b, 1, "LINK1");
    items.push_back({0x13, 0x30, 5, b});

    b = RomanHead(1, 10, 19);  // database look-up keyed by item 2
    // A head of only 19 bytes puts the key item at 19, just before the database reference at 20.
    Put8(b, 19, 2);
    PutTextZ(b, 20, "0:ITEMS.DBS");
    b.resize(43, '\0');
    items.push_back({0x34, 0x20, 10, b});

    b = KanjiHead(2, 5, 19);   // kanji database look-up
    Put8(b, 19, 1);
    PutTextZ(b, 20, "1:PLU.DBS");
    b.resize(43, '\0');
    items.push_back({0xB5, 0x20, 10, b});

    b.assign(20, '\0');        // white straight line
    Put8(b, 1, 1);
    Put16(b, 2, 1);
    Put16(b, 4, 2);
    Put16(b, 6, 300);
    Put16(b, 8, 2);
    Put16(b, 10, 3);
    items.push_back({0x36, 0x00, 0, b});

    b.assign(20, '\0');        // PDF417 from a database column
    Put8(b, 0, 2);
    Put8(b, 1, 3);
    Put16(b, 2, 10);
    Put8(b, 8, 0x81);
    Put16(b, 16, 40);
    PutTextZ(b, 20, "CODE");
    b.resize(41, '\0');
    items.push_back({0x38, 0x10, 40, b});

    b.assign(20, '\0');        // QR Code joined from six items
    Put8(b, 0, 25);
    Put8(b, 1, 4);
    Put8(b, 8, 0x81);
    // Item numbers 1 to 6 go at 20 to 25, and alternating 0/1 flags go at 26 to 31.
    for (unsigned j = 0; j < 6; j++) {
        Put8(b, 20 + j, j + 1);
        Put8(b, 26 + j, j & 1);
    }
    items.push_back({0x39, 0x20, 0, b});

    b = RomanHead(1, 12);      // unprinted database field of slot code 1
    PutTextZ(b, 20, "FIELD");
    b.resize(41, '\0');
    items.push_back({0x3A, 0x11, 12, b});

    // The round trip still expects these eight bytes back unchanged, though no layout is known for
    // kind 0x17.
    items.push_back({0x17, 0x00, 0, Bytes(8, '\x22')}); // a kind code the form does not lay out
    // Kind 0xFF with an empty body closes the list. The header's end-mark field is later set to
    // its index.
    items.push_back({0xFF, 0x00, 0, Bytes()});
    return items;
}

Bytes BlockBytes()
{
    // Eight-byte head: the magic at 0 to 2, version 2 at 3, and the 16-bit length 8 at 4. The
    // settings test refuses a changed magic, version 1 and length 4. The next eight bytes are the
    // settings, where 0x81 is read as bPrintFlags and 6 as bSetting869.
    Bytes b = std::string("TQP\x02\x08\x00\x00\x00", 8);
    b += std::string("\x01\x02\x03\x81\x01\x05\x06\x00", 8);
    return b;
}

} // namespace

TEST(Tq5File, EmptyFormatLayouts)
{
    // Each case writes an empty image and compares it with the expected bytes, then reads it back
    // with TQFMT_READ_PREFIX.
    ScratchDir dir("tq5");
    Bytes header = EmptyHeader(TQFORM_TQ5);
    struct {
        const char *name;
        bool prefix, block;
        Bytes want;
    } cases[] = {
        {"bare", false, false, header},
        {"block without a prefix is left out", false, true, header},
        {"with the prefix", true, false, Prefix(1) + header},
        {"with the prefix and the settings block", true, true, Prefix(1, 102) + header + BlockBytes()},
    };
    for (auto &c : cases) {
        TImage img(TQFORM_TQ5);
        img->bPrefix = c.prefix;
        img->prefix.bModel = 1;
        img->bBlock = c.block;
        // Only the eight settings bytes are copied in past the block's head. The expected output
        // contains the full BlockBytes, so the writer produces the head itself.
        memcpy((BYTE *)&img->block + 8, BlockBytes().data() + 8, 8);
        std::string path = dir.file("EMPTY.FMT");
        EXPECT_EQ(WrittenBytes(img.get(), path), c.want) << c.name;

        TImage back(TQFORM_TQ5);
        ASSERT_EQ(ReadTqFmtImageFnSW(path.c_str(), back.get(), TQFMT_READ_PREFIX), 0) << c.name;
        // The block comes back only when both the prefix and the block were written.
        EXPECT_EQ(back->bBlock, c.prefix && c.block ? TRUE : FALSE) << c.name;
        if (back->bBlock) {
            EXPECT_EQ(back->block.bPrintFlags, 0x81) << c.name;
            EXPECT_EQ(back->block.bSetting869, 6) << c.name;
        }
        // An empty header reads back with flags 0x30 and no end-mark item (-1).
        EXPECT_EQ(back->header.tq5.bFlags, 0x30) << c.name;
        EXPECT_EQ(back->header.tq5.nEndMarkItem, -1) << c.name;
    }
}

TEST(Tq5File, PrefixModelOfEachPrinterType)
{
    struct {
        int type;
        uint8_t model;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 1}, {9, 1}, {257, 1}, {-1, 1}};
    // Types 0 to 7 map to the same model, and every other type, including 257 and -1, maps to
    // model 1.
    for (auto &c : cases) EXPECT_EQ(Tq5PrefixModelFnUB(c.type), c.model) << c.type;
}

TEST(Tq5File, OneItemOfEachKindReadsAndWritesBack)
{
    ScratchDir dir("tq5");
    std::vector<TItem> items = Tq5Items();
    Bytes header = EmptyHeader(TQFORM_TQ5);
    // 0xB3 shares the 0x10 and 0x20 bits of the empty header's 0x30. The corrupt test shows that
    // 0x20 alone is refused.
    Put8(header, 85, 0xB3);    // end marker and printer-value classes
    // Offset 83 gets the index of the last item, the 0xFF one.
    Put16(header, 83, (unsigned)items.size() - 1);
    TLayout plain = Assemble(TQFORM_TQ5, header, items);
    // The bare file is assembled first to get its size. Adding the 16 prefix bytes places the
    // settings block immediately after the index, the only position the settings test accepts.
    TLayout l = Assemble(TQFORM_TQ5, header, items, Prefix(4, (unsigned)(16 + plain.file.size())));
    l.file += BlockBytes();

    std::string path = dir.file("EACH.FMT");
    ASSERT_TRUE(WriteBytes(path, l.file));
    TImage img(TQFORM_TQ5);
    ASSERT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), TQFMT_READ_PREFIX), 0) << QvGetLastError();
    EXPECT_EQ(img->prefix.bModel, 4);
    EXPECT_TRUE(img->bBlock);
    ASSERT_EQ(img->wItemCount, items.size());
    for (size_t i = 0; i < items.size(); i++) {
        TqFmtEntrySt e;
        ASSERT_TRUE(GetTqFmtEntryFnBL(img.get(), (int)i, &e));
        EXPECT_EQ(e.bKind, items[i].kind) << i;
        EXPECT_EQ(e.wSource, items[i].source) << i;
        EXPECT_EQ(e.wValueLength, items[i].valueLength) << i;
        // dwBodyOffset counts from the start of the data area, so adding l.data gives the body's
        // file position.
        EXPECT_EQ(e.dwBodyOffset + l.data, l.body[i]) << i;
        const BYTE *body = GetTqFmtBodyFnPUB(img.get(), (int)i, nullptr);
        // Only the bytes the item was built with are compared, so any padding the writer adds
        // after a body is not checked.
        EXPECT_EQ(Bytes((const char *)body, items[i].body.size()), items[i].body) << i;
    }
    // The odd-aligned fields of the shifted dates and the counter values.
    const auto *shift = (const Tq5ShiftDateBodySt *)GetTqFmtBodyFnPUB(img.get(), 11, nullptr);
    EXPECT_EQ(shift->bDayItem, 3);
    EXPECT_EQ(shift->nYearBase, 2000);
    const auto *kshift = (const Tq5KShiftDateBodySt *)GetTqFmtBodyFnPUB(img.get(), 12, nullptr);
    EXPECT_EQ(kshift->nDays, -2);
    EXPECT_EQ(kshift->nYearBase, 1926);
    const auto *counter = (const Tq5NumBodySt *)GetTqFmtBodyFnPUB(img.get(), 15, nullptr);
    EXPECT_EQ(counter->u.counter.nStep, -1);
    EXPECT_EQ(counter->u.counter.dwMaximum, 99999u);
    const auto *calc = (const Tq5NumBodySt *)GetTqFmtBodyFnPUB(img.get(), 18, nullptr);
    EXPECT_EQ(calc->u.calc.bItem2, 3);

    // Writing the read image and writing one built from scratch through BuildItems must both give
    // the original file. The writer therefore lays out offsets and padding itself.
    EXPECT_EQ(WrittenBytes(img.get(), dir.file("BACK.FMT")), l.file);
    TImage built(TQFORM_TQ5);
    built->bPrefix = TRUE;
    built->prefix.bModel = 4;
    built->bBlock = TRUE;
    memcpy((BYTE *)&built->block + 8, BlockBytes().data() + 8, 8);
    memcpy(&built->header, header.data(), header.size());
    BuildItems(built.get(), items);
    EXPECT_EQ(WrittenBytes(built.get(), dir.file("BUILT.FMT")), l.file);
}

TEST(Tq5File, ReaderModesAndPrefixVersions)
{
    ScratchDir dir("tq5");
    std::vector<TItem> items = {Tq5Items()[0]};
    Bytes header = EmptyHeader(TQFORM_TQ5);
    // A 32-byte preamble whose byte 20 is 4, read with TQFMT_READ_PREAMBLE.
    Bytes preamble(32, '\0');
    Put8(preamble, 20, 0x04);
    Bytes oldPrefix = Prefix(2);
    // Byte 3 of the prefix set to 3 makes it the version-3 prefix the reader will not take.
    Put8(oldPrefix, 3, 3);
    struct {
        const char *name;
        Bytes file;
        DWORD mode;
        short rc;
        UINT error;
        bool prefix;
    } cases[] = {
        {"prefix", Assemble(TQFORM_TQ5, header, items, Prefix(2)).file, TQFMT_READ_PREFIX, 0, 0, true},
        {"bare", Assemble(TQFORM_TQ5, header, items).file, TQFMT_READ_PREFIX, 0, 0, false},
        // A version-3 prefix is no prefix: its bytes are taken for the header.
        {"prefix of version 3", Assemble(TQFORM_TQ5, header, items, oldPrefix).file, TQFMT_READ_PREFIX, -1,
         ZS_MSG_BAD_FORMAT_HEADER, false},
        {"preamble", Assemble(TQFORM_TQ5, header, items, preamble).file, TQFMT_READ_PREAMBLE, 0, 0, false},
        // Read for a prefix, a preamble file shows a header without the mark.
        {"preamble read for a prefix", Assemble(TQFORM_TQ5, header, items, preamble).file, TQFMT_READ_PREFIX,
         -1, ZS_MSG_BAD_FORMAT_HEADER, false},
    };
    std::string path = dir.file("MODE.FMT");
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.file));
        TImage img(TQFORM_TQ5);
        BoxWatch watch;
        QvSetLastError(0);
        // TQFMT_QUIET must keep every case, including failures, from showing a box. A failed read
        // leaves the image with zero items.
        EXPECT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), c.mode | TQFMT_QUIET), c.rc) << c.name;
        EXPECT_EQ(QvGetLastError(), c.error) << c.name;
        EXPECT_TRUE(watch.seen.empty()) << c.name;
        EXPECT_EQ(img->bPrefix, c.prefix ? TRUE : FALSE) << c.name;
        EXPECT_EQ(img->wItemCount, c.rc == 0 ? 1 : 0) << c.name;
    }
}

TEST(Tq5File, SettingsBlockIsTakenOnlyWhereItIsWhole)
{
    ScratchDir dir("tq5");
    TLayout plain = Assemble(TQFORM_TQ5, EmptyHeader(TQFORM_TQ5), {Tq5Items()[0]});
    // end is the file offset just past the index once a 16-byte prefix is in front.
    unsigned end = (unsigned)(16 + plain.file.size());
    auto withBlock = [&](unsigned offset, const Bytes &block) {
        // Prefix(0, offset) records where the block is claimed to be; the block bytes are always
        // appended at end.
        return Assemble(TQFORM_TQ5, EmptyHeader(TQFORM_TQ5), {Tq5Items()[0]}, Prefix(0, offset)).file + block;
    };
    Bytes badMagic = BlockBytes(), oldVersion = BlockBytes(), shortLength = BlockBytes(),
          longLength = BlockBytes();
    badMagic[2] = 'X';
    Put8(oldVersion, 3, 1);
    Put16(shortLength, 4, 4);
    Put16(longLength, 4, 12);
    struct {
        const char *name;
        Bytes file;
        bool block;
    } cases[] = {
        {"whole block", withBlock(end, BlockBytes()), true},
        {"longer block, first eight bytes", withBlock(end, longLength + "1234"), true},
        {"offset 0", withBlock(0, BlockBytes()), false},
        {"offset inside the index", withBlock(end - 2, BlockBytes()), false},
        {"offset past the end", withBlock(end + 100, BlockBytes()), false},
        {"block cut short", withBlock(end, BlockBytes().substr(0, 12)), false},
        {"wrong magic", withBlock(end, badMagic), false},
        {"version 1", withBlock(end, oldVersion), false},
        {"length 4", withBlock(end, shortLength), false},
    };
    std::string path = dir.file("TQP.FMT");
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.file));
        TImage img(TQFORM_TQ5);
        BoxWatch watch;
        // Every case must still read successfully with its single item. A bad block is only left
        // out, without an error or a box.
        ASSERT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), TQFMT_READ_PREFIX), 0) << c.name;
        EXPECT_TRUE(watch.seen.empty()) << c.name;
        EXPECT_EQ(img->bBlock, c.block ? TRUE : FALSE) << c.name;
        EXPECT_EQ(img->wItemCount, 1) << c.name;
        if (c.block) {
            // With a length of 12, only the first eight settings bytes are kept and the extra
            // "1234" is ignored.
            EXPECT_EQ(Bytes((const char *)&img->block + 8, 8), BlockBytes().substr(8)) << c.name;
        }
    }
}

TEST(Tq5File, CorruptFilesAreRefused)
{
    std::vector<TItem> all = Tq5Items();
    // text, Code 128, GS1-128, format counter, link
    std::vector<TItem> items = {all[0], all[2], all[3], all[15], all[19]};
    TLayout good = Assemble(TQFORM_TQ5, EmptyHeader(TQFORM_TQ5), items);
    std::vector<TCorrupt> cases = {
        {"header cut short", [](Bytes &f, const TLayout &l) { f.resize(l.header + 60); }, ZS_MSG_SHORT_READ},
        {"flag byte without its mark", [](Bytes &f, const TLayout &l) { Put8(f, l.header + 85, 0x20); },
         ZS_MSG_BAD_FORMAT_HEADER},
        {"20001 items", [](Bytes &f, const TLayout &l) { Put16(f, l.header, 20001); }, ZS_MSG_BAD_FORMAT_HEADER},
        {"501 items", [](Bytes &f, const TLayout &l) { Put16(f, l.header, 501); }, ZS_MSG_OVERFLOW},
        {"data cut short", [](Bytes &f, const TLayout &l) { f.resize(l.index - 1); }, ZS_MSG_SHORT_READ},
        {"index cut short", [](Bytes &f, const TLayout &l) { f.resize(l.end - 1); }, ZS_MSG_SHORT_READ},
        {"body beyond the data", [](Bytes &f, const TLayout &l) { Put16(f, l.entry[4] + 4, 0xFFF0); },
         ZS_MSG_SHORT_READ},
        {"text shorter than its fields", [](Bytes &f, const TLayout &l) { Put8(f, l.entry[0] + 3, 12); },
         ZS_MSG_SHORT_READ},
        {"format counter without its values", [](Bytes &f, const TLayout &l) { Put8(f, l.entry[3] + 3, 28); },
         ZS_MSG_SHORT_READ},
        {"Code 128 text beyond its body", [](Bytes &f, const TLayout &l) { Put8(f, l.body[1] + 16, 30); },
         ZS_MSG_SHORT_READ},
        {"GS1 value longer than its body", [](Bytes &f, const TLayout &l) { Put16(f, l.body[2] + 20, 37); },
         ZS_MSG_SHORT_READ},
        {"GS1 value shorter than its head", [](Bytes &f, const TLayout &l) { Put16(f, l.body[2] + 20, 10); },
         ZS_MSG_SHORT_READ},
        {"link name without its end", [](Bytes &f, const TLayout &l) { f.replace(l.body[4] + 1, 19, 19, 'N'); },
         ZS_MSG_SHORT_READ},
    };
    // ExpectRefused applies each change to a copy of the good file and expects the read to fail
    // with that case's error.
    ExpectRefused(TQFORM_TQ5, good, TQFMT_READ_PREFIX, cases);
}

TEST(Tq5File, WriterRefusesWhatByteFieldsCannotHold)
{
    struct {
        const char *name;
        DWORD used;
        WORD source, valueLength;
        short rc;
    } cases[] = {
        {"body of 252 bytes", 252, 0, 0, 0},
        {"body of 253 bytes", 253, 0, 0, -1},
        {"value length 255", 20, 0, 255, 0},
        {"value length 256", 20, 0, 256, -1},
        {"source beyond a byte", 20, 0x110, 0, -1},
    };
    for (auto &c : cases) {
        TImage img(TQFORM_TQ5);
        BoxWatch watch;
        ASSERT_NE(BeginTqFmtItemFnPUB(img.get(), nullptr), nullptr) << c.name;
        QvSetLastError(0);
        // A body over 252 bytes, a value length over 255 or a source above 0xFF is refused with
        // ZS_MSG_OVERFLOW. The item is then not counted and exactly one box is shown.
        EXPECT_EQ(EndTqFmtItemFnSW(img.get(), 0x21, c.source, c.valueLength, c.used), c.rc) << c.name;
        EXPECT_EQ(img->wItemCount, c.rc == 0 ? 1 : 0) << c.name;
        EXPECT_EQ(watch.seen.size(), c.rc == 0 ? 0u : 1u) << c.name;
        if (c.rc) {
            EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_OVERFLOW) << c.name;
        }
    }

    // 260 bodies of 252 bytes fill 65520 bytes; one more passes 16 bits.
    TImage img(TQFORM_TQ5);
    for (int i = 0; i < 260; i++) {
        ASSERT_NE(BeginTqFmtItemFnPUB(img.get(), nullptr), nullptr) << i;
        ASSERT_EQ(EndTqFmtItemFnSW(img.get(), 0x21, 0, 0, 252), 0) << i;
    }
    BoxWatch watch;
    ASSERT_NE(BeginTqFmtItemFnPUB(img.get(), nullptr), nullptr);
    // The refused item adds nothing, so dwDataSize stays at 65520.
    EXPECT_EQ(EndTqFmtItemFnSW(img.get(), 0x21, 0, 0, 252), -1);
    EXPECT_EQ(img->dwDataSize, 65520u);
    EXPECT_EQ(watch.seen.size(), 1u);
}
