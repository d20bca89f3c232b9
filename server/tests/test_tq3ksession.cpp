// Designer formats of version '4' going to TQ3K and TQ7K printers over a
// session: the printer simulator asks for them with DF and receives the
// TQ3K form, byte for byte the file that a direct conversion makes; a
// format that cannot be converted is answered with EX and leaves nothing
// behind. Every file received is also kept for the outside check of the
// form (tq3k_check.py), which ctest runs after this program.
#include "serverfixture.h"
#include "outsidefolder.h"
#include "tq3k_testkit.h"
#include "convert/fmtfileio.h"
#include "tqlib.h"
#include <set>

using Sim = PrinterSim;

namespace {

// Where the received files wait for the outside check.
std::string CheckFolder()
{
    return OutsideFolder("tq3k_out");
}

Bytes BarcodeBody(unsigned code, unsigned dir, const Bytes &value)
{
    Bytes b(64, '\0');
    Put32(b, 0, 0x03);
    Put16(b, 4, 100);
    Put16(b, 6, 300);
    Put16(b, 8, 400);
    Put16(b, 10, 120);
    Put16(b, 12, dir);
    Put16(b, 14, 200);
    Put8(b, 16, code);
    Put16(b, 18, 25);
    Put16(b, 20, 250);
    Put16(b, 22, 100);
    Put16(b, 24, (unsigned)value.size());
    return b + value;
}

Bytes ShapeBody(unsigned flags, unsigned color)
{
    Bytes b(64, '\0');
    Put32(b, 0, flags);
    Put16(b, 4, 50);
    Put16(b, 6, 60);
    Put16(b, 8, 300);
    Put16(b, 10, 200);
    Put16(b, 14, 5);
    Put32(b, 20, color);
    return b;
}

Bytes Code2DBody(unsigned options, const Bytes &value)
{
    Bytes b(64, '\0');
    Put16(b, 4, 400);
    Put16(b, 6, 300);
    Put16(b, 8, 200);
    Put16(b, 10, 200);
    Put8(b, 17, 1);
    Put16(b, 18, 30);
    Put16(b, 20, 250);
    Put16(b, 22, 100);
    Put16(b, 24, (unsigned)value.size());
    Put8(b, 32, options);
    Put8(b, 35, 3);
    return b + value;
}

// A format of every kind that converts without device fonts: each barcode
// family, shapes, pictures, 2-D codes by source, links, conditional texts,
// kinds without counterpart and the end marker.
Designer GraphicFormat()
{
    Designer d;
    d.hdr.wLabelWidth = 800;
    d.hdr.wLabelLength = 1200;
    strcpy(d.hdr.v4.szDbsFile12[0], "SALE.DBS");
    d.Add(0x02, 0x80, 8, BarcodeBody(0, 0, "ABC-1234"));
    d.Add(0x02, 0x80, 12, BarcodeBody(3, 1, "490123456789"));
    Bytes c128 = BarcodeBody(8, 2, Bytes("12345\0*12345*\0", 14));
    Put16(c128, 24, 5);
    Put16(c128, 32, 70);
    d.Add(0x02, 0x80, 5, c128);
    d.Add(0x02, 0x80, 0, BarcodeBody(12, 3, Gs1Value()));
    d.Add(0x62, 0x80, 0, BarcodeBody(16, 0, Gs1Value()));
    d.Add(0x22, 0x81, 13, BarcodeBody(4, 0, Bytes("JANCODE\0", 8)));
    d.Add(0x02, 0x80, 3, BarcodeBody(6, 0, "123"));
    d.Add(0x03, 0x80, 0, ShapeBody(0x11, 0));
    d.Add(0x03, 0x80, 0, ShapeBody(0x03, 0xFFFFFF));
    d.Add(0x0F, 0x80, 0, ShapeBody(0x12, 0));
    d.Add(0x06, 0x80, 0, Bytes(32, '\0') + Bytes("LOGO.BMP\0", 9));
    d.Add(0x26, 0x82, 0, Bytes(32, '\0') + Bytes("ピクチャ\0", 9));
    d.Add(0x14, 0x80, 11, Code2DBody(0, "HELLO WORLD"));
    Bytes qrJoin = Code2DBody(0, Bytes("\x01\x00\x02\x00\x03\x00\x00\x00\x00\x00\x00\x00", 12));
    Put8(qrJoin, 54, 0x21);
    d.Add(0x74, 0x80, 0, qrJoin);
    d.Add(0x15, 0x80, 7, Code2DBody(0x14, "PDF-417"));
    d.Add(0x95, 0x80, 0, Code2DBody(0, ""));
    d.Add(0x0E, 0x80, 0, Bytes("\x01\x00リンク\0", 9));
    Bytes ifText(24, '\0');
    Put16(ifText, 0, 0x0100 | 4);
    Put16(ifText, 4, 2);
    d.Add(0x1E, 0, 0, ifText + Bytes("\0ＡＢ\0結果です\0", 16));
    d.Add(0x1A, 0x80, 0, Bytes(64, '\0'));
    d.Add(0x80, 0x80, 0, "");
    return d;
}

// A text body in a device font at x 10 mm, y 30 mm.
Bytes FontText(unsigned flags, unsigned length, const Bytes &value, const char *face)
{
    Bytes b = TextBody(flags, length, value);
    PutTextZ(b, 12, face);
    Put16(b, 4, 100);
    Put16(b, 6, 300);
    Put16(b, 56, 100);
    Put16(b, 58, 100);
    return b;
}

// Text-class items of every kind, in kanji and roman device fonts.
void AddTextKinds(Designer &d)
{
    const char *kanji = "標準２４×２４", *roman = "R1";
    Bytes date = FontText(0, 10, "", roman);
    Put16(date, 79, 2000);
    Bytes kdate = FontText(0, 10, "", kanji);
    Put16(kdate, 79, 2000);
    d.Add(0x01, 0x80, 8, FontText(0, 8, "テキスト", roman));
    d.Add(0x21, 0xA1, 20, FontText(0x02, 8, Bytes("ＮＡＭＥ\0", 9), kanji));
    d.Add(0x04, 0x80, 10, date).Add(0x04, 0xA0, 10, kdate);
    d.Add(0x05, 0x80, 10, date + Bytes("3\0", 2));
    d.Add(0x87, 0x82, 6, FontText(0, 6, "", roman));
    d.Add(0x88, 0x80, 8, FontText(0, 8, "", roman)).Add(0x89, 0x80, 5, FontText(0, 5, "", roman));
    d.Add(0x8A, 0x80, 7, FontText(0, 7, "", roman));
    Bytes qty = FontText(0, 4, Bytes("1:数量\0", 7), roman);
    Put8(qty, 70, 1);
    d.Add(0x8B, 0x80, 4, qty);
    Bytes lookup = FontText(0, 8, "", kanji);
    PutTextZ(lookup, 161, "ITEMS");
    d.Add(0x8D, 0xA0, 8, lookup).Add(0x93, 0x80, 3, FontText(0, 3, "", roman));
}

void AddEnd(Designer &d)
{
    d.Add(0x1F, 0, 0, "");
    d.hdr.sEndItem = (int16_t)(d.items.size() - 1);
}

// The kind bytes of GraphicFormat, AddTextKinds and AddEnd.
const unsigned kKinds[] = {0x23, 0x23, 0x23, 0x23, 0x23, 0x23, 0x00, 0x24, 0x06, 0x36, 0x85, 0x85, 0x38, 0x38,
                           0x37, 0x37, 0x13, 0x19, 0x00, 0x00, 0x21, 0xA2, 0x27, 0xA8, 0x2B, 0x2F, 0x32, 0x2E,
                           0x31, 0x2D, 0xB5, 0x30, 0xFF};

} // namespace

class Tq3KSessions : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        PutSetting("System Data", "Log", "1");
    }
    std::string SessionLog(int slot)
    {
        Bytes s;
        ReadBytes(logs_.file("TQS_LOG" + std::to_string(slot + 1) + ".LOG"), &s);
        return s;
    }
};

// TQ3K (type 8) and TQ7K (type 9) printers take version '4' formats in the
// TQ3K form: what they receive is what ConvertZoltoTq3KFmtFnSW makes, with
// the fields that the form carries.
TEST_F(Tq3KSessions, DownloadsInTheTq3KForm)
{
    Designer d = GraphicFormat();
    AddTextKinds(d);
    AddEnd(d);
    const Bytes fmt = d.File();
    ASSERT_TRUE(WriteBytes(Mac(0, "LABEL.TSF"), fmt));
    ASSERT_TRUE(WriteBytes(Mac(1, "LABEL.TSF"), fmt));

    // The file a direct conversion makes.
    ScratchDir scratch("tq3kdf");
    std::string direct = scratch.file("DIRECT.TQF");
    ASSERT_EQ(ConvertZoltoTq3KFmtFnSW(Mac(0, "LABEL.TSF").c_str(), direct.c_str(), 0), 0) << QvGetLastError();
    Tq3KFile expected;
    ASSERT_TRUE(ReadBytes(direct, &expected.file));
    ASSERT_TRUE(Start());

    struct {
        char kind;
        int slot;
    } printers[] = {{'C', 0}, {'D', 1}};
    for (auto &pr : printers) {
        SCOPED_TRACE(std::string("printer kind ") + pr.kind);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(pr.slot).c_str(), port_));
        std::string got, error;
        ASSERT_TRUE(p.DownloadV1("DF", Machine(pr.kind, pr.slot), "0:LABEL", &got, &error)) << error;
        Finish(pr.slot);
        EXPECT_FALSE(Failed(pr.slot));
        EXPECT_EQ(got, expected.file);
        EXPECT_NE(SessionLog(pr.slot).find("<15>ConvertZoltoTq3KFmtFnSW(\""), std::string::npos);
        ASSERT_TRUE(WriteBytes(CheckFolder() + "session_" + pr.kind + ".tqf", got));

        // The fields that go through, read at the offsets of the form.
        Tq3KFile f;
        f.file = got;
        EXPECT_EQ(f.H(2), 2u);
        EXPECT_EQ(f.Count(), (unsigned)d.items.size());
        EXPECT_EQ(f.H(10, 2), 80u);
        EXPECT_EQ(f.H(12, 2), 120u);
        EXPECT_EQ(f.file.substr(20, 11), Bytes("0:SALE.DBS\0", 11));
        EXPECT_EQ(f.H(89, 2), (unsigned)d.items.size() - 1);
        EXPECT_EQ(f.H(324), 0x80u);
        ASSERT_EQ(sizeof kKinds / sizeof kKinds[0], d.items.size());
        for (int i = 0; i < (int)d.items.size(); i++) EXPECT_EQ(f.Kind(i), kKinds[i]) << "item " << i;
        EXPECT_EQ(Get8(f.Body(21), 0), 4u);  // the kanji font by the printer's number
        EXPECT_EQ(f.Body(20).substr(48, 8), "テキスト");
        EXPECT_EQ(f.Source(3), 0x20u);       // GS1 travels joined
        EXPECT_EQ(f.Source(5), 0x10u);
        EXPECT_EQ(f.Source(7), 0x40u);
        EXPECT_EQ(f.Source(11), 0x11u);
        EXPECT_EQ(f.Source(19), 0x20u);
        EXPECT_EQ(f.ValueLength(16), 8u);    // the link takes item 1's value length
        EXPECT_EQ(f.Body(10).substr(32, 11), Bytes("0:LOGO.BMP\0", 11));
        EXPECT_EQ(f.Body(17).substr(52, 9), Bytes("結果です\0", 9));
    }

    // Version 2 moves designer formats as they are (picture paths cut).
    ASSERT_TRUE(WriteBytes(Mac(0, "LABEL.FMT"), fmt));
    std::string stripped = scratch.file("STRIPPED.FMT");
    ASSERT_EQ(StripFmtImagePathFnSW(Mac(0, "LABEL.FMT").c_str(), stripped.c_str()), 0);
    Bytes expectedV2;
    ASSERT_TRUE(ReadBytes(stripped, &expectedV2));
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    std::string got, error;
    ASSERT_TRUE(p.DownloadV2('0', 1, "LABEL.FMT", &got, &error)) << error;
    Finish(0);
    EXPECT_EQ(got, expectedV2);
    ExpectNoTempFileLeft();
}

// A format that cannot become a printer file: the printer is answered with
// EX, the session is marked failed and the reason is in its log; no
// temporary file stays and the stored format is unchanged.
TEST_F(Tq3KSessions, RefusedFormatIsAnsweredWithEx)
{
    // More items than the server's table holds: the reader refuses it.
    Designer d;
    for (int i = 0; i < 501; i++) d.Add(0x1A, 0, 0, "");
    const Bytes fmt = d.File();
    ASSERT_TRUE(WriteBytes(Mac(0, "MANY.TSF"), fmt));
    ASSERT_TRUE(Start());
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    const std::string m = Machine('C', 0);
    ASSERT_TRUE(p.SendRaw(Sim::V1("DF", m, "0:MANY")));
    SimFrame f;
    ASSERT_TRUE(p.Read(1, &f));
    EXPECT_EQ(f.raw, Sim::V1("EX", m, "")) << DescribeFrame(f);
    EXPECT_TRUE(p.WaitClosed());
    Finish(0);
    EXPECT_TRUE(Failed(0));
    std::string log = SessionLog(0);
    EXPECT_NE(log.find("<18><ER>Pre-prosessing (ConvertZoltoTq3KFmtFnSW) failed"), std::string::npos) << log;
    Bytes stored;
    ASSERT_TRUE(ReadBytes(Mac(0, "MANY.TSF"), &stored));
    EXPECT_EQ(stored, fmt);
    ExpectNoTempFileLeft();
}

namespace {

// A stored designer format read at the offsets of its layout.
struct Stored {
    Bytes file;
    const FmtHeaderSt &Hdr() const { return *(const FmtHeaderSt *)file.data(); }
    const FmtItemSt &Item(int i) const { return *(const FmtItemSt *)(file.data() + 1024 + 16 * i); }
    const BYTE *Body(int i) const
    {
        return (const BYTE *)file.data() + 1024 + 16 * Hdr().wItemCount + Item(i).dwBodyOffset;
    }
    std::string Text(int i, size_t off) const { return (const char *)Body(i) + off; }
};

} // namespace

// Each format fetched with DF comes back with UF from a TQ3K and a TQ7K
// printer and is stored as a designer format that keeps what the printer
// form keeps: label size in whole millimetres, item kinds, positions
// within a dot, shape types, texts, references, dates with templates and
// counters. An upload that both attempts refuse is answered with EX and
// leaves the stored format as it was.
TEST_F(Tq3KSessions, UploadsComeBackAsDesignerFormats)
{
    Designer d = GraphicFormat();
    AddTextKinds(d);
    AddEnd(d);
    const Bytes fmt = d.File();
    ASSERT_TRUE(WriteBytes(Mac(0, "LABEL.TSF"), fmt));
    ASSERT_TRUE(WriteBytes(Mac(1, "LABEL.TSF"), fmt));
    ASSERT_TRUE(Start());

    struct {
        char kind;
        int slot;
        unsigned type;
    } printers[] = {{'C', 0, 8}, {'D', 1, 9}};
    for (auto &pr : printers) {
        SCOPED_TRACE(std::string("printer kind ") + pr.kind);
        std::string printerFile, error;
        {
            Sim p;
            ASSERT_TRUE(p.Connect(SlotAddress(pr.slot).c_str(), port_));
            ASSERT_TRUE(p.DownloadV1("DF", Machine(pr.kind, pr.slot), "0:LABEL", &printerFile, &error)) << error;
            Finish(pr.slot);
        }
        {
            Sim p;
            SimFrame final;
            ASSERT_TRUE(p.Connect(SlotAddress(pr.slot).c_str(), port_));
            ASSERT_TRUE(p.UploadV1("UF", Machine(pr.kind, pr.slot), "0:BACK", printerFile, &final, &error)) << error;
            EXPECT_EQ(final.raw, Sim::V1("OK", Machine(pr.kind, pr.slot), ""));
            Finish(pr.slot);
            EXPECT_FALSE(Failed(pr.slot));
        }
        Stored s;
        ASSERT_TRUE(ReadBytes(Mac(pr.slot, "BACK.TSF"), &s.file));
        ASSERT_GE(s.file.size(), 1024u);
        const FmtHeaderSt &h = s.Hdr();
        EXPECT_EQ(s.file.substr(0, 2), "F4");
        EXPECT_EQ(h.dwTotalSize, s.file.size());
        EXPECT_EQ(h.wPrtType, pr.type);
        EXPECT_EQ(h.wLabelWidth, d.hdr.wLabelWidth);
        EXPECT_EQ(h.wLabelLength, d.hdr.wLabelLength);
        EXPECT_STREQ(h.v4.szDbsFile12[0], "0:SALE.DBS");
        EXPECT_EQ(h.sEndItem, d.hdr.sEndItem);
        ASSERT_EQ(h.wItemCount, d.items.size());
        for (int i = 0; i < (int)d.items.size(); i++) {
            // Kinds without a printer counterpart come back empty.
            unsigned want = kKinds[i] == 0 ? ITEM_KIND_NONE : FMT_ITEM_KIND(&d.items[i]);
            EXPECT_EQ(FMT_ITEM_KIND(&s.Item(i)), want) << "item " << i;
        }
        auto body = [&](int i) { return (const BYTE *)d.data.data() + d.items[i].dwBodyOffset; };
        auto within = [](int a, int b) { return abs(a - b) <= 1; };
        // Shapes keep their type and place.
        for (int i : {7, 8, 9}) {
            const ShapeItemSt &a = *(const ShapeItemSt *)body(i), &b = *(const ShapeItemSt *)s.Body(i);
            EXPECT_EQ(a.dwFlags & SHF_KIND_MASK, b.dwFlags & SHF_KIND_MASK) << "shape " << i;
            EXPECT_TRUE(within(a.sX, b.sX)) << "shape " << i << ": " << a.sX << " " << b.sX;
            EXPECT_TRUE(within(a.sY, b.sY)) << "shape " << i << ": " << a.sY << " " << b.sY;
        }
        EXPECT_EQ(s.Text(10, 32), "0:LOGO.BMP");
        EXPECT_EQ(s.Text(17, 25), "ＡＢ");
        // Texts, their place and their values.
        const TextItemSt &t = *(const TextItemSt *)s.Body(20), &t0 = *(const TextItemSt *)body(20);
        EXPECT_TRUE(within(t.sX, t0.sX)) << t.sX << " " << t0.sX;
        EXPECT_TRUE(within(t.sY, t0.sY)) << t.sY << " " << t0.sY;
        EXPECT_EQ(t.prt.wPrtType, pr.type);
        EXPECT_EQ(s.Text(20, 128), "テキスト");
        EXPECT_EQ(FMT_ITEM_SRC(&s.Item(21)), ITEM_SRC_DBCOLUMN);
        EXPECT_EQ(s.Item(21).wFlags & ITEM_FLAG_NIBBLE, 1);
        EXPECT_EQ(s.Text(21, 128), "ＮＡＭＥ");
        // Dates with their templates: two-digit years, the shifted date's
        // day offset.
        for (int i : {22, 23, 24}) {
            const BYTE *b = s.Body(i);
            size_t at = i == 24 ? 159 : 128;
            EXPECT_GE(b[at] | b[at + 1] << 8, 3) << "date " << i << " has a template";
            EXPECT_EQ(b[75] | b[72], 2) << "date " << i;
        }
        EXPECT_EQ(s.Text(24, 128), "3");
        EXPECT_EQ(s.Item(25).wFlags & ITEM_FLAG_NIBBLE, COUNTER_FMT_A);
        EXPECT_EQ(s.Text(29, 128).substr(1), ":数量");
        EXPECT_NE(s.Text(30, 161).find("ITEMS"), std::string::npos);
        EXPECT_EQ(s.Item(16).wValueLength, 8);   // the link takes item 1's value length
    }

    // A file that neither layout reads: EX, and the stored format stays.
    Sim p;
    SimFrame final;
    std::string error;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    ASSERT_TRUE(p.UploadV1("UF", Machine('C', 0), "0:LABEL", Bytes(300, 'x'), &final, &error)) << error;
    EXPECT_EQ(final.raw, Sim::V1("EX", Machine('C', 0), ""));
    Finish(0);
    EXPECT_TRUE(Failed(0));
    Bytes stored;
    ASSERT_TRUE(ReadBytes(Mac(0, "LABEL.TSF"), &stored));
    EXPECT_EQ(stored, fmt);
    ExpectNoTempFileLeft();
}

// The writer on a format of every kind in both forms, behind a prefix and
// without: the files go to the outside check too.
TEST(Tq3KOutsideCheck, EveryKindForTheCheck)
{
    for (WORD type : {8, 9}) {
        Designer d = GraphicFormat();
        AddTextKinds(d);
        AddEnd(d);
        std::string path = CheckFolder() + (type == 8 ? "every_kind.tqf" : "every_kind_7.tqf");
        DeleteFileA(path.c_str());
        short r = type == 8 ? WriteTq3KFmtFnSW(path.c_str(), &d.hdr, d.items.data(), (BYTE *)&d.data[0], 1)
                            : WriteTq7KFmtFnSW(path.c_str(), &d.hdr, d.items.data(), (BYTE *)&d.data[0], 0);
        ASSERT_EQ(r, 0) << QvGetLastError();
    }
}

// A format the writer refuses (a body outside the item data area): EX for
// the printer, and the message goes to the session's thread log, with no
// box waiting on the server's screen.
TEST_F(Tq3KSessions, WriterRefusalIsLoggedNotShown)
{
    Designer d = GraphicFormat();
    AddEnd(d);
    d.items[3].dwBodyOffset = (uint32_t)d.data.size();
    const Bytes fmt = d.File();
    ASSERT_TRUE(WriteBytes(Mac(0, "BROKEN.TSF"), fmt));
    ASSERT_TRUE(Start());
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    const std::string m = Machine('D', 0);
    ASSERT_TRUE(p.SendRaw(Sim::V1("DF", m, "0:BROKEN")));
    SimFrame f;
    ASSERT_TRUE(p.Read(1, &f));
    EXPECT_EQ(f.raw, Sim::V1("EX", m, "")) << DescribeFrame(f);
    EXPECT_TRUE(p.WaitClosed());
    Finish(0);
    EXPECT_TRUE(Failed(0));
    std::string log = SessionLog(0);
    EXPECT_NE(log.find("<MS>Message 20075:"), std::string::npos) << log;
    Bytes stored;
    ASSERT_TRUE(ReadBytes(Mac(0, "BROKEN.TSF"), &stored));
    EXPECT_EQ(stored, fmt);
    ExpectNoTempFileLeft();
}
