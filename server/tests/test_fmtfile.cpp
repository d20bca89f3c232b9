/*
 * These tests cover the reader, writer and picture stripper for a binary format file. The file is
 * laid out as a 1024-byte header, then one 16-byte record per item, then a data area. Each test
 * builds the bytes with FmtBytes, writes them to a scratch folder, runs the code under test, and
 * compares the bytes or the error. Failures must show up only as a -1 return and a code from
 * QvGetLastError, never as a message box, which BoxWatch checks.
 */
#include "convert/fmtfileio.h"
#include "itembody.h"
#include "msgids.h"
#include "storefixture.h"
#include <cstring>
#include <functional>

namespace {

// Both buffers are sized to the largest counts, so the reader can fill them. Read passes the item
// cap through, so a caller can lower it.
struct Loaded {
    FmtHeaderSt hdr;
    std::vector<FmtItemSt> items = std::vector<FmtItemSt>(FMT_SERVER_MAX_ITEMS);
    std::vector<BYTE> data = std::vector<BYTE>(FMT_MAX_DATA_SIZE);
    short Read(const std::string &path, UINT itemCap = FMT_SERVER_MAX_ITEMS)
    {
        return ReadZolFmtFileFnSW(path.c_str(), &hdr, items.data(), itemCap, data.data(),
                                  FMT_MAX_DATA_SIZE);
    }
};

// A format with a text item, a picture with a folder path, and a picture
// from a database column.
FmtBytes Sample(char version = '3')
{
    // The header holds a 16-bit value at offset 36, 0xFFFF at offset 86 and a database path at
    // offset 88.
    FmtBytes f(version, 8);
    PutU16(f.header, 36, 500);   // label width
    PutU16(f.header, 86, 0xFFFF);
    PutText(f.header, 88, "C:\\DATA\\SALE.DBS");
    // The round trip below compares whole files, so this byte checks that the writer carries it
    // through unchanged.
    f.header[1013] = 0x5A;       // a reserved byte, carried as it is
    std::string text(128, '\0');
    // The 128-byte text record stores its length, 5, at offset 66, and the text follows. That
    // makes the body 133 bytes, and the data area 133 + 64 + 48 = 245 bytes.
    PutU16(text, 66, 5);
    text += "HELLO";
    f.Item(ITEM_KIND_TEXT, text);
    f.Item(ITEM_KIND_IMAGE, ImageBody("C:\\PIC\\LOGO.BMP", 64, IMF_EMBEDDED));
    f.Item(ITEM_KIND_IMAGE | ITEM_SRC_DBCOLUMN, ImageBody("C:\\PIC\\COL.BMP", 48), 0x81);
    return f;
}

} // namespace

TEST(FmtFile, WriterLaysOutHeaderItemsAndData)
{
    BoxWatch watch;
    ScratchDir dir;
    FmtBytes want = Sample();
    Loaded in;
    ASSERT_TRUE(WriteBytes(dir.file("a.fmt"), want.Bytes()));
    ASSERT_EQ(in.Read(dir.file("a.fmt")), 0);
    EXPECT_EQ(QvGetLastError(), 0u);

    // The writer's own header fields are set from the counts, whatever the
    // caller left in them.
    in.hdr.cVersion = '4';
    // The version and total size are deliberately wrong here. The writer must recompute them and
    // write the version back as '3'.
    in.hdr.dwTotalSize = 7;
    ASSERT_EQ(WriteZolFmtFileFnSW(dir.file("b.fmt").c_str(), &in.hdr, in.items.data(), in.data.data()), 0);
    std::string got;
    ASSERT_TRUE(ReadBytes(dir.file("b.fmt"), &got));
    EXPECT_EQ(got, want.Bytes());
    // Three items give 1024 + 48 + 245 = 1317.
    EXPECT_EQ(in.hdr.dwTotalSize, 1024u + 3 * 16 + want.data.size());
    EXPECT_EQ(in.hdr.cVersion, '3');

    // No items: header and data only.
    FmtBytes empty;
    // With no items the file is 1024 + 8 = 1032 bytes, and the header field at offset 4 records
    // that total.
    empty.data = "12345678";
    ASSERT_TRUE(WriteBytes(dir.file("c.fmt"), empty.Bytes()));
    ASSERT_EQ(in.Read(dir.file("c.fmt")), 0);
    ASSERT_EQ(WriteZolFmtFileFnSW(dir.file("d.fmt").c_str(), &in.hdr, in.items.data(), in.data.data()), 0);
    ASSERT_TRUE(ReadBytes(dir.file("d.fmt"), &got));
    EXPECT_EQ(got.size(), 1024u + 8);
    EXPECT_EQ(GetU32(got, 4), 1024u + 8);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(FmtFile, ReaderRefusals)
{
    ScratchDir dir;
    auto with = [](std::function<void(FmtBytes &)> change) {
        FmtBytes f = Sample();
        change(f);
        return f.Bytes();
    };
    std::string bigCount = Sample().Bytes();
    // The 16-bit item count at offset 2 is set far beyond any limit, so the header itself is
    // refused. The 501-item case is instead refused as an overflow of the reader's item cap.
    PutU16(bigCount, 2, 20001);
    std::string limitData = Sample().Bytes();
    // The 32-bit data size at offset 32 is accepted at exactly 0x20000 and refused one byte above
    // it. The resize pads the file so that the data really is present.
    PutU32(limitData, 32, 0x20000);
    limitData.resize(1024 + 3 * 16 + 0x20000, '\0');
    std::string overData = Sample().Bytes();
    PutU32(overData, 32, 0x20001);
    FmtBytes many;
    for (int i = 0; i < 501; i++) many.Item(ITEM_KIND_NONE, "");

    struct {
        const char *what;
        std::string bytes;
        DWORD error;
    } cases[] = {
        {"version 4", Sample('4').Bytes(), 0},
        {"data size 0x20000", limitData, 0},
        {"header cut short", Sample().Bytes().substr(0, 1000), ZS_MSG_SHORT_READ},
        {"signature", with([](FmtBytes &f) { f.header[0] = 'G'; }), ZS_MSG_BAD_FORMAT_HEADER},
        {"version 2", Sample('2').Bytes(), ZS_MSG_BAD_FORMAT_HEADER},
        {"20001 items", bigCount, ZS_MSG_BAD_FORMAT_HEADER},
        {"data size 0x20001", overData, ZS_MSG_BAD_FORMAT_HEADER},
        {"501 items", many.Bytes(), ZS_MSG_OVERFLOW},
        {"data cut short", Sample().Bytes().substr(0, 1024 + 48 + 10), ZS_MSG_SHORT_READ},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        ASSERT_TRUE(WriteBytes(dir.file("x.fmt"), c.bytes));
        Loaded in;
        // A stale code is planted first, so the success cases prove that the reader resets it to
        // 0.
        QvSetLastError(12345);
        EXPECT_EQ(in.Read(dir.file("x.fmt")), c.error ? -1 : 0) << c.what;
        EXPECT_EQ(QvGetLastError(), c.error) << c.what;
        EXPECT_TRUE(watch.seen.empty()) << c.what << ": " << Describe(watch);
    }
    BoxWatch watch;
    Loaded in;
    EXPECT_EQ(in.Read(dir.file("missing.fmt")), -1);
    // For a file that does not exist, the system error code is passed through unchanged.
    EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(FmtFile, StripperCutsFoldersAndDropsPictures)
{
    BoxWatch watch;
    ScratchDir dir;
    FmtBytes src = Sample('4');
    std::string bytes = src.Bytes();
    // One embedded picture block behind the data area.
    bytes += std::string("\x04\x00\x00\x00" "BMPX", 8);
    ASSERT_TRUE(WriteBytes(dir.file("in.fmt"), bytes));
    ASSERT_EQ(StripFmtImagePathFnSW(dir.file("in.fmt").c_str(), dir.file("out.fmt").c_str()), 0);

    FmtBytes want = Sample('3');
    // The first picture's body starts after the 128-byte text record and its 5 characters, at
    // offset 133.
    size_t pic = 128 + 5;  // the fixed picture's body in the data area
    std::string fixed = ImageBody("LOGO.BMP", 64);  // flag 0x20 cleared, tail zeroed
    want.data.replace(pic, 64, fixed);
    std::string got;
    ASSERT_TRUE(ReadBytes(dir.file("out.fmt"), &got));
    EXPECT_EQ(got, want.Bytes()) << "column picture kept, version '3', no picture block";
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);

    // A bare name stays as it is; the rewrite is then byte for byte the same.
    FmtBytes bare;
    bare.Item(ITEM_KIND_IMAGE, ImageBody("LOGO.BMP", 48));
    ASSERT_TRUE(WriteBytes(dir.file("bare.fmt"), bare.Bytes()));
    ASSERT_EQ(StripFmtImagePathFnSW(dir.file("bare.fmt").c_str(), dir.file("bare2.fmt").c_str()), 0);
    ASSERT_TRUE(ReadBytes(dir.file("bare2.fmt"), &got));
    EXPECT_EQ(got, bare.Bytes());
}

TEST(FmtFile, StripperRefusesBodiesOutsideTheData)
{
    ScratchDir dir;
    struct {
        const char *what;
        std::function<void(FmtBytes &)> lie;
    } cases[] = {
        {"offset past the data", [](FmtBytes &f) { PutU32(f.items[1], 8, 0x1000); }},
        {"size past the data", [](FmtBytes &f) { PutU16(f.items[1], 6, 200); }},
        {"path without its end", [](FmtBytes &f) { f.data.replace(133 + 32, 32, std::string(32, 'X')); }},
        {"body shorter than a picture record", [](FmtBytes &f) { PutU16(f.items[1], 6, 20); }},
        {"a text body past the data", [](FmtBytes &f) { PutU32(f.items[0], 8, (uint32_t)f.data.size() - 10); }},
        {"a text body that wraps round", [](FmtBytes &f) { PutU32(f.items[0], 8, 0xFFFFFFF0); }},
        {"a column picture past the data", [](FmtBytes &f) { PutU16(f.items[2], 6, 0xFFFF); }},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        FmtBytes f = Sample();
        c.lie(f);
        ASSERT_TRUE(WriteBytes(dir.file("in.fmt"), f.Bytes()));
        // The old output is removed first, so the check below shows that this run wrote no file.
        DeleteFileA(dir.file("out.fmt").c_str());
        EXPECT_EQ(StripFmtImagePathFnSW(dir.file("in.fmt").c_str(), dir.file("out.fmt").c_str()), -1) << c.what;
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_BAD_FORMAT_HEADER) << c.what;
        EXPECT_FALSE(FileExists(dir.file("out.fmt"))) << c.what;
        EXPECT_TRUE(watch.seen.empty()) << c.what << ": " << Describe(watch);
    }
}
