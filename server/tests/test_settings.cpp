// Loading the settings block and the printer table from a settings file.
#include "settings.h"
#include "testutil.h"
#include <gtest/gtest.h>

namespace {
// Each instance owns a fresh scratch folder, so every Put writes to a settings file no earlier
// case has touched; the first Put creates that file.
struct IniFile {
    ScratchDir dir{"ini"};
    std::string path = dir.file("ZOLABEL_TQ.INI");
    void Put(const char *section, const char *key, const std::string &value)
    {
        WritePrivateProfileStringA(section, key, value.c_str(), path.c_str());
    }
};

// Frees the global ServerSettings at scope exit, so each loop pass or test loads into an emptied
// block; inside the loop it is declared after IniFile and so is destroyed before the scratch
// folder.
struct LoadedSettings {
    ~LoadedSettings() { FreeServerSettings(&ServerSettings); }
};
} // namespace

TEST(Settings, PortIsClampedNeverWrapped)
{
    // Expected ports: a missing key gives 10000, anything below 2000 (negative or non-numeric text
    // too) gives 2000, and anything above 32000 gives 32000, so 99999999999 also ends at 32000
    // rather than at a wrapped value.
    struct {
        const char *text;
        WORD want;
    } cases[] = {
        {nullptr, 10000}, {"80", 2000},    {"65000", 32000}, {"70000", 32000},
        {"2000", 2000},   {"32000", 32000}, {"-5", 2000},     {"99999999999", 32000},
        {"4464", 4464},   {"abc", 2000},
    };
    for (auto &c : cases) {
        IniFile ini;
        // With no text the key is never written and the file may not exist at all; loading must
        // still succeed and fall back to the default.
        if (c.text) ini.Put("SYSTEM DATA", "PORT_NUM", c.text);
        LoadedSettings keep;
        ASSERT_EQ(LoadServerSettings(ini.path.c_str()), 1);
        EXPECT_EQ(ServerSettings.wPort, c.want) << (c.text ? c.text : "(missing)");
    }
}

TEST(Settings, ValueParsers)
{
    struct {
        const char *text;
        DWORD want;
    } ips[] = {
        {"192.168.0.10", 0xC0A8000A}, {"127.0.0.5", 0x7F000005}, {"0.0.0.0", 0},
        {"256.1.1.1", 0},             {"1.2.3", 0},              {"1.2.3.4.5", 0},
        {"1.2.3.4x", 0},              {"", 0},                   {" 1.2.3.4", 0},
        {"1.-2.3.4", 0},
    };
    for (auto &c : ips) EXPECT_EQ(ParseIpAddress(c.text), c.want) << c.text;

    // The whole text must be hex digits, in either case; a trailing letter or space, or an empty
    // text, gives 0.
    struct {
        const char *text;
        DWORD want;
    } flags[] = {{"1F", 0x1F}, {"1x", 0}, {"", 0}, {"0", 0}, {"ff", 0xFF}, {"1 ", 0}};
    for (auto &c : flags) EXPECT_EQ(ParseHexFlag(c.text), c.want) << c.text;
}

TEST(Settings, PrinterTableAndFolders)
{
    IniFile ini;
    ScratchDir store("store");
    ini.Put("SYSTEM DATA", "Directory", store.path());
    // A MAX_CONNECTION of 3 does not shrink the table; the checks below still expect fifteen
    // slots.
    ini.Put("SYSTEM DATA", "MAX_CONNECTION", "3");
    ini.Put("SYSTEM DATA", "FMT_EXT", "");
    ini.Put("SYSTEM DATA", "IMG_EXT", ".PNG");
    // An EXTDATA_TIME of 0 is raised to 1 second.
    ini.Put("COMMON", "EXTDATA_TIME", "0");
    ini.Put("COMMON", "COMMONDATA_POL", "1");
    ini.Put("00", "IP", "192.168.0.10");
    ini.Put("00", "Flag", "1F");
    ini.Put("00", "HstCondition", "6");
    ini.Put("00", "EXTDATA_POL", "1");
    // Written without a trailing backslash, so the loader is expected to append one.
    ini.Put("00", "HstDir", "C:\\hist");
    // Slot 01 gets values its parsers reject, so its IP and flag load as 0, and EXTDATA_POL 0
    // leaves MACHINE_EXT_POLLING clear.
    ini.Put("01", "Flag", "1x");
    ini.Put("01", "EXTDATA_POL", "0");
    ini.Put("01", "IP", "host");

    LoadedSettings keep;
    ASSERT_EQ(LoadServerSettings(ini.path.c_str()), 1);
    const ServerSettingsSt &s = ServerSettings;
    EXPECT_EQ(s.dwSlotCount, 15u) << "the loader always keeps fifteen slots";
    EXPECT_EQ(s.dwExtDataTime, 1u) << "0 seconds means an import every second";
    EXPECT_EQ(s.dwCommonFlags, (DWORD)COMMON_EXT_POLLING);
    EXPECT_STREQ(s.pszFmtExt, ".TSF") << "an empty key takes its default";
    EXPECT_STREQ(s.pszImgExt, ".PNG");
    EXPECT_STREQ(s.pszDbExt, ".DBS");
    EXPECT_STREQ(s.pszBinExt, ".tqb");
    EXPECT_STREQ(s.pszExtSeparator, "\t,");
    EXPECT_STREQ(s.pszAutoType2, "*.DAT");
    EXPECT_STREQ(s.pszDbsBak, ".db~");

    const MachineSettingsSt *m = s.pMachines;
    EXPECT_EQ(m[0].dwIp, 0xC0A8000Au);
    EXPECT_EQ(m[0].dwFlag, 0x1Fu);
    EXPECT_EQ(m[0].dwHstCondition, 6u);
    EXPECT_EQ(m[0].dwExtFlags, (DWORD)MACHINE_EXT_POLLING);
    EXPECT_STREQ(m[0].szHstDir, "C:\\hist\\");
    EXPECT_EQ(m[1].dwIp, 0u);
    EXPECT_EQ(m[1].dwFlag, 0u);
    EXPECT_EQ(m[1].dwExtFlags, 0u);
    // A slot with no HstDir defaults to a folder under the storage folder named by its one-based
    // number: slot index 2 -> MAC03.
    EXPECT_EQ(std::string(m[2].szHstDir), store.path() + "\\MAC03\\");

    // Loading creates a MACnn folder and a TQnnn.log file for every one of the fifteen slots, e.g.
    // slot 0 -> MAC01 and TQ001.log, plus one COMMON folder.
    for (int slot = 0; slot < 15; slot++) {
        char name[16];
        snprintf(name, sizeof name, "MAC%02d", slot + 1);
        EXPECT_TRUE(FolderExists(store.file(name))) << name;
        snprintf(name, sizeof name, "TQ%03d.log", slot + 1);
        EXPECT_TRUE(FileExists(store.file(name))) << name;
    }
    EXPECT_TRUE(FolderExists(store.file("COMMON")));

    // The four log paths come from the program folder with a fixed name appended, independent of
    // the storage Directory.
    std::string program = ProgramFolder();
    EXPECT_EQ(std::string(g_szMainLogPath), program + "TQS_MAIN.LOG");
    EXPECT_EQ(std::string(g_szDaemonLogPath), program + "TQS_DAEM.LOG");
    EXPECT_EQ(std::string(g_szLibLogPath), program + "TQS_LIB.LOG");
    EXPECT_EQ(std::string(g_szSessionLogPrefix), program + "TQS_LOG");
}

// Folders whose names end in a double-byte character whose second byte has
// the code of a backslash (表, ソ), or an ASCII letter (テ): the printer
// folders, the transfer logs and the history folders of the slots lie
// inside the storage folder, and a history folder named without its
// trailing backslash gets one.
TEST(Settings, FoldersEndingInDoubleByteCharacters)
{
    for (const char *name : {"帳票表", "ソ", "テ"}) {
        SCOPED_TRACE(name);
        IniFile ini;
        ScratchDir scratch("store");
        // The storage folder is created beforehand, and its name ends in the character under test.
        const std::string store = scratch.path() + "\\" + name;
        const std::string history = scratch.path() + "\\履歴" + name;
        ASSERT_TRUE(CreateDirectoryA(store.c_str(), nullptr));
        ini.Put("SYSTEM DATA", "Directory", store);
        ini.Put("00", "HstDir", history);
        // Slot 01 names the same history folder with the trailing backslash already present; both
        // slots must come out with exactly one.
        ini.Put("01", "HstDir", history + "\\");

        LoadedSettings keep;
        ASSERT_EQ(LoadServerSettings(ini.path.c_str()), 1);
        const MachineSettingsSt *m = ServerSettings.pMachines;
        EXPECT_EQ(std::string(m[0].szHstDir), history + "\\");
        EXPECT_EQ(std::string(m[1].szHstDir), history + "\\");
        EXPECT_EQ(std::string(m[2].szHstDir), store + "\\MAC03\\");
        for (const char *inside : {"MAC01", "MAC15", "COMMON"})
            EXPECT_TRUE(FolderExists(store + "\\" + inside)) << inside;
        EXPECT_TRUE(FileExists(store + "\\TQ001.log"));
        EXPECT_FALSE(FolderExists(store + "MAC01")) << "glued to the folder's name";
        EXPECT_FALSE(FileExists(store + "TQ001.log")) << "glued to the folder's name";
    }
}

TEST(Settings, StringSlots)
{
    char *slot = nullptr;
    // SetStringSlot keeps its own copy of the text in the slot.
    ASSERT_TRUE(SetStringSlot(&slot, "abc"));
    char *first = slot;
    ASSERT_TRUE(SetStringSlot(&slot, "xyz"));
    EXPECT_EQ(slot, first) << "a text of the same length reuses the copy";
    EXPECT_STREQ(slot, "xyz");
    // A longer text cannot fit the old copy, so only the content is checked, not the pointer.
    ASSERT_TRUE(SetStringSlot(&slot, "longer text"));
    EXPECT_STREQ(slot, "longer text");
    // A null text frees the copy and resets the slot to null.
    SetStringSlot(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    // Copies at most 4 characters and terminates the result.
    ASSERT_TRUE(SetStringSlotN(&slot, 4, "abcdefgh"));
    EXPECT_STREQ(slot, "abcd");
    FreeStringSlot(&slot);
    EXPECT_EQ(slot, nullptr);
}

TEST(Settings, FindInNameList)
{
    // Names are NUL-terminated and the list ends with an empty name; the cases expect mode 1 to
    // match a whole name ignoring case, -1 a whole name exactly, 0 any part of a name ignoring
    // case and -2 any part exactly, returning a pointer to the matching entry.
    static const char kList[] = "Alpha\0beta\0Gamma.txt\0\x82\x60\x82\x61\0";
    struct {
        const char *text;
        int mode;
        const char *want;
    } cases[] = {
        {"alpha", 1, "Alpha"},      {"alpha", -1, nullptr},    {"Alpha", -1, "Alpha"},
        {"alp", 1, nullptr},        {"MMA.T", 0, "Gamma.txt"}, {"MMA.T", -2, nullptr},
        {"mma.t", -2, "Gamma.txt"}, {"eta", 0, "beta"},        {"\x82\x61", 0, "\x82\x60\x82\x61"},
        {"\x82\x60", 1, nullptr},   {"zzz", 0, nullptr},
    };
    for (auto &c : cases) {
        const char *got = FindInNameList(kList, c.text, c.mode);
        if (!c.want) EXPECT_EQ(got, nullptr) << c.text << " mode " << c.mode;
        else EXPECT_STREQ(got ? got : "(none)", c.want) << c.text << " mode " << c.mode;
    }
}
