// TQ3K and TQ7K printer formats back to designer formats: the header, the
// three file layouts through the retry, every printer kind's designer body,
// the reverse text-option mappings, the fixed texts at the end of the
// designer data and refused files.
#include "tq3k_testkit.h"
#include "convert/tq3kread.h"
#include "convert/timestrbuild.h"
#include "convert/fmtfileio.h"
#include "tqlib.h"
#include <memory>

namespace {

// What the reader gives back.
struct Read {
    // Header the reader fills; zeroed in the constructor so any field the reader leaves untouched
    // reads as 0.
    FmtHeaderSt hdr;
    std::vector<FmtItemSt> items;
    Bytes data;
    // Stays -1 only if no reader call ran; otherwise the reader's return, which the tests expect
    // to be 0 on success and -1 on refusal.
    short result = -1;
    // QvGetLastError taken right after the reader call, compared with the ZS_MSG_ identifiers on
    // refusal and printed on failure.
    DWORD error = 0;

    // The item table gets FMT_SERVER_MAX_ITEMS entries and the data area TQ3K_READ_DATA_ROOM zero
    // bytes, the buffers the reader writes into.
    Read() : items(FMT_SERVER_MAX_ITEMS), data(TQ3K_READ_DATA_ROOM, '\0') { memset(&hdr, 0, sizeof hdr); }
    // Bodies are addressed by each item's dwBodyOffset from the start of the designer data, not
    // from the file.
    const BYTE *Body(int i) const { return (const BYTE *)data.data() + items[i].dwBodyOffset; }
    unsigned B8(int i, size_t off) const { return Body(i)[off]; }
    // Little-endian: bytes 0x34 then 0x12 give 0x1234; B32 joins two such halves the same way.
    unsigned B16(int i, size_t off) const { return B8(i, off) | B8(i, off + 1) << 8; }
    unsigned B32(int i, size_t off) const { return B16(i, off) | B16(i, off + 2) << 16; }
    // Reads up to the first NUL, so a body offset at an empty field gives "".
    std::string Text(int i, size_t off) const { return (const char *)Body(i) + off; }
    // Reinterprets the body's start as a TextItemSt, which holds for the text-class kinds that use
    // it here.
    const TextItemSt &TextItem(int i) const { return *(const TextItemSt *)Body(i); }
    // A template of item i as text, ESC written as '~'.
    std::string Template(int i, size_t at) const
    {
        std::string t;
        // The 16-bit length at the template's start counts its own two bytes, so the loop reads n
        // - 2 characters: n = 10 gives 8, and n below 3 gives an empty string.
        unsigned n = B16(i, at);
        // ESC is shown as '~' so the expected templates can be written as plain literals like
        // "~B/~F/~2".
        for (unsigned k = 2; k < n; k++) t += B8(i, at + k) == 0x1B ? '~' : (char)B8(i, at + k);
        return t;
    }
};

// Chooses the entry point: the TQ3K or TQ7K reader with an explicit mode, or the TQ3K retry, which
// takes no mode.
enum class Reader { Tq3K, Tq7K, Retry3K };

// Writes the bytes to UP.TQF in a fresh scratch folder, reads them back with the chosen reader
// into a new Read and returns it with the result and last error.
Read ReadFile(const Bytes &file, DWORD mode, Reader which = Reader::Tq3K)
{
    ScratchDir dir("tq3kread");
    std::string path = dir.file("UP.TQF");
    EXPECT_TRUE(WriteBytes(path, file));
    Read r;
    switch (which) {
    case Reader::Tq3K: r.result = ReadTq3KFmtFnSW(path.c_str(), &r.hdr, r.items.data(), (BYTE *)&r.data[0], mode); break;
    case Reader::Tq7K: r.result = ReadTq7KFmtFnSW(path.c_str(), &r.hdr, r.items.data(), (BYTE *)&r.data[0], mode); break;
    case Reader::Retry3K: r.result = ReadTq3KFmtRetryFnSW(path.c_str(), &r.hdr, r.items.data(), (BYTE *)&r.data[0]); break;
    }
    // Taken before anything else can change the last error.
    r.error = QvGetLastError();
    return r;
}

// Little-endian 32-bit read from the file bytes, built from two Get16 halves.
unsigned U32(const Bytes &b, size_t off) { return Get16(b, off) | Get16(b, off + 2) << 16; }

// The mode for quiet reads: a refused file sets its error but shows no message box, unlike
// TQ3K_READ_PREFIX alone.
const DWORD kQuietPrefix = TQ3K_READ_PREFIX | TQ3K_READ_QUIET;

// A text head in font 0 at x 120, y 240 dots with the given options and
// text length.
Bytes Head(unsigned options, unsigned length)
{
    // A 48-byte printer head; the other fields keep fixed values across all the tests that use it.
    Bytes b(48, '\0');
    Put8(b, 2, options);
    Put16(b, 4, 100);
    Put16(b, 6, 100);
    Put16(b, 8, 120);
    Put16(b, 10, 240);
    // The text length at offset 16 decides what the reader does with the value; the long-text and
    // cut-text tests vary only this field.
    Put16(b, 16, length);
    Put16(b, 24, 2);
    return b;
}

// Builds a whole TQ3K file from a header, an item list and an optional lead before it; items may
// be empty.
Bytes File(const std::vector<TItem> &items, Bytes header = EmptyHeader(TQFORM_TQ3K), const Bytes &lead = "")
{
    return Assemble(TQFORM_TQ3K, header, items, lead).file;
}

} // namespace

TEST(Tq3KRead, HeaderFields)
{
    Bytes h = EmptyHeader(TQFORM_TQ3K);
    // The width is stored tenfold: 123 reads back as 1230, and 80 as 800 for the length.
    Put16(h, 10, 123);
    Put16(h, 12, 80);
    Put16(h, 14, 9);
    // Offsets are dots at 12 per millimetre, read back in tenths of a millimetre: 24 dots give 20,
    // and -36 gives 30 once the sign is inverted.
    Put16(h, 16, 24);          // 2.0 mm
    Put16(h, 18, 0x10000 - 36); // -3.0 mm, sign inverted
    PutTextZ(h, 20, "0:SALE.DBS");
    PutTextZ(h, 43, "1:..\\..\\X.DBS");
    PutTextZ(h, 66, "2:TANKA");
    Put16(h, 89, 0);
    Put8(h, 91, 7);
    // 23 bytes at 92: the first lands in bPrtBlock990 and the last, 0x40 + 22, in bPrtSetting1012.
    for (int k = 0; k < 23; k++) Put8(h, 92 + k, 0x40 + k);
    Put8(h, 115, 0x11);
    Put8(h, 116, 0x22);
    Put8(h, 120, 0x33);
    Put8(h, 121, 0x44);
    // 19 bytes at 122: the first lands at header byte 9, the last, 0x60 + 18, in bPrtValue27.
    for (int k = 0; k < 19; k++) Put8(h, 122 + k, 0x60 + k);
    // 153 bytes at 171 with values 0 to 152: the first reaches v4.bPrtBlock[0] and the last
    // bPrtSetting855.
    for (int k = 0; k < 153; k++) Put8(h, 171 + k, k);
    Put16(h, 326, 0x1234);
    // A single end item is enough for a valid file, so the item count read back is 1.
    Read r = ReadFile(File({{PKIND_END, 0, 0, ""}}, h), kQuietPrefix);
    ASSERT_EQ(r.result, 0) << r.error;
    const FmtHeaderSt &F = r.hdr;
    EXPECT_EQ(F.wPrtType, 8);
    EXPECT_EQ(F.wItemCount, 1);
    EXPECT_EQ(F.wLabelWidth, 1230);
    EXPECT_EQ(F.wLabelLength, 800);
    EXPECT_EQ(F.wSide84, 90);
    EXPECT_EQ(F.sOffsetX, 20);
    EXPECT_EQ(F.sOffsetY, 30);
    EXPECT_STREQ(F.v4.szDbsFile12[0], "0:SALE.DBS");
    EXPECT_EQ(Bytes(F.v4.szDbsFile12[1], 256), Bytes(256, '\0')) << "a reference with folders is cleared";
    EXPECT_STREQ(F.v4.szDbsFile3, "2:TANKA");
    EXPECT_EQ(F.sEndItem, 0);
    EXPECT_EQ(F.bPrtSetting963, 7);
    EXPECT_EQ(F.tq3k.bPrtBlock990[0], 0x40);
    EXPECT_EQ(F.bPrtSetting1012, 0x40 + 22);
    EXPECT_EQ(F.bPrtSetting858, 0x11);
    EXPECT_EQ(F.bPrtSetting860, 0x22);
    EXPECT_EQ(F.bPrtSetting868, 0x33);
    EXPECT_EQ(F.bPrtSetting869, 0x44);
    EXPECT_EQ(((const BYTE *)&F)[9], 0x60);
    EXPECT_EQ(F.bPrtValue27, 0x60 + 18);
    EXPECT_EQ(F.v4.bPrtBlock[0], 0);
    EXPECT_EQ(F.v4.bPrtSetting855, 152);
    EXPECT_EQ(F.sPrtSetting862, 0x1234);
    EXPECT_EQ(((const BYTE *)&F)[962], 2);  // sub-version
    EXPECT_EQ(F.bReserved8, 4);              // generation
    EXPECT_EQ(F.wFactorX, 1);
    EXPECT_EQ(F.wFactorY, 1);
    EXPECT_EQ(FMT_ITEM_KIND(&r.items[0]), ITEM_KIND_END);

    // The TQ7K reader stores its own printer type.
    Read r7 = ReadFile(File({}, h), kQuietPrefix, Reader::Tq7K);
    ASSERT_EQ(r7.result, 0);
    EXPECT_EQ(r7.hdr.wPrtType, 9);
}

TEST(Tq3KRead, PrintFlags)
{
    // Each bit of byte 118 alone maps to one bit of wPrintFlags, some with 0x2000 added: 0x08
    // gives 0x2002, 0x10 gives 0x0008. Byte 119 = 1 gives 0x3800 alone and 0x1800 plus the mapped
    // bits with 0x70, so 0x1838; 0xFF gives 0x00FF, without 0x2000.
    struct Case { unsigned p118, p119, flags; } cases[] = {
        {0x01, 0, 0x2001}, {0x08, 0, 0x2002}, {0x04, 0, 0x2004}, {0x10, 0, 0x0008},
        {0x20, 0, 0x0010}, {0x40, 0, 0x0020}, {0x02, 0, 0x2040}, {0x80, 0, 0x2080},
        {0x00, 1, 0x3800}, {0x70, 1, 0x1838}, {0xFF, 0, 0x00FF},
    };
    for (const Case &c : cases) {
        Bytes h = EmptyHeader(TQFORM_TQ3K);
        Put8(h, 118, c.p118);
        Put8(h, 119, c.p119);
        Read r = ReadFile(File({}, h), kQuietPrefix);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.hdr.wPrintFlags, c.flags) << std::hex << c.p118 << " " << c.p119;
    }
}

// Files with a prefix, without, and behind a preamble all read through the
// retry; only the preamble attempt speaks, and a corrupt file is refused
// silently when quiet and with its message otherwise.
TEST(Tq3KRead, LayoutsThroughTheRetry)
{
    // One fixed roman text "ABC" and the end item, so every layout must yield two items and "ABC"
    // at designer body offset 128.
    std::vector<TItem> items = {{0x21, 0, 3, Head(0, 3) + "ABC"}, {PKIND_END, 0, 0, ""}};
    Bytes bare = File(items);
    // 32 bytes of 'P' in front of the file, the layout only the preamble attempt of the retry
    // reads.
    Bytes preamble(32, 'P');
    struct Case { const char *name; Bytes file; } cases[] = {
        {"prefix", Prefix(8) + bare}, {"bare", bare}, {"preamble", preamble + bare},
    };
    for (const Case &c : cases) {
        // Records every message box shown while it is in scope; a successful read through any
        // layout must show none.
        BoxWatch watch;
        Read r = ReadFile(c.file, 0, Reader::Retry3K);
        ASSERT_EQ(r.result, 0) << c.name << " " << r.error;
        EXPECT_TRUE(watch.seen.empty()) << c.name << "\n" << Describe(watch);
        EXPECT_EQ(r.hdr.wItemCount, 2) << c.name;
        EXPECT_EQ(r.Text(0, 128), "ABC") << c.name;
    }

    Bytes foreign = bare;
    // A changed first 16-bit word makes the header unrecognised.
    Put16(foreign, 0, 0x1234);
    Bytes many = EmptyHeader(TQFORM_TQ3K);
    // An item count of 501 in the header, with 5010 zero bytes behind it, is refused as an
    // overflow.
    Put16(many, 6, 501);
    Bytes outside = bare;
    Put16(outside, 352 + 52 + 8, 0x100);  // body offset of the first entry past the data
    // Each bad file must be refused in all three modes below, each with its own box count.
    struct Bad { const char *name; Bytes file; UINT error; } bad[] = {
        {"short", bare.substr(0, 300), ZS_MSG_SHORT_READ},
        {"foreign header", foreign, ZS_MSG_BAD_FORMAT_HEADER},
        {"501 items", many + Bytes(5010, '\0'), ZS_MSG_OVERFLOW},
        {"body outside the data", outside, ZS_MSG_SHORT_READ},
    };
    // Quiet mode sets the error and shows nothing; the prefix mode shows exactly one box
    // containing the message's resource text.
    for (const Bad &c : bad) {
        {
            BoxWatch watch;
            Read r = ReadFile(c.file, kQuietPrefix);
            EXPECT_EQ(r.result, -1) << c.name;
            EXPECT_EQ(r.error, c.error) << c.name;
            EXPECT_TRUE(watch.seen.empty()) << c.name << "\n" << Describe(watch);
        }
        {
            BoxWatch watch;
            Read r = ReadFile(c.file, TQ3K_READ_PREFIX);
            EXPECT_EQ(r.result, -1) << c.name;
            ASSERT_EQ(watch.seen.size(), 1u) << c.name;
            EXPECT_NE(watch.seen[0].text.find(ResText(c.error)), std::string::npos) << c.name;
        }
        {
            // The retry: the quiet attempt says nothing, the preamble
            // attempt reports why it failed.
            BoxWatch watch;
            Read r = ReadFile(c.file, 0, Reader::Retry3K);
            EXPECT_EQ(r.result, -1) << c.name;
            EXPECT_EQ(watch.seen.size(), 1u) << c.name << "\n" << Describe(watch);
        }
    }
}

namespace {

// item is the printer item written; kindSrc, flags, valueLength and bodySize are the designer item
// expected back; check, when set, inspects the designer body.
struct KindCase {
    const char *name;
    TItem item;
    unsigned kindSrc, flags, valueLength, bodySize;
    std::function<void(const Read &, int)> check;
};

// Printer date heads for the four date kinds, each with a text length of 10.
Bytes DateBody(unsigned kind)
{
    Bytes b = Head(0x02, 10);
    // The western dates carry year 2000 and their layout bytes; the kanji dates carry 1988 and the
    // era text at 37, grown to 60 bytes.
    if (kind == PKIND_DATE || kind == PKIND_SHIFTDATE) {
        Put16(b, 32, 2000);
        Put8(b, 34, 0x03);
        Put8(b, 35, 1);   // month-day-year
        Put8(b, 36, 0);
        Put8(b, 37, 1);   // '/'
        Put8(b, 38, 3);   // month abbreviation
    } else {
        Put16(b, 32, 1988);
        Put8(b, 34, 0x01);
        Put8(b, 35, 0);
        Put8(b, 36, 0);
        memcpy(&b[37], "平成", 4);
        b.resize(60, '\0');
    }
    // The shifted date adds bytes 39 to 44, and the three at 42 to 44 come back in the designer
    // body at 86, 87 and 85.
    if (kind == PKIND_SHIFTDATE) {
        Put8(b, 36, 6);
        Put8(b, 39, 2);
        Put8(b, 40, 1);
        Put8(b, 42, 0x42);
        Put8(b, 43, 0x43);
        Put8(b, 44, 0x44);
    }
    if (kind == PKIND_KSHIFTDATE) {
        Put8(b, 34, 0x03);
        Put8(b, 35, 9);
        Put8(b, 41, 1);
        Put8(b, 42, 0x42);
    }
    return b;
}

} // namespace

// Every printer kind into its designer item: kind and source, flags, value
// length, body size and the body's kind fields.
TEST(Tq3KRead, EveryKind)
{
    // Slot 2 at byte 38 with the column "QTY" at 48 comes back as the text "2:QTY", and the value
    // at 68 as the 32-bit value at 79.
    Bytes qty = Head(0, 6);
    Put8(qty, 32, 0x32);
    Put8(qty, 33, 1);
    Put8(qty, 34, 0);
    Put8(qty, 35, 0x35);
    Put8(qty, 38, 2);
    PutTextZ(qty, 48, "QTY");
    Put32(qty, 68, 123456);
    Bytes serial = Head(0, 5);
    // -5 at 32 and 100 at 34 come back as 32-bit values at 136 and 132.
    Put16(serial, 32, 0x10000 - 5);
    Put16(serial, 34, 100);
    Bytes prtValue = Head(0x04, 4);
    Put8(prtValue, 32, 1);
    Put8(prtValue, 33, 2);
    Put32(prtValue, 34, 0x04030201);
    Put8(prtValue, 38, 9);
    Bytes total = Head(0, 8);
    Put16(total, 32, 3);
    Put8(total, 34, 2);
    // The calculation's byte 34, 5, comes back in the text flags as 5 << 13, and the digits at 48
    // as the text at 128.
    Bytes calc = Head(0x08, 9);
    Put8(calc, 32, 0);
    Put8(calc, 33, 1);
    Put8(calc, 34, 5);
    Put8(calc, 35, 1);
    Put8(calc, 36, 0);
    Put32(calc, 37, 0x0A0B0C0D);
    calc.resize(64, '\0');
    memcpy(&calc[48], "000150", 6);
    Bytes lookup = Head(0, 8);
    Put16(lookup, 32, 2);
    Put16(lookup, 34, 7);
    PutTextZ(lookup, 48, "1:ITEMS.DBS");
    lookup.resize(71, '\0');
    // A reference with a drive and folders comes back as an empty text at 161, and the body loses
    // the 11 bytes a kept name adds.
    Bytes badLookup = lookup;
    PutTextZ(badLookup, 48, "C:\\WINDOWS\\X");
    // The conditional body: "ＡＢ" at 24 comes back at 25 after an empty text, and the appended "結果"
    // at 30; 24 + 5 + 4 + 1 + 1 gives its 35 bytes.
    Bytes ifText(52, '\0');
    Put16(ifText, 0, 4);
    Put8(ifText, 2, 2);
    Put8(ifText, 3, 0);
    Put16(ifText, 4, 3);
    PutTextZ(ifText, 24, "ＡＢ");
    Put8(ifText, 44, 0);
    Put8(ifText, 45, 1);
    Put8(ifText, 46, 2);
    Put8(ifText, 47, 0);
    Put8(ifText, 49, 1);
    ifText += Bytes("結果\0\0", 6);
    // Three shifted dates that differ only at 48: a fixed day count of -3, the column name "DAYS",
    // or the item number 4.
    Bytes shiftFixed = DateBody(PKIND_SHIFTDATE) + Bytes(24, '\0');
    Put16(shiftFixed, 48, 0x10000 - 3);
    Bytes shiftColumn = DateBody(PKIND_SHIFTDATE) + Bytes(24, '\0');
    PutTextZ(shiftColumn, 48, "DAYS");
    Bytes shiftJoin = DateBody(PKIND_SHIFTDATE) + Bytes(24, '\0');
    Put16(shiftJoin, 48, 4);
    Bytes time = Head(0, 8);
    Put8(time, 32, 1);
    Put8(time, 33, 1);
    // The two 16-bit values after the head, 1 and 2, come back at designer offsets 128 and 130,
    // and 128 + 12 gives the body size 140.
    Bytes joinText = Head(0, 6) + Bytes("\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);

    // Body sizes follow from the 128-byte designer head: a 3-byte fixed text with its NUL gives
    // 132, a 4-byte column name 133, and a look-up 162 plus the 11 bytes of "1:ITEMS.DBS".
    std::vector<KindCase> cases = {
        {"roman text, fixed", {0x21, 0x00, 3, Head(0x03, 3) + "ABC"}, 0x01, 0xC0, 3, 132,
         [](const Read &r, int i) {
             EXPECT_EQ(r.Text(i, 128), "ABC");
             EXPECT_EQ(r.TextItem(i).dwFlags & TXF_REVERSE, TXF_REVERSE);
             EXPECT_EQ(r.TextItem(i).prt.wPrtType, 8);
         }},
        {"kanji text, column of slot 2", {0xA2, 0x11, 20, Head(0x02, 8) + "NAME"}, 0x21, 0xA2, 20, 133,
         [](const Read &r, int i) {
             EXPECT_EQ(r.Text(i, 128), "NAME");
             EXPECT_EQ(r.TextItem(i).dwFlags & (TXF_VERTICAL | TXF_DEVFONT_MASK), TXF_VERTICAL | 0x40000000u);
         }},
        {"text, joined", {0x01, 0x20, 6, joinText}, 0x61, 0x00, 6, 140,
         [](const Read &r, int i) { EXPECT_EQ(r.B16(i, 128), 1u); EXPECT_EQ(r.B16(i, 130), 2u); }},
        {"text, by the printer", {0x21, 0x30, 6, Head(0, 6)}, 0x81, 0x80, 6, 128, nullptr},
        {"date", {0x27, 0x30, 10, DateBody(PKIND_DATE)}, 0x84, 0xC0, 10, 128 + 2 * 10,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B8(i, 70), 0u);
             EXPECT_EQ(r.B8(i, 71), 1u);
             EXPECT_EQ(r.B8(i, 72), 1u);
             EXPECT_EQ(r.B8(i, 73), 1u);
             EXPECT_EQ(r.B8(i, 74), 3u);
             EXPECT_EQ(r.B8(i, 75), 2u);
             EXPECT_EQ(r.B8(i, 76), 1u);
             EXPECT_EQ(r.B16(i, 79), 2000u);
             EXPECT_EQ(r.Template(i, 128), "~B/~F/~2");
         }},
        {"kanji date", {0xA8, 0x30, 10, DateBody(PKIND_KDATE)}, 0x84, 0xA0, 10, 128 + 2 * 16,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B8(i, 72), 1u);
             EXPECT_EQ(r.Text(i, 81).substr(0, 4), "平成");
             EXPECT_EQ(r.Template(i, 128), "~[~7年~D月~H日");
         }},
        {"time", {0x29, 0x30, 8, time}, 0x84, 0x80, 8, 128 + 2 * 10,
         [](const Read &r, int i) { EXPECT_EQ(r.Template(i, 128), "~Y ~M:~Q"); }},
        {"kanji time", {0xAA, 0x30, 8, time}, 0x84, 0xA0, 8, 128 + 2 * 12,
         [](const Read &r, int i) { EXPECT_EQ(r.Template(i, 128), "~V~M時~Q分"); }},
        {"shifted date, fixed days", {0x2B, 0x00, 10, shiftFixed}, 0x05, 0xC0, 10, 159 + 2 * 15,
         [](const Read &r, int i) {
             EXPECT_EQ(r.Text(i, 128), "-3");
             EXPECT_EQ(r.TextItem(i).dwFlags & 0xC000, 0x8000u);
             EXPECT_EQ(r.B8(i, 78), 1u);
             EXPECT_EQ(r.B8(i, 85), 0x44u);
             EXPECT_EQ(r.B8(i, 86), 0x42u);
             EXPECT_EQ(r.B8(i, 87), 0x43u);
             EXPECT_EQ(r.Template(i, 159), "~B/~F ~Y~\\:00");
         }},
        {"shifted date, days from a column", {0x2B, 0x12, 10, shiftColumn}, 0x25, 0xC3, 10, 159 + 2 * 15,
         [](const Read &r, int i) { EXPECT_EQ(r.Text(i, 128), "DAYS"); }},
        {"shifted date, days of an item", {0x2B, 0x20, 10, shiftJoin}, 0x45, 0xC0, 10, 159 + 2 * 15,
         [](const Read &r, int i) { EXPECT_EQ(r.B16(i, 128), 4u); }},
        {"kanji shifted date", {0xAC, 0x30, 10, DateBody(PKIND_KSHIFTDATE) + Bytes(24, '\0')}, 0x85, 0xA0, 10,
         159 + 2 * 24,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B8(i, 78), 1u);
             EXPECT_EQ(r.TextItem(i).dwFlags & 0xC000, 0x4000u);
             EXPECT_EQ(r.Template(i, 159), "~[~7年~D月~H日　~V~M時");
         }},
        {"quantity", {0x2D, 0x30, 6, qty}, 0x8B, 0x80, 6, 128 + 6,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B8(i, 69), 0x32u);
             EXPECT_EQ(r.B8(i, 72), 0x35u);
             EXPECT_EQ(r.Text(i, 128), "2:QTY");
             EXPECT_EQ(r.B8(i, 73), 5u);
             EXPECT_EQ(r.B8(i, 74), 4u);
             EXPECT_EQ(r.B32(i, 79), 123456u);
         }},
        {"serial", {0x2E, 0x30, 5, serial}, 0x49, 0x80, 5, 140,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B32(i, 132), 100u);
             EXPECT_EQ((int)r.B32(i, 136), -5);
         }},
        {"printer value", {0x30, 0x30, 4, prtValue}, 0x93, 0x80, 4, 128,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B8(i, 68), 7u);   // the header's setting
             EXPECT_EQ(r.B8(i, 69), 1u);
             EXPECT_EQ(r.B8(i, 71), 1u);   // the kind's option byte
             EXPECT_EQ(r.B32(i, 73), 0x04030201u);
             EXPECT_EQ(r.B8(i, 77), 9u);
         }},
        {"total", {0x31, 0x30, 8, total}, 0x4A, 0x80, 8, 130,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B8(i, 68), 5u);
             EXPECT_EQ(r.B8(i, 69), 2u);
             EXPECT_EQ(r.B16(i, 128), 3u);
         }},
        {"calculation", {0x32, 0x30, 9, calc}, 0x48, 0x80, 9, 140,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B8(i, 68), 7u);
             EXPECT_EQ(r.B8(i, 70), 1u);
             EXPECT_EQ(r.B8(i, 71), 2u);
             EXPECT_EQ(r.B8(i, 73), 2u);   // option bits from the head
             EXPECT_EQ(r.B32(i, 76), 0x0A0B0C0Du);
             EXPECT_EQ(r.TextItem(i).dwFlags & TXF_CALC_OP_MASK, 5u << 13);
             EXPECT_EQ(Bytes((const char *)r.Body(i) + 128, 6), "000150");
         }},
        {"look-up", {0x34, 0x20, 8, lookup}, 0x4D, 0x80, 8, 162 + 11,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B16(i, 128), 2u);
             EXPECT_EQ(r.B16(i, 69), 7u);
             EXPECT_EQ(r.Text(i, 161), "1:ITEMS.DBS");
         }},
        {"look-up of a path", {0x95, 0x20, 8, badLookup}, 0x4D, 0x20, 8, 162,
         [](const Read &r, int i) { EXPECT_EQ(r.Text(i, 161), ""); }},
        {"conditional text", {0x19, 0x30, 4, ifText}, 0x1E, 0xA10F, 0, 24 + 5 + 4 + 1 + 1,
         [](const Read &r, int i) {
             EXPECT_EQ(r.B16(i, 4), 3u);
             EXPECT_EQ(r.Text(i, 24), "");
             EXPECT_EQ(r.Text(i, 25), "ＡＢ");
             EXPECT_EQ(r.Text(i, 30), "結果");
         }},
        {"code 26", {0x1A, 0x30, 4, Bytes(8, 'x')}, 0x00, 0, 0, 0, nullptr},
        {"nothing, printed", {0x20, 0, 0, ""}, 0x00, 0x80, 0, 0, nullptr},
        {"end", {0xFF, 0, 0, ""}, 0x1F, 0, 0, 0, nullptr},
    };
    // All cases go into one file, so each item's body must start where the previous one ended.
    std::vector<TItem> items;
    for (const KindCase &c : cases) items.push_back(c.item);
    Bytes h = EmptyHeader(TQFORM_TQ3K);
    // Header byte 91 is copied into printer-value and calculation bodies at byte 68, which both
    // expect 7.
    Put8(h, 91, 7);
    Read r = ReadFile(File(items, h), kQuietPrefix);
    ASSERT_EQ(r.result, 0) << r.error;
    DWORD offset = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        const KindCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const FmtItemSt &it = r.items[i];
        EXPECT_EQ(it.bKindSrc, c.kindSrc);
        EXPECT_EQ(it.wFlags, c.flags);
        EXPECT_EQ(it.wValueLength, c.valueLength);
        EXPECT_EQ(it.wBodySize, c.bodySize);
        // Bodies are packed in item order without gaps; items with a body size of 0 leave the
        // offset where it was.
        EXPECT_EQ(it.dwBodyOffset, offset);
        offset += it.wBodySize;
        if (c.check) c.check(r, (int)i);
    }
    // The data size equals the sum of all body sizes.
    EXPECT_EQ(r.hdr.dwDataSize, offset);
}

// Format counters: the first two take counters A and B of the header, a
// third none; a link takes the value length of an item already converted.
TEST(Tq3KRead, CountersLinksAndLongTexts)
{
    // A counter head: value at 32, step at 36, minimum at 38 and maximum at 42.
    auto counter = [](unsigned value, unsigned step) {
        Bytes b = Head(0, 4);
        Put32(b, 32, value);
        Put16(b, 36, step);
        Put32(b, 38, 1);
        Put32(b, 42, 9999);
        return b;
    };
    Bytes link5(24, '\0'), link40(24, '\0');
    Put16(link5, 0, 5);
    PutTextZ(link5, 2, "LINK");
    Put16(link40, 0, 40);
    std::vector<TItem> items = {
        {0x2F, 0x30, 4, counter(0, 0)},          // global counter
        {0x2F, 0x31, 4, counter(10, 0x10000 - 2)},
        {0x2F, 0x31, 4, counter(20, 3)},
        {0x2F, 0x31, 4, counter(30, 4)},
        {0x2F, 0x34, 4, counter(0, 0)},
        {0x13, 0x30, 0, link5},
        {0x13, 0x30, 0, link40},                 // an item not converted yet
        {0x21, 0x00, 401, Head(0, 401) + Bytes(401, 'x')},
    };
    Read r = ReadFile(File(items), kQuietPrefix);
    ASSERT_EQ(r.result, 0) << r.error;
    // The third format counter still gets subtype A, but its value 30 and step 4 are not stored:
    // counter A keeps 10 and -2 from the first.
    const unsigned subtype[] = {COUNTER_GLOBAL1, COUNTER_FMT_A, COUNTER_FMT_B, COUNTER_FMT_A, COUNTER_DBSLOT1 + 2};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(r.items[i].bKindSrc, 0x87) << i;
        EXPECT_EQ(r.items[i].wFlags & ITEM_FLAG_NIBBLE, subtype[i]) << i;
    }
    const FmtCountersSt &c = r.hdr.counters;
    EXPECT_EQ(c.lValue[0], 10);
    EXPECT_EQ(c.lStep[0], -2);
    EXPECT_EQ(c.lValue[1], 20);
    EXPECT_EQ(c.lStep[1], 3);
    EXPECT_EQ(c.lMin[1], 1);
    EXPECT_EQ(c.lMax[1], 9999);
    // The link's body is its 16-bit item number followed by "LINK", so 2 + 4 + 1 gives the 7-byte
    // body.
    EXPECT_EQ(r.items[5].bKindSrc, 0x4E);
    EXPECT_EQ(r.items[5].wValueLength, 4);   // counter 4
    EXPECT_EQ(r.items[5].wBodySize, 7);
    EXPECT_EQ(r.Text(5, 2), "LINK");
    // Item 40 is not converted when the link is read, so no value length is taken.
    EXPECT_EQ(r.items[6].wValueLength, 0);
    // A text of more than 400 bytes comes back without its text.
    EXPECT_EQ(r.items[7].wBodySize, 0);
    // The value length stays 401 though the body is dropped.
    EXPECT_EQ(r.items[7].wValueLength, 401);
}

// Designer bodies are larger than printer bodies: a fixed text that passes
// the end of the designer data is cut with message 20090, shown even in a
// quiet read; any body with no room left refuses the file.
TEST(Tq3KRead, FixedTextsAtTheEndOfTheDesignerData)
{
    // Short printer bodies whose heads announce 400 bytes: 529 designer
    // bytes each, 248 of them end exactly at 0x20000.
    std::vector<TItem> items(248, TItem{0x21, 0x00, 400, Head(0, 400)});
    {
        // Quiet mode does not hide the cut message: one box, naming the cut item's index 247 in
        // parentheses.
        BoxWatch watch;
        Read r = ReadFile(File(items), kQuietPrefix);
        ASSERT_EQ(r.result, 0) << r.error;
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(ResText(ZS_MSG_FIXED_TEXT_CUT)), std::string::npos);
        EXPECT_NE(watch.seen[0].text.find("(247)"), std::string::npos);
        EXPECT_EQ(r.hdr.dwDataSize, (DWORD)FMT_MAX_DATA_SIZE);
        // Item 247 starts at 247 * 529 = 130663 and has 409 bytes left before 0x20000; less the
        // 129 head bytes, 280 of its 400 text bytes remain.
        EXPECT_EQ(r.TextItem(247).wLength, 0x20000 - 247 * 529 - 129);
        EXPECT_EQ(r.items[247].wBodySize, 0x20000 - 247 * 529);
    }
    // One more item, even with a value length of 0, finds no room and refuses the whole file.
    items.push_back({0x21, 0x30, 0, Head(0, 0)});
    {
        BoxWatch watch;
        Read r = ReadFile(File(items), kQuietPrefix);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.error, ZS_MSG_OVERFLOW);
        // The single box is the cut notice from item 247, raised before the refusal.
        EXPECT_EQ(watch.seen.size(), 1u) << "only the cut is shown when quiet\n" << Describe(watch);
    }
}

// The reverse option mappings undo the forward ones for the fields that
// the head carries.
TEST(Tq3KRead, TextOptionsBothWays)
{
    // Each row is run forward to a printer head and back; the designer fields must return
    // unchanged.
    struct Case { bool kanji; DWORD flags; WORD options, charsPerLine; BYTE option; } cases[] = {
        {false, 0, 0, 0, 0},
        {false, TXF_REVERSE | TXF_BOLD | 0x08, TXP_BOX_MODE | TXP_PROPORTIONAL | TXP_BACKGROUND, 0, 3},
        {false, 0x10, TXP_BOX_MODE | TXP_LAYOUT_LINES | TXP_REVERSE_BOX | TXP_CHAR_FRAME | (2 << 6), 12, 1},
        {false, 0x0C, TXP_BOX_MODE | TXP_LAYOUT_BOX | TXP_CHAR_MIDDLE | TXP_CHAR_UNDERLINE, 0, 2},
        // Any kanji option bit comes back as a box-mode text.
        {true, TXF_KANJI_OPTION, TXP_BOX_MODE, 0, 0},
        {true, TXF_REVERSE | TXF_VERTICAL | TXF_BOLD | 0x04, TXP_BOX_MODE | TXP_BACKGROUND | (1 << 6), 0, 0},
        {true, 0, TXP_BOX_MODE | TXP_LAYOUT_LINES, 30, 0},
    };
    for (const Case &c : cases) {
        TextItemSt in = {};
        in.dwFlags = c.flags;
        in.prt.wPrtOptions = c.options;
        in.wCharsPerLine = c.charsPerLine;
        in.opt.bOption = c.option;
        // Direction and length are not option fields, so their surviving the round trip shows the
        // mappings leave them alone.
        in.wDirection = 3;
        in.wLength = 17;
        TqTextHeadSt head = {};
        if (c.kanji) KjTextOptsToTq3KFnV(&in, &head);
        else RmTextOptsToTq3KFnI(&in, &head, 1, ITEM_KIND_TEXT);
        TextItemSt out = {};
        if (c.kanji) {
            KjTextOptsFromTq3KFnV(&head, &out, 120);
            // The kanji reverse mapping always adds 0x40000000 to the flags, the bit the kanji
            // text case in EveryKind checks within TXF_DEVFONT_MASK.
            EXPECT_EQ(out.dwFlags, c.flags | 0x40000000u) << std::hex << c.flags;
        } else {
            EXPECT_EQ(RmTextOptsFromTq3KFnI(&head, &out, ITEM_KIND_TEXT), 1);
            EXPECT_EQ(out.dwFlags, c.flags) << std::hex << c.flags;
            EXPECT_EQ(out.opt.bOption, c.option);
        }
        EXPECT_EQ(out.prt.wPrtOptions, c.options) << std::hex << c.options;
        EXPECT_EQ(out.wCharsPerLine, c.charsPerLine);
        EXPECT_EQ(out.wDirection, 3);
        EXPECT_EQ(out.wLength, 17);
        // The reverse mappings set the printer type to 8 whatever the head held.
        EXPECT_EQ(out.prt.wPrtType, 8);
    }
    // Pitches alone make a box-mode text.
    TqTextHeadSt head = {};
    // A pitch of 12 comes back as 10, the same 12-to-10 scaling the header offsets show, and with
    // no other option set the text still becomes box mode.
    head.nCharPitch = 12;
    head.wExtOptions = 2;
    TextItemSt out = {};
    RmTextOptsFromTq3KFnI(&head, &out, ITEM_KIND_TEXT);
    EXPECT_EQ(out.sCharPitch, 10);
    EXPECT_EQ(out.prt.wPrtOptions, TXP_BOX_MODE);
}

// The conversion writes a version '4' FmtFile; a file that both attempts
// refuse writes nothing.
TEST(Tq3KRead, ConversionWritesVersionFour)
{
    ScratchDir dir("tq3kconv");
    std::string up = dir.file("UP.TQF"), fmt = dir.file("OUT.FMT");
    // A fixed text and the end item: two entries in the written format.
    ASSERT_TRUE(WriteBytes(up, File({{0x21, 0x00, 3, Head(0, 3) + "ABC"}, {0xFF, 0, 0, ""}})));
    ASSERT_EQ(ConvertTq3KtoZolFmtFnSW(up.c_str(), fmt.c_str()), 0) << QvGetLastError();
    Bytes out;
    ASSERT_TRUE(ReadBytes(fmt, &out));
    // At least the 1024-byte header and two 16-byte item entries.
    ASSERT_GE(out.size(), 1024u + 32);
    EXPECT_EQ(out.substr(0, 2), "F4");
    EXPECT_EQ(Get16(out, 2), 2u);
    EXPECT_EQ(U32(out, 4), (unsigned)out.size());
    // The total size is (2 + 64) * 16, the 1024-byte header plus two 16-byte entries, plus the
    // data size stored at offset 32.
    EXPECT_EQ(U32(out, 4), (2 + 64) * 16 + U32(out, 32));
    ASSERT_EQ(ConvertTq7KtoZolFmtFnSW(up.c_str(), fmt.c_str()), 0);
    ASSERT_TRUE(ReadBytes(fmt, &out));
    // The TQ7K conversion writes printer type 9 at offset 856 of the same output.
    EXPECT_EQ(Get16(out, 856), 9u);

    ASSERT_TRUE(WriteBytes(up, "not a format"));
    std::string none = dir.file("NONE.FMT");
    BoxWatch watch;
    // On refusal the conversion returns -1, read as 0xFFFF, and the output file is never created.
    EXPECT_EQ((WORD)ConvertTq3KtoZolFmtFnSW(up.c_str(), none.c_str()), 0xFFFF);
    EXPECT_EQ(GetFileAttributesA(none.c_str()), INVALID_FILE_ATTRIBUTES);
}
