// The position-offset records the driver's exports keep, met by the
// utility library's functions the engine uses, and the firmware file's
// version and node texts.
#include "driverhost.h"
#include <string.h>
#include "dbsfile.h"
#include "tqlib.h"
#include "testutil.h"

extern "C" {
// The write flag sets the direction. With 0 the call reads into value, and for a labeller with no
// record it returns 0 without touching value, as the labeller 2 case checks.
__declspec(dllimport) int WINAPI PastePosAdjustOffset(int labeller, const char *format, const char *database,
                                                      const char *product, long *value, int write);
__declspec(dllimport) int WINAPI PRVTR_GetPastePosAdjustOffset(int labeller, const char *format,
                                                               const char *database, const char *product,
                                                               long *value);
__declspec(dllimport) int WINAPI PRVTR_SetPastePosAdjustOffset(int labeller, const char *format,
                                                               const char *database, const char *product,
                                                               long *value);
__declspec(dllimport) int WINAPI PRVTR_GetPrintPosAdjustOffset(int labeller, const char *format, long *print,
                                                               long *stop);
__declspec(dllimport) int WINAPI PRVTR_SetPrintPosAdjustOffset(int labeller, const char *format, long *print,
                                                               long *stop);
// Kind 1 reads the hexadecimal header and 0 the plain one. The cases below expect 1 on success and
// 0 on each failure, with version filled as ten characters and node as five.
__declspec(dllimport) int WINAPI PRVTR_GetFileInfo(const char *path, char *version, char *node, int kind);
}

namespace {

// Both .adj files are written into a scratch folder that the labeller's ConfigPath key names. They
// start from the given field layouts, so every record a check finds is one the test itself stored.
class PositionOffsets : public DriverTest {
protected:
    ScratchDir dir{"prvtrpos"};
    void SetUp() override
    {
        DriverTest::SetUp();
        SetKey("ConfigPath", dir.path(), "Lm-510PrintAdjust");
        // Fields in an order of their own, names in another case.
        ASSERT_TRUE(WriteBytes(dir.file("PastePosAdjust.adj"),
                               RecordFile({{"PASTEPOS", 8}, {"database", 10}, {"Mac", 3}, {"Product", 10},
                                           {"Format", 20}})));
        // PrintPosStop comes before PrintPosPrint here, so the print and stop values checked later
        // only come back right if fields are read by name rather than by position.
        ASSERT_TRUE(WriteBytes(dir.file("PrintPosAdjust.adj"),
                               RecordFile({{"Mac", 3}, {"PrintPosStop", 6}, {"PrintPosPrint", 6}, {"Format", 20}})));
    }
    // Clears labeller 1's current format path, which the test's notifications set, so a later test
    // does not resolve empty formats against it.
    void TearDown() override { QvPrPrintNotify(1, 1, ""); }
};

TEST_F(PositionOffsets, DriverAndLibraryMeetTheSameRecords)
{
    // Stored through the driver, read back through the library and the reverse.
    long v = -35;
    // The driver gets a full path in upper case and the library a bare name in lower case. The
    // read only succeeds if records match on file name alone, ignoring folder and case, with the
    // same case rule for database and product.
    ASSERT_EQ(PRVTR_SetPastePosAdjustOffset(1, "C:\\labels\\A.FMT", "D1", "P1", &v), 1);
    long got = 0;
    ASSERT_TRUE(PastePosRecordIO("A.fmt", "d1", "p1", 1, &got, nullptr, POSFILE_READ));
    EXPECT_EQ(got, -35);
    long p = 12, s = -3;
    ASSERT_TRUE(PrintPosRecordIO("C:\\labels\\Box.FMT", 1, &p, &s, POSFILE_WRITE));

    // An empty format is the labeller's current format path.
    QvPrPrintNotify(1, 1, "D:\\other\\Box.fmt");
    long gp = 0, gs = 0;
    // The empty format resolves to D:\other\Box.fmt, a different folder from the one written
    // through the library, yet 12 and -3 still come back.
    ASSERT_EQ(PRVTR_GetPrintPosAdjustOffset(1, "", &gp, &gs), 1);
    EXPECT_EQ(gp, 12);
    EXPECT_EQ(gs, -3);
    got = 0;
    EXPECT_EQ(PRVTR_GetPastePosAdjustOffset(1, "", "D1", "P1", &got), 0) << "Box.fmt has no paste record";
    // Switching the current path to A.FMT makes the same empty-format call find the -35 paste
    // record.
    QvPrPrintNotify(1, 1, "E:\\A.FMT");
    EXPECT_EQ(PRVTR_GetPastePosAdjustOffset(1, "", "D1", "P1", &got), 1);
    EXPECT_EQ(got, -35);

    // Another labeller reads nothing and leaves the value alone.
    got = 77;
    EXPECT_EQ(PastePosAdjustOffset(2, "A.FMT", "D1", "P1", &got, 0), 0);
    EXPECT_EQ(got, 77);

    // A set through the driver rewrites the print record the library wrote.
    p = 40, s = 0;
    // The driver writes "BOX.FMT" and the library reads "Box", so the extension is also left out
    // when matching.
    ASSERT_EQ(PRVTR_SetPrintPosAdjustOffset(1, "BOX.FMT", &p, &s), 1);
    ASSERT_TRUE(PrintPosRecordIO("Box", 1, &gp, &gs, POSFILE_READ));
    EXPECT_EQ(gp, 40);
    EXPECT_EQ(gs, 0);
    std::string file;
    ASSERT_TRUE(ReadBytes(dir.file("PrintPosAdjust.adj"), &file));
    DbsHeaderSt h;
    memcpy(&h, file.data(), sizeof h);
    // One record after two writes for the same format shows the set replaced the record in place
    // rather than appending. The header's size must still equal the real file length.
    EXPECT_EQ(h.lRecordCount, 1);
    EXPECT_EQ((size_t)h.lFileSize, file.size());

    // No labeller behind the argument, or no file: nothing.
    EXPECT_EQ(PRVTR_GetPastePosAdjustOffset(7, "A.FMT", "D1", "P1", &got), 0);
    DeleteFileA(dir.file("PastePosAdjust.adj").c_str());
    // With the paste file gone, the set fails and does not create a new file.
    EXPECT_EQ(PRVTR_SetPastePosAdjustOffset(1, "A.FMT", "D1", "P1", &v), 0);
    EXPECT_FALSE(FileExists(dir.file("PastePosAdjust.adj")));
}

TEST_F(DriverTest, FirmwareFileInfoOfBothKinds)
{
    ScratchDir dir("prvtrfw");
    // Each byte becomes two digits, the high one in lower case and the low one in upper case, so
    // the header reader must accept both cases.
    auto hex = [](const std::string &text) {
        std::string out;
        const char *digits = "0123456789abcdef";
        for (unsigned char c : text) {
            out += digits[c >> 4];
            out += (char)toupper(digits[c & 15]);
        }
        return out;
    };
    // The header fields where the file layout puts them: hexadecimal text
    // from byte 90, plain text from byte 32.
    const size_t hexAt = 90, plainAt = 32;
    std::string hexFile(hexAt, 'x'), plainFile(plainAt, 'y');
    // Node N0123 is followed by version fields 0302, 15 and 07. That is 13 bytes, or 26 hex
    // digits, and the version is expected back joined with dots.
    hexFile += hex("N0123" "0302" "15" "07") + "tail";
    plainFile += std::string("NODE5") + "0110" "02" "31";
    std::string badHex = hexFile;
    // Hex digit 11 lies inside the first version field, so this one non-hex character must make
    // the whole read fail.
    badHex[hexAt + 11] = 'G';
    struct {
        const char *what;
        std::string bytes;
        int kind;
        int ok;
        const char *version, *node;
    } cases[] = {
        {"hexadecimal", hexFile, 1, 1, "0302.15.07", "N0123"},
        {"plain", plainFile, 0, 1, "0110.02.31", "NODE5"},
        {"not hexadecimal", badHex, 1, 0, "", ""},
        {"short", hexFile.substr(0, hexAt + 25), 1, 0, "", ""},
        {"plain read as hexadecimal", plainFile, 1, 0, "", ""},
    };
    // The short case ends one hex digit before the fields do. The plain file is 45 bytes, too
    // short to reach byte 90, so both must be refused.
    for (auto &c : cases) {
        std::string path = dir.file("fw.bin");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        // The buffers hold ten and five characters plus the terminator. Zeroing them lets the
        // failing cases check that nothing was written.
        char version[11] = {}, node[6] = {};
        EXPECT_EQ(PRVTR_GetFileInfo(path.c_str(), version, node, c.kind), c.ok) << c.what;
        EXPECT_STREQ(version, c.version) << c.what;
        EXPECT_STREQ(node, c.node) << c.what;
    }
    char version[11], node[6];
    // A missing file returns 0. The uninitialised buffers are not checked afterwards.
    EXPECT_EQ(PRVTR_GetFileInfo(dir.file("none.bin").c_str(), version, node, 1), 0);
}

}  // namespace
