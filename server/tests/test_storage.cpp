/*
 * Exercises the storage layer that maps printer requests to files under the storage Directory:
 * bare-name checks, extensions per word, full paths, listings, slot paths, drive prefixes and
 * printer file references. Each test works in a StorageRoot, which gives the COMMON folder and one
 * MACnn folder per slot. Slot n uses folder n+1, from MAC01 to MAC15, and slot 15 has none.
 * TQSDirA and TQSDirRequest return a heap buffer that the caller frees: a three-byte head with the
 * count, then NUL-ended entries and a final NUL. Log lines are caught in g_log through
 * SetStorageLogFn, and each test resets the hook to null after use.
 */
#include "storage.h"
#include "sessionctx.h"
#include "fmtfile.h"
#include "msgids.h"
#include "storagelog.h"
#include "storefixture.h"
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

// Collects every line the storage code logs while KeepLog is installed.
std::vector<std::string> g_log;
void KeepLog(const char *text) { g_log.push_back(text); }

// The entries of a listing buffer, after its three-byte head.
std::multiset<std::string> Entries(const char *list, DWORD length)
{
    std::multiset<std::string> out;
    // Stops at the buffer's length or at the first empty string, which is the final NUL. A
    // multiset keeps duplicates, so a name listed twice would show.
    for (DWORD at = 3; at < length && list[at]; at += (DWORD)strlen(list + at) + 1)
        out.insert(list + at);
    return out;
}

std::string FormatFile(char version, unsigned type)
{
    // A format file with a version character and a printer type; a listing's filter is compared
    // with that type.
    return FmtBytes(version, type).Bytes();
}

std::string Tq5File(const std::string &prefix = "")
{
    // An 86-byte head with the 16-bit value 1 at offset 0 and 0x10 in its last byte, then 20 bytes
    // of 0x01, all after the optional prefix.
    std::string h(86, '\0');
    PutU16(h, 0, 1);
    h[85] = 0x10;
    return prefix + h + std::string(20, '\x01');
}

std::string TqfPrefix(unsigned model)
{
    // "TQF" and 0x04, padded with zeros to 16 bytes, with the model in byte 8. Put before a TQ5
    // file, it makes the prefixed format.
    std::string p = "TQF";
    p += '\x04';
    p.resize(16, '\0');
    p[8] = (char)model;
    return p;
}

const WORD LF = TQS_WORD('L', 'F'), L2 = TQS_WORD('L', '2'), LD = TQS_WORD('L', 'D');
const WORD DF = TQS_WORD('D', 'F');

} // namespace

TEST(Storage, BareFileNames)
{
    const char *good[] = {
        "SALE01.TSF", "a", "A.B.C", "CONSOLE.TSF", "COM10.TXT", "NULL.x", "LPT0",
        "商品マスタ.DBS",
        "表.BMP",  // its second byte is 0x5C, the code of a backslash
        ".hidden", "name.", "name ",  // stored without the dot or blank, in the same folder
    };
    const char *bad[] = {
        "", ".", "..", "...", "a\\b", "..\\x", "a/b", "../x", "C:x", "C:\\x", "a:b",
        "\\\\server\\share", "CON", "con.txt", "Nul .txt", "PRN.TSF", "aux", "COM1",
        "com9.dbs", "LPT1", "lpt9.x", "CONIN$", "a*", "a?", "a\"b", "a<b", "a>b", "a|b",
        "a\x01" "b", "a\tb", " ", ". .", "\x95",  // a lead byte without its trail byte
    };
    // Reserved device names are refused in any case and with any extension, but only the exact
    // names: CONSOLE, COM10 and LPT0 pass. "name." and "name " pass here, yet TQSGetFullFilename
    // refuses such names.
    for (auto n : good) EXPECT_TRUE(IsSafeBareFileName(n)) << n;
    for (auto n : bad) EXPECT_FALSE(IsSafeBareFileName(n)) << n;
    EXPECT_FALSE(IsSafeBareFileName(nullptr));
    // 260 characters is already too long.
    EXPECT_FALSE(IsSafeBareFileName(std::string(260, 'A').c_str()));
}

TEST(Storage, WordExtensions)
{
    StorageRoot root;
    struct {
        WORD word;
        const char *want;
    } cases[] = {
        {TQS_WORD('D', 'A'), ".TSP"}, {TQS_WORD('L', 'A'), ".TSP"}, {TQS_WORD('U', 'B'), ".tqb"},
        {TQS_WORD('U', 'D'), ".DBS"}, {TQS_WORD('D', 'D'), ".DBS"}, {LD, ".DBS"},
        {DF, ".TSF"}, {LF, ".TSF"}, {TQS_WORD('U', 'F'), ".TSF"}, {TQS_WORD('U', 'H'), ".HST"},
        {TQS_WORD('U', 'L'), ".tql"}, {TQS_WORD('D', 'P'), ".BMP"}, {TQS_WORD('L', 'P'), ".BMP"},
        {TQS_WORD('U', 'P'), ".BMP"}, {TQS_WORD('D', 'S'), ".BTH"}, {TQS_WORD('L', 'S'), ".BTH"},
        {TQS_WORD('D', '2'), nullptr}, {L2, nullptr}, {TQS_WORD('C', 'P'), nullptr},
        {TQS_WORD('E', 'D'), nullptr}, {TQS_WORD('O', 'K'), nullptr},
    };
    for (auto &c : cases) {
        const char *got = TQSGetWordExtension(c.word);
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << std::hex << c.word;
        } else {
            EXPECT_STREQ(got, c.want) << std::hex << c.word;
        }
    }
    // The settings replace the defaults, except for DD and LD.
    root.Set("FMT_EXT", ".FMX");
    root.Set("DB_EXT", ".DAT");
    root.Set("IMG_EXT", "");
    EXPECT_STREQ(TQSGetWordExtension(DF), ".FMX");
    EXPECT_STREQ(TQSGetWordExtension(TQS_WORD('U', 'D')), ".DAT");
    EXPECT_STREQ(TQSGetWordExtension(TQS_WORD('D', 'D')), ".DBS");
    EXPECT_STREQ(TQSGetWordExtension(TQS_WORD('D', 'P')), ".BMP") << "empty takes the default";
}

TEST(Storage, FullFilenamePrefersTheCommonFolder)
{
    StorageRoot root;
    g_log.clear();
    // From here on, the storage code's log lines go to g_log.
    SetStorageLogFn(KeepLog);
    char out[MAX_PATH];
    int flag = -1;
    std::string name = "1:SALE01";
    // The call takes the name and its length, the storage Directory, the extension, slot 2, the
    // flag to fill, and try-common 1. With no copy in COMMON, the slot's folder is used and flag
    // becomes 1.
    int n = TQSGetFullFilename(out, sizeof out, name.c_str(), (int)name.size(), root.Dir().c_str(),
                               ".TSF", 2, &flag, 1);
    EXPECT_STREQ(out, root.Mac(2, "SALE01.TSF").c_str());
    EXPECT_EQ(n, (int)strlen(out));
    EXPECT_EQ(flag, 1);

    // Once the file exists in COMMON, the same request resolves there and flag becomes 0.
    ASSERT_TRUE(WriteBytes(root.Common("SALE01.TSF"), "x"));
    TQSGetFullFilename(out, sizeof out, name.c_str(), (int)name.size(), root.Dir().c_str(), ".TSF",
                       2, &flag, 1);
    EXPECT_STREQ(out, root.Common("SALE01.TSF").c_str());
    EXPECT_EQ(flag, 0);
    TQSGetFullFilename(out, sizeof out, name.c_str(), (int)name.size(), root.Dir().c_str(), ".TSF",
                       2, &flag, 0);
    EXPECT_STREQ(out, root.Mac(2, "SALE01.TSF").c_str()) << "without try-common";
    SetStorageLogFn(nullptr);
    ASSERT_FALSE(g_log.empty());
    // The first log line belongs to the first call and gives the path's length and then the path.
    EXPECT_EQ(g_log[0], "\t\tTQSGetFullFilename()=" + std::to_string(root.Mac(2, "SALE01.TSF").size()) +
                            ", name=" + root.Mac(2, "SALE01.TSF") + "\r\n");

    // The directory may come without its backslash; the name's own
    // extension is replaced, a name without one gets it; the length given
    // cuts the name.
    std::string dir = root.Dir();
    // The Directory without its trailing backslash, which the call must add back.
    dir.pop_back();
    struct {
        const char *req;
        int len;
        const char *ext;
        std::string want;
    } cases[] = {
        {"0:LABEL.FMT", 11, ".TSF", root.Mac(2, "LABEL.TSF")},
        {"LABEL.A.B", 9, ".TSF", root.Mac(2, "LABEL.A.TSF")},
        {"PIC.BMP", 7, nullptr, root.Mac(2, "PIC.BMP")},
        {"SALE01XYZ", 6, ".TSF", root.Common("SALE01.TSF")},
        {"2:SALE01XYZ", 8, ".TSF", root.Common("SALE01.TSF")},
        {"LABEL.", 6, ".TSF", root.Mac(2, "LABEL.TSF")},
    };
    // With length 6, "SALE01XYZ" is cut to SALE01, which exists in COMMON from the earlier write.
    // "LABEL.A.B" loses only its last extension. The prefixes 0: and 2: do not change which folder
    // is chosen.
    for (auto &c : cases) {
        EXPECT_GT(TQSGetFullFilename(out, sizeof out, c.req, c.len, dir.c_str(), c.ext, 2, &flag, 1), 0) << c.req;
        EXPECT_STREQ(out, c.want.c_str()) << c.req;
    }
}

TEST(Storage, FullFilenameRefusesEverythingButABareName)
{
    StorageRoot root;
    std::string longName(300, 'A');
    const char *names[] = {
        "..\\..\\Windows\\win.ini", "0:..\\x", "1:..", "C:\\Windows\\win.ini", "\\\\host\\s\\x",
        "sub\\x", "a/b", "CON", "0:NUL", "com1", "*", "a?", "", "0:", longName.c_str(),
        // The system would drop the end: another file than the text names.
        "SALES.hdt.", "SALES.hdt ", "1:LABEL.FMT. .", "表.",
    };
    char out[MAX_PATH];
    for (auto n : names) {
        int flag = -1;
        // out is preset and flag set to -1. A refused name must leave out as "" and flag
        // untouched, with ERROR_INVALID_NAME as the last error.
        strcpy(out, "junk");
        SetLastError(0);
        EXPECT_EQ(TQSGetFullFilename(out, sizeof out, n, (int)strlen(n), root.Dir().c_str(), nullptr,
                                     0, &flag, 1),
                  0)
            << n;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME) << n;
        EXPECT_STREQ(out, "") << n;
        EXPECT_EQ(flag, -1) << n;
    }
    int flag;
    EXPECT_EQ(TQSGetFullFilename(out, 10, "SALE", 4, root.Dir().c_str(), nullptr, 0, &flag, 1), 0)
        << "a path that does not fit is not cut";
    EXPECT_EQ(TQSGetFullFilename(out, sizeof out, "SALE", 4, root.Dir().c_str(), nullptr, 15, &flag, 1), 0)
        << "slot 15 has no folder";
    // A null flag pointer is refused as well.
    EXPECT_EQ(TQSGetFullFilename(out, sizeof out, "SALE", 4, root.Dir().c_str(), nullptr, 0, nullptr, 1), 0);
}

class Listing : public ::testing::Test {
protected:
    StorageRoot root;
    // Slot 4's own files sit in MAC05, and its transfer log is TQ005.log.
    const int slot = 4;
    char *list = nullptr;
    DWORD length = 0;

    void SetUp() override
    {
        // In COMMON: type-8 formats of versions 4 and 3, a prefixless TQ5, a type-9 format, a
        // 21-character name, a name with no base and a non-format file. In the slot: its own
        // SALE01, a second copy of that name, plus a prefixed TQ5 with model 5 and a labeller type
        // 262.
        Put(root.Common("SALE01.TSF"), FormatFile('4', 8));
        Put(root.Common("SALE02.TSF"), FormatFile('3', 8));
        Put(root.Common("TQ5A.TSF"), Tq5File());
        Put(root.Common("OTHER.TSF"), FormatFile('4', 9));
        Put(root.Common("ABCDEFGHIJKLMNOPQRSTU.TSF"), FormatFile('4', 8));  // 21 characters
        Put(root.Common(".TSF"), FormatFile('4', 8));
        Put(root.Common("NOTE.TXT"), "x");
        Put(root.Mac(slot, "SALE01.TSF"), FormatFile('4', 8));
        Put(root.Mac(slot, "LOCAL1.TSF"), FormatFile('3', 8));
        Put(root.Mac(slot, "TQFX.TSF"), Tq5File(TqfPrefix(5)));
        Put(root.Mac(slot, "LABEL.TSF"), FormatFile('3', 262));
    }
    // The listing call allocates list; it is freed here and before each new listing in Dir.
    void TearDown() override { free(list); }
    static void Put(const std::string &path, const std::string &bytes) { ASSERT_TRUE(WriteBytes(path, bytes)); }

    long Dir(WORD word, int drive, int all, int filter, const char *ext = nullptr)
    {
        free(list);
        list = nullptr;
        return TQSDirA(&list, &length, word, slot, drive, all, filter, ext, nullptr);
    }
    std::string Head() const { return std::string(list, 3); }
};

TEST_F(Listing, FormatsForOnePrinterType)
{
    // Filter 8 lists SALE01 once, plus SALE02, TQ5A and LOCAL1. OTHER (type 9), the 21-character
    // name, the bare .TSF and NOTE.TXT are left out.
    ASSERT_EQ(Dir(LF, 0, 1, 8), 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Head(), std::string("\x00\x04\x00", 3)) << "printer types: high byte first";
    std::multiset<std::string> want = {"0:SALE01", "0:SALE02", "0:TQ5A", "0:LOCAL1"};
    EXPECT_EQ(Entries(list, length), want);
    // Each entry is "0:", the name and a NUL: 9 + 9 + 7 + 9 bytes. With the 3-byte head and the
    // closing NUL that is 38 in all.
    EXPECT_EQ(length, 3u + 9 + 9 + 7 + 9 + 1);
    EXPECT_EQ(list[length - 1], '\0');
    EXPECT_EQ(list[length - 2], '\0');

    // A prefixed TQ5 format is taken when the filter equals its model ANDed
    // with 4; formats of the labellers go to filter 0x81.
    ASSERT_EQ(Dir(LF, 2, 1, 4), 2);
    EXPECT_EQ(Entries(list, length), (std::multiset<std::string>{"2:TQ5A", "2:TQFX"}));
    ASSERT_EQ(Dir(LF, 0, 1, TQS_FILTER_LABELLER), 2);
    EXPECT_EQ(Head(), std::string("\x02\x00\x00", 3)) << "filter 0x81: low byte first";
    EXPECT_EQ(Entries(list, length), (std::multiset<std::string>{"0:TQ5A", "0:LABEL"}));
}

TEST_F(Listing, WholeNamesOfTheV2List)
{
    // The V2 list gives whole names with their extension and no drive prefix. It includes OTHER
    // and the 21-character name that the filtered list dropped; only the bare .TSF is missing.
    ASSERT_EQ(Dir(L2, 0, 1, TQS_FILTER_LABELLER, ".TSF"), 8);
    EXPECT_EQ(Head(), std::string("\x08\x00\x00", 3));
    std::multiset<std::string> want = {"SALE01.TSF", "SALE02.TSF", "TQ5A.TSF", "OTHER.TSF",
                                       "ABCDEFGHIJKLMNOPQRSTU.TSF", "LOCAL1.TSF", "TQFX.TSF",
                                       "LABEL.TSF"};
    EXPECT_EQ(Entries(list, length), want) << "the common file hides the slot's own once";

    EXPECT_EQ(Dir(L2, 0, 1, TQS_FILTER_LABELLER, ".\\..\\x"), 0);
    EXPECT_EQ(list, nullptr) << "an extension that leaves the folder";
}

TEST_F(Listing, ModifiedOnlyAgainstTheTransferLog)
{
    char log[MAX_PATH];
    // The transfer log is Directory, then TQ, then the slot plus one in three digits.
    snprintf(log, sizeof log, "%sTQ%03d.log", root.Dir().c_str(), slot + 1);
    // A far-future time makes a file count as sent, while the old time leaves LOCAL1 counted as
    // modified. SALE02's entry sits in the drive-0 section, so it does not count for drive 1.
    WritePrivateProfileStringA("COMMON_1", "SALE01.TSF", "9999/12/31-23:59:59", log);
    WritePrivateProfileStringA("COMMON_0", "SALE02.TSF", "9999/12/31-23:59:59", log);
    WritePrivateProfileStringA("LOCAL_1", "LOCAL1.TSF", "2000/01/01-00:00:00", log);
    WritePrivateProfileStringA("LOCAL_1", "TQFX.TSF", "9999/12/31-23:59:59", log);

    // "1:MOD" asks for drive 1, modified files only, with filter 8.
    ASSERT_EQ(TQSDirRequest(&list, &length, LF, slot, "1:MOD", 8, nullptr, nullptr), 4);
    // SALE01 of COMMON counts as sent, so the slot's own SALE01 is looked at.
    std::multiset<std::string> want = {"1:SALE02", "1:TQ5A", "1:SALE01", "1:LOCAL1"};
    EXPECT_EQ(Entries(list, length), want);
    free(list);
    list = nullptr;
    ASSERT_EQ(TQSDirRequest(&list, &length, LF, slot, "1:ALL", 8, nullptr, nullptr), 4);
    EXPECT_EQ(Entries(list, length), (std::multiset<std::string>{"1:SALE01", "1:SALE02", "1:TQ5A", "1:LOCAL1"}));
    free(list);
    list = nullptr;
    // The full-width prefix, and a colon of the other width, name the drive too.
    ASSERT_EQ(TQSDirRequest(&list, &length, TQS_WORD('L', 'S'), slot, "2\x81\x46" "ALL", 8, nullptr, nullptr), 0);
    EXPECT_EQ(length, 3u);
    free(list);
    list = nullptr;
    EXPECT_EQ(TQSDirRequest(&list, &length, LF, slot, "\x82\x4F\x81\x46" "ALL", 8, nullptr, nullptr), 0);
    EXPECT_EQ(list, nullptr) << "the name must start with a decimal digit";
    EXPECT_EQ(TQSDirRequest(&list, &length, LF, slot, "ALL", 8, nullptr, nullptr), 0);
    EXPECT_EQ(list, nullptr);
}

TEST(Storage, ListingGrowsPastItsFirstBuffer)
{
    StorageRoot root;
    std::multiset<std::string> want;
    for (int i = 0; i < 130; i++) {
        char name[32];
        // Names are D plus 19 digits, 20 characters. With "0:" and a NUL, each entry takes 23
        // bytes.
        snprintf(name, sizeof name, "D%019d", i);
        ASSERT_TRUE(WriteBytes(root.Common(std::string(name) + ".DBS"), ""));
        want.insert(std::string("0:") + name);
    }
    char *list = nullptr;
    DWORD length = 0;
    g_log.clear();
    SetStorageLogFn(KeepLog);
    EXPECT_EQ(TQSDirA(&list, &length, LD, 0, 0, 1, 0, nullptr, nullptr), 130);
    SetStorageLogFn(nullptr);
    ASSERT_NE(list, nullptr);
    // 3 + 130 × 23 + 1 = 2994 bytes; the head's middle byte holds 130, which is 0x82.
    EXPECT_EQ(length, 3u + 130 * 23 + 1);
    EXPECT_EQ(std::string(list, 3), std::string("\x00\x82\x00", 3));
    EXPECT_EQ(Entries(list, length), want);
    free(list);
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log.front().substr(0, 10), "\t\tTQSDirA(");
    EXPECT_EQ(g_log.back(), "\t\tTQSDirA()=130\r\n");
    // One "Found File:" line is logged per entry, between the opening line and the closing one
    // with the count.
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(),
                            [](const std::string &l) { return l.find("Found File:") != std::string::npos; }),
              130);
}

TEST(Storage, MachinePaths)
{
    StorageRoot root;
    char out[MAX_PATH];
    // Slot -1 means COMMON, and a null name gives the folder itself. A given base replaces the
    // Directory, so slot 14 under C:\base is MAC15.
    EXPECT_GT(MakeMachinePath(out, sizeof out, nullptr, -1, nullptr, "A", ".DBS"), 0);
    EXPECT_STREQ(out, root.Common("A.DBS").c_str());
    EXPECT_GT(MakeMachinePath(out, sizeof out, nullptr, 2, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(out, root.Mac(2).c_str());
    EXPECT_GT(MakeMachinePath(out, sizeof out, "C:\\base", 14, nullptr, "X.BMP", nullptr), 0);
    EXPECT_STREQ(out, "C:\\base\\MAC15\\X.BMP");
    // Refused: a name that climbs out, slot 15, and an 8-byte buffer that is too short for the
    // path.
    EXPECT_EQ(MakeMachinePath(out, sizeof out, nullptr, 2, nullptr, "..\\A", ".DBS"), 0);
    EXPECT_EQ(MakeMachinePath(out, sizeof out, nullptr, 15, nullptr, "A", ".DBS"), 0);
    EXPECT_EQ(MakeMachinePath(out, 8, nullptr, 2, nullptr, "A", ".DBS"), 0);

    ASSERT_TRUE(WriteBytes(root.Common("SHARED.DBS"), ""));
    ASSERT_TRUE(WriteBytes(root.Mac(2, "OWN.DBS"), ""));
    struct {
        const char *ref;
        int slot, folderOnly, result;
        std::string want;
    } refs[] = {
        {"0:SHARED", 2, 0, 1, root.Common("SHARED.DBS")},
        {"\x82\x50\x81\x46" "OWN", 2, 0, 1, root.Mac(2, "OWN.DBS")},
        {"1:NEW", 2, 0, 1, root.Mac(2, "NEW.DBS")},
        {"0:", 2, 1, 1, root.Mac(2)},
        {"0:", 2, 0, 1, ""},
        {"0:..\\..\\x", 2, 0, 0, ""},
        {"0:C:\\x", 2, 0, 0, ""},
    };
    // ResolveMachineFile rewrites ref in place. For 0:, an existing COMMON file wins. Otherwise
    // the slot's file is found, and a new name goes to the slot's folder. With folderOnly, "0:"
    // gives the slot's folder; without it, "0:" succeeds with an empty ref. A climbing or drive
    // path fails and also leaves ref empty.
    for (auto &r : refs) {
        char ref[MAX_PATH];
        strcpy(ref, r.ref);
        EXPECT_EQ(ResolveMachineFile(r.slot, ref, ".DBS", r.folderOnly), r.result) << r.ref;
        EXPECT_STREQ(ref, r.want.c_str()) << r.ref;
    }
    // Slot -1 searches only COMMON. A slot sees its own folder and COMMON but not another slot's
    // folder, and no relative climb reaches one.
    EXPECT_EQ(FindInMachineFolders(-1, 0, "0:SHARED", ".DBS"), 1);
    EXPECT_EQ(FindInMachineFolders(2, 0, "OWN", ".DBS"), 1);
    EXPECT_EQ(FindInMachineFolders(-1, 0, "OWN", ".DBS"), 0);
    EXPECT_EQ(FindInMachineFolders(3, 0, "OWN", ".DBS"), 0);
    EXPECT_EQ(FindInMachineFolders(2, 0, "..\\MAC03\\OWN", ".DBS"), 0);

    // With Directory emptied, resolution fails and there is no current folder.
    root.Set("Directory", "");
    char ref[MAX_PATH] = "0:SHARED";
    EXPECT_EQ(ResolveMachineFile(2, ref, ".DBS", 0), 0) << "Directory not set";
    EXPECT_EQ(GetCurrentMachineFolder(nullptr, 0), nullptr);
}

// A storage folder whose name ends in a double-byte character whose second
// byte has the code of a backslash (表, ソ), set without its trailing
// backslash: every stored file is named inside it, in its COMMON and MACnn
// folders, and is found there again, whether the folder comes from the
// settings file or from the caller.
TEST(Storage, FolderNameEndingInADoubleByteCharacter)
{
    for (const char *name : {"帳票表", "ソ", "テスト"}) {
        SCOPED_TRACE(name);
        StorageRoot root(name);
        // The root as a caller would pass it, without the trailing backslash, so its last byte may
        // be a trail byte equal to a backslash.
        const std::string bare = root.Dir().substr(0, root.Dir().size() - 1);
        char out[MAX_PATH];
        int flag = -1;
        EXPECT_GT(TQSGetFullFilename(out, sizeof out, "1:SALE01", 8, bare.c_str(), ".TSF", 2, &flag, 1), 0);
        EXPECT_STREQ(out, root.Mac(2, "SALE01.TSF").c_str());
        EXPECT_GT(MakeMachinePath(out, sizeof out, nullptr, -1, nullptr, "A", ".DBS"), 0);
        EXPECT_STREQ(out, root.Common("A.DBS").c_str());
        EXPECT_GT(MakeMachinePath(out, sizeof out, bare.c_str(), 2, nullptr, "B", ".DBS"), 0);
        EXPECT_STREQ(out, root.Mac(2, "B.DBS").c_str());

        ASSERT_TRUE(WriteBytes(root.Common("SHARED.DBS"), ""));
        ASSERT_TRUE(WriteBytes(root.Mac(2, "OWN.DBS"), ""));
        char ref[MAX_PATH] = "0:SHARED";
        EXPECT_EQ(ResolveMachineFile(2, ref, ".DBS", 0), 1);
        EXPECT_STREQ(ref, root.Common("SHARED.DBS").c_str());
        EXPECT_EQ(FindInMachineFolders(2, 0, "OWN", ".DBS"), 1);
        // Slot 0 is this thread's current slot here, so the current folder is the root's MAC01.
        EXPECT_STREQ(GetCurrentMachineFolder(out, sizeof out), root.Mac(0).c_str());
    }
}

TEST(Storage, SplitPathsAndPrefixes)
{
    StorageRoot root;
    std::string lower = root.Dir();
    // A lower-cased copy of the root shows that folder names are compared without regard to case.
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    struct {
        std::string path;
        int result, slot, drive;
    } cases[] = {
        {root.Common("X.DBS"), 1, -1, 0},
        {root.Mac(14, "2:X"), 1, 14, 2},
        {root.Mac(2, "5X"), 1, 2, 0},
        {root.Mac(0, "1"), 1, 0, 1},
        {lower + "common\\x", 1, -1, 0},
        {root.Dir() + "MAC16\\X", 0, 0, 0},
        {root.Dir() + "MAC00\\X", 0, 0, 0},
        {root.Dir() + "OTHER\\X", 0, 0, 0},
        {"C:\\elsewhere\\COMMON\\X", 0, 0, 0},
    };
    // out starts at zeros. A refused path leaves slot and drive at 0, while COMMON gives slot -1.
    for (auto &c : cases) {
        MachinePathSt out = {0, 0};
        EXPECT_EQ(SplitMachinePath(c.path.c_str(), &out), c.result) << c.path;
        EXPECT_EQ(out.nSlot, c.slot) << c.path;
        EXPECT_EQ(out.nDrive, c.drive) << c.path;
    }

    struct {
        const char *ref;
        int drive;
    } prefixes[] = {
        {"0:A", 0}, {"2:", 2}, {"3:A", -1}, {"\x82\x51\x81\x46", 2},
        {"1\x81\x46", 1}, {"\x82\x4F:", 0}, {"", -1}, {"A:", -1}, {"1", -1},
    };
    // Only drives 0 to 2 are accepted. A digit needs its colon, and a letter before the colon
    // gives -1.
    for (auto &p : prefixes) EXPECT_EQ(GetDrivePrefixNumber(p.ref), p.drive) << p.ref;

    // The extension is compared without regard to case, and a null extension accepts any file
    // under the root.
    EXPECT_TRUE(IsUnderDirectory(root.Common("a.DBS").c_str(), ".dbs"));
    EXPECT_TRUE(IsUnderDirectory((lower + "x").c_str(), nullptr));
    EXPECT_FALSE(IsUnderDirectory(root.Common("a.TSF").c_str(), ".DBS"));
    EXPECT_FALSE(IsUnderDirectory("C:\\other\\a.DBS", ".DBS"));

    char buf[MAX_PATH];
    EXPECT_STREQ(GetCurrentMachineFolder(buf, sizeof buf), root.Mac(0).c_str());
    // Slot -1 makes COMMON current. Slot 0 is then set again, and a 5-byte buffer is too small for
    // its folder, so the result is null.
    SetCurrentMachineSlot(-1);
    EXPECT_STREQ(GetCurrentMachineFolder(nullptr, 0), root.Common().c_str());
    SetCurrentMachineSlot(0);
    EXPECT_EQ(GetCurrentMachineFolder(buf, 5), nullptr);
}

TEST(Storage, PrinterFileNames)
{
    struct {
        const char *path;
        int slot, withPrefix, result;
        const char *ref;
        bool box;
    } cases[] = {
        {"C:\\dir.x\\SALE01.TSF", 0, 1, 1, "0:SALE01", false},
        {"C:\\dir\\SALE01.TSF", -1, 0, 1, "SALE01", false},
        {"C:\\dir\\ABCDEFGHIJKLMNOPQRST.TSF", 14, 1, 1, "0:ABCDEFGHIJKLMNOPQRST", false},
        {"C:\\dir\\ABCDEFGHIJKLMNOPQRSTU.TSF", 0, 1, 0, "C:\\dir\\ABCDEFGHIJKLMNOPQRSTU.TSF", true},
        {"C:\\dir\\SALE01.TSF", 15, 1, 0, "C:\\dir\\SALE01.TSF", false},
    };
    // MakePrinterFileRef cuts off the folder and extension, even when a folder name holds a dot,
    // and adds 0: when withPrefix is set. Names of up to 20 characters pass. A 21-character name
    // is refused with a box and slot 15 without one; both leave path as given.
    for (auto &c : cases) {
        BoxWatch watch;
        char path[MAX_PATH];
        strcpy(path, c.path);
        EXPECT_EQ(MakePrinterFileRef(c.slot, path, c.withPrefix), c.result) << c.path;
        EXPECT_STREQ(path, c.ref) << c.path;
        EXPECT_EQ(watch.seen.size(), c.box ? 1u : 0u) << c.path << ": " << Describe(watch);
        if (c.box) {
            char text[1024] = "";
            GetErrorMessageFnPUB(ZS_MSG_PRINTER_NAME_LONG, text);
            EXPECT_NE(watch.seen[0].text.find(text), std::string::npos) << Describe(watch);
        }
    }
    BoxWatch watch;
    // Neither the prefix nor the extension counts toward the 20 characters.
    EXPECT_EQ(CheckPrinterNameLen("ABCDEFGHIJKLMNOPQRST"), 1);
    EXPECT_EQ(CheckPrinterNameLen("0:ABCDEFGHIJKLMNOPQRST.DBS"), 1);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(Storage, PrinterFileReferences)
{
    StorageRoot root;
    ASSERT_TRUE(WriteBytes(root.Common("SALE.DBS"), ""));
    ASSERT_TRUE(WriteBytes(root.Common("ＳＡＬＥ.DBS"), ""));
    struct {
        const char *in;
        int toFull, clear, check, fullPrefix, quiet;
        int result;
        std::string out;  // the field was preset to "0:"
        bool box;
    } cases[] = {
        {"  SALE.DBS  ", 0, 0, 0, 0, 1, 1, "0:SALE.DBS", false},
        {"1:SALE.DBS", 0, 0, 0, 0, 1, 1, "1:SALE.DBS", false},
        {"SALE", 1, 0, 0, 1, 1, 1, "０：ＳＡＬＥ", false},
        {"2:AB", 1, 0, 0, 0, 1, 1, "0:ＡＢ", false},  // the prefix always names drive 0
        {"ABCDEFGHIJKLMNO", 1, 0, 0, 0, 1, 1, "0:ＡＢＣＤＥＦＧＨＩＪ", false},
        {"ABCDEFGHIJKLMNO", 1, 0, 0, 1, 1, 1, "０：ＡＢＣＤＥＦＧＨＩ", false},
        {"ABCDEFGHIJKLMNOPQRSTU.DBS", 0, 0, 0, 0, 1, 0, "0:", false},
        {"ABCDEFGHIJKLMNOPQRSTU.DBS", 0, 1, 0, 0, 1, 0, "", false},
        {"   ", 0, 1, 0, 0, 1, 1, "", false},
        {"", 0, 0, 0, 0, 1, 1, "0:", false},
        {"1:SALE", 0, 0, 1, 0, 0, 0, "0:", true},
        {"1:SALE", 0, 0, 1, 0, 1, 0, "0:", false},
        {"1:ＳＡＬＥ", 0, 0, 1, 0, 0, 1, "1:ＳＡＬＥ", false},
        {"1:NEW", 0, 0, 1, 0, 0, 1, "1:NEW", false},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        // Eight 'Z' guard bytes after PRINTER_FILE_REF_SIZE show that nothing is written past the
        // field.
        char field[PRINTER_FILE_REF_SIZE + 8];
        memset(field, 'Z', sizeof field);
        strcpy(field, "0:");
        // toFull makes the name full-width, clear empties the field on refusal or blank input,
        // check tests the name against stored files, fullPrefix writes a full-width prefix, and
        // quiet keeps the box from showing. Fifteen letters fit as 10 full-width (20 bytes) after
        // "0:", or as 9 (18 bytes) after the 4-byte full-width prefix: 22 bytes either way.
        EXPECT_EQ(NormalizePrinterFileRef(field, c.in, ".DBS", 1, c.quiet, c.toFull, c.clear, c.check, 0,
                                          c.fullPrefix),
                  c.result)
            << c.in;
        EXPECT_STREQ(field, c.out.c_str()) << c.in;
        EXPECT_EQ(std::string(field + PRINTER_FILE_REF_SIZE, 8), std::string(8, 'Z')) << c.in;
        EXPECT_EQ(watch.seen.size(), c.box ? 1u : 0u) << c.in << ": " << Describe(watch);
    }

    struct {
        std::string path;
        int full, result;
        std::string want;
    } linked[] = {
        {root.Dir() + "連動ラベラー\\1\\SALE.TSF", 0, 1, "1:SALE"},
        {root.Dir() + "連動ラベラー\\2\\SALE.tsf", 1, 1, "２：ＳＡＬＥ"},
        {root.Dir() + "連動ラベラー\\3\\SALE.TSF", 0, 0, ""},
        {root.Dir() + "連動ラベラー\\1\\SALE.FMT", 0, 0, ""},
        {root.Dir() + "連動ラベラー\\1\\ABCDEFGHIJKLMNOPQRSTU.TSF", 0, 0, ""},
        {root.Dir() + "連動ラベラー\\1\\sub\\SALE.TSF", 0, 0, ""},
        {"C:\\other\\連動ラベラー\\1\\SALE.TSF", 0, 0, ""},
    };
    // A file in sub-folder 1 or 2 of the linked-labeller folder under the root becomes "n:NAME",
    // full-width when full is set. Sub-folder 3, another extension, a 21-character name, a deeper
    // folder or another root all fail and leave path as it was.
    for (auto &l : linked) {
        char path[MAX_PATH];
        strcpy(path, l.path.c_str());
        EXPECT_EQ(LinkedLabellerPathToRef(path, l.full), l.result) << l.path;
        EXPECT_STREQ(path, l.result ? l.want.c_str() : l.path.c_str()) << l.path;
    }

    // One half-width character in the base name makes it not full-width.
    EXPECT_EQ(IsFullWidthBaseName("C:\\x\\ＳＡＬＥ.TSF"), 1);
    EXPECT_EQ(IsFullWidthBaseName("C:\\x\\SALEＳ.TSF"), 0);
    struct {
        const char *ref;
        int full;
    } refs[] = {{"", 1}, {"0:ＳＡＬＥ", 1}, {"０：ＳＡＬＥ", 1}, {"ＳＡＬＥ", 1}, {"0:SALE", 0}, {"0:ＳＡＬＥ.DBS", 0}};
    // An empty reference counts as full-width, while an extension makes one not full-width.
    for (auto &r : refs) EXPECT_EQ(IsFullWidthFileRef(r.ref), r.full) << r.ref;

    char path[MAX_PATH] = "C:\\x.y\\SALE01.TSF";
    // The dot in the folder x.y is not taken for the extension.
    EXPECT_EQ(ToFullWidthBaseName(path), 1);
    EXPECT_STREQ(path, "C:\\x.y\\ＳＡＬＥ０１.TSF");
    strcpy(path, "C:\\x\\ABCDEFGHIJKL.TSF");
    ToFullWidthBaseName(path);
    EXPECT_STREQ(path, "C:\\x\\ＡＢＣＤＥＦＧＨＩＪ.TSF") << "20 bytes of full-width characters";
}

// The current slot belongs to the session that set it (to the thread off
// sessions): sessions side by side each find their own folder, in a buffer
// of their own.
TEST(Storage, CurrentSlotIsTheSessionsOwn)
{
    StorageRoot root;
    // This thread keeps slot 0. Its buffer pointer is kept to check that it outlives the sessions.
    SetCurrentMachineSlot(0);
    char *mine = GetCurrentMachineFolder(nullptr, 0);
    ASSERT_NE(mine, nullptr);
    std::vector<std::thread> sessions;
    std::vector<std::string> seen(3);
    std::vector<char *> buffers(3);
    for (int i = 0; i < 3; i++) {
        sessions.emplace_back([&, i] {
            SessionCtxSt ctx = {};
            ctx.wSlot = (WORD)(4 + i);
            // Each thread puts its own session context in TLS, so the current slot and folder
            // buffer come from ctx and are not shared. Thread 2 sets slot -1 and must see COMMON.
            TlsSetValue(SessionTlsIndex, &ctx);
            EXPECT_EQ(CurrentSessionCtx(), &ctx);
            SetCurrentMachineSlot(i == 2 ? -1 : 4 + i);
            // Fifty rounds let the threads overlap. Any folder other than the thread's own ends
            // the loop early and fails below.
            for (int round = 0; round < 50; round++) {
                buffers[i] = GetCurrentMachineFolder(nullptr, 0);
                if (buffers[i]) seen[i] = buffers[i];
                if (seen[i] != (i == 2 ? root.Common() : root.Mac(4 + i))) break;
            }
            EXPECT_EQ(buffers[i], ctx.szCurrentFolder);
            // The TLS entry is cleared before ctx goes out of scope.
            TlsSetValue(SessionTlsIndex, nullptr);
        });
    }
    for (auto &t : sessions) t.join();
    EXPECT_EQ(seen[0], root.Mac(4));
    EXPECT_EQ(seen[1], root.Mac(5));
    EXPECT_EQ(seen[2], root.Common());
    EXPECT_STREQ(GetCurrentMachineFolder(nullptr, 0), root.Mac(0).c_str()) << "this thread's slot stays";
    // The sessions changed neither this thread's folder text nor its buffer pointer.
    EXPECT_EQ(GetCurrentMachineFolder(nullptr, 0), mine);
}
