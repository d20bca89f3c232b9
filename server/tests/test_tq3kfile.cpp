/*
 * Tests TQ3K format files end to end. The tests build raw file bytes with the test kit's helpers
 * and the item builders below, write them to a scratch directory and read them with
 * ReadTqFmtImageFnSW, then compare every index entry and body and write the image back through
 * WrittenBytes. Items can also be added one at a time by pairing BeginTqFmtItemFnPUB with
 * EndTqFmtItemFnSW; the tests expect bodies padded to four zero-filled bytes, 16-bit size limits
 * and at most 500 items. Failures return -1 and leave a code in QvGetLastError, and BoxWatch
 * records the messages shown unless TQFMT_QUIET is passed. The last tests cover the print-flag and
 * slot-code conversions.
 */
#include "tqfmt_testkit.h"

namespace {

// A text-class body: the 32-byte text head, bytes 32-47, value area at 48.
Bytes TextHead(unsigned font, unsigned textLength)
{
    // Every byte not set here stays zero, and callers append or write value bytes from offset 48
    // onward.
    Bytes b(48, '\0');
    Put8(b, 0, font);
    Put8(b, 1, 1);             // direction
    Put16(b, 4, 100);          // character width
    Put16(b, 6, 100);
    Put16(b, 8, 120);          // x
    Put16(b, 10, 240);         // y
    Put16(b, 16, textLength);
    Put16(b, 26, 0x4000 + 12); // characters per line
    return b;
}

// One item of every kind the TQ3K form lays out, each with the value area
// of a different source, an unknown kind code and the end marker.
std::vector<TItem> Tq3KItems()
{
    // The tests pick items by position: 0 text, 2 Code 128, 3 GS1-128, 11 shifted date, 15 format
    // counter, 18 calculation, 19 link, 20 look-up, 25 conditional text. Inserting an item shifts
    // those indices.
    std::vector<TItem> items;
    Bytes b;

    b = TextHead(3, 3);        // printed roman text, fixed value
    b += "ABC";
    // The braces give the kind, source, value length and body, which the round-trip test compares
    // against bKind, wSource, wValueLength and the stored body.
    items.push_back({0x21, 0x00, 3, b});

    b = TextHead(0x81, 0);     // kanji text from database slot 2
    PutTextZ(b, 48, "NAME");
    // The resize leaves a zero-filled value area of 21 bytes, one more than the declared value
    // length of 20.
    b.resize(48 + 21, '\0');
    items.push_back({0xA2, 0x11, 20, b});

    b.assign(32, '\0');        // Code 128 with its human-readable text
    Put8(b, 0, 6);
    Put8(b, 1, 3);
    Put8(b, 2, 8);
    Put16(b, 4, 120);
    Put8(b, 6, 1);
    Put16(b, 12, 5);
    Put8(b, 14, 1);
    Put8(b, 16, 1);
    Put8(b, 28, 38);
    // The 11 bytes are "12345", a zero and "12345" again. The 38 at offset 28 equals 32 + 5 + 1,
    // so it points at the second copy, which the test reads back through bHriOffset.
    b += std::string("12345\0" "12345", 11);
    items.push_back({0x23, 0x00, 5, b});

    b.assign(32, '\0');        // GS1-128 with its GS1 value
    Put8(b, 0, 8);
    Put8(b, 6, 1);
    Put8(b, 14, 0x31);
    // The corrupt cases below overwrite bytes of this value at body offsets 32, 35 and 46.
    b += Gs1Value();
    items.push_back({0x23, 0x20, 33, b});

    b.assign(32, '\0');        // frame with a caption
    Put8(b, 0, 1);
    Put8(b, 1, 0x80);
    Put16(b, 2, 12);
    Put16(b, 4, 400);
    Put16(b, 6, 3);
    Put16(b, 8, 200);
    Put16(b, 10, 100);
    items.push_back({0x24, 0x40, 0, b});

    b.assign(32, '\0');        // picture from a file
    Put8(b, 4, 1);
    Put8(b, 5, 1);
    Put16(b, 6, 10);
    Put16(b, 8, 20);
    Put16(b, 10, 64);
    Put16(b, 12, 32);
    PutTextZ(b, 32, "0:LOGO.BMP");
    b.resize(55, '\0');
    items.push_back({0x85, 0x00, 24, b});

    b.assign(32, '\0');        // filled box
    Put16(b, 2, 5);
    Put16(b, 4, 6);
    Put16(b, 8, 70);
    Put16(b, 10, 80);
    items.push_back({0x06, 0x00, 0, b});

    b = TextHead(4, 10);       // date
    Put16(b, 32, 2000);
    Put8(b, 34, 3);
    Put8(b, 35, 1);
    Put8(b, 36, 2);
    Put8(b, 37, 5);
    Put8(b, 38, 1);
    items.push_back({0x27, 0x30, 10, b});

    b = TextHead(0x82, 12);    // kanji date with an era name
    Put16(b, 32, 1989);
    Put8(b, 34, 1);
    Put8(b, 35, 4);
    Put8(b, 36, 1);
    // The four raw bytes go in at offset 37, and the body is then grown to 60 bytes.
    b.replace(37, 4, "\x95\xBD\x90\xAC");
    b.resize(60, '\0');
    items.push_back({0xA8, 0x30, 12, b});

    b = TextHead(4, 5);        // time
    Put8(b, 32, 2);
    Put8(b, 33, 1);
    items.push_back({0x29, 0x30, 5, b});

    b = TextHead(0x82, 8);     // kanji time
    Put8(b, 32, 1);
    items.push_back({0xAA, 0x30, 8, b});

    b = TextHead(4, 10);       // shifted date, fixed day offset
    Put16(b, 32, 0);
    // abShift begins at offset 42, so the 3 written at offset 44 is read back as abShift[2].
    Put8(b, 39, 2);
    Put8(b, 40, 1);
    Put8(b, 42, 1);
    Put8(b, 43, 2);
    Put8(b, 44, 3);
    b.resize(72, '\0');
    // 0xFFFD read as a signed 16-bit day count is 65533 - 65536 = -3, which the round-trip test
    // checks as nDays.
    Put16(b, 48, 0xFFFD);
    items.push_back({0x2B, 0x00, 10, b});

    b = TextHead(0x82, 10);    // kanji shifted date, day offset from slot 3
    Put8(b, 34, 2);
    Put8(b, 41, 1);
    PutTextZ(b, 48, "DAYS");
    b.resize(71, '\0');
    items.push_back({0xAC, 0x12, 10, b});

    b = TextHead(4, 6);        // print quantity: a number and an item number
    Put8(b, 33, 0);
    Put8(b, 34, 2);
    Put8(b, 36, 4);
    Put8(b, 37, 2);
    Put32(b, 48, 12);
    Put16(b, 52, 7);
    items.push_back({0x2D, 0x30, 6, b});

    b = TextHead(4, 6);        // serial number
    Put16(b, 32, 0xFFFF);
    Put16(b, 34, 100);
    items.push_back({0x2E, 0x30, 6, b});

    b = TextHead(4, 4);        // format counter with its values
    Put32(b, 32, 1);
    Put16(b, 36, 1);
    Put32(b, 38, 1);
    // The maximum ends at offset 46. The corrupt case that shrinks this body to 44 bytes cuts it
    // off.
    Put32(b, 42, 9999);
    items.push_back({0x2F, 0x31, 4, b});

    b = TextHead(4, 4);        // printer value
    Put8(b, 32, 1);
    Put32(b, 34, 0x01020304);
    Put8(b, 38, 5);
    items.push_back({0x30, 0x30, 4, b});

    b = TextHead(4, 8);        // running total
    Put16(b, 32, 2);
    Put8(b, 34, 2);
    items.push_back({0x31, 0x30, 8, b});

    b = TextHead(4, 8);        // calculation with a constant first operand
    Put8(b, 32, 1);
    Put8(b, 34, 3);
    Put8(b, 35, 1);
    b.resize(64, '\0');
    // These six ASCII digits are the constant first operand, read back through abOperand1.
    b.replace(48, 6, "000100");
    items.push_back({0x32, 0x30, 8, b});

    b.assign(24, '\0');        // link to item 1
    Put16(b, 0, 1);
    PutTextZ(b, 2, "LINK1");
    items.push_back({0x13, 0x30, 3, b});

    b = TextHead(4, 10);       // database look-up
    Put16(b, 32, 1);
    PutTextZ(b, 48, "0:ITEMS.DBS");
    b.resize(71, '\0');
    items.push_back({0x34, 0x20, 10, b});

    b = TextHead(0x81, 10);    // kanji database look-up
    Put16(b, 32, 2);
    PutTextZ(b, 48, "1:PLU.DBS");
    b.resize(71, '\0');
    items.push_back({0xB5, 0x20, 10, b});

    b.assign(32, '\0');        // straight line
    Put16(b, 2, 1);
    Put16(b, 4, 2);
    Put16(b, 6, 3);
    Put16(b, 8, 400);
    Put16(b, 10, 2);
    items.push_back({0x36, 0x00, 0, b});

    b.assign(32, '\0');        // PDF417, fixed data
    Put8(b, 1, 2);
    Put8(b, 2, 3);
    Put16(b, 12, 7);
    Put8(b, 16, 1);
    b += "PDFDATA";
    items.push_back({0x37, 0x00, 7, b});

    b.assign(32, '\0');        // QR Code joined from 24 items
    Put8(b, 0, 25);
    Put8(b, 1, 4);
    Put8(b, 16, 1);
    // The 24 item numbers 1 to 24 are 16-bit values at offsets 32 to 79, followed by one byte each
    // from offset 80, alternating 0 and 1, so the body ends at offset 104.
    for (unsigned j = 0; j < 24; j++) {
        Put16(b, 32 + 2 * j, j + 1);
        Put8(b, 80 + j, j & 1);
    }
    items.push_back({0x38, 0x20, 0, b});

    b.assign(52, '\0');        // conditional text: text "ABC" against item 2
    Put16(b, 0, 3);
    Put8(b, 3, 1);
    PutTextZ(b, 4, "ABC");
    Put16(b, 24, 2);
    Put8(b, 44, 1);
    Put8(b, 46, 1);
    // The text length 3 at offset 0 covers "ABC"; the corrupt case raises it to 9 so that the text
    // runs past the body.
    PutTextZ(b, 52, "YES");
    b.resize(57, '\0');
    items.push_back({0x19, 0x30, 3, b});

    items.push_back({0x1A, 0x00, 0, Bytes(8, '\x11')}); // a kind code the form does not lay out
    // The 0xFF entry with an empty body closes the list, and it is counted in wItemCount like any
    // other item.
    items.push_back({0xFF, 0x00, 0, Bytes()});
    return items;
}

} // namespace

TEST(Tq3KFile, EmptyFormatIsTheHeaderAlone)
{
    ScratchDir dir("tq3k");
    struct {
        const char *name;
        bool prefix;
        unsigned subVersion, model;
    } cases[] = {
        {"TQ3K bare", false, 2, 8},
        {"TQ3K with prefix", true, 2, 8},
        {"TQ7K with prefix", true, 0, 9},
    };
    // The file must be the bare header with the sub-version at byte 2, preceded by the prefix only
    // when one is asked for. Reading it back restores those fields, reports model 0 without a
    // prefix and leaves no items.
    for (auto &c : cases) {
        TImage img(TQFORM_TQ3K);
        img->bPrefix = c.prefix;
        img->header.tq3k.bSubVersion = (BYTE)c.subVersion;
        img->prefix.bModel = (BYTE)c.model;
        Bytes want = EmptyHeader(TQFORM_TQ3K);
        Put8(want, 2, c.subVersion);
        if (c.prefix) want = Prefix(c.model) + want;
        std::string path = dir.file("EMPTY.FMT");
        EXPECT_EQ(WrittenBytes(img.get(), path), want) << c.name;

        TImage back(TQFORM_TQ3K);
        ASSERT_EQ(ReadTqFmtImageFnSW(path.c_str(), back.get(), TQFMT_READ_PREFIX), 0) << c.name;
        EXPECT_EQ(back->bPrefix, c.prefix ? TRUE : FALSE) << c.name;
        EXPECT_EQ(back->prefix.bModel, c.prefix ? c.model : 0u) << c.name;
        EXPECT_EQ(back->header.tq3k.bSubVersion, c.subVersion) << c.name;
        EXPECT_EQ(back->wItemCount, 0) << c.name;
        EXPECT_EQ(back->dwDataSize, 0u) << c.name;
    }
}

TEST(Tq3KFile, OneItemOfEachKindReadsAndWritesBack)
{
    ScratchDir dir("tq3k");
    std::vector<TItem> items = Tq3KItems();
    // Assemble returns the file bytes together with the offsets of the header, data area, index,
    // each entry and each body, which the checks below use.
    TLayout l = Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items, Prefix(8));
    // The first entry: printed roman text, fixed, value length 3, 51 bytes
    // made up to 52, at offset 0.
    EXPECT_EQ(l.file.substr(l.index, 10), Bytes("\x00\x21\x00\x00\x03\x00\x34\x00\x00\x00", 10));

    std::string path = dir.file("EACH.FMT");
    ASSERT_TRUE(WriteBytes(path, l.file));
    TImage img(TQFORM_TQ3K);
    ASSERT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), TQFMT_READ_PREFIX), 0) << QvGetLastError();
    EXPECT_TRUE(img->bPrefix);
    EXPECT_EQ(img->prefix.bModel, 8);
    ASSERT_EQ(img->wItemCount, items.size());
    // The data size equals the distance from the data start to the index, so the data area holds
    // the padded bodies and nothing else.
    EXPECT_EQ(img->dwDataSize, l.index - l.data);
    for (size_t i = 0; i < items.size(); i++) {
        TqFmtEntrySt e;
        ASSERT_TRUE(GetTqFmtEntryFnBL(img.get(), (int)i, &e));
        EXPECT_EQ(e.bKind, items[i].kind) << i;
        EXPECT_EQ(e.wSource, items[i].source) << i;
        EXPECT_EQ(e.wValueLength, items[i].valueLength) << i;
        // Body offsets count from the data area, so adding l.data gives the file offset that
        // Assemble recorded.
        EXPECT_EQ(e.dwBodyOffset + l.data, l.body[i]) << i;
        DWORD size = 0;
        const BYTE *body = GetTqFmtBodyFnPUB(img.get(), (int)i, &size);
        // Only the built body's length is compared, since the stored body can carry zero padding
        // up to a multiple of four.
        EXPECT_EQ(Bytes((const char *)body, items[i].body.size()), items[i].body) << i;
    }
    // A few fields through the records, where their offsets are least obvious.
    const auto *shift = (const Tq3KShiftDateBodySt *)GetTqFmtBodyFnPUB(img.get(), 11, nullptr);
    EXPECT_EQ(shift->day.nDays, -3);
    EXPECT_EQ(shift->abShift[2], 3);
    const auto *counter = (const Tq3KCounterBodySt *)GetTqFmtBodyFnPUB(img.get(), 15, nullptr);
    EXPECT_EQ(counter->dwMaximum, 9999u);
    const auto *calc = (const Tq3KCalcBodySt *)GetTqFmtBodyFnPUB(img.get(), 18, nullptr);
    EXPECT_EQ(Bytes((const char *)calc->abOperand1, 6), "000100");
    const auto *lookup = (const Tq3KLookupBodySt *)GetTqFmtBodyFnPUB(img.get(), 20, nullptr);
    EXPECT_STREQ(lookup->szDbRef, "0:ITEMS.DBS");
    const auto *code128 = (const TqBarcodeBodySt *)GetTqFmtBodyFnPUB(img.get(), 2, nullptr);
    // bHriOffset counts from the start of the body, which lands on the second "12345".
    EXPECT_EQ(Bytes((const char *)code128 + code128->bHriOffset, code128->wLength), "12345");

    // Written back unchanged, and built item by item into the same file.
    EXPECT_EQ(WrittenBytes(img.get(), dir.file("BACK.FMT")), l.file);
    // BuildItems adds the same items through the begin/end calls, and with bPrefix set the result
    // must match the assembled file byte for byte.
    TImage built(TQFORM_TQ3K);
    built->bPrefix = TRUE;
    BuildItems(built.get(), items);
    EXPECT_EQ(WrittenBytes(built.get(), dir.file("BUILT.FMT")), l.file);
}

TEST(Tq3KFile, ReaderModesFindTheHeader)
{
    ScratchDir dir("tq3k");
    std::vector<TItem> items = {Tq3KItems()[0]};
    // The 0x04 at byte 20 is the value the reader must keep at TQ_PREAMBLE_MODEL_BYTE.
    Bytes preamble(32, '\x5A');
    Put8(preamble, 20, 0x04);
    // The prefix mode accepts a prefixed or bare file but refuses a preamble; the preamble mode
    // needs one; the bare mode refuses anything before the header. Every refusal returns -1 with
    // ZS_MSG_BAD_FORMAT_HEADER.
    struct {
        const char *name;
        Bytes file;
        DWORD mode;
        short rc;
        UINT error;
        bool prefix, preamble;
    } cases[] = {
        {"prefix read with a prefix", Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items, Prefix(9)).file,
         TQFMT_READ_PREFIX, 0, 0, true, false},
        {"bare file read for a prefix", Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items).file,
         TQFMT_READ_PREFIX, 0, 0, false, false},
        {"preamble read as a preamble", Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items, preamble).file,
         TQFMT_READ_PREAMBLE, 0, 0, false, true},
        {"preamble read for a prefix", Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items, preamble).file,
         TQFMT_READ_PREFIX, -1, ZS_MSG_BAD_FORMAT_HEADER, false, false},
        {"bare file read as a preamble", Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items).file,
         TQFMT_READ_PREAMBLE, -1, ZS_MSG_BAD_FORMAT_HEADER, false, false},
        {"bare file read bare", Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items).file,
         TQFMT_READ_BARE, 0, 0, false, false},
        {"prefixed file read bare", Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items, Prefix(8)).file,
         TQFMT_READ_BARE, -1, ZS_MSG_BAD_FORMAT_HEADER, false, false},
    };
    std::string path = dir.file("MODE.FMT");
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.file));
        TImage img(TQFORM_TQ3K);
        BoxWatch watch;
        QvSetLastError(0);
        // TQFMT_QUIET is always ORed in, so even refused files must leave nothing in watch.
        EXPECT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), c.mode | TQFMT_QUIET), c.rc) << c.name;
        EXPECT_EQ(QvGetLastError(), c.error) << c.name;
        EXPECT_TRUE(watch.seen.empty()) << c.name;
        EXPECT_EQ(img->bPrefix, c.prefix ? TRUE : FALSE) << c.name;
        EXPECT_EQ(img->bPreamble, c.preamble ? TRUE : FALSE) << c.name;
        if (c.preamble) {
            EXPECT_EQ(img->abPreamble[TQ_PREAMBLE_MODEL_BYTE], 0x04) << c.name;
        }
        // A refused read must leave no items in the image.
        EXPECT_EQ(img->wItemCount, c.rc == 0 ? 1 : 0) << c.name;
    }
}

TEST(Tq3KFile, CorruptFilesAreRefused)
{
    std::vector<TItem> all = Tq3KItems();
    // text, Code 128, GS1-128, format counter, link, conditional text
    std::vector<TItem> items = {all[0], all[2], all[3], all[15], all[19], all[25]};
    // In this six-item layout, entry and body indices 0 to 5 are the text, Code 128, GS1-128,
    // format counter, link and conditional text in that order.
    TLayout good = Assemble(TQFORM_TQ3K, EmptyHeader(TQFORM_TQ3K), items);
    size_t dataSize = good.index - good.data;
    // The header holds the 0xFFFF mark at offset 0, the generation at 3, the item count at 6 and
    // the data size at 8; 501 items is one past the limit the writer also enforces. Each index
    // entry holds the body size at +6 and the body offset at +8, as the ten-byte entry checked
    // earlier shows.
    std::vector<TCorrupt> cases = {
        {"header cut short", [](Bytes &f, const TLayout &l) { f.resize(l.header + 200); }, ZS_MSG_SHORT_READ},
        {"no 0xFFFF mark", [](Bytes &f, const TLayout &l) { Put16(f, l.header, 0); }, ZS_MSG_BAD_FORMAT_HEADER},
        {"generation 2", [](Bytes &f, const TLayout &l) { Put8(f, l.header + 3, 2); }, ZS_MSG_BAD_FORMAT_HEADER},
        {"501 items", [](Bytes &f, const TLayout &l) { Put16(f, l.header + 6, 501); }, ZS_MSG_OVERFLOW},
        {"data cut short", [](Bytes &f, const TLayout &l) { f.resize(l.index - 1); }, ZS_MSG_SHORT_READ},
        {"index cut short", [](Bytes &f, const TLayout &l) { f.resize(l.end - 1); }, ZS_MSG_SHORT_READ},
        {"data size beyond the file", [](Bytes &f, const TLayout &l) { Put16(f, l.header + 8, 0xFFFF); },
         ZS_MSG_SHORT_READ},
        {"body offset at the end of the data",
         [=](Bytes &f, const TLayout &l) { Put16(f, l.entry[0] + 8, (unsigned)dataSize); }, ZS_MSG_SHORT_READ},
        {"body size beyond the data",
         [](Bytes &f, const TLayout &l) { Put16(f, l.entry[5] + 6, Get16(f, l.entry[5] + 6) + 4); },
         ZS_MSG_SHORT_READ},
        {"format counter without its values", [](Bytes &f, const TLayout &l) { Put16(f, l.entry[3] + 6, 44); },
         ZS_MSG_SHORT_READ},
        {"Code 128 text beyond its body", [](Bytes &f, const TLayout &l) { Put8(f, l.body[1] + 28, 42); },
         ZS_MSG_SHORT_READ},
        {"GS1 value longer than its body", [](Bytes &f, const TLayout &l) { Put16(f, l.body[2] + 32, 40); },
         ZS_MSG_SHORT_READ},
        {"GS1 part outside the value", [](Bytes &f, const TLayout &l) { Put16(f, l.body[2] + 35, 33); },
         ZS_MSG_SHORT_READ},
        {"GS1 part without its end",
         [](Bytes &f, const TLayout &l) { f.replace(l.body[2] + 32 + 14, 19, 19, 'X'); }, ZS_MSG_SHORT_READ},
        {"link name without its end", [](Bytes &f, const TLayout &l) { f.replace(l.body[4] + 2, 22, 22, 'N'); },
         ZS_MSG_SHORT_READ},
        {"conditional text beyond its body", [](Bytes &f, const TLayout &l) { Put16(f, l.body[5], 9); },
         ZS_MSG_SHORT_READ},
        {"a prefix and nothing more", [](Bytes &f, const TLayout &) { f = Prefix(8); }, ZS_MSG_SHORT_READ},
    };
    // Each case pairs a change to the good file's bytes with the error code that reading the
    // changed file must report.
    ExpectRefused(TQFORM_TQ3K, good, TQFMT_READ_PREFIX, cases);
}

TEST(Tq3KFile, BodiesAreMadeUpToFourWithZeroBytes)
{
    ScratchDir dir("tq3k");
    TImage img(TQFORM_TQ3K);
    // The first item scribbles beyond what it declares; none of that may
    // reach the file, neither in its own padding nor in the next body.
    DWORD room = 0;
    BYTE *body = BeginTqFmtItemFnPUB(img.get(), &room);
    ASSERT_NE(body, nullptr);
    // The item writes 200 bytes of 0xEE and then 49 bytes of 0xAA but declares only 49 bytes used,
    // so the body is rounded to 52 and its three padding bytes must be zero rather than 0xEE.
    memset(body, 0xEE, 200);
    memset(body, 0xAA, 49);
    ASSERT_EQ(EndTqFmtItemFnSW(img.get(), 0x21, 0, 49, 49), 0);
    EXPECT_EQ(img->pItems[0].wBodySize, 52);

    body = BeginTqFmtItemFnPUB(img.get(), &room);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(img->pItems[1].wBodyOffset, 52);
    // The second body lies inside the first item's 200-byte scribble and is never written here,
    // yet its 32 bytes must reach the file as zeros.
    ASSERT_EQ(EndTqFmtItemFnSW(img.get(), 0x24, 0, 0, 32), 0);

    Bytes file = WrittenBytes(img.get(), dir.file("PAD.FMT"));
    // The file is 352 header bytes, then 84 data bytes (52 + 32), then 20 index bytes for two
    // ten-byte entries; the data size is read at offset 8 because there is no prefix.
    ASSERT_EQ(file.size(), 352u + 84 + 20);
    EXPECT_EQ(file.substr(352, 49), Bytes(49, '\xAA'));
    EXPECT_EQ(file.substr(352 + 49, 35), Bytes(35, '\0'));
    EXPECT_EQ(Get16(file, 8), 84u);
}

TEST(Tq3KFile, WriterRefusesWhatSixteenBitFieldsCannotHold)
{
    struct {
        const char *name;
        std::vector<DWORD> bodies; // bytes used by each item in turn
        size_t refused;            // index of the refused item
    } cases[] = {
        {"one body beyond 0xFFFC", {0xFFFD}, 0},
        {"data area beyond 0xFFFF", {0x8000, 0x8000}, 1},
        {"data area just within", {0x7FFC, 0x8000, 4}, 2},
    };
    for (auto &c : cases) {
        TImage img(TQFORM_TQ3K);
        BoxWatch watch;
        for (size_t i = 0; i < c.bodies.size(); i++) {
            ASSERT_NE(BeginTqFmtItemFnPUB(img.get(), nullptr), nullptr) << c.name;
            QvSetLastError(0);
            short rc = EndTqFmtItemFnSW(img.get(), 0x21, 0, 0, c.bodies[i]);
            EXPECT_EQ(rc, i == c.refused ? -1 : 0) << c.name << " item " << i;
            if (i == c.refused) break;
        }
        // A refusal sets ZS_MSG_OVERFLOW, shows exactly one message, and leaves the item count at
        // the refused index and the data size within 16 bits.
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_OVERFLOW) << c.name;
        ASSERT_EQ(watch.seen.size(), 1u) << c.name;
        EXPECT_EQ(watch.seen[0].text, ResText(ZS_MSG_OVERFLOW)) << c.name;
        EXPECT_EQ(img->wItemCount, c.refused) << c.name;
        EXPECT_LE(img->dwDataSize, 0xFFFFu) << c.name;
    }

    TImage img(TQFORM_TQ3K);
    // 500 empty items are accepted; asking to begin a 501st returns null with the overflow code
    // and one message.
    for (int i = 0; i < 500; i++) {
        ASSERT_NE(BeginTqFmtItemFnPUB(img.get(), nullptr), nullptr) << i;
        ASSERT_EQ(EndTqFmtItemFnSW(img.get(), 0, 0, 0, 0), 0) << i;
    }
    BoxWatch watch;
    QvSetLastError(0);
    EXPECT_EQ(BeginTqFmtItemFnPUB(img.get(), nullptr), nullptr);
    EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_OVERFLOW);
    EXPECT_EQ(watch.seen.size(), 1u);
}

TEST(Tq3KFile, FileThatCannotBeCreatedReportsTheSystemError)
{
    ScratchDir dir("tq3k");
    TImage img(TQFORM_TQ3K);
    BoxWatch watch;
    QvSetLastError(0);
    // The nested directories do not exist, so the system's ERROR_PATH_NOT_FOUND is reported as the
    // last error rather than a ZS_MSG code, with one message shown.
    EXPECT_EQ(WriteTqFmtImageFnSW(dir.file("NO\\SUCH\\DIR.FMT").c_str(), img.get()), -1);
    EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(watch.seen.size(), 1u);
}

TEST(TqVocabulary, PrintFlagMapAndSlotCodes)
{
    struct {
        uint16_t designer;
        uint8_t printer;
    } flags[] = {{0x01, 0x01}, {0x02, 0x08}, {0x04, 0x04}, {0x08, 0x10},
                 {0x10, 0x20}, {0x20, 0x40}, {0x40, 0x02}, {0x80, 0x80}};
    for (auto &f : flags) {
        EXPECT_EQ(TqPrintFlagsFromFmtFnUB(f.designer), f.printer) << f.designer;
        // Bits above the low byte stay out of the printer's byte.
        EXPECT_EQ(TqPrintFlagsFromFmtFnUB(f.designer | 0x1800), f.printer) << f.designer;
    }
    for (unsigned b = 0; b < 256; b++)
        EXPECT_EQ(TqPrintFlagsFromFmtFnUB(FmtPrintFlagsFromTqFnUW((uint8_t)b)), b) << b;

    struct {
        uint8_t nibble, tq3k, tq5;
    } slots[] = {{1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {0, 3, 3}, {4, 4, 4}, {5, 0, 5}, {9, 0, 0}};
    for (auto &s : slots) {
        EXPECT_EQ(PsrcSlotCodeFnUB(s.nibble, 0), s.tq3k) << (int)s.nibble;
        EXPECT_EQ(PsrcSlotCodeFnUB(s.nibble, 1), s.tq5) << (int)s.nibble;
        if (s.nibble <= 5) {
            EXPECT_EQ(SlotNibbleFromPsrcFnUB(s.tq5), s.nibble) << (int)s.nibble;
        }
    }
}

TEST(Tq3KFile, MissingFileIsReportedOnlyWhenNotQuiet)
{
    ScratchDir dir("tq3k");
    std::string path = dir.file("NONE.FMT");
    TImage img(TQFORM_TQ3K);
    {
        BoxWatch watch;
        QvSetLastError(0);
        // Both reads fail with ZS_MSG_CANNOT_OPEN; only the read without TQFMT_QUIET shows a
        // message.
        EXPECT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), TQFMT_READ_PREFIX | TQFMT_QUIET), -1);
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_CANNOT_OPEN);
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    {
        BoxWatch watch;
        QvSetLastError(0);
        EXPECT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), TQFMT_READ_PREFIX), -1);
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_CANNOT_OPEN);
        EXPECT_EQ(watch.seen.size(), 1u) << Describe(watch);
    }
}
