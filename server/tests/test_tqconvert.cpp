// Designer formats to the TQ5 and TQC2 printer forms and back.
#include "tqfmt_testkit.h"
#include "convert/conversions.h"
#include "convert/fmtfileio.h"
#include "convert/tqconv.h"
#include "filebytes.h"
#include "itembody.h"
#include "outsidefolder.h"
#include "tqbarcode.h"
#include <cstdlib>
#include <functional>

namespace {

// Copies the record's raw bytes, appends the tail, then pads with NUL bytes up to size. A size at
// or below the current length changes nothing, so nothing is ever cut. Example: a 128-byte text
// record plus Value("ABC") is 132 bytes; with size 170 the body becomes 170.
template <class T> std::string BodyOf(const T &rec, const std::string &tail = "", size_t size = 0)
{
    std::string b((const char *)&rec, sizeof rec);
    b += tail;
    if (size > b.size()) b.resize(size, '\0');
    return b;
}

// A designer format built item by item, value lengths included.
struct Designer {
    // The designer file under construction; Add appends to its item list and EveryKind writes
    // header words directly into it.
    FmtBytes f;
    // Header words: 800 and the length come back as 80 and 60 millimetres in the TQ5 header, so
    // designer units are tenths of a millimetre. Offset 86 holds the end item's index, later read
    // back as sEndItem; 0xFFFF stands until a builder sets one.
    explicit Designer(unsigned type, unsigned length = 600) : f('3', type)
    {
        Put16(f.header, 36, 800);
        Put16(f.header, 38, length);
        Put16(f.header, 86, 0xFFFF);
    }
    // Appends the item, then overwrites word 4 of the just-added item bytes with valueLength. This
    // relies on f.Item pushing onto f.items, since back() is what gets patched. Returns *this so
    // adds can be chained.
    Designer &Add(unsigned kindSrc, const std::string &body, unsigned valueLength, unsigned flags = 0x80)
    {
        f.Item(kindSrc, body, flags);
        Put16(f.items.back(), 4, valueLength);
        return *this;
    }
};

// Only the record is built here; the value text itself is not stored in it, so callers append it
// with Value(). wLength is the value's byte count, e.g. 3 for "ABC", and both size percentages
// start at 100.
TextItemSt Text(int x, int y, const std::string &value, DWORD flags = 0)
{
    TextItemSt t = {};
    t.dwFlags = flags;
    t.sX = (short)x;
    t.sY = (short)y;
    t.wWidthPercent = 100;
    t.wHeightPercent = 100;
    t.wLength = (WORD)value.size();
    return t;
}

// One trailing NUL, so "ABC" becomes 4 bytes; readers such as Loaded::Text rely on that
// terminator.
std::string Value(const std::string &v) { return v + std::string(1, '\0'); }

// A fixed 12-byte block of six 16-bit item numbers, unused slots zero. Join({1, 2}) gives 01 00 02
// 00 followed by eight zero bytes; the TQ5 writer narrows each number to one byte.
std::string Join(std::initializer_list<unsigned> numbers)
{
    std::string b(12, '\0');
    int i = 0;
    for (unsigned n : numbers) Put16(b, 2 * i++, n);
    return b;
}

// One scratch folder per instance; Path joins names to it with a backslash.
struct Files {
    ScratchDir dir{"tq5conv"};
    std::string Path(const std::string &name) const { return dir.path() + "\\" + name; }
};

// Buffers are sized to the reader's limits, TQFMT_MAX_ITEMS items and TQFMT_DATA_ROOM data bytes,
// and those same limits are passed to the reader.
struct Loaded {
    FmtHeaderSt hdr = {};
    std::vector<FmtItemSt> items = std::vector<FmtItemSt>(TQFMT_MAX_ITEMS);
    std::vector<BYTE> data = std::vector<BYTE>(TQFMT_DATA_ROOM);
    bool Read(const std::string &path)
    {
        // The reader reports success as 0; any other result makes Read false, and the test then
        // stops with ASSERT_TRUE.
        return ReadZolFmtFileFnSW(path.c_str(), &hdr, items.data(), TQFMT_MAX_ITEMS, data.data(), TQFMT_DATA_ROOM) == 0;
    }
    const BYTE *Body(int i) { return GetFmtItemBodyFnPUB(&hdr, &items[i], data.data()); }
    // Copies the smaller of the record size and the item's body size, so a short body leaves the
    // rest of the record zeroed instead of reading past it.
    template <class T> T Rec(int i)
    {
        T t = {};
        memcpy(&t, Body(i), std::min<size_t>(sizeof t, items[i].wBodySize));
        return t;
    }
    // Reads a NUL-terminated string at off only when the body extends past off; otherwise returns
    // empty. Offsets used below are 128 for text records, 64 for barcode and 2-D records, and 32
    // for pictures.
    std::string Text(int i, size_t off) { return items[i].wBodySize > off ? std::string((const char *)Body(i) + off) : ""; }
};

// Printer entry i of a TQ5 file written with the prefix.
struct Tq5File {
    // The whole file. Offsets start after the 16-byte prefix, then the header, so data is the base
    // for index and body offsets.
    Bytes b;
    size_t data = 16 + TQ5_HEADER_SIZE;
    // The header's first word holds the entry count (24 for EveryKind).
    unsigned Count() const { return Get16(b, 16); }
    // Header word 2 is the index offset from data. Each entry is 6 bytes: kind, source, value
    // length and size as bytes, then a 16-bit body offset from data.
    size_t Entry(int i) const { return data + Get16(b, 16 + 2) + 6 * i; }
    unsigned Kind(int i) const { return Get8(b, Entry(i)); }
    unsigned Source(int i) const { return Get8(b, Entry(i) + 1); }
    unsigned ValueLength(int i) const { return Get8(b, Entry(i) + 2); }
    unsigned Size(int i) const { return Get8(b, Entry(i) + 3); }
    // Body offsets are relative to data, not to the start of the file.
    size_t Body(int i) const { return data + Get16(b, Entry(i) + 4); }
    unsigned B8(int i, size_t off) const { return Get8(b, Body(i) + off); }
    int I16(int i, size_t off) const { return (int16_t)Get16(b, Body(i) + off); }
    std::string Str(int i, size_t off, size_t n) const { return b.substr(Body(i) + off, n); }
};

// The format of every kind and source that the round trip carries.
Designer EveryKind(unsigned type)
{
    // Items 0 to 23 are added in order, and the trailing comments give each index. Later tests
    // address items by these indices, so inserting or reordering breaks them.
    Designer d(type);
    TextItemSt t = Text(100, 50, "ABC");
    d.Add(ITEM_KIND_TEXT, BodyOf(t, Value("ABC")), 3);                                 // 0
    t = Text(120, 80, "\x8a\xbf\x8e\x9a", TXF_BOLD);
    d.Add(ITEM_KIND_TEXT, BodyOf(t, Value("\x8a\xbf\x8e\x9a")), 4, 0xA0);               // 1 kanji
    t = Text(100, 120, "XXXX");
    // The low nibble of the item flags, here 2, is the column slot; the round trip checks wFlags &
    // 0x0F == 2.
    d.Add(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, BodyOf(t, Value("CODE")), 4, 0x82);       // 2 slot 2
    // Joins items by number; the writer stores the numbers as single bytes "\1\2".
    d.Add(ITEM_KIND_TEXT | ITEM_SRC_JOIN, BodyOf(t, Join({1, 2})), 7);                  // 3
    // Printer-sourced text with no value body; flags 0x00 clear the 0x80 bit that other items
    // carry.
    d.Add(ITEM_KIND_TEXT | ITEM_SRC_PRINTER, BodyOf(t), 4, 0x00);                       // 4

    BarcodeItemSt bc = {};
    bc.dwFlags = BCF_TEXT_BELOW | BCF_CHECK;
    // At 200 dpi the 250 narrow width becomes a 2-dot module, ratio 25 gives a 5-dot wide bar, and
    // height 100 gives 80 dots.
    bc.sX = 100; bc.sY = 200; bc.bBarcodeType = BT_CODE39; bc.wRatio = 25; bc.wNarrowWidth = 250;
    bc.wBarHeight = 100; bc.wDataLength = 5;
    d.Add(ITEM_KIND_BARCODE, BodyOf(bc, Value("12345")), 5);                           // 5
    bc = {};
    bc.sX = 300; bc.sY = 250; bc.wDirection = 1; bc.bBarcodeType = BT_CODE128; bc.wRatio = 20;
    bc.wNarrowWidth = 375; bc.wBarHeight = 80; bc.wDataLength = 6;
    // Data starts at body offset 64, after the record. "AB1234" plus its NUL is 7 bytes, so the
    // readable text begins at 64 + 7; the writer stores 7, the text's position within the data.
    bc.at32.wHriOffset = 64 + 7;
    d.Add(ITEM_KIND_BARCODE, BodyOf(bc, Value("AB1234") + Value("AB-1234")), 6);      // 6
    bc = {};
    bc.sX = 50; bc.sY = 400; bc.bBarcodeType = BT_GS1_128; bc.wNarrowWidth = 250; bc.wRatio = 20;
    bc.wBarHeight = 120; bc.wDataLength = 16;
    Bytes gs = Gs1Value();
    // The GS1 value structure comes from the test kit and is carried whole; the writer reports
    // value length 17 for it.
    d.Add(ITEM_KIND_BARCODE | ITEM_SRC_JOIN, BodyOf(bc, gs), 16);                     // 7

    ShapeItemSt s = {};
    s.dwFlags = SHF_BOX | SHF_CAPTION; s.sX = 10; s.sY = 20; s.sWidth = 300; s.sHeight = 100;
    s.wLineWidth = 5; s.bPenStyle = 1;
    // Frame with caption: written as kind 0x24 with source 0x40.
    d.Add(ITEM_KIND_LINE, BodyOf(s), 0);                                              // 8
    s = {};
    s.dwFlags = SHF_FILLED_BOX; s.sX = 40; s.sY = 60; s.sWidth = 80; s.sHeight = 40; s.wLineWidth = 1;
    // Filled box with zero colour: written as kind 0x26 and black.
    d.Add(ITEM_KIND_LINE, BodyOf(s), 0);                                              // 9
    s = {};
    s.dwFlags = SHF_SLANTED; s.sX = 30; s.sY = 30; s.sWidth = 200; s.sHeight = 150; s.wLineWidth = 3;
    s.dwColor = 0xFFFFFF;
    // Slanted line with white colour: kind 0x36, white flag 1 at body byte 1.
    d.Add(ITEM_KIND_BOX, BodyOf(s), 0);                                               // 10

    // A picture in a 100 x 50 frame; the extent of an earlier drawing
    // (dots) left in its body is not its size.
    ImageItemSt im = {};
    im.sX = 200; im.sY = 300; im.sBoxWidth = 100; im.sBoxHeight = 50; im.wDirection = 2; im.dwFlags = IMF_INVERT;
    // A leftover extent of an earlier drawing; both TQ5 and TQC2 use the 100 x 50 frame, and the
    // extent comes back as 0.
    im.sWidth = 333; im.sHeight = -222;
    d.Add(ITEM_KIND_IMAGE, BodyOf(im, Value("PIC.BMP")), 7);                          // 11

    t = Text(100, 450, "");
    // The writer sends style 3 as 5; on the way back every field, including base year 2000, must
    // return unchanged.
    t.date.bComposition = 1; t.date.bStyle = 3; t.date.bOrder = 2; t.date.bMonthStyle = 1;
    t.date.bYearZero = 1; t.date.bLatinYearStyle = 2; t.date.wBaseYear = 2000;
    d.Add(ITEM_KIND_DATE | ITEM_SRC_PRINTER, BodyOf(t), 10);                          // 12

    t = Text(100, 500, "12");
    // COUNTER_FMT_A in the flags makes the writer take start value 5 and maximum 999 from the
    // header's counter-A words written below.
    d.Add(ITEM_KIND_COUNTER | ITEM_SRC_PRINTER, BodyOf(t), 6, 0x80 | COUNTER_FMT_A);  // 13
    t = Text(100, 520, "1234");
    std::string serial(16, '\0');
    // The serial tail holds start 7 at 4 and step -2 at 8. Behind the 128-byte record they sit at
    // body 132 and 136, where the round trip reads them.
    Put32(serial, 4, 7);
    Put32(serial, 8, (unsigned)-2);
    d.Add(ITEM_KIND_SERIAL | ITEM_SRC_ITEM, BodyOf(t, serial), 4);                    // 14
    t = Text(100, 540, "123456");
    t.opt.bDecimals = 2;
    // Two-byte operand item number 14; it appears as byte 14 at body 16 in the TQ5 entry.
    d.Add(ITEM_KIND_TOTAL | ITEM_SRC_ITEM, BodyOf(t, std::string("\x0e\0", 2)), 6);   // 15
    t = Text(100, 560, "12345");
    // Calculation operator 3 is stored in the flag bits at TXF_CALC_OP_SHIFT; the two operands are
    // 14 and 16.
    t.opt.bDecimals = 1; t.opt.bRounding = 2; t.dwFlags |= 3u << TXF_CALC_OP_SHIFT;
    d.Add(ITEM_KIND_CALC | ITEM_SRC_ITEM, BodyOf(t, std::string("\x0e\0\x10\0", 4)), 5); // 16
    t = Text(100, 580, "123");
    d.Add(ITEM_KIND_QUANTITY | ITEM_SRC_PRINTER, BodyOf(t), 3);                       // 17
    // Link body: a 16-bit item number, then the name. Value length 0 here; with number 1 the
    // writer fills in 3, the value length of item 0.
    d.Add(ITEM_KIND_LINK | ITEM_SRC_ITEM, std::string("\x01\0", 2) + Value("LNK"), 0, 0); // 18

    t = Text(100, 300, "XXXXXXXX");
    std::string lookup(40, '\0');
    // Key 3 at tail offset 0, file name at tail offset 33, so at body 128 + 33 = 161; the body is
    // padded to 170.
    Put16(lookup, 0, 3);
    lookup.replace(33, 8, "TQDB.DBS");
    d.Add(ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, BodyOf(t, lookup, 170), 8);             // 19

    Code2DItemSt q = {};
    q.sX = 500; q.sY = 100; q.bErrorLevel = 2; q.wModuleRatio = 10; q.wCellWidth = 500; q.wRowHeight = 150;
    q.wDataLength = 5;
    // Cell width 500 becomes 4 dots at 8 dots per mm; level 2 is written into bits 2 and 3 of body
    // byte 8.
    d.Add(ITEM_KIND_QR, BodyOf(q, Value("HELLO")), 5);                                // 20
    q = {};
    q.sX = 520; q.sY = 300; q.bErrorLevel = 2; q.wModuleRatio = 4; q.wCellWidth = 375; q.wDataLength = 8;
    q.bJoinRaw[0] = 0x21;
    // PDF417 joined from items 1 and 3, keeping join byte 0x21 through the round trip.
    d.Add(ITEM_KIND_PDF417 | ITEM_SRC_JOIN, BodyOf(q, Join({1, 3})), 8);              // 21
    t = Text(0, 0, "XXXX");
    d.Add(ITEM_KIND_DBFIELD | ITEM_SRC_DBCOLUMN, BodyOf(t, Value("NAME")), 4, 0x81);  // 22
    d.Add(ITEM_KIND_END, "", 0, 0);                                                    // 23
    // End item index 23, written into the TQ5 header and read back as sEndItem.
    Put16(d.f.header, 86, 23);
    // counter A and the database of slot 1
    Put32(d.f.header, 40, 5);
    // These counter words go to the counter entry: 5 to body 16, 2 to body 20, and 999 to body 26.
    Put32(d.f.header, 48, 2);
    Put32(d.f.header, 56, 1);
    Put32(d.f.header, 64, 999);
    // A name with blanks around it; the writer strips them and adds "0:", giving "0:DB.DBS".
    std::string db = "  DB.DBS ";
    d.f.header.replace(88, db.size(), db);
    // Print flags 0x1041 and byte 858 = 7 both survive the round trip; 7 also lands at
    // settings-block byte 8.
    Put16(d.f.header, 870, 0x1000 | 0x41);
    d.f.header[858] = 7;
    return d;
}

// Round-trip tolerance in designer units: one dot is 1.25 units at 8 dots per mm and about 0.83 at
// 12. The 300-dpi TQ5000A therefore gets 1 and the 200-dpi types get 2.
int Slack(unsigned type) { return type == PRT_TYPE_TQ5000A ? 1 : 2; }

} // namespace

// The bytes that the writer lays out for each kind at a 200-dpi type: the
// index, the y axis turned to the far end, the kind bits and the values.
TEST(Tq5Convert, WriterLaysOutEachKind)
{
    Files fs;
    Designer d = EveryKind(PRT_TYPE_TQ530R);
    ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
    // The last argument 1 writes the 16-byte prefix that Tq5File assumes.
    ASSERT_EQ(ConvertZoltoTqFmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TQ5").c_str(), 1), 0);
    Tq5File f;
    ASSERT_TRUE(ReadBytes(fs.Path("OUT.TQ5"), &f.b));
    ASSERT_EQ(f.b.substr(0, 4), std::string("TQF\x04", 4));
    EXPECT_EQ(Get8(f.b, 8), 0u);
    // One entry per designer item, the end item included.
    ASSERT_EQ(f.Count(), 24u);
    // Header: sizes in millimetres, the end marker, the slot-1 reference.
    EXPECT_EQ(Get16(f.b, 16 + 4), 80u);
    EXPECT_EQ(Get16(f.b, 16 + 6), 60u);
    // The slot-1 database name, blanks stripped and given the "0:" prefix.
    EXPECT_EQ(f.b.substr(16 + 14, 9), std::string("0:DB.DBS\0", 9));
    EXPECT_EQ(Get16(f.b, 16 + 83), 23u);
    EXPECT_EQ(Get8(f.b, 16 + 85), 0xB0u);
    // The settings block behind the index, pointed at by the prefix.
    size_t tqp = Get16(f.b, 4);
    ASSERT_EQ(tqp, f.Entry(0) + 6 * 24);
    EXPECT_EQ(f.b.substr(tqp, 4), std::string("TQP\x02", 4));
    EXPECT_EQ(Get8(f.b, tqp + 8), 7u);
    EXPECT_EQ(Get8(f.b, tqp + 11), 0x03u);

    // Expected index entry per item. Most sizes are a 20-byte head plus the tail rounded up to
    // four: "ABC\0" gives 20 + 4 = 24, and Code 128's 15 bytes give 20 + 16 = 36.
    struct Row {
        int item;
        unsigned kind, source, valueLength, size;
    } rows[] = {
        {0, 0x21, 0x00, 3, 24},    {1, 0xA2, 0x00, 4, 24},   {2, 0x21, 0x11, 4, 44},
        {3, 0x21, 0x20, 7, 28},    {4, 0x01, 0x30, 4, 20},   {5, 0x23, 0x00, 5, 28},
        {6, 0x23, 0x00, 6, 36},    {7, 0x23, 0x20, 17, 20 + ((unsigned)Gs1Value().size() + 3) / 4 * 4},
        {8, 0x24, 0x40, 0, 20},    {9, 0x26, 0x00, 0, 20},   {10, 0x36, 0x00, 0, 20},
        {11, 0x85, 0x00, 24, 52},  {12, 0x27, 0x30, 10, 20}, {13, 0x2F, 0x31, 2, 32},
        {14, 0x2E, 0x30, 4, 20},   {15, 0x31, 0x30, 6, 20},  {16, 0x32, 0x30, 5, 20},
        {17, 0x2D, 0x30, 3, 20},   {18, 0x13, 0x30, 3, 20},  {19, 0x34, 0x20, 8, 44},
        {20, 0x39, 0x00, 5, 28},   {21, 0x38, 0x20, 8, 32},  {22, 0x3A, 0x10, 4, 44},
        {23, 0xFF, 0x00, 0, 0},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.item);
        EXPECT_EQ(f.Kind(r.item), r.kind);
        EXPECT_EQ(f.Source(r.item), r.source);
        EXPECT_EQ(f.ValueLength(r.item), r.valueLength);
        EXPECT_EQ(f.Size(r.item), r.size);
    }
    // Texts: the value at 20, exactly its length; a column name; item bytes.
    EXPECT_EQ(f.Str(0, 20, 4), std::string("ABC\0", 4));
    EXPECT_EQ(f.B8(1, 2) & 0xC3, 0x40u);                 // kanji: direction 0, bold
    EXPECT_EQ(f.Str(2, 20, 5), std::string("CODE\0", 5));
    // Join numbers narrowed to one byte each, with six slots.
    EXPECT_EQ(f.Str(3, 20, 6), std::string("\1\2\0\0\0\0", 6));
    // Code 39 at 200 dpi: module 2 dots, wide 5, bar height 80, text room 22:
    // y = L - h - y - e = 480 - 80 - 160 - 22.
    EXPECT_EQ(f.B8(5, 0), (unsigned)TQSYM_CODE39);
    EXPECT_EQ(f.B8(5, 1), 2u);
    EXPECT_EQ(f.B8(5, 2), 5u);
    EXPECT_EQ(f.I16(5, 4), 80);
    EXPECT_EQ(f.B8(5, 7), 1u);
    EXPECT_EQ(f.B8(5, 8), 1u);
    EXPECT_EQ(f.I16(5, 10), 80);
    // L = 600 units = 480 dots and y = 200 units = 160 dots, so 480 - 80 - 160 - 22 = 218.
    EXPECT_EQ(f.I16(5, 12), 480 - 80 - 160 - 22);
    // Code 128 turned once: x = x + h, y = L - y; its text follows the data.
    EXPECT_EQ(f.B8(6, 0), (unsigned)TQSYM_CODE128);
    // x 300 units = 240 dots plus bar height 80 units = 64 dots gives 304; y 250 units = 200 dots
    // gives 480 - 200.
    EXPECT_EQ(f.I16(6, 10), 240 + 64);
    EXPECT_EQ(f.I16(6, 12), 480 - 200);
    EXPECT_EQ(f.I16(6, 14), 7);
    EXPECT_EQ(f.B8(6, 16), 26u);
    EXPECT_EQ(f.Str(6, 20, 14), std::string("AB1234AB-1234\0", 14));
    // GS1-128: the value structure whole at 20.
    EXPECT_EQ(f.B8(7, 0), (unsigned)TQSYM_GS1_128);
    EXPECT_EQ(f.Str(7, 20, Gs1Value().size()), Gs1Value());
    // Frame: x, the far-end y of its bottom edge, line width; filled box black.
    EXPECT_EQ(f.I16(8, 2), 8);
    // Frame at x 10 and y 20 with height 100 is 8, 16 and 80 dots; its bottom edge from the far
    // end is 480 - 16 - 80 = 384. Line width 5 becomes 4, and width 300 becomes 240.
    EXPECT_EQ(f.I16(8, 4), 480 - 16 - 80);
    EXPECT_EQ(f.I16(8, 6), 4);
    EXPECT_EQ(Get16(f.b, f.Body(8) + 8), 240u);
    EXPECT_EQ(f.I16(9, 0), 32);
    // Box 9: x 40 is 32 dots, y 60 is 48 dots, and height 40 is 32 dots.
    EXPECT_EQ(f.I16(9, 2), 480 - 48 - 32);
    // Slanted line: both ends from the far end, white flag 1.
    EXPECT_EQ(f.B8(10, 1), 1u);
    EXPECT_EQ(f.I16(10, 4), 480 - 24);
    // The ends sit at y 30 and 30 + 150 = 180, that is 24 and 144 dots, each measured from 480.
    EXPECT_EQ(f.I16(10, 8), 480 - 144);
    // Picture turned twice: its frame in dots, y = L + h - y with that
    // height, its reference at 16.
    {
        Bytes want(52, '\0');
        Put8(want, 4, 2);
        Put8(want, 5, 1);
        // x 200 units = 160 dots. y is 480 + 40 - 240, using box height 50 = 40 dots and y 300 =
        // 240 dots.
        Put16(want, 6, 160);
        Put16(want, 8, 480 + 40 - 240);
        // The frame 100 x 50 becomes 80 x 40 dots, not the leftover 333 x -222 extent.
        Put16(want, 10, 80);
        Put16(want, 12, 40);
        want.replace(16, 9, "0:PIC.BMP");
        EXPECT_EQ(f.Str(11, 0, 52), want);
    }
    // Date: order, month style, year zero in byte 1; style 3 goes as 5.
    EXPECT_EQ(f.B8(12, 1) & 0x7C, (2u << 2) | (1u << 4) | 0x40u);
    EXPECT_EQ((f.B8(12, 2) >> 3) & 7, 5u);
    EXPECT_EQ(f.B8(12, 15), 1u);
    EXPECT_EQ(f.I16(12, 16), 2000);
    // Format counter A from the header; serial start and step; calculation.
    EXPECT_EQ(Get16(f.b, f.Body(13) + 16), 5u);
    EXPECT_EQ(f.I16(13, 20), 2);
    // Counter A: start 5 and maximum 999 come from the header words, not from the item.
    EXPECT_EQ(Get16(f.b, f.Body(13) + 26), 999u);
    EXPECT_EQ(f.I16(14, 16), 7);
    EXPECT_EQ(f.I16(14, 18), -2);
    // Decimals 1 shifted to bit 3 plus 0x80; then the operands 14 and 16 with operator 3 between
    // them.
    EXPECT_EQ(f.B8(16, 2) & 0xF8, (1u << 3) | 0x80u);
    EXPECT_EQ(f.B8(16, 16), 14u);
    EXPECT_EQ(f.B8(16, 17), 3u);
    EXPECT_EQ(f.B8(16, 18), 16u);
    // Link: the linked entry's value length; look-up: key and reference.
    EXPECT_EQ(f.Str(18, 0, 5), std::string("\x01LNK\0", 5));
    // Key 3 at 19 and the reference at 20, with "0:" added.
    EXPECT_EQ(f.B8(19, 19), 3u);
    EXPECT_EQ(f.Str(19, 20, 11), std::string("0:TQDB.DBS\0", 11));
    // QR: cell 4 dots, ratio 4, printed with level 2; PDF417 joined.
    EXPECT_EQ(f.B8(20, 0), 25u);
    EXPECT_EQ(f.B8(20, 1), 4u);
    EXPECT_EQ(f.B8(20, 2), 4u);
    EXPECT_EQ(f.B8(20, 8), 1u | (2u << 2));
    EXPECT_EQ(f.Str(20, 20, 5), "HELLO");
    // PDF417 joined: body byte 9 is 1, and the two join blocks, items 1 and 3 then the kit's own 1
    // and 2 block, follow at 20.
    EXPECT_EQ(f.B8(21, 9), 1u);
    EXPECT_EQ(f.Str(21, 20, 12), std::string("\1\3\0\0\0\0\1\2\0\0\0\0", 12));
    EXPECT_EQ(f.Str(22, 20, 5), std::string("NAME\0", 5));
}

// Designer -> TQ5 -> designer at a 200-dpi and a 300-dpi type: what the
// form carries comes back, positions within a dot.
TEST(Tq5Convert, RoundTripKeepsWhatTheFormCarries)
{
    // The same form at 200 and 300 dpi; rounding through dots is why positions are compared within
    // Slack.
    for (unsigned type : {PRT_TYPE_TQ530R, PRT_TYPE_TQ5000A}) {
        SCOPED_TRACE(type);
        Files fs;
        Designer d = EveryKind(type);
        ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
        ASSERT_EQ(ConvertZoltoTqFmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TQ5").c_str(), 1), 0);
        // The last argument 0 is the printer type used when the file names none; here the prefix
        // supplies it, and wPrtType must equal the written type.
        ASSERT_EQ(ConvertTq5toZolFmtFnSW(fs.Path("OUT.TQ5").c_str(), fs.Path("BACK.TSF").c_str(), 0), 0);
        Loaded in, out;
        ASSERT_TRUE(in.Read(fs.Path("F.TSF")));
        ASSERT_TRUE(out.Read(fs.Path("BACK.TSF")));
        ASSERT_EQ(out.hdr.wItemCount, in.hdr.wItemCount);
        EXPECT_EQ(out.hdr.wPrtType, type);
        EXPECT_EQ(out.hdr.wLabelLength, 600);
        EXPECT_EQ(out.hdr.sEndItem, 23);
        // The reference comes back in its converted "0:DB.DBS" form, not with the original blanks.
        EXPECT_EQ(std::string(out.hdr.szDbsFile[0]), "0:DB.DBS");
        EXPECT_EQ(out.hdr.wPrintFlags, 0x1041);
        EXPECT_EQ(out.hdr.bPrtSetting858, 7);
        EXPECT_EQ(out.hdr.counters.lValue[0], 5);
        EXPECT_EQ(out.hdr.counters.lMax[0], 999);
        int slack = Slack(type);
        for (int i = 0; i < in.hdr.wItemCount; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(out.items[i].bKindSrc & ITEM_KIND_MASK, in.items[i].bKindSrc & ITEM_KIND_MASK);
        }
        // Checks |a - b| <= slack and prints both values on failure.
        auto Near = [&](int a, int b) { EXPECT_LE(std::abs(a - b), slack) << a << " vs " << b; };
        // Texts and their sources.
        EXPECT_EQ(out.items[0].bKindSrc, ITEM_KIND_TEXT);
        EXPECT_EQ(out.Text(0, 128), "ABC");
        Near(out.Rec<TextItemSt>(0).sX, 100);
        Near(out.Rec<TextItemSt>(0).sY, 50);
        EXPECT_EQ(out.items[1].wFlags & 0xA0, 0xA0);
        EXPECT_EQ(out.Text(1, 128), "\x8a\xbf\x8e\x9a");
        EXPECT_TRUE(out.Rec<TextItemSt>(1).dwFlags & TXF_BOLD);
        EXPECT_EQ(out.items[2].bKindSrc, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN);
        EXPECT_EQ(out.items[2].wFlags & 0x0F, 2);
        EXPECT_EQ(out.Text(2, 128), "CODE");
        EXPECT_EQ(out.items[3].bKindSrc, ITEM_KIND_TEXT | ITEM_SRC_JOIN);
        // Item numbers come back as 16-bit words behind the 128-byte record.
        EXPECT_EQ(std::string((const char *)out.Body(3) + 128, 4), std::string("\1\0\2\0", 4));
        EXPECT_EQ(out.items[4].bKindSrc, ITEM_KIND_TEXT | ITEM_SRC_PRINTER);
        // Barcodes: symbology, position, data and the Code 128 text.
        auto b5 = out.Rec<BarcodeItemSt>(5);
        EXPECT_EQ(b5.bBarcodeType, BT_CODE39);
        EXPECT_EQ(b5.dwFlags & 0x0F, (DWORD)(BCF_TEXT_BELOW | BCF_CHECK));
        Near(b5.sX, 100);
        Near(b5.sY, 200);
        Near(b5.wBarHeight, 100);
        EXPECT_EQ(out.Text(5, 64), "12345");
        auto b6 = out.Rec<BarcodeItemSt>(6);
        EXPECT_EQ(b6.bBarcodeType, BT_CODE128);
        EXPECT_EQ(b6.wDirection, 1);
        Near(b6.sX, 300);
        Near(b6.sY, 250);
        EXPECT_EQ(out.Text(6, 64), "AB1234");
        // The readable text is found through the restored wHriOffset, so offset and text must
        // round-trip together.
        EXPECT_EQ(out.Text(6, b6.at32.wHriOffset), "AB-1234");
        auto b7 = out.Rec<BarcodeItemSt>(7);
        EXPECT_EQ(out.items[7].bKindSrc, ITEM_KIND_BARCODE | ITEM_SRC_JOIN);
        EXPECT_EQ(b7.bBarcodeType, BT_GS1_128);
        // The GS1 value is split back into one part with application identifier 1.
        EXPECT_EQ(b7.bGs1Parts, 1);
        EXPECT_EQ(b7.sGs1Ai[0], 1);
        EXPECT_EQ(std::string((const char *)out.Body(7) + 64, Gs1Value().size()), Gs1Value());
        // Shapes.
        auto s8 = out.Rec<ShapeItemSt>(8);
        EXPECT_EQ(s8.dwFlags, (DWORD)(SHF_BOX | SHF_CAPTION));
        EXPECT_EQ(s8.bPenStyle, 1);
        Near(s8.sX, 10); Near(s8.sY, 20); Near(s8.sWidth, 300); Near(s8.sHeight, 100);
        auto s9 = out.Rec<ShapeItemSt>(9);
        EXPECT_EQ(s9.dwFlags, (DWORD)SHF_FILLED_BOX);
        EXPECT_EQ(s9.dwColor, 0u);
        Near(s9.sX, 40); Near(s9.sY, 60); Near(s9.sWidth, 80); Near(s9.sHeight, 40);
        auto s10 = out.Rec<ShapeItemSt>(10);
        EXPECT_EQ(s10.dwFlags, (DWORD)SHF_SLANTED);
        EXPECT_EQ(s10.dwColor, 0xFFFFFFu);
        Near(s10.sX, 30); Near(s10.sY, 30); Near(s10.sWidth, 200); Near(s10.sHeight, 150);
        // Picture.
        auto im = out.Rec<ImageItemSt>(11);
        EXPECT_EQ(im.wDirection, 2);
        EXPECT_EQ(im.dwFlags & IMF_INVERT, (DWORD)IMF_INVERT);
        Near(im.sX, 200); Near(im.sY, 300); Near(im.sBoxWidth, 100); Near(im.sBoxHeight, 50);
        // The leftover extent is not carried; only the frame returns.
        EXPECT_EQ(im.sWidth, 0);
        EXPECT_EQ(im.sHeight, 0);
        EXPECT_EQ(out.Text(11, 32), "0:PIC.BMP");
        // Date fields.
        auto dt = out.Rec<TextItemSt>(12).date;
        EXPECT_EQ(dt.bComposition, 1);
        EXPECT_EQ(dt.bStyle, 3);
        EXPECT_EQ(dt.bOrder, 2);
        EXPECT_EQ(dt.bMonthStyle, 1);
        EXPECT_EQ(dt.bYearZero, 1);
        EXPECT_EQ(dt.bLatinYearStyle, 2);
        EXPECT_EQ(dt.wBaseYear, 2000);
        // The date template behind the fields: its length word, twice as many bytes.
        unsigned tmpl = out.Body(12)[128] | out.Body(12)[129] << 8;
        EXPECT_GE(tmpl, 3u);
        EXPECT_EQ(out.items[12].wBodySize, 128 + 2 * tmpl);
        // Numbers: counter A, serial with its negative step, total, calculation.
        EXPECT_EQ(out.items[13].wFlags & 0x0F, COUNTER_FMT_A);
        int32_t start, step;
        // Start and step sit 4 and 8 bytes into the tail behind the 128-byte record; step keeps
        // its sign.
        memcpy(&start, out.Body(14) + 132, 4);
        memcpy(&step, out.Body(14) + 136, 4);
        EXPECT_EQ(start, 7);
        EXPECT_EQ(step, -2);
        EXPECT_EQ(out.Rec<TextItemSt>(15).opt.bDecimals, 2);
        EXPECT_EQ(out.Body(15)[128], 14);
        auto calc = out.Rec<TextItemSt>(16);
        EXPECT_EQ(calc.opt.bDecimals, 1);
        EXPECT_EQ(calc.opt.bRounding, 2);
        EXPECT_EQ((calc.dwFlags & TXF_CALC_OP_MASK) >> TXF_CALC_OP_SHIFT, 3u);
        EXPECT_EQ(out.Body(16)[128], 14);
        EXPECT_EQ(out.Body(16)[130], 16);
        // Link and look-up.
        EXPECT_EQ(out.Body(18)[0], 1);
        EXPECT_EQ(out.Text(18, 2), "LNK");
        // The link's value length, filled in by the writer from item 0, comes back as 3.
        EXPECT_EQ(out.items[18].wValueLength, 3);
        EXPECT_EQ(out.Body(19)[128], 3);
        // The key at 128 and the reference at 161 = 128 + 33, the tail offsets used when the form
        // was built.
        EXPECT_EQ(out.Text(19, 161), "0:TQDB.DBS");
        // 2-D codes.
        auto qr = out.Rec<Code2DItemSt>(20);
        Near(qr.sX, 500); Near(qr.sY, 100);
        EXPECT_EQ(qr.bErrorLevel, 2);
        EXPECT_EQ(qr.wDataLength, 5);
        EXPECT_EQ(out.Text(20, 64), "HELLO");
        auto pdf = out.Rec<Code2DItemSt>(21);
        EXPECT_EQ(out.items[21].bKindSrc, ITEM_KIND_PDF417 | ITEM_SRC_JOIN);
        EXPECT_EQ(pdf.bJoinRaw[0], 0x21);
        EXPECT_EQ(pdf.bErrorLevel, 2);
        EXPECT_EQ(out.items[22].bKindSrc, ITEM_KIND_DBFIELD | ITEM_SRC_DBCOLUMN);
        EXPECT_EQ(out.Text(22, 128), "NAME");
        EXPECT_EQ(out.items[23].bKindSrc, ITEM_KIND_END);
    }
}

// What the TQ5 form cannot hold fails the conversion with 20075 and leaves
// no file; a link to a later item gets value length 0.
TEST(Tq5Convert, WhatTheFormCannotHoldFails)
{
    // 240 characters give a TQ5 body of 20 + 244 bytes, more than the 252 the form holds.
    TextItemSt t = Text(10, 10, std::string(240, 'A'));
    // 19-character link name, one more than the 18 allowed.
    std::string longLink = std::string("\x01\0", 2) + Value(std::string(19, 'N'));
    // Item number 300 does not fit the one-byte join slot.
    std::string bigJoin = Join({300});
    struct Case {
        const char *what;
        std::function<void(Designer &)> add;
    } cases[] = {
        {"body over 252 bytes", [&](Designer &d) { d.Add(ITEM_KIND_TEXT, BodyOf(t, Value(std::string(240, 'A'))), 240); }},
        {"link name over 18", [&](Designer &d) { d.Add(ITEM_KIND_LINK | ITEM_SRC_ITEM, longLink, 0, 0); }},
        {"item number over 255", [&](Designer &d) {
             TextItemSt j = Text(0, 0, "X");
             d.Add(ITEM_KIND_TEXT | ITEM_SRC_JOIN, BodyOf(j, bigJoin), 1);
         }},
        {"reference too long", [&](Designer &d) {
             TextItemSt k = Text(0, 0, "X");
             std::string lookup(40, '\0');
             // A 28-character name; with the "0:" prefix it exceeds the reference field.
             lookup.replace(33, 28, "ABCDEFGHIJKLMNOPQRSTUVWX.DBS");
             d.Add(ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, BodyOf(k, lookup, 200), 1);
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Files fs;
        Designer d(PRT_TYPE_TQ530R);
        c.add(d);
        ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
        BoxWatch watch;
        // Failure is -1, with the overflow code left for QvGetLastError and no output file
        // written.
        EXPECT_EQ(ConvertZoltoTqFmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TQ5").c_str(), 1), -1);
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_OVERFLOW);
        EXPECT_FALSE(FileExists(fs.Path("OUT.TQ5")));
    }

    Files fs;
    Designer d(PRT_TYPE_TQ530R);
    // Link number 2 names item 1, which is added after it, so its value length is not yet known
    // and is written as 0.
    d.Add(ITEM_KIND_LINK | ITEM_SRC_ITEM, std::string("\x02\0", 2) + Value("L"), 0, 0);
    d.Add(ITEM_KIND_TEXT, BodyOf(Text(0, 0, "AB"), Value("AB")), 2);
    ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
    // Written without a prefix (argument 0), so offsets below start at the header, not at 16.
    ASSERT_EQ(ConvertZoltoTqFmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TQ5").c_str(), 0), 0);
    Bytes b;
    ASSERT_TRUE(ReadBytes(fs.Path("OUT.TQ5"), &b));
    // Header word 2 locates the index; byte 2 of entry 0 is the link's value length.
    EXPECT_EQ(Get8(b, TQ5_HEADER_SIZE + Get16(b, 2) + 2), 0u);
}

// Joined 2-D codes take their part flags from bytes 112 to 117 only when
// the designer body holds them, else from the nibbles of bytes 54 to 56.
TEST(Tq5Convert, JoinFlagsAreReadWithinTheBody)
{
    Files fs;
    Designer d(PRT_TYPE_TQ530R);
    Code2DItemSt q = {};
    q.wCellWidth = 500;
    q.bJoinRaw[0] = 0x21;
    q.bJoinRaw[2] = 0x03;
    // 64-byte record + 12-byte join block + 24 filler bytes = 100, short of byte 112. The flags
    // therefore come from the join nibbles, low nibble first: 0x21 gives 1 and 2, zero gives 0 and
    // 0, 0x03 gives 3 and 0. The 0x7F filler is not read.
    d.Add(ITEM_KIND_QR | ITEM_SRC_JOIN, BodyOf(q, Join({1, 2})) + std::string(24, '\x7F'), 0);   // 100 bytes
    // Padded to 112 with six flag bytes there, so those six bytes are copied as they stand.
    std::string wide = BodyOf(q, Join({1, 2}), 112) + std::string("\1\0\1\0\0\1", 6) + std::string(18, '\0');
    d.Add(ITEM_KIND_QR | ITEM_SRC_JOIN, wide, 0);
    ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
    ASSERT_EQ(ConvertZoltoTqFmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TQ5").c_str(), 0), 0);
    Tq5File f;
    ASSERT_TRUE(ReadBytes(fs.Path("OUT.TQ5"), &f.b));
    // The file has no prefix; 16 zero bytes make Tq5File's prefix-relative offsets line up.
    f.b.insert(0, 16, '\0');                       // read it as if behind a prefix
    EXPECT_EQ(f.Str(0, 26, 6), std::string("\1\2\0\0\3\0", 6));
    EXPECT_EQ(f.Str(1, 26, 6), std::string("\1\0\1\0\0\1", 6));
}

// Counters of an upload: a global one first, then format counters that
// take A, B and A again (only the first two fill the header); the model of
// a preamble file and of a prefix, and a prefix of another version.
TEST(Tq5Convert, UploadCountersAndModels)
{
    Files fs;
    // Counter body with the value at 16 and maximum 9999 at 26.
    auto counter = [](unsigned value) {
        Bytes b(30, '\0');
        Put16(b, 14, 4);
        Put32(b, 16, value);
        Put16(b, 20, 1);
        Put32(b, 26, 9999);
        return b;
    };
    // Source 0x30 is a global counter; the three 0x31 items take A, B, then A again, and 0x33 maps
    // to COUNTER_DBSLOT1 + 1.
    std::vector<TItem> items = {
        {0x2F, 0x30, 4, counter(0)}, {0x2F, 0x31, 4, counter(11)}, {0x2F, 0x31, 4, counter(22)},
        {0x2F, 0x31, 4, counter(33)}, {0x2F, 0x33, 4, counter(0)},
    };
    Bytes header = EmptyHeader(TQFORM_TQ5);
    Put16(header, 6, 50);
    TLayout bare = Assemble(TQFORM_TQ5, header, items);
    // A 32-byte preamble whose byte 20 names type 4.
    Bytes preamble(32, '\0');
    Put8(preamble, 20, 0x04);
    Bytes oldPrefix = Prefix(7);
    // Version byte 3 at prefix offset 3 makes the reader refuse the file.
    Put8(oldPrefix, 3, 3);
    struct {
        const char *what;
        Bytes file;
        unsigned type;
    } cases[] = {
        {"bare", bare.file, 2},
        {"preamble", preamble + bare.file, 4},
        {"prefix", Prefix(7) + bare.file, 7},
        {"prefix of version 3", oldPrefix + bare.file, 2},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(fs.Path("UP.TQ5"), c.file));
        BoxWatch watch;
        bool readable = std::string(c.what) != "prefix of version 3";
        // The last argument 2 is the printer type used when the file names none.
        short rc = ConvertTq5toZolFmtFnSW(fs.Path("UP.TQ5").c_str(), fs.Path("UP.TSF").c_str(), 2);
        if (!readable) {
            // Sixteen bytes of a prefix that is not one leave the header
            // where the file has none: the file is refused.
            EXPECT_EQ((WORD)rc, 0xFFFF);
            continue;
        }
        ASSERT_EQ(rc, 0);
        Loaded out;
        ASSERT_TRUE(out.Read(fs.Path("UP.TSF")));
        EXPECT_EQ(out.hdr.wPrtType, c.type);
        const int subtypes[] = {COUNTER_GLOBAL1, COUNTER_FMT_A, COUNTER_FMT_B, COUNTER_FMT_A, COUNTER_DBSLOT1 + 1};
        for (int i = 0; i < 5; i++) EXPECT_EQ(out.items[i].wFlags & 0x0F, subtypes[i]) << i;
        // Only counters 11 and 22, the first A and B, fill the header; the second A (33) does not.
        EXPECT_EQ(out.hdr.counters.lValue[0], 11);
        EXPECT_EQ(out.hdr.counters.lValue[1], 22);
        EXPECT_EQ(out.hdr.counters.lMax[1], 9999);
    }
}

// Uploads: references that are not a drive prefix and a safe short name
// are cleared; joined values and codes longer than the body are bounded;
// a broken upload fails without a box and leaves no file.
TEST(Tq5Convert, UploadsAreReadWithinTheirBounds)
{
    Files fs;
    Bytes header = EmptyHeader(TQFORM_TQ5);
    Put16(header, 6, 60);
    // A reference climbing out with ".." is cleared on upload.
    memcpy(&header[14], "0:..\\EVIL.DBS", 13);
    // A drive prefix with a short name is kept.
    memcpy(&header[37], "1:GOOD.DBS", 10);
    Bytes pic(20, '\0');
    Put16(pic, 10, 40);
    Put16(pic, 12, 40);
    // A full drive path is not a drive prefix, so the picture's reference is cleared.
    pic += "C:\\WIN\\X.BMP";
    Bytes longText(24, '\0');
    // Claims 450 characters while the body holds 4, so the copy is bounded by the body.
    Put16(longText, 14, 450);                      // more characters than the designer keeps
    longText.replace(20, 4, "ABCD");
    std::vector<TItem> items = {{0x85, 0x00, 24, pic}, {0x21, 0x00, 4, longText}};
    TLayout good = Assemble(TQFORM_TQ5, header, items);
    ASSERT_TRUE(WriteBytes(fs.Path("UP.TQ5"), good.file));
    BoxWatch watch;
    ASSERT_EQ(ConvertTq5toZolFmtFnSW(fs.Path("UP.TQ5").c_str(), fs.Path("UP.TSF").c_str(), 1), 0);
    Loaded out;
    ASSERT_TRUE(out.Read(fs.Path("UP.TSF")));
    EXPECT_EQ(std::string(out.hdr.szDbsFile[0]), "");
    EXPECT_EQ(std::string(out.hdr.szDbsFile[1]), "1:GOOD.DBS");
    EXPECT_EQ(out.Text(0, 32), "");
    // 128-byte record plus one NUL; the unbounded text is dropped.
    EXPECT_EQ(out.items[1].wBodySize, 129);
    EXPECT_EQ(out.Text(1, 128), "");
    // The caller's type 1, since the file names none.
    EXPECT_EQ(out.hdr.wPrtType, 1);
    EXPECT_TRUE(watch.Seen().empty());

    // 100 bytes cut off the index and bodies; the reader fails with 0xFFFF and leaves no file.
    ASSERT_TRUE(WriteBytes(fs.Path("BAD.TQ5"), good.file.substr(0, 100)));
    EXPECT_EQ((WORD)ConvertTq5toZolFmtFnSW(fs.Path("BAD.TQ5").c_str(), fs.Path("BAD.TSF").c_str(), 1), 0xFFFF);
    EXPECT_FALSE(FileExists(fs.Path("BAD.TSF")));
    // Only the second attempt, behind a preamble, speaks.
    EXPECT_EQ(watch.Seen().size(), 1u);
}

namespace {

// Entry i of a TQC2 file written without the prefix.
struct TqC2File {
    // The whole file, with no prefix; offsets start at the fixed-size header.
    Bytes b;
    size_t data = TQC2_HEADER_SIZE;
    // Header word 8 is the index offset. Entries are 10 bytes: kind at byte 1, then 16-bit source,
    // value length, size and body offset.
    size_t Entry(int i) const { return data + Get16(b, 8) + 10 * i; }
    unsigned Kind(int i) const { return Get8(b, Entry(i) + 1); }
    unsigned Source(int i) const { return Get16(b, Entry(i) + 2); }
    unsigned ValueLength(int i) const { return Get16(b, Entry(i) + 4); }
    unsigned Size(int i) const { return Get16(b, Entry(i) + 6); }
    size_t Body(int i) const { return data + Get16(b, Entry(i) + 8); }
    unsigned B8(int i, size_t off) const { return Get8(b, Body(i) + off); }
    int I16(int i, size_t off) const { return (int16_t)Get16(b, Body(i) + off); }
    std::string Str(int i, size_t off, size_t n) const { return b.substr(Body(i) + off, n); }
};

// GS1 DataBar Expanded with the value structure, 4 segments.
BarcodeItemSt DataBarExpanded()
{
    BarcodeItemSt bc = {};
    bc.sX = 100; bc.sY = 300; bc.sWidth = 400; bc.sHeight = 120;
    bc.bBarcodeType = BT_DATABAR_EXPANDED; bc.wNarrowWidth = 250; bc.wRatio = 20;
    // Four segments and parameter 38; the TQC2 writer stores the segments at body byte 25.
    bc.wBarHeight = 100; bc.wDataLength = 16; bc.sDataBarParam1 = 38; bc.wDataBarSegments = 4;
    return bc;
}

} // namespace

// The TQC2 writer: the 198-byte header of the type, boxes by colour, date
// option bits dropped, fixed texts as they stand, DataBar with its value.
TEST(TqC2Convert, WriterLaysOutTheFormsDifferences)
{
    struct {
        unsigned type, resolution, generation;
    } headers[] = {{3, 1, 2}, {4, 2, 2}, {7, 2, 3}};
    for (auto &c : headers) {
        SCOPED_TRACE(c.type);
        Files fs;
        Designer d(c.type);
        // wLength 4 with a two-character value; the TQC2 form keeps "AB" with NUL fill, not
        // blanks.
        TextItemSt t = Text(100, 50, "AB  ");
        d.Add(ITEM_KIND_TEXT, BodyOf(t, Value("AB")), 4);                                  // 0
        ShapeItemSt s = {};
        s.dwFlags = SHF_FILLED_BOX; s.sX = 10; s.sY = 10; s.sWidth = 50; s.sHeight = 50; s.dwColor = 0x808080;
        d.Add(ITEM_KIND_LINE, BodyOf(s), 0);                                               // 1 grey
        s.dwColor = 0xFFFFFF;
        d.Add(ITEM_KIND_LINE, BodyOf(s), 0);                                               // 2 white
        t = Text(100, 200, "");
        // Option 3 is set, but the TQC2 date must drop these bits.
        t.opt.bOption = 3;
        t.date.bComposition = 2; t.date.bStyle = 3; t.date.wBaseYear = 1989; t.date.bLatinYearStyle = 1;
        d.Add(ITEM_KIND_DATE | ITEM_SRC_PRINTER, BodyOf(t), 8);                           // 3
        d.Add(ITEM_KIND_BARCODE | ITEM_SRC_JOIN, BodyOf(DataBarExpanded(), Gs1Value()), 16); // 4
        t = Text(100, 400, "12");
        // Option 2 becomes header byte 91, the printer value's class.
        t.opt.bOption = 2;
        t.opt.bDecimals = 1;
        d.Add(ITEM_KIND_PRTVALUE | ITEM_SRC_PRINTER, BodyOf(t), 2);                       // 5
        d.Add(ITEM_KIND_END, "", 0, 0);                                                    // 6
        Put16(d.f.header, 86, 6);
        Put16(d.f.header, 870, 0x1000 | 0x02);
        ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
        ASSERT_EQ(ConvertZoltoTqC2FmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TC2").c_str(), 0), 0);
        TqC2File f;
        ASSERT_TRUE(ReadBytes(fs.Path("OUT.TC2"), &f.b));
        // 0xFFFF at 0, then resolution and generation, header size 198, entry count 7, and end
        // item 6 at 89.
        EXPECT_EQ(Get16(f.b, 0), 0xFFFFu);
        EXPECT_EQ(Get8(f.b, 2), c.resolution);
        EXPECT_EQ(Get8(f.b, 3), c.generation);
        EXPECT_EQ(Get16(f.b, 4), 198u);
        EXPECT_EQ(Get16(f.b, 6), 7u);
        EXPECT_EQ(Get16(f.b, 89), 6u);
        EXPECT_EQ(Get8(f.b, 91), 2u);                  // the printer value's class
        EXPECT_EQ(Get8(f.b, 118), 0x08u);
        EXPECT_EQ(Get8(f.b, 119), 1u);
        EXPECT_EQ(Get8(f.b, 167), 0x80u);
        // The index is the last thing in the file: header, bodies, then 7 ten-byte entries.
        EXPECT_EQ(f.b.size(), f.Entry(0) + 10 * 7);
        // Fixed text at 32, as it stands: no blanks added.
        EXPECT_EQ(f.Kind(0), 0x21u);
        EXPECT_EQ(f.Size(0), 36u);
        EXPECT_EQ(f.Str(0, 32, 4), std::string("AB\0\0", 4));
        // Boxes: always 0x06, white flag only for white.
        EXPECT_EQ(f.Kind(1), 0x06u);
        // Grey is not white, so the white flag stays 0; any box is kind 0x06.
        EXPECT_EQ(f.B8(1, 1), 0u);
        EXPECT_EQ(f.Kind(2), 0x06u);
        EXPECT_EQ(f.B8(2, 1), 0x80u);
        // Date: no option bits, fields as the designer keeps them.
        EXPECT_EQ(f.B8(3, 2) & 0x0C, 0u);
        EXPECT_EQ(f.I16(3, 20), 1989);
        EXPECT_EQ(f.B8(3, 24), 2u);
        EXPECT_EQ(f.B8(3, 25), 3u);
        // DataBar Expanded: symbology 11, segments, module, value structure.
        EXPECT_EQ(f.Source(4), 0x20u);
        EXPECT_EQ(f.B8(4, 0), (unsigned)TQSYM_DATABAR_EXP);
        EXPECT_EQ(f.I16(4, 4), 100);                   // bar height unconverted
        EXPECT_EQ(f.B8(4, 25), 4u);
        // Byte 24 is 3 for type 3 and 4 for types 4 and 7.
        EXPECT_EQ(f.B8(4, 24), c.type == 3 ? 3u : 4u);
        EXPECT_EQ(f.Str(4, 32, Gs1Value().size()), Gs1Value());
        EXPECT_EQ(f.Kind(5), 0x30u);
        EXPECT_EQ(f.B8(5, 20), 1u);
    }
}

// Designer -> TQC2 -> designer at a 200-dpi and a 300-dpi type.
TEST(TqC2Convert, RoundTripKeepsWhatTheFormCarries)
{
    for (unsigned type : {3u, 4u}) {
        SCOPED_TRACE(type);
        Files fs;
        Designer d = EveryKind(type);
        ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
        // Written without a prefix (argument 0), so the reader does not learn the type.
        ASSERT_EQ(ConvertZoltoTqC2FmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TC2").c_str(), 0), 0);
        ASSERT_EQ(ConvertTqC2toZolFmtFnSW(fs.Path("OUT.TC2").c_str(), fs.Path("BACK.TSF").c_str(), 0), 0);
        Loaded in, out;
        ASSERT_TRUE(in.Read(fs.Path("F.TSF")));
        ASSERT_TRUE(out.Read(fs.Path("BACK.TSF")));
        ASSERT_EQ(out.hdr.wItemCount, in.hdr.wItemCount);
        // A bare upload keeps the caller's printer type 0; positions come
        // back at the density of that type, so the round trip reads with
        // the type the file was written for.
        EXPECT_EQ(out.hdr.wPrtType, 0);
        EXPECT_EQ(out.hdr.sEndItem, 23);
        EXPECT_EQ(std::string(out.hdr.szDbsFile[0]), "0:DB.DBS");
        EXPECT_EQ(out.hdr.wPrintFlags & 0x1041, 0x1041);
        EXPECT_EQ(out.hdr.bPrtSetting858, 7);
        EXPECT_EQ(out.hdr.counters.lMax[0], 999);
        for (int i = 0; i < in.hdr.wItemCount; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(out.items[i].bKindSrc & ITEM_KIND_MASK, in.items[i].bKindSrc & ITEM_KIND_MASK);
        }
        EXPECT_EQ(out.Text(0, 128), "ABC");
        EXPECT_EQ(out.Text(1, 128), "\x8a\xbf\x8e\x9a");
        EXPECT_EQ(out.items[2].bKindSrc, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN);
        EXPECT_EQ(out.Text(2, 128), "CODE");
        EXPECT_EQ(out.Rec<BarcodeItemSt>(5).bBarcodeType, BT_CODE39);
        EXPECT_EQ(out.Text(5, 64), "12345");
        auto b6 = out.Rec<BarcodeItemSt>(6);
        EXPECT_EQ(out.Text(6, 64), "AB1234");
        EXPECT_EQ(out.Text(6, b6.at32.wHriOffset), "AB-1234");
        EXPECT_EQ(std::string((const char *)out.Body(7) + 64, Gs1Value().size()), Gs1Value());
        EXPECT_EQ(out.Rec<ShapeItemSt>(10).dwColor, 0xFFFFFFu);
        EXPECT_EQ(out.Text(11, 32), "0:PIC.BMP");
        auto dt = out.Rec<TextItemSt>(12).date;
        EXPECT_EQ(dt.bStyle, 3);
        EXPECT_EQ(dt.bOrder, 2);
        EXPECT_EQ(dt.wBaseYear, 2000);
        int32_t step;
        memcpy(&step, out.Body(14) + 136, 4);
        EXPECT_EQ(step, -2);
        EXPECT_EQ(out.Rec<TextItemSt>(16).opt.bRounding, 2);
        EXPECT_EQ(out.Text(19, 161), "0:TQDB.DBS");
        EXPECT_EQ(out.Text(20, 64), "HELLO");
        EXPECT_EQ(out.Rec<Code2DItemSt>(21).bJoinRaw[0], 0x21);
        EXPECT_EQ(out.Text(22, 128), "NAME");
    }

    // Positions within a dot when the upload names its type in a prefix.
    for (unsigned type : {3u, 4u}) {
        SCOPED_TRACE(type);
        Files fs;
        Designer d(type);
        d.Add(ITEM_KIND_BARCODE | ITEM_SRC_JOIN, BodyOf(DataBarExpanded(), Gs1Value()), 16);
        ImageItemSt im = {};
        im.sX = 200; im.sY = 300; im.sBoxWidth = 100; im.sBoxHeight = 50; im.wDirection = 1;
        im.sWidth = -240; im.sHeight = 120;
        d.Add(ITEM_KIND_IMAGE, BodyOf(im, Value("PIC.BMP")), 7);
        ASSERT_TRUE(WriteBytes(fs.Path("F.TSF"), d.f.Bytes()));
        ASSERT_EQ(ConvertZoltoTqC2FmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TC2").c_str(), 0), 0);
        {
            // The picture in its frame, turned once: x = x + h, y = L - y.
            TqC2File f;
            ASSERT_TRUE(ReadBytes(fs.Path("OUT.TC2"), &f.b));
            // Dots per millimetre: 12 for type 4 and 8 for type 3.
            int dpmm = type == 4 ? 12 : 8;
            Bytes want(56, '\0');
            Put8(want, 4, 1);
            // x 200 units = 20 mm plus box height 50 units = 5 mm.
            Put16(want, 6, 20 * dpmm + 5 * dpmm);
            // Label length 600 units = 60 mm minus y 300 units = 30 mm.
            Put16(want, 8, 60 * dpmm - 30 * dpmm);
            Put16(want, 10, 10 * dpmm);
            Put16(want, 12, 5 * dpmm);
            want.replace(32, 9, "0:PIC.BMP");
            EXPECT_EQ(f.Size(1), 56u);
            EXPECT_EQ(f.Str(1, 0, 56), want);
        }
        // Rewritten with the prefix (argument 1), so the upload names its type and positions come
        // back at its density.
        ASSERT_EQ(ConvertZoltoTqC2FmtFnSW(fs.Path("F.TSF").c_str(), fs.Path("OUT.TC2").c_str(), 1), 0);
        ASSERT_EQ(ConvertTqC2toZolFmtFnSW(fs.Path("OUT.TC2").c_str(), fs.Path("BACK.TSF").c_str(), 0), 0);
        Loaded out;
        ASSERT_TRUE(out.Read(fs.Path("BACK.TSF")));
        EXPECT_EQ(out.hdr.wPrtType, type);
        int slack = type == 4 ? 1 : 2;
        auto bc = out.Rec<BarcodeItemSt>(0);
        EXPECT_EQ(bc.bBarcodeType, BT_DATABAR_EXPANDED);
        EXPECT_EQ(bc.wDataBarSegments, 4);
        EXPECT_EQ(bc.wBarHeight, 100);
        EXPECT_LE(std::abs(bc.sX - 100), slack);
        EXPECT_LE(std::abs(bc.sY - 300), slack);
        // The DataBar parameter is rebuilt from dots, so it is checked only within 13.
        EXPECT_LE(std::abs(bc.sDataBarParam1 - 38), 13);
        auto im2 = out.Rec<ImageItemSt>(1);
        EXPECT_LE(std::abs(im2.sX - 200), slack);
        EXPECT_LE(std::abs(im2.sY - 300), slack);
        EXPECT_LE(std::abs(im2.sBoxWidth - 100), slack);
        EXPECT_LE(std::abs(im2.sBoxHeight - 50), slack);
        EXPECT_EQ(im2.sWidth, 0);
        EXPECT_EQ(im2.sHeight, 0);
    }
}

TEST(TqC2Convert, DataBarCounts)
{
    // Each case is symbology, three inputs and the expected count; a symbology that is not
    // DataBar, Code 128 here, yields 0.
    struct {
        int bt, c, n, m;
        WORD count;
    } cases[] = {
        {BT_DATABAR, 1, 10, 0, 3},           {BT_DATABAR, 2, 17, 0, 2},           {BT_DATABAR, 2, 16, 0, 1},
        {BT_DATABAR_STACKED, 1, 17, 0, 5},   {BT_DATABAR_STACKED_OMNI, 2, 5, 0, 2}, {BT_DATABAR_STACKED, 4, 5, 0, 2},
        {BT_DATABAR_LIMITED, 2, 5, 0, 2},    {BT_DATABAR_EXPANDED, 1, 20, 4, 3},  {BT_DATABAR_EXPANDED, 2, 51, 12, 2},
        {BT_DATABAR_EXPANDED, 2, 42, 10, 2}, {BT_DATABAR_EXPANDED, 7, 99, 2, 1},  {BT_DATABAR_EXPANDED, 8, 36, 2, 2},
        {BT_CODE128, 1, 10, 2, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bt << " " << c.c << " " << c.n << " " << c.m);
        EXPECT_EQ(GetDataBarCountFnUW(c.bt, c.c, c.n, c.m), c.count);
    }
}

namespace {

// QvDrw.dll as the labeller side loads it: the drawing context, the 2-D
// code maker and the PDF417 drawer, bound by name.
struct LabellerPdf417 {
    typedef void(WINAPI *SetDensityFn)(WORD);
    typedef void(WINAPI *SetRateFn)(double);
    typedef int(WINAPI *LoadMakerFn)(void);
    typedef void(WINAPI *UnloadMakerFn)(void);
    typedef short(WINAPI *DrawFn)(HDC, Code2DItemSt *, const BYTE *);
    typedef WORD(WINAPI *LastErrorFn)(void);

    // Loaded from the suite's binary folder; every member below is bound from it, so lib must stay
    // declared first.
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "QvDrw.dll").c_str());
    SetDensityFn setDensity = Bind<SetDensityFn>("SetHeadDpmFnV");
    SetRateFn setRate = Bind<SetRateFn>("SetDispRateFnV");
    LoadMakerFn loadMaker = Bind<LoadMakerFn>("LoadQRMakerDLL");
    UnloadMakerFn unloadMaker = Bind<UnloadMakerFn>("UnLoadQRMakerDLL");
    DrawFn draw = Bind<DrawFn>("DrawPdfCodeFnSW");
    LastErrorFn lastError = Bind<LastErrorFn>("GetErrorCodeFnUW");
    // Members initialise in declaration order, so every bind precedes this. The maker load runs
    // only when all six names bound, and must return 1.
    bool ready = setDensity && setRate && loadMaker && unloadMaker && draw && lastError && loadMaker() == 1;

    ~LabellerPdf417()
    {
        // Unload runs whenever its pointer bound, even if the maker load failed.
        if (unloadMaker) unloadMaker();
        if (lib) FreeLibrary(lib);
    }
    // Null when the library did not load, which keeps ready false instead of calling
    // GetProcAddress on a null module.
    template <class F> F Bind(const char *name) { return lib ? (F)(void *)GetProcAddress(lib, name) : nullptr; }
};

// A white 1-bit canvas (colour 0 black) and its BMP file.
struct MonoPage {
    int w, h;
    // The memory DC is created before the constructor body, which builds the section against it.
    HDC dc = CreateCompatibleDC(nullptr);
    BYTE *bits = nullptr;
    HBITMAP bmp;
    HGDIOBJ old;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info = {};
    MonoPage(int width, int height) : w(width), h(height)
    {
        info.h.biSize = sizeof info.h;
        info.h.biWidth = w;
        // A negative height makes the section top-down, row 0 first in bits.
        info.h.biHeight = -h;
        info.h.biPlanes = 1;
        info.h.biBitCount = 1;
        // Colour 1 is white; colour 0 stays zero from info = {}, that is black.
        info.colours[1] = {255, 255, 255, 0};
        bmp = CreateDIBSection(dc, (BITMAPINFO *)&info, DIB_RGB_COLORS, (void **)&bits, nullptr, 0);
        old = SelectObject(dc, bmp);
        // Starts all white, so only what draw marks turns black.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~MonoPage()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    bool Save(const std::string &path)
    {
        // Flushes pending GDI drawing before the bits are read.
        GdiFlush();
        // Rows are padded to 32 bits: a width of 600 gives (631 / 32) * 4 = 76 bytes per row, and
        // 30400 bytes for 400 rows.
        const DWORD stride = (DWORD)(w + 31) / 32 * 4, size = stride * (DWORD)h;
        BITMAPFILEHEADER fh = {};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof info;
        fh.bfSize = fh.bfOffBits + size;
        auto header = info;
        // A positive height in the file means bottom-up rows, so rows are appended from the last
        // to the first.
        header.h.biHeight = h;
        std::string file((const char *)&fh, sizeof fh);
        file.append((const char *)&header, sizeof header);
        for (int y = h - 1; y >= 0; y--) file.append((const char *)bits + (size_t)y * stride, stride);
        return WriteBytes(path, file);
    }
};

} // namespace

// PDF417 items uploaded by a TQ5 printer and converted into a designer
// format carry the printer's row-height factor where the labeller side
// keeps the include mode of a 2-D code: 3 by default, the printer's own
// value otherwise. QvDrw draws each converted item; the symbols go to the
// outside check, which decodes them with zxing-cpp.
TEST(ConvertedForLabeller, Pdf417ItemsOfAPrinterUploadDraw)
{
    LabellerPdf417 qv;
    ASSERT_TRUE(qv.ready) << "QvDrw.dll and its 2-D code maker";
    Files fs;
    const std::string out = OutsideFolder("outside\\out");
    struct {
        const char *name;
        unsigned options, factor;
        // With option bit 0x02 clear the converted mode is 3; with it set, body byte 1's factor is
        // copied (4 and 1 below).
        BYTE want;   // byte 35 of the converted body
    } cases[] = {
        {"pdf_factor_default", 0x01, 0, 3},
        {"pdf_factor_4", 0x01 | 0x02, 4, 4},
        {"pdf_factor_1", 0x01 | 0x02, 1, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = std::string("PDF417 FROM A PRINTER ") + c.name;
        Bytes body(20, '\0');
        Put8(body, 0, 3);              // module width in dots
        Put8(body, 1, c.factor);
        // Option 0x01 is present in every case; 0x02 decides whether the factor is taken.
        Put8(body, 8, c.options);
        Put16(body, 12, 40);
        Put16(body, 14, 40);
        Put16(body, 16, (unsigned)data.size());
        body += data;
        Bytes header = EmptyHeader(TQFORM_TQ5);
        Put16(header, 6, 400);
        // One PDF417 entry, kind 0x38 with no source, in a bare TQ5 file.
        ASSERT_TRUE(WriteBytes(fs.Path("PDF.TQ5"), Assemble(TQFORM_TQ5, header, {{0x38, 0x00, (unsigned)data.size(), body}}).file));
        ASSERT_EQ(ConvertTq5toZolFmtFnSW(fs.Path("PDF.TQ5").c_str(), fs.Path("PDF.TSF").c_str(), 1), 0);
        Loaded fmt;
        ASSERT_TRUE(fmt.Read(fs.Path("PDF.TSF")));
        ASSERT_EQ(FMT_ITEM_KIND(&fmt.items[0]), ITEM_KIND_PDF417);
        Code2DItemSt item;
        // The record is copied out of the loaded data; the value follows directly behind it.
        memcpy(&item, &fmt.data[fmt.items[0].dwBodyOffset], sizeof item);
        const BYTE *value = &fmt.data[fmt.items[0].dwBodyOffset + sizeof item];
        EXPECT_EQ(item.lbl.bIncludeMode, c.want);
        EXPECT_EQ(std::string((const char *)value, item.wDataLength), data);

        // Both settings are made before each draw.
        qv.setDensity(80);
        qv.setRate(1.0);
        MonoPage page(600, 400);
        // Draw returns 0 on success; on failure the library's error code is printed.
        ASSERT_EQ(qv.draw(page.dc, &item, value), 0) << "error " << qv.lastError();
        // Draw writes the symbol's width into the item it was given.
        EXPECT_GT(item.sWidth, 0);
        // The picture and its expected data are saved side by side for the outside check to decode
        // and compare.
        ASSERT_TRUE(page.Save(out + c.name + ".bmp"));
        ASSERT_TRUE(WriteBytes(out + c.name + ".data", data));
    }
}
