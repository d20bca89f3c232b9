// Graphic items of the TQ3K form in both directions: barcodes, lines and
// boxes, pictures, QR Codes and PDF417 symbols, item by item. Designer
// bodies are built at their offsets; L is 600 tenths of a millimetre (720
// dots).
#include "tq3k_testkit.h"

namespace {

// Label length in tenths of a millimetre, passed to both converters, so every expected dot value
// below is measured against it: at 720 dots over 600 tenths, 100 tenths is 120 dots and 50 tenths
// is 60.
const short kLabel = 600;

// One body field to check: a byte offset, a width of 1, 2 or (any other width) 4 bytes, and the
// expected value, which RoundTrip leaves at 0 because it compares two bodies instead.
struct Field {
    size_t off;
    int width;
    unsigned value = 0;
};

// Widths other than 1 and 2 are read as two 16-bit halves, the one at off as the low half, so the
// text ABCD at offset 32 is expected as 0x44434241 in the Code 39 case.
unsigned Read(const Bytes &b, size_t off, int width)
{
    if (width == 1) return Get8(b, off);
    if (width == 2) return Get16(b, off);
    return Get16(b, off) | Get16(b, off + 2) << 16;
}

// The designer to printer step on one item.
struct Forward {
    // Return code of the designer-to-printer converter; each case asserts it is 0.
    short result;
    // Printer kind, source, value length and dwUsed, the count of body bytes written.
    Tq3KItemOutSt out;
    // The first dwUsed bytes of the output buffer, the printer body the cases inspect.
    Bytes body;
};

// Runs one designer item through Tq3KGraphicFromFmtFnSW with the fixed label length and a
// 4096-byte zeroed output buffer, and returns the result, the header it filled and the body cut to
// dwUsed.
Forward ToPrinter(unsigned kindSrc, unsigned flags, unsigned valueLength, const Bytes &designer)
{
    // The body size given to the converter stays the designer size, but TQ3K_BODY_PAD zero bytes
    // follow it, so a read past the end sees zeros rather than whatever lies beyond the buffer.
    Bytes copy = designer + Bytes(TQ3K_BODY_PAD, '\0');
    FmtItemSt it = {};
    it.bKindSrc = (uint8_t)kindSrc;
    it.wFlags = (uint16_t)flags;
    it.wValueLength = (uint16_t)valueLength;
    // The size is cut to 16 bits, so designer bodies must stay below 65536 bytes; the ones built
    // here are at most 136.
    it.wBodySize = (uint16_t)designer.size();
    FmtBodyViewSt view = {(const BYTE *)copy.data(), nullptr, (DWORD)designer.size()};
    std::vector<BYTE> room(4096, 0);
    Forward f;
    f.result = Tq3KGraphicFromFmtFnSW(&it, &view, kLabel, room.data(), (DWORD)room.size(), &f.out);
    f.body.assign((const char *)room.data(), f.out.dwUsed);
    return f;
}

// The printer to designer step on one entry.
struct Backward {
    // Return code of the printer-to-designer converter.
    short result;
    // Designer item header it filled: kind and source, flags and body size.
    FmtItemSt item;
    // The first wBodySize bytes of the output buffer, the rebuilt designer body.
    Bytes body;
};

// Runs one printer entry through Tq3KGraphicToFmtFnSW and returns the result, the rebuilt designer
// header and its body, read from a buffer pre-filled with 0xEE.
Backward ToDesigner(unsigned kind, unsigned source, unsigned valueLength, const Bytes &printer)
{
    // The entry is zeroed first so any header field not set below reads as zero.
    TqFmtEntrySt e = {};
    e.bKind = (BYTE)kind;
    e.wSource = (WORD)source;
    e.wValueLength = (WORD)valueLength;
    e.dwBodySize = (DWORD)printer.size();
    // Bytes past the body are not zero: a read beyond it shows.
    Bytes padded = printer + Bytes(64, '\xEE');
    // Filled with 0xEE, not zero, so a designer byte the converter never writes shows as 0xEE; the
    // checks for zeros past short bodies therefore prove the converter wrote those zeros.
    std::vector<BYTE> room(4096, 0xEE);
    Backward b;
    b.item = {};
    b.result = Tq3KGraphicToFmtFnSW(&e, (const BYTE *)padded.data(), kLabel, &b.item, room.data(), (DWORD)room.size());
    b.body.assign((const char *)room.data(), b.item.wBodySize);
    return b;
}

// A BarcodeItemSt with the data behind it.
Bytes Barcode(unsigned code, unsigned flags, int x, int y, int w, int h, unsigned dir, unsigned narrow,
              unsigned ratio, unsigned height, unsigned method, const Bytes &value = "")
{
    // Fixed 64-byte designer barcode header: flags at 0, position and size at 4 to 10, direction
    // at 12, symbology at 16, method at 17, ratio, narrow module and height at 18 to 22, value
    // length at 24; bytes such as 14, 32 and 47 stay zero for callers to set.
    Bytes b(64, '\0');
    Put32(b, 0, flags);
    Put16(b, 4, (unsigned)x);
    Put16(b, 6, (unsigned)y);
    Put16(b, 8, (unsigned)w);
    Put16(b, 10, (unsigned)h);
    Put16(b, 12, dir);
    Put8(b, 16, code);
    Put8(b, 17, method);
    Put16(b, 18, ratio);
    Put16(b, 20, narrow);
    Put16(b, 22, height);
    Put16(b, 24, (unsigned)value.size());
    // The value follows the header, so the data starts at designer offset 64, the offset the
    // RoundTrip cases compare for it.
    return b + value;
}

// A 64-byte line or box header with no value: flags hold the shape type, pen is one byte at 12,
// width 16 bits at 14, colour 32 bits at 20.
Bytes Shape(unsigned flags, int x, int y, int dx, int dy, unsigned pen, unsigned width, unsigned color)
{
    Bytes b(64, '\0');
    Put32(b, 0, flags);
    Put16(b, 4, (unsigned)x);
    Put16(b, 6, (unsigned)y);
    Put16(b, 8, (unsigned)dx);
    Put16(b, 10, (unsigned)dy);
    Put8(b, 12, pen);
    Put16(b, 14, width);
    Put32(b, 20, color);
    return b;
}

// A 32-byte picture header, with width and height at 12 and 14 rather than 8 and 10 as in the
// other items, direction at 20, and the file or column name from offset 32.
Bytes Picture(unsigned flags, int x, int y, int w, int h, unsigned dir, const Bytes &value = "")
{
    Bytes b(32, '\0');
    Put32(b, 0, flags);
    Put16(b, 4, (unsigned)x);
    Put16(b, 6, (unsigned)y);
    Put16(b, 12, (unsigned)w);
    Put16(b, 14, (unsigned)h);
    Put16(b, 20, dir);
    return b + value;
}

// Builds a QR Code or PDF417 item at position 100,200 and size 200 by 200 in every case, with
// error correction at 17, cell at 20, value length at 24 and the four option bytes 32 to 35 that
// the PDF417 cases use.
Bytes Code2D(unsigned flags, unsigned cell, unsigned ratio, unsigned height, unsigned ecc, const Bytes &value,
             unsigned pdfOptions = 0, unsigned v33 = 0, unsigned v34 = 0, unsigned v35 = 0)
{
    Bytes b(64, '\0');
    Put32(b, 0, flags);
    Put16(b, 4, 100);
    Put16(b, 6, 200);
    Put16(b, 8, 200);
    Put16(b, 10, 200);
    Put8(b, 17, ecc);
    Put16(b, 18, ratio);
    Put16(b, 20, cell);
    Put16(b, 22, height);
    Put16(b, 24, (unsigned)value.size());
    Put8(b, 32, pdfOptions);
    Put8(b, 33, v33);
    Put8(b, 34, v34);
    Put8(b, 35, v35);
    return b + value;
}

// Appends count 16-bit item numbers starting at first; JoinItems(6) gives 1 to 6 in 12 bytes,
// which after a 64-byte header fill offsets 64 to 75.
Bytes JoinItems(int count, unsigned first = 1)
{
    Bytes b;
    for (int k = 0; k < count; k++) Put16(b, b.size(), first + k);
    return b;
}

} // namespace

// Designer to printer: each kind, source and direction gives its printer
// kind byte, source, value length, body size and body fields.
TEST(Tq3KGraphic, DesignerToPrinter)
{
    const Bytes gs = Gs1Value();
    Bytes code128 = Barcode(8, 0x08, 100, 200, 300, 150, 2, 250, 25, 100, 0, "12345");
    // Sets offset 32 to 80 and cuts the body to 80 bytes, so the text HRI1 and its terminating
    // zero start exactly at designer byte 80.
    Put16(code128, 32, 80);
    code128.resize(80, '\0');
    code128 += Bytes("HRI1\0", 5);
    Bytes databar19 = Barcode(19, 0, 100, 200, 300, 100, 0, 250, 25, 150, 0) + gs;
    Put16(databar19, 14, 10);
    Put16(databar19, 52, 6);
    Bytes databar16 = Barcode(16, 0x22, 100, 200, 300, 100, 0, 250, 25, 150, 0) + gs;
    Put16(databar16, 14, 200);
    Put8(databar16, 47, 7);
    // Six joined item numbers occupy 64 to 75; bytes 54 to 56 are set inside the header.
    Bytes qrShort = Code2D(0, 250, 40, 100, 1, JoinItems(6));
    Put8(qrShort, 54, 0x21);
    Put8(qrShort, 55, 0x43);
    Put8(qrShort, 56, 0x65);
    Bytes qrLong = Code2D(0, 250, 40, 100, 1, JoinItems(24));
    // Data bytes 0xA0 to 0xB7 (0xA0 + 23) follow the 48 bytes of 24 item numbers at 64 to 111; the
    // case expects them copied to printer bytes 80 to 103.
    for (int k = 0; k < 24; k++) Put8(qrLong, 112 + k, 0xA0 + k);
    Bytes pdfJoin = qrShort;
    pdfJoin.resize(76);

    struct {
        const char *name;
        unsigned kindSrc, flags, valueLength;
        Bytes body;
        // Expected printer kind, source, value length and body size (dwUsed); a used size of 0
        // means no body is written.
        unsigned kind, source, entryLength, used;
        std::vector<Field> expect;
    } cases[] = {
        {"Code 39 upright, text below, fixed", 0x02, 0x80, 5,
         Barcode(0, 0x03, 100, 200, 300, 150, 0, 250, 25, 100, 0x13, "ABCDE"), 0x23, 0x00, 5, 37,
         {{0, 1, 0}, {1, 1, 3}, {2, 1, 8}, {3, 1, 0}, {4, 2, 120}, {6, 1, 1}, {7, 1, 3}, {8, 2, 120},
          {10, 2, 326}, {12, 2, 5}, {14, 1, 1}, {15, 1, 0}, {16, 1, 1}, {18, 2, 360}, {20, 2, 180},
          {32, 4, 0x44434241}, {36, 1, 'E'}}},
        {"EAN-13 turned once, from a column", 0x22, 0x81, 13,
         Barcode(3, 0x12, 100, 200, 300, -150, 1, 250, 25, 100, 0, Bytes("JAN\0", 4)), 0x23, 0x10, 13, 53,
         {{0, 1, 3}, {6, 1, 0}, {8, 2, 269}, {10, 2, 480}, {18, 2, 180}, {20, 2, 360}, {32, 4, 0x004E414A}}},
        {"check character with its variant", 0x02, 0x00, 1,
         Barcode(1, 0x11, 0, 0, 0, 0, 0, 250, 25, 0, 0, "1"), 0x03, 0x00, 1, 33, {{6, 1, 2}, {16, 1, 0}}},
        {"Code 128 turned twice with its text", 0x02, 0x80, 5, code128, 0x23, 0x00, 5, 42,
         {{0, 1, 6}, {10, 2, 600}, {12, 2, 4}, {15, 1, 3}, {28, 1, 38}, {32, 4, 0x34333231}, {37, 1, 0},
          {38, 4, 0x31495248}}},
        {"GS1-128 turned three times", 0x02, 0x80, 0,
         Barcode(12, 0x04, 100, 200, 300, 150, 3, 250, 25, 100, 0x25) + gs, 0x23, 0x20, 0, 32 + (unsigned)gs.size(),
         {{0, 1, 8}, {6, 1, 1}, {7, 1, 5}, {8, 2, 0xFFDE}, {10, 2, 480}, {14, 1, 0x22}, {32, 2, (unsigned)gs.size()}}},
        {"DataBar stacked", 0x62, 0x80, 0, databar16, 0x23, 0x20, 0, 32 + (unsigned)gs.size(),
         {{0, 1, 10}, {4, 2, 150}, {10, 2, 360}, {17, 1, 7}, {20, 2, 120}, {22, 1, 1}, {24, 1, 23},
          {25, 1, 22}, {26, 1, 1}}},
        {"DataBar expanded", 0x02, 0x80, 0, databar19, 0x23, 0x20, 0, 32 + (unsigned)gs.size(),
         {{0, 1, 11}, {22, 1, 0}, {24, 1, 3}, {25, 1, 6}}},
        {"DataBar omnidirectional", 0x02, 0x80, 0, Barcode(15, 0, 0, 0, 0, 0, 0, 250, 25, 150, 0) + gs,
         0x23, 0x20, 0, 32 + (unsigned)gs.size(), {{0, 1, 10}, {22, 1, 0}, {24, 1, 0}, {25, 1, 1}}},
        {"joined barcode", 0x62, 0x80, 5, Barcode(0, 0, 0, 0, 0, 0, 0, 250, 25, 0, 0, JoinItems(6)),
         0x23, 0x20, 5, 44, {{32, 2, 1}, {42, 2, 6}}},
        {"barcode the printer fills", 0x82, 0x80, 5, Barcode(4, 0, 0, 0, 0, 0, 0, 250, 25, 0, 0),
         0x23, 0x30, 5, 32, {}},
        {"barcode from another item has no body", 0x42, 0x80, 5, Barcode(4, 0, 0, 0, 0, 0, 0, 250, 25, 0, 0),
         0x23, 0x00, 5, 0, {}},
        {"unmapped symbology, printer source", 0x82, 0x80, 5, Barcode(6, 0, 0, 0, 0, 0, 0, 250, 25, 0, 0),
         0x00, 0x20, 0, 0, {}},
        {"unmapped symbology", 0x02, 0x80, 5, Barcode(20, 0, 0, 0, 0, 0, 0, 250, 25, 0, 0), 0x00, 0x00, 0, 0, {}},
        {"frame reaching left of the label, with caption", 0x03, 0x80, 0,
         Shape(0x11, 20, 100, -30, 50, 2, 5, 0), 0x24, 0x40, 0, 32,
         {{0, 1, 2}, {1, 1, 0}, {2, 2, 0}, {4, 2, 540}, {6, 2, 6}, {8, 2, 36}, {10, 2, 60}}},
        {"white filled box drawn upwards", 0x0F, 0x80, 0, Shape(0x13, 50, 100, 100, -50, 2, 5, 0xFFFFFF),
         0x06, 0x00, 0, 32, {{0, 1, 0}, {1, 1, 0x80}, {2, 2, 60}, {4, 2, 600}, {6, 2, 0}, {8, 2, 120}, {10, 2, 60}}},
        {"line of any direction", 0x03, 0x80, 0, Shape(0x12, 10, 100, 50, -20, 1, 3, 0), 0x36, 0x40, 0, 32,
         {{1, 1, 0}, {2, 2, 12}, {4, 2, 600}, {6, 2, 4}, {8, 2, 72}, {10, 2, 624}}},
        {"line of parallel dots is a frame", 0x03, 0x00, 0, Shape(0x00, 10, 10, 10, 10, 0, 1, 0x00FFFF),
         0x24, 0x00, 0, 32, {{1, 1, 0}}},
        {"picture turned once, from a file", 0x06, 0x80, 0, Picture(1, 100, 200, 100, 50, 1, Bytes(" LOGO.BMP\0", 10)),
         0x85, 0x00, 24, 55,
         {{4, 1, 1}, {5, 1, 1}, {6, 2, 180}, {8, 2, 480}, {10, 2, 120}, {12, 2, 60}, {32, 4, 0x4F4C3A30},
          {36, 4, 0x422E4F47}, {40, 2, 0x504D}, {42, 1, 0}}},
        {"upright picture from a column", 0x26, 0x82, 0, Picture(0, 100, 200, 100, 50, 0, Bytes("PIC\0", 4)),
         0x85, 0x11, 24, 53, {{5, 1, 0}, {8, 2, 420}, {32, 4, 0x00434950}}},
        {"picture turned twice, joined", 0x66, 0x80, 0, Picture(0, 100, 200, 100, 50, 2), 0x85, 0x20, 24, 32,
         {{8, 2, 540}}},
        {"picture turned three times, the printer's", 0x86, 0x80, 0, Picture(0, 100, 200, 100, 50, 3), 0x85, 0x30,
         24, 32, {{6, 2, 60}, {8, 2, 480}}},
        {"QR Code, fixed", 0x14, 0x80, 5, Code2D(0x08, 250, 40, 100, 2, "HELLO"), 0x38, 0x00, 5, 37,
         {{0, 1, 25}, {1, 1, 3}, {2, 1, 12}, {4, 2, 120}, {8, 2, 120}, {10, 2, 240}, {12, 2, 5}, {14, 1, 2},
          {15, 1, 1}, {16, 1, 1}, {18, 2, 240}, {20, 2, 240}, {32, 4, 0x4C4C4548}}},
        {"QR Code of six joined items", 0x74, 0x00, 0, qrShort, 0x18, 0x20, 0, 104,
         {{16, 1, 0}, {32, 2, 1}, {42, 2, 6}, {44, 4, 0}, {80, 4, 0x04030201}, {84, 2, 0x0605}, {86, 1, 0}}},
        {"QR Code of 24 joined items", 0x74, 0x00, 0, qrLong, 0x18, 0x20, 0, 104,
         {{32, 2, 1}, {78, 2, 24}, {80, 1, 0xA0}, {103, 1, 0xB7}}},
        {"QR Code from a column", 0x34, 0x80, 0, Code2D(0, 250, 40, 100, 0, Bytes("QRCOL\0", 6)), 0x38, 0x13, 0, 53,
         {{32, 4, 0x4F435251}}},
        {"PDF417 with every option", 0x15, 0x80, 3, Code2D(0, 250, 10, 0, 3, "PDF", 0x14, 2, 0, 4), 0x37, 0x00, 3, 35,
         {{0, 1, 0}, {1, 1, 3}, {2, 1, 4}, {4, 2, 10}, {6, 1, 2}, {7, 1, 0}, {8, 2, 120}, {10, 2, 240},
          {12, 2, 3}, {14, 1, 0x1B}, {15, 1, 3}, {16, 1, 1}, {32, 2, 0x4450}}},
        {"PDF417 of joined items", 0x75, 0x00, 0, pdfJoin, 0x17, 0x20, 0, 50,
         {{2, 1, 3}, {14, 1, 0x08}, {32, 2, 1}, {42, 2, 6}, {44, 4, 0x04030201}, {48, 2, 0x0605}}},
        {"PDF417 the printer fills", 0x95, 0x80, 0, Code2D(0, 250, 10, 0, 0, ""), 0x37, 0x30, 0, 32, {{14, 1, 0}}},
    };
    // ASSERT_EQ stops the whole test at the first case whose conversion fails and prints the
    // converter's last error; a wrong field prints its offset and a hex dump of the body.
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Forward f = ToPrinter(c.kindSrc, c.flags, c.valueLength, c.body);
        ASSERT_EQ(f.result, 0) << QvGetLastError();
        EXPECT_EQ(f.out.bKind, c.kind);
        EXPECT_EQ(f.out.wSource, c.source);
        EXPECT_EQ(f.out.wValueLength, c.entryLength);
        EXPECT_EQ(f.out.dwUsed, c.used);
        for (const Field &e : c.expect) EXPECT_EQ(Read(f.body, e.off, e.width), e.value) << "offset " << e.off << "\n" << Hex(f.body);
    }
}

// Printer to designer on the points a round trip cannot show.
TEST(Tq3KGraphic, PrinterToDesigner)
{
    // A white filled box: colour white, fill pattern 1, pen width 1.
    Bytes box(32, '\0');
    Put8(box, 1, 0x80);
    Put16(box, 8, 120);
    Put16(box, 10, 60);
    // A box entry of kind 0x06 with source 0x40, 120 by 60 dots, which is 100 by 50 tenths.
    Backward b = ToDesigner(0x06, 0x40, 0, box);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(b.item.bKindSrc, ITEM_KIND_LINE);
    // Source 0x40 is expected to come back as flag 0x80.
    EXPECT_EQ(b.item.wFlags, 0x80);
    EXPECT_EQ(b.item.wBodySize, 64);
    EXPECT_EQ(Read(b.body, 0, 4), 0x13u);
    EXPECT_EQ(Read(b.body, 20, 4), 0xFFFFFFu);
    EXPECT_EQ(Get8(b.body, 13), 1u);
    EXPECT_EQ(Get16(b.body, 14), 1u);

    // A line comes back as a designer box item of shape type 2.
    Bytes line(32, '\0');
    Put16(line, 2, 12);
    Put16(line, 4, 600);
    Put16(line, 6, 1);
    Put16(line, 8, 72);
    Put16(line, 10, 624);
    // The line starts at 600 and ends at 624 dots, the values the forward line case produced from
    // dy of -20.
    b = ToDesigner(0x36, 0, 0, line);
    EXPECT_EQ(b.item.bKindSrc, ITEM_KIND_BOX);
    EXPECT_EQ(Read(b.body, 0, 4), 0x02u);
    EXPECT_EQ(Get16(b.body, 14), 1u);               // one dot is at least 0.1 mm
    // 624 - 600 is 24 dots, which is 20 tenths, expected back as -20.
    EXPECT_EQ((short)Get16(b.body, 10), -20);

    // A frame keeps its caption, pen and end angle.
    Bytes frame(32, '\0');
    Put8(frame, 0, 3);
    Put16(frame, 6, 6);
    // Pen 3 from byte 0 and a width of 6 dots at 6; 6 dots back to tenths is 5, the width the
    // forward frame case started from.
    b = ToDesigner(0x24, 0x40, 0, frame);
    EXPECT_EQ(Read(b.body, 0, 4), 0x11u);
    EXPECT_EQ(Get8(b.body, 12), 3u);
    EXPECT_EQ(Get16(b.body, 14), 5u);
    // The end angle is not in the printer body, so 3600 is expected as a fixed value.
    EXPECT_EQ(Get16(b.body, 18), 3600u);

    // Narrow module 3 dots is 250 micrometres; a module of 0 gives ratio 25.
    Bytes bar(32, '\0');
    Put8(bar, 1, 3);
    Put8(bar, 2, 8);
    b = ToDesigner(0x03, 0, 0, bar);
    EXPECT_EQ(Get16(b.body, 20), 250u);
    // Wide 8 over narrow 3 is about 2.67, which the test expects as 26.
    EXPECT_EQ(Get16(b.body, 18), 26u);
    Put8(bar, 1, 0);
    b = ToDesigner(0x03, 0, 0, bar);
    EXPECT_EQ(Get16(b.body, 18), 25u);

    // A QR Code of module 0 has ratio 0, not a division by zero.
    Bytes qr(32, '\0');
    Put8(qr, 0, 25);
    Put8(qr, 2, 12);
    // Source 0x30 is expected to map back to ITEM_SRC_PRINTER.
    b = ToDesigner(0x18, 0x30, 0, qr);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(Get16(b.body, 18), 0u);
    EXPECT_EQ(b.item.bKindSrc, ITEM_KIND_QR | ITEM_SRC_PRINTER);

    // Joined QR Codes: a 104-byte body holds two-byte item numbers, a
    // shorter one one byte each.
    Bytes join(104, '\0');
    Put16(join, 32, 300);
    Put16(join, 78, 24);
    Put8(join, 80, 0x11);
    b = ToDesigner(0x18, 0x20, 0, join);
    EXPECT_EQ(b.item.bKindSrc, ITEM_KIND_QR | ITEM_SRC_JOIN);
    // 64 header bytes, 24 two-byte item numbers (48) and 24 data bytes make 136.
    EXPECT_EQ(b.item.wBodySize, 136);
    EXPECT_EQ(Get16(b.body, 64), 300u);
    EXPECT_EQ(Get16(b.body, 110), 24u);
    EXPECT_EQ(Get8(b.body, 112), 0x11u);
    // An 80-byte joined body holds one-byte item numbers from 32 and its data from 56, each
    // expected to be widened or moved to the same designer offsets as the 104-byte layout.
    Bytes older(80, '\0');
    Put8(older, 32, 7);
    Put8(older, 33, 9);
    Put8(older, 56, 0x22);
    b = ToDesigner(0x18, 0x20, 0, older);
    EXPECT_EQ(Get16(b.body, 64), 7u);
    EXPECT_EQ(Get16(b.body, 66), 9u);
    EXPECT_EQ(Get8(b.body, 112), 0x22u);

    // Bodies shorter than their fields read as zeros past their end.
    Bytes pdfJoin(44, '\0');
    Put16(pdfJoin, 32, 5);
    b = ToDesigner(0x17, 0x20, 0, pdfJoin);
    EXPECT_EQ(Get16(b.body, 64), 5u);
    EXPECT_EQ(Get16(b.body, 66), 0u);
    // Bytes 54 to 56 come from past the 44-byte entry, so they must read as zero, not the 0xEE
    // past the body.
    EXPECT_EQ(Bytes(b.body, 54, 3), Bytes(3, '\0'));
    // An 8-byte body of 0x01 bytes checks fields that fall inside and outside it.
    b = ToDesigner(0x03, 0, 0, Bytes(8, '\x01'));
    EXPECT_EQ(Get16(b.body, 12), 1u);             // direction from byte 3
    EXPECT_EQ(Get8(b.body, 47), 0u);              // byte 17 lies past the body
}

// Designer to printer and back: the fields that survive the trip come back
// as they were.
TEST(Tq3KGraphic, RoundTrip)
{
    const Bytes gs = Gs1Value();
    // Value 12345 with its terminating zero, then HRI1 from designer byte 70, which the value
    // length of 5 at 24 and the 70 at 32 describe.
    Bytes code128 = Barcode(8, 0x0A, 100, 200, 300, 150, 0, 250, 25, 100, 0, Bytes("12345\0HRI1\0", 11));
    Put16(code128, 24, 5);
    Put16(code128, 32, 70);
    // Negative width and height together with direction 2 check that the signed size survives the
    // trip.
    Bytes databar = Barcode(18, 0x02, 100, 200, -300, -100, 2, 250, 25, 150, 0) + gs;
    Put16(databar, 14, 200);
    Put8(databar, 47, 3);
    struct {
        const char *name;
        unsigned kindSrc, flags, valueLength;
        Bytes body;
        std::vector<Field> same;    // offset and width of the designer fields that survive
    } cases[] = {
        {"Code 39", 0x02, 0x81, 5, Barcode(0, 0x03, 100, 200, 300, 150, 0, 250, 25, 100, 0x03, "ABCDE"),
         {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {16, 1}, {17, 1}, {20, 2}, {22, 2}, {24, 2}, {64, 4}, {68, 1}}},
        {"EAN-13 turned once from a column", 0x22, 0x81, 4,
         Barcode(3, 0x02, 100, 200, 300, -150, 1, 250, 25, 100, 0, Bytes("JAN\0", 4)),
         {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {16, 1}, {64, 4}}},
        {"Code 128 with its text", 0x02, 0x80, 5, code128, {{4, 2}, {6, 2}, {16, 1}, {32, 2}, {64, 4}, {68, 2}, {70, 4}}},
        {"DataBar limited turned twice", 0x62, 0x80, 0, databar,
         {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {16, 1}, {22, 2}, {47, 1}, {64, 4}}},
        {"frame", 0x03, 0x80, 0, Shape(0x11, 20, 100, 30, 50, 2, 5, 0), {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 1}, {14, 2}}},
        {"white filled box", 0x03, 0x80, 0, Shape(0x03, 50, 100, 100, 50, 0, 1, 0xFFFFFF),
         {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {14, 2}, {20, 4}}},
        {"line", 0x0F, 0x80, 0, Shape(0x12, 10, 100, 50, -20, 0, 3, 0), {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {14, 2}}},
        {"picture turned three times", 0x06, 0x80, 0, Picture(1, 100, 200, 100, 50, 3, Bytes("1:LOGO\0", 7)),
         {{4, 2}, {6, 2}, {12, 2}, {14, 2}, {20, 2}, {32, 4}, {36, 2}}},
        {"QR Code", 0x14, 0x80, 5, Code2D(0x08, 250, 40, 100, 2, "HELLO"),
         {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {17, 1}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {64, 4}}},
        {"PDF417", 0x15, 0x80, 3, Code2D(0, 250, 10, 750, 3, "PDF", 0x14, 2, 5, 3),
         {{4, 2}, {6, 2}, {17, 1}, {18, 2}, {20, 2}, {22, 2}, {32, 1}, {33, 1}, {34, 1}, {35, 1}, {64, 2}, {66, 1}}},
    };
    // The printer entry from the first step is fed straight back; only flag 0x80 and the listed
    // designer fields are compared, since other fields need not survive.
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Forward f = ToPrinter(c.kindSrc, c.flags, c.valueLength, c.body);
        ASSERT_EQ(f.result, 0);
        Backward b = ToDesigner(f.out.bKind, f.out.wSource, f.out.wValueLength, f.body);
        ASSERT_EQ(b.result, 0) << QvGetLastError();
        EXPECT_EQ(b.item.wFlags & 0x80, c.flags & 0x80);
        for (const Field &e : c.same)
            EXPECT_EQ(Read(b.body, e.off, e.width), Read(c.body, e.off, e.width)) << "offset " << e.off;
    }
}
