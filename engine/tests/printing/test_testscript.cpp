// Test print scripts through the engine's inner library and the stand-in
// driver: what reaches the driver for each script, and which files remain.
#include "host.h"
#include <string.h>
#include <regex>
#include "boxwatch.h"
#include "bytes.h"
#include "driver.h"
#include "engine.h"
#include "fmtfile.h"
#include "prdriver.h"
#include "testscript.h"
#include "testutil.h"
#include "dibhelpers.h"

namespace {

const char kPara[] = "{kind=1,w=600,l=400,82=0,84=0,870=0,A=null,B=null,extra=0,off=0:0,cont=0}";

// The driver's record with the names of the bitmaps it kept made alike.
std::vector<std::string> DriverCalls(const FakeDriver &fake)
{
    std::vector<std::string> calls;
    // The driver names each bitmap it keeps fakedrv_ plus a number; replacing those names with
    // "bitmap" keeps the expected call strings free of that number.
    for (auto &c : fake.Calls())
        calls.push_back(std::regex_replace(c, std::regex("fakedrv_[0-9]+\\.bmp"), "bitmap"));
    return calls;
}

class TestScript : public testing::Test {
public:
    // Each test starts with the driver loaded and bound for PRT_TYPE_LM510_200. It also has a
    // 1024-byte header file, label.fhd, that begins with 'F','3', a copy of that file one byte
    // shorter, and a 16 by 4 one-bit bitmap file.
    void SetUp() override
    {
        ASSERT_TRUE(fake.Loaded());
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        header = dir.file("label.fhd");
        // The header is 1024 zero bytes with only the sign, the version and two 16-bit sizes set;
        // the 600 and 400 written at bytes 36 and 38 come back as w=600 and l=400 in kPara, so
        // both sides must change together.
        std::string h(1024, '\0');
        h[0] = 'F';
        h[1] = '3';
        PutU16(h, 36, 600);
        PutU16(h, 38, 400);
        ASSERT_TRUE(WriteBytes(header, h));
        // short.fhd has the same bytes but stops at 1023, so the short-header cases show that a
        // header under 1024 bytes is refused before anything reaches the driver.
        ASSERT_TRUE(WriteBytes(dir.file("short.fhd"), h.substr(0, 1023)));
        bitmap = dir.file("label.bmp");
        static const BYTE bits[16] = {0xF0, 0x0F, 0, 0, 0xAA, 0x55, 0, 0, 0xFF, 0xFF, 0, 0, 0x81, 0x81, 0, 0};
        HBITMAP b = CreateBitmap(16, 4, 1, 1, bits);
        ASSERT_NE(WriteBitmapFile(b, bitmap.c_str(), nullptr, DIB_MASKS_AS_COLOURS), 0);
        DeleteObject(b);
    }
    void TearDown() override
    {
        // Undoes the bind made in SetUp so the next test binds afresh.
        UnbindPrinterDriverFnBL(&g_Driver);
    }
    // Writes the script's lines ("{H}" the header file, "{B}" the bitmap).
    std::string Script(const std::vector<std::string> &lines)
    {
        std::string text;
        // Each line is a copy, so the caller's vector stays as given. Each placeholder is replaced
        // at its first place only, and then the line gets a CR LF ending.
        for (std::string line : lines) {
            for (auto &p : {std::make_pair(std::string("{H}"), header), std::make_pair(std::string("{B}"), bitmap),
                            std::make_pair(std::string("{S}"), dir.file("short.fhd")),
                            std::make_pair(std::string("{M}"), dir.file("missing.fhd"))}) {
                size_t at = line.find(p.first);
                if (at != std::string::npos)
                    line.replace(at, p.first.size(), p.second);
            }
            text += line + "\r\n";
        }
        std::string path = dir.file("test.scr");
        EXPECT_TRUE(WriteBytes(path, text));
        // Kept so a case can compare it with the .bak the library leaves.
        this->text = text;
        // Every script gets a companion test.bmt and loses any test.bak from the case before, so
        // bakLeft and bmtLeft show only what this run did.
        EXPECT_TRUE(WriteBytes(dir.file("test.bmt"), "companion"));
        DeleteFileA(dir.file("test.bak").c_str());
        return path;
    }
    FakeDriver fake;
    ScratchDir dir{"script"};
    std::string header, bitmap;
    std::string text;   // the last script's bytes
};

TEST_F(TestScript, CommandCodes)
{
    // Codes are case-sensitive and whole-word: a different case, a trailing space, an empty word,
    // a bare prefix and a null pointer all give -1.
    struct { const char *word; int code; } cases[] = {
        {"stopini", 0}, {"stopset", 1}, {"prtini", 2}, {"prtset", 3}, {"print", 4}, {"feed", 5},
        {"Print", -1}, {"FEED", -1}, {"print ", -1}, {"", -1}, {"stop", -1}, {nullptr, -1},
    };
    for (auto c : cases)
        EXPECT_EQ(GetTestCommandCodeFnI(c.word), c.code) << (c.word ? c.word : "null");
}

TEST_F(TestScript, ScriptsDriveTheDriverAndAreDisposedOf)
{
    // Builds the expected QvPrPasteSetting call from its argument text.
    auto paste = [](const char *args) { return std::string("QvPrPasteSetting(") + args + ")"; };
    struct {
        const char *name;
        std::vector<std::string> lines;
        int deleteFlag;
        std::vector<std::string> calls;
        bool bakLeft, bmtLeft;
        // Counts the message boxes BoxWatch sees; only the missing-header case expects one.
        int boxes = 0;
    } cases[] = {
        {"stop position to its start", {"LABELLER_@  1", "COMMAND_@stopini", "_@"}, 0,
         {paste("1,0,0,2,0,2,0,0,0")}, true, true},
        {"stop position set", {"_@  2", "_@stopset", "_@1", "_@25"}, 0, {paste("2,1,25,2,0,2,0,0,0")}, true, true},
        {"print position to its start", {"_@  0", "_@prtini", "_@anything"}, 0, {paste("0,2,0,1,0,2,0,0,0")}, true,
         true},
        {"print position set", {"_@  3", "_@prtset", "_@0", "_@120", "_@never read"}, 0,
         {paste("3,2,0,0,120,2,0,0,0")}, true, true},
        {"a test label", {"_@  1", "_@print", "_@{H}", "_@{B}"}, 1,
         {std::string("QvPrPrintTestLabel(1,1,bitmap,") + kPara + ")"}, false, false},
        {"a test label kept as .bak", {"_@  1", "_@print", "_@{H}", "_@{B}"}, 0,
         {std::string("QvPrPrintTestLabel(1,1,bitmap,") + kPara + ")"}, true, true},
        {"a test label without its bitmap", {"_@  0", "_@print", "_@{H}", "_@{M}"}, 1,
         {std::string("QvPrPrintTestLabel(0,1,none,") + kPara + ")"}, false, false},
        {"a feed", {"_@  2", "_@feed", "_@{H}", "_@not read"}, 0, {std::string("QvPrFeedLabel(2,") + kPara + ",1)"},
         true, true},
        {"a feed at its third line", {"_@  3", "_@feed", "_@{H}"}, 1, {std::string("QvPrFeedLabel(3,") + kPara + ",1)"},
         false, true},
        {"wrong case", {"_@  1", "_@Print", "_@{H}", "_@{B}"}, 0, {}, true, true},
        {"unknown word", {"_@  1", "_@stopinit", "_@"}, 1, {}, false, true},
        {"too short", {"_@  1", "_@stopset", "_@1"}, 0, {}, true, true},
        {"no command", {"_@  1"}, 0, {}, true, true},
        {"empty", {}, 0, {}, true, true},
        {"a line without the separator", {"_@  1", "_@stopset", "1", "_@25"}, 0, {}, true, true},
        {"labeller 4", {"_@  4", "_@stopini", "_@"}, 0, {}, true, true},
        {"labeller -1", {"_@  -1", "_@prtini", "_@"}, 0, {}, true, true},
        {"no labeller number", {"_@  x", "_@stopini", "_@"}, 0, {}, true, true},
        {"labeller too close", {"_@1", "_@stopini", "_@"}, 0, {}, true, true},
        {"a bad labeller's test label", {"_@  7", "_@print", "_@{H}", "_@{B}"}, 1, {}, false, false},
        {"a short header", {"_@  1", "_@print", "_@{S}", "_@{B}"}, 0, {}, true, true},
        {"a short header's feed", {"_@  1", "_@feed", "_@{S}"}, 0, {}, true, true},
        {"a missing header", {"_@  1", "_@feed", "_@{M}"}, 1, {}, false, true, 1},
    };
    // Trace: "stop position set" reads labeller 2 from the first line, which has two spaces after
    // the separator. It takes 1 and 25 from its value lines and sends 2,1,25. Nothing is sent for
    // one value line only, a line without "_@", labeller 4, -1 or 7, "_@1" without the spaces, or
    // a word in the wrong case.
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = Script(c.lines);
        fake.ClearCalls();
        BoxWatch watch;
        // With deleteFlag 1 the .bak is removed, and a test label removes the .bmt too; a feed, an
        // unknown word and a missing header leave the .bmt. With 0 the script is kept as test.bak.
        VB_FmtTestPrtProcFnV(script.c_str(), c.deleteFlag);
        EXPECT_EQ(DriverCalls(fake), c.calls);
        // In every case the script itself is gone afterwards, whether or not anything was sent.
        EXPECT_FALSE(FileExists(script));
        EXPECT_EQ(FileExists(dir.file("test.bak")), c.bakLeft);
        EXPECT_EQ(FileExists(dir.file("test.bmt")), c.bmtLeft);
        EXPECT_EQ((int)watch.seen.size(), c.boxes) << Describe(watch);
        std::string bak;
        // A kept .bak must hold the script's exact bytes, CR LF endings included.
        if (c.bakLeft && ReadBytes(dir.file("test.bak"), &bak)) {
            EXPECT_EQ(bak, text) << "the copy";
        }
    }
}

TEST_F(TestScript, WithoutADriverOnlyThePositionsAreSent)
{
    // With the driver unbound, test labels and feeds send nothing. The stop-position setting still
    // reaches the driver, and the .bak is still written.
    UnbindPrinterDriverFnBL(&g_Driver);
    struct { std::vector<std::string> lines; std::vector<std::string> calls; } cases[] = {
        {{"_@  1", "_@print", "_@{H}", "_@{B}"}, {}},
        {{"_@  1", "_@feed", "_@{H}"}, {}},
        {{"_@  1", "_@stopini", "_@"}, {"QvPrPasteSetting(1,0,0,2,0,2,0,0,0)"}},
    };
    for (auto &c : cases) {
        std::string script = Script(c.lines);
        fake.ClearCalls();
        VB_FmtTestPrtProcFnV(script.c_str(), 0);
        EXPECT_EQ(DriverCalls(fake), c.calls) << c.lines[1];
        EXPECT_TRUE(FileExists(dir.file("test.bak")));
    }
}

TEST_F(TestScript, AScriptStaysUntilItsCopyIsMade)
{
    // The copy cannot be made: a folder has its name.
    std::string script = Script({"_@  1", "_@stopini", "_@"});
    // A folder named test.bak makes the copy fail; the setting is still sent, but the script is
    // not removed.
    ASSERT_TRUE(CreateDirectoryA(dir.file("test.bak").c_str(), nullptr));
    fake.ClearCalls();
    VB_FmtTestPrtProcFnV(script.c_str(), 0);
    EXPECT_EQ(DriverCalls(fake), std::vector<std::string>{"QvPrPasteSetting(1,0,0,2,0,2,0,0,0)"});
    EXPECT_TRUE(FileExists(script));
    // Removed so the scratch folder holds no folder of that name for what follows.
    RemoveDirectoryA(dir.file("test.bak").c_str());

    // A script that is not there changes nothing.
    BoxWatch watch;
    fake.ClearCalls();
    // Missing paths with either flag, and a null path, make no driver call and create neither a
    // .bak nor the script.
    VB_FmtTestPrtProcFnV(dir.file("missing.scr").c_str(), 0);
    VB_FmtTestPrtProcFnV(dir.file("missing.scr").c_str(), 1);
    VB_FmtTestPrtProcFnV(nullptr, 1);
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_FALSE(FileExists(dir.file("missing.bak")));
    EXPECT_FALSE(FileExists(dir.file("missing.scr")));
}

} // namespace
