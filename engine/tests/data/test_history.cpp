// History files through the engine's inner library, with the local clock
// pinned: names, keep periods and expiry, the offset clock, the column map,
// and the rows the driver's reports and cut-short jobs write. The files and
// dates are kept in the test program's folder for the outside checks
// (check_history.py).
#include "host.h"
#include <stdio.h>
#include <string.h>
#include <fstream>
#include "boxwatch.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "filebytes.h"
#include "fmtfile.h"
#include "fmtfixture.h"
#include "history.h"
#include "importpatch.h"
#include "inputs.h"
#include "labellers.h"
#include "macrec.h"
#include "openfmt.h"
#include "printroad.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

SYSTEMTIME g_now;
void PinnedClock(SYSTEMTIME *now)
{
    *now = g_now;
}

SYSTEMTIME Date(int y, int m, int d, int hour = 10, int minute = 11, int second = 12)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)y;
    t.wMonth = (WORD)m;
    t.wDay = (WORD)d;
    t.wHour = (WORD)hour;
    t.wMinute = (WORD)minute;
    t.wSecond = (WORD)second;
    // The weekday the calendar gives (Sakamoto's rule), as the system would.
    static const int kT[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int yy = m < 3 ? y - 1 : y;
    t.wDayOfWeek = (WORD)((yy + yy / 4 - yy / 100 + yy / 400 + kT[m - 1] + d) % 7);
    return t;
}

std::string DateText(const SYSTEMTIME &t)
{
    char text[40];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
}

const char *Ini()
{
    return ZOLGetIniFileName();
}

// Where the outside checks find what the tests wrote.
std::string OutFolder()
{
    std::string folder = ProgramFolder() + "history";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

// A history definition: the columns of a history and the name flags (and
// the width of its last column).
std::string Definition(unsigned long flags, int columns = 0, long lastWidth = 4)
{
    DbsBytes d;
    if (columns) {
        for (int k = 0; k < columns; k++)
            d.Add("C" + std::to_string(k), 2);
    } else {
        d.Add("Item", 8)
            .Add("Time", 19, DBS_FK_TIME_STAMP)
            .Add("Seq", 6, DBS_FK_SEQUENCE)
            .Add("Qty", 6, DBS_FK_QUANTITY)
            .Add("Fmt0", 12, DBS_FK_FORMAT_L0)
            .Add("Fmt1", 12, DBS_FK_FORMAT_L1)
            .Add("Stat", 4, DBS_FK_STATUS)
            .Add("Other", 4)
            .Add("Ext", lastWidth, DBS_FK_HIST_EXTRA1);
    }
    d.Row("a row of the definition, never copied");
    std::string bytes = d.Bytes();
    PutU32(bytes, 148, flags);
    PutU32(bytes, 152, 77);   // a mark of the definition's own
    return bytes;
}

std::string Bytes(const std::string &path)
{
    std::string b;
    ReadBytes(path, &b);
    return b;
}

// One row of a history file: the texts of its columns by name.
struct Row {
    std::string item, time, seq, qty, fmt0, fmt1, zeros;
};
Row RowOf(const std::string &rec)
{
    auto col = [&](size_t off, size_t len) { return std::string(rec.c_str() + off, strnlen(rec.c_str() + off, len)); };
    return {col(0, 8), col(8, 19), col(27, 6), col(33, 6), col(39, 12), col(51, 12), rec.substr(63, 12)};
}
std::vector<Row> Rows(const std::string &file)
{
    std::vector<Row> rows;
    unsigned long count = GetU32(file, 76), size = GetU32(file, 72);
    unsigned fields = GetU16(file, 92);
    size_t at = 2272 + 656 * (size_t)fields;
    for (unsigned long r = 0; r < count && at + size <= file.size(); r++, at += size)
        rows.push_back(RowOf(file.substr(at, size)));
    return rows;
}

// A history file for the outside check, with the quantities of its rows.
void KeepForOutsideCheck(const std::string &path, const std::string &name, const char *quantities)
{
    ASSERT_TRUE(CopyFileA(path.c_str(), (OutFolder() + name).c_str(), FALSE));
    std::ofstream(OutFolder() + name + ".qty") << quantities << "\n";
}

class History : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(fake.Loaded());
        EngineAttachFnV(GetModuleHandleA(nullptr));
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        LocalClockHook = PinnedClock;
        g_now = Date(2016, 3, 9);
        HistoryDefPath[0] = HistoryFilePath[0] = FmtListDbsPath[0] = '\0';
        HistoryPending = 0;
        HistoryMap[0].dwFlags = HISTORY_MAP_END;
        for (auto &r : g_MacRecords) {
            r.ResetRecordFnV();
            r.IsOpen = r.IsDisabled = 0;
        }
        ResetPrintStateFnI();
        ResetPrintCountFnV();
    }
    void TearDown() override
    {
        fake.UseDoReply1(nullptr);
        for (auto &r : g_MacRecords) {
            r.ResetRecordFnV();
            r.IsOpen = r.IsDisabled = 0;
        }
        g_Engine.SpecialMode = 0;
        LocalClockHook = nullptr;
        WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", nullptr, Ini());
        WritePrivateProfileStringA("ZOSCALE PARAM", "TimeOffset", nullptr, Ini());
        WritePrivateProfileStringA("Print Condition", "PreCnt", nullptr, Ini());
        HistoryDefPath[0] = HistoryFilePath[0] = '\0';
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
    }
    // Labeller n with a format at path whose items are link items naming
    // the columns given, each with a value.
    void LinkItems(int n, const char *path, const std::vector<std::pair<std::string, std::string>> &links)
    {
        MacRecSt &r = g_MacRecords[n];
        r.IsOpen = r.IsLoaded = 1;
        r.SetFormatPathFnBL(path);
        r.Header.wItemCount = (uint16_t)(links.size() + 1);
        r.Items[0].bKindSrc = ITEM_KIND_TEXT;   // not a link: passed over
        for (size_t i = 0; i < links.size(); i++) {
            FmtItemSt &it = r.Items[i + 1];
            it.bKindSrc = ITEM_KIND_LINK;
            it.wValueLength = 6;
            it.dwBodyOffset = (uint32_t)(64 * (i + 1));
            memcpy(r.Data + it.dwBodyOffset + 2, links[i].first.c_str(), links[i].first.size());
            char *value = (char *)r.ValuePool + 32 * (i + 1);
            snprintf(value, 32, "%s", links[i].second.c_str());
            r.ValuePtr[i + 1] = value;
        }
    }
    // The standard definition in the settings and loaded, labeller 0's
    // format at path with the link item "Item" of value lot mapped, and
    // the day's history file made.
    void LinkedHistory(const char *path, const char *lot)
    {
        std::string def = dir.file("HIST.DBS");
        ASSERT_TRUE(WriteBytes(def, Definition(0x38)));
        WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), Ini());
        LoadHistoryDefFnV();
        LinkItems(0, path, {{"Item", lot}});
        MapHistoryItemsFnV(0);
        ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    }
    FakeDriver fake;
    FrontWindow notify;
    ScratchDir dir{"hist"};
};

TEST_F(History, FileNamesFromTheDefinitionAndTheDate)
{
    std::ofstream out(OutFolder() + "names.txt");
    struct { const char *def; unsigned flags; SYSTEMTIME now; const char *list; const char *want; } cases[] = {
        {"C:\\H\\HIST.DBS", 0x38, Date(2016, 3, 9), nullptr, "C:\\H\\HIST20160309.hdt"},
        {"C:\\H\\HIST.DBS", 0x3A, Date(2016, 3, 9), nullptr, "C:\\H\\HIST20160309WED.hdt"},
        {"C:\\H\\HIST.DBS", 0x3A, Date(2016, 2, 29), nullptr, "C:\\H\\HIST20160229MON.hdt"},
        {"C:\\H\\HIST.DBS", 0x3A, Date(2016, 12, 31), nullptr, "C:\\H\\HIST20161231SAT.hdt"},
        {"C:\\H\\HIST.DBS", 0x3A, Date(2017, 1, 1), nullptr, "C:\\H\\HIST20170101SUN.hdt"},
        {"C:\\H\\HIST.DBS", 0x02, Date(2016, 3, 11), nullptr, "C:\\H\\HISTFRI.hdt"},
        {"C:\\H\\HIST.DBS", 0x18, Date(2016, 3, 9), nullptr, "C:\\H\\HIST201603.hdt"},
        {"C:\\H\\HIST.DBS", 0x08, Date(2016, 3, 9), nullptr, "C:\\H\\HIST2016.hdt"},
        {"C:\\H\\HIST.DBS", 0x30, Date(2016, 3, 9), nullptr, "C:\\H\\HIST0309.hdt"},
        {"C:\\H\\HIST.DBS", 0x00, Date(2016, 3, 9), nullptr, "C:\\H\\HIST.hdt"},
        {"C:\\H\\HIST.DBS", 0x38 | 0x40 | 0x80, Date(2016, 3, 9), nullptr, "C:\\H\\HIST20160309.hdt"},
        {"C:\\H\\A.DB", 0x00, Date(2016, 3, 9), nullptr, "C:\\H\\A.hdt"},           // nothing left: the fallback
        {"C:\\H\\X.D", 0x38, Date(2016, 3, 9), nullptr, "C:\\H\\20160309.hdt"},    // under four characters
        {"C:\\H\\HIST.DBS", 0x38, Date(2016, 3, 9), "C:\\L\\LIST1.DBS", "C:\\H\\LIST1HIST20160309.hdt"},
        {"C:\\H\\A.DB", 0x00, Date(2016, 3, 9), "C:\\L\\LIST1.DBS", "C:\\H\\LIST1.hdt"},
        {"HIST.DBS", 0x38, Date(2016, 3, 9), nullptr, "HIST20160309.hdt"},
        // Names whose characters have a second byte with the code of a
        // backslash (表) are names, not folders: taken apart byte by byte,
        // the definition's name would be ".DBS", too short to give a stem,
        // and the history file "売上表.DBS.hdt".
        {"C:\\H\\HIST.DBS", 0x38, Date(2016, 3, 9), "C:\\L\\一覧表.DBS", "C:\\H\\一覧表HIST20160309.hdt"},
        {"C:\\帳票表\\売上表.DBS", 0x00, Date(2016, 3, 9), nullptr, "C:\\帳票表\\売上表.hdt"},
    };
    for (auto &c : cases) {
        g_Engine.CondFlags = c.list ? 0x40000000u : 0;
        snprintf(FmtListDbsPath, sizeof FmtListDbsPath, "%s", c.list ? c.list : "");
        char name[HISTORY_PATH_SIZE];
        EXPECT_TRUE(MakeHistoryFileNameFnBL(c.def, c.flags, c.now, name)) << c.want;
        EXPECT_STREQ(name, c.want) << c.def << " flags " << c.flags;
        out << "name " << DateText(c.now) << " " << c.flags << " " << name << "\n";
    }
    g_Engine.CondFlags = 0;
    // A name that does not fit a path is refused.
    std::string longDef = "C:\\" + std::string(240, 'D') + "\\HIST.DBS";
    char name[HISTORY_PATH_SIZE];
    EXPECT_FALSE(MakeHistoryFileNameFnBL(longDef.c_str(), 0x3A, Date(2016, 3, 9), name));
    EXPECT_STREQ(name, "");
}

TEST_F(History, KeepPeriodCutOffs)
{
    std::ofstream out(OutFolder() + "cutoffs.txt");
    struct { SYSTEMTIME now; int years, months, days; uint32_t result; const char *want; } cases[] = {
        {Date(2016, 3, 9), 0, 0, 7, 1, "20160302"},
        {Date(2016, 3, 31), 0, 1, 0, 1, "20160231"},   // the day is not brought into February
        {Date(2016, 3, 3), 0, 0, 7, 1, "20160225"},
        {Date(2015, 3, 3), 0, 0, 7, 1, "20150224"},
        {Date(2016, 1, 1), 0, 0, 7, 1, "20151225"},
        {Date(2016, 3, 1), 0, 0, 1, 1, "20160229"},
        {Date(2015, 3, 1), 0, 0, 1, 1, "20150228"},
        {Date(2016, 1, 1), 0, 0, 1, 1, "20151231"},
        {Date(2016, 1, 15), 0, 3, 0, 1, "20151015"},
        {Date(2016, 5, 31), 0, 6, 0, 1, "20151131"},
        {Date(2016, 12, 31), 0, 1, 0, 1, "20161131"},
        {Date(2016, 2, 29), 1, 0, 0, 1, "20150229"},
        {Date(2017, 1, 10), 1, 0, 0, 1, "20160110"},
        {Date(0, 6, 1), 1, 0, 0, 0, nullptr},
        {Date(0, 1, 5), 0, 0, 7, 0, nullptr},
    };
    for (auto &c : cases) {
        SYSTEMTIME cut = {};
        EXPECT_EQ(SubtractPeriodFnBL(c.now, c.years, c.months, c.days, &cut), c.result) << DateText(c.now);
        if (!c.want)
            continue;
        char text[16];
        snprintf(text, sizeof text, "%04d%02d%02d", cut.wYear, cut.wMonth, cut.wDay);
        EXPECT_STREQ(text, c.want) << DateText(c.now) << " less " << c.years << "/" << c.months << "/" << c.days;
        out << "cutoff " << DateText(c.now) << " " << c.years << " " << c.months << " " << c.days << " " << text
            << "\n";
    }
}

TEST_F(History, TheOffsetClock)
{
    std::ofstream out(OutFolder() + "offsets.txt");
    struct { const char *offset; SYSTEMTIME now; SYSTEMTIME want; } cases[] = {
        {"+09:30", Date(2016, 12, 31, 20, 45), Date(2017, 1, 1, 6, 15)},
        {"-01:00", Date(2016, 3, 1, 0, 30), Date(2016, 2, 29, 23, 30)},
        {"-01:00", Date(2015, 3, 1, 0, 30), Date(2015, 2, 28, 23, 30)},
        {"-00:45", Date(2017, 1, 1, 0, 10), Date(2016, 12, 31, 23, 25)},
        {"+01:15", Date(2016, 2, 28, 23, 50), Date(2016, 2, 29, 1, 5)},
        {"+05:00", Date(2015, 2, 28, 22, 0), Date(2015, 3, 1, 3, 0)},
        {"+00:30", Date(2016, 4, 30, 23, 45), Date(2016, 5, 1, 0, 15)},
        {"+00:00", Date(2016, 3, 9, 10, 11), Date(2016, 3, 9, 10, 11)},
        {nullptr, Date(2016, 3, 9, 10, 11), Date(2016, 3, 9, 10, 11)},
        {"x02:00", Date(2016, 3, 9, 1, 0), Date(2016, 3, 8, 23, 0)},   // any sign but '+' subtracts
    };
    for (auto &c : cases) {
        WritePrivateProfileStringA("ZOSCALE PARAM", "TimeOffset", c.offset, Ini());
        g_now = c.now;
        SYSTEMTIME got = {};
        GetOffsetLocalTimeFnV(&got);
        EXPECT_EQ(DateText(got), DateText(c.want)) << (c.offset ? c.offset : "(none)") << " at " << DateText(c.now);
        EXPECT_EQ(got.wSecond, c.now.wSecond);
        EXPECT_EQ(got.wDayOfWeek, c.now.wDayOfWeek) << "the weekday is not recomputed";
        if (c.offset)
            out << "offset " << c.offset << " " << DateText(c.now) << " " << DateText(got) << "\n";
    }
}

TEST_F(History, ExpiryKeepsOtherDefinitionsAndFormsAndTheCurrentFile)
{
    struct {
        const char *def;
        unsigned flags;
        SYSTEMTIME now;
        const char *offset;
        std::vector<const char *> deleted, kept;
    } cases[] = {
        {"HIST.DBS", 0x38 | 0x40 | (1 << 7), Date(2016, 3, 9), nullptr,
         {"HIST20160302.hdt", "HIST20160301.hdt", "HIST20151231.hdt"},
         {"HIST20160303.hdt", "HIST20160309.hdt", "HISTX.hdt", "HIST2016030.hdt", "HIST2016030A.hdt",
          "HIST20160301.txt", "HIST20160301WED.hdt", "XHIST20160301.hdt", "HISTORY.hdt"}},
        {"HIST.DBS", 0x38 | 0x40 | (2 << 7), Date(2016, 3, 31), nullptr, {"HIST20160229.hdt", "HIST20160131.hdt"},
         {"HIST20160301.hdt", "HIST20160331.hdt"}},
        {"HIST.DBS", 0x38 | (1 << 7), Date(2016, 3, 9), nullptr, {}, {"HIST20160302.hdt", "HIST20160101.hdt"}},
        // Another definition whose name begins alike keeps its files.
        {"A.DBS", 0x38 | 0x40 | (1 << 7), Date(2016, 3, 9), nullptr, {"A20160301.hdt"},
         {"AB20160301.hdt", "AB20160309.hdt", "A20160309.hdt"}},
        // A clock shifted past the day of the current file leaves it alone.
        {"HIST.DBS", 0x38 | 0x40, Date(2016, 3, 9), "+48:00", {"HIST20160308.hdt", "HIST20160310.hdt"},
         {"HIST20160309.hdt", "HIST20160311.hdt"}},
        // Names without date parts carry no date.
        {"12345678.DBS", 0x40, Date(2016, 3, 9), nullptr, {}, {"12345678.hdt"}},
        // Monthly and yearly files go once their whole month or year lies
        // on or before the cut-off, whatever the definition's name ends in.
        {"LINE01.DBS", 0x18 | 0x40 | (3 << 7), Date(2016, 6, 15), nullptr,
         {"LINE01201602.hdt", "LINE01201512.hdt"},
         {"LINE01201603.hdt", "LINE01201604.hdt", "LINE01201605.hdt", "LINE012016.hdt"}},
        {"HIST.DBS", 0x18 | 0x40 | (3 << 7), Date(2016, 6, 15), nullptr, {"HIST201602.hdt", "HIST201512.hdt"},
         {"HIST201603.hdt", "HIST201605.hdt"}},
        {"HIST_01.DBS", 0x18 | 0x40 | (2 << 7), Date(2016, 3, 31), nullptr, {"HIST_01201602.hdt"},
         {"HIST_01201603.hdt"}},   // cut-off 20160231: all of February is past
        {"HIST_01.DBS", 0x18 | 0x40 | (2 << 7), Date(2016, 3, 28), nullptr, {"HIST_01201601.hdt"},
         {"HIST_01201602.hdt"}},   // cut-off 20160228: February 29th is not
        {"HIST.DBS", 0x08 | 0x40 | (5 << 7), Date(2016, 3, 9), nullptr, {"HIST2014.hdt", "HIST2013.hdt"},
         {"HIST2015.hdt"}},
        {"LOG-.DBS", 0x08 | 0x40 | (5 << 7), Date(2016, 3, 9), nullptr, {"LOG-2014.hdt"}, {"LOG-2015.hdt"}},
        {"DAY1.DBS", 0x38 | 0x40 | (1 << 7), Date(2016, 3, 9), nullptr, {"DAY120160302.hdt"},
         {"DAY120160303.hdt"}},
        // Weekdays after the date do not take part in the comparison.
        {"HIST.DBS", 0x3A | 0x40 | (1 << 7), Date(2016, 3, 9), nullptr, {"HIST20160302WED.hdt"},
         {"HIST20160303THU.hdt", "HIST20160302.hdt"}},
        // Parts that do not begin with the year give no date to go by.
        {"HIST.DBS", 0x30 | 0x40 | (1 << 7), Date(2016, 3, 9), nullptr, {}, {"HIST0101.hdt", "HIST0302.hdt"}},
        {"HIST.DBS", 0x10 | 0x40 | (2 << 7), Date(2016, 3, 9), nullptr, {}, {"HIST01.hdt"}},
        // A definition whose name ends in a character whose second byte has
        // the code of a backslash (表) has its old files found and deleted.
        {"売上表.DBS", 0x38 | 0x40 | (1 << 7), Date(2016, 3, 9), nullptr, {"売上表20160302.hdt"},
         {"売上表20160303.hdt", "売上表20160309.hdt", "売上20160301.hdt"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.def << " flags " << c.flags);
        ScratchDir folder("exp");
        std::string def = folder.file(c.def);
        ASSERT_TRUE(WriteBytes(def, Definition(c.flags)));
        for (auto *names : {&c.deleted, &c.kept})
            for (const char *name : *names)
                ASSERT_TRUE(WriteBytes(folder.file(name), "x"));
        WritePrivateProfileStringA("ZOSCALE PARAM", "TimeOffset", c.offset, Ini());
        g_now = c.now;
        snprintf(HistoryDefPath, sizeof HistoryDefPath, "%s", def.c_str());
        ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
        EXPECT_EQ(DeleteOldHistoryFnSW(HistoryDefPath), 0);
        for (const char *name : c.deleted)
            EXPECT_FALSE(FileExists(folder.file(name))) << name;
        for (const char *name : c.kept)
            EXPECT_TRUE(FileExists(folder.file(name))) << name;
        EXPECT_TRUE(FileExists(HistoryFilePath));
    }
    EXPECT_EQ(DeleteOldHistoryFnSW(""), -1);
    EXPECT_EQ(DeleteOldHistoryFnSW(dir.file("missing.DBS").c_str()), -1);
}

TEST_F(History, PreparingMakesAnEmptyFileOfTheDefinitionsStructure)
{
    std::string def = dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(def, Definition(0x38)));
    snprintf(HistoryDefPath, sizeof HistoryDefPath, "%s", def.c_str());
    EXPECT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    EXPECT_EQ(std::string(HistoryFilePath), dir.file("HIST20160309.hdt"));
    std::string made = Bytes(HistoryFilePath);
    std::string want = Definition(0x38);
    ASSERT_EQ(made.size(), 2272u + 9 * 656);
    EXPECT_EQ(GetU32(made, 4), made.size());
    EXPECT_EQ(GetU32(made, 76), 0u);
    EXPECT_EQ(GetU32(made, 152), 0u) << "a new file's sequence";
    EXPECT_EQ(made.substr(2272), want.substr(2272, 9 * 656));
    // An existing file is kept as it is.
    ASSERT_TRUE(WriteBytes(HistoryFilePath, "kept"));
    EXPECT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    EXPECT_EQ(Bytes(HistoryFilePath), "kept");

    // Definitions that give no history: nothing is made, nothing shown, and
    // the definition's path is emptied.
    BoxWatch watch;
    struct { const char *name; std::string bytes; } bad[] = {
        {"MISSING.DBS", ""},
        {"OLD.DBS", [] { std::string b = Definition(0x38); b[1] = '2'; return b; }()},
        {"SHORT.DBS", Definition(0x38).substr(0, 3000)},
        {"WIDE.DBS", Definition(0x38, HISTORY_MAP_MAX + 1)},
    };
    for (auto &b : bad) {
        std::string path = dir.file(b.name);
        if (!b.bytes.empty()) {
            ASSERT_TRUE(WriteBytes(path, b.bytes));
        }
        snprintf(HistoryDefPath, sizeof HistoryDefPath, "%s", path.c_str());
        EXPECT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), -1) << b.name;
        EXPECT_STREQ(HistoryDefPath, "") << b.name;
        EXPECT_FALSE(FileExists(dir.file(std::string(b.name).substr(0, strlen(b.name) - 4) + "20160309.hdt")))
            << b.name;
    }
    EXPECT_FALSE(FileExists(dir.file("MISSING.DBS"))) << "a missing definition was created";
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    EXPECT_EQ(PrepareHistoryFileFnSW(""), 0);
}

TEST_F(History, TheColumnMapFollowsTheLinkItems)
{
    std::string def = dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(def, Definition(0x38)));
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), Ini());
    LoadHistoryDefFnV();
    EXPECT_EQ(std::string(HistoryDefPath), def);
    struct { const char *name; uint32_t flags; } columns[] = {
        {"Item", 0x10}, {"Time", 0x2000}, {"Seq", 0x4000}, {"Qty", 0x8000}, {"Fmt0", 0x200}, {"Fmt1", 0x400},
        {"Stat", 0x20}, {"Other", 0x10}, {"Ext", 0x40},
    };
    for (size_t k = 0; k < 9; k++) {
        EXPECT_STREQ(HistoryMap[k].szName, columns[k].name);
        EXPECT_EQ(HistoryMap[k].dwFlags, columns[k].flags) << columns[k].name;
        EXPECT_EQ(HistoryMap[k].wFirstMac, HISTORY_NONE);
    }
    EXPECT_EQ(HistoryMap[9].dwFlags, HISTORY_MAP_END);

    LinkItems(2, "C:\\F\\TWO.FMT", {{"Item", "two"}, {"Other", "x"}, {"Nowhere", "y"}});
    LinkItems(1, "C:\\F\\ONE.FMT", {{"Item", "one"}});
    MapHistoryItemsFnV(2);
    MapHistoryItemsFnV(1);
    struct { int column; uint32_t flags; uint16_t firstMac, firstItem; uint16_t items[4]; } want[] = {
        {0, 0x10 | 0x4 | 0x2, 2, 1, {HISTORY_NONE, 1, 1, HISTORY_NONE}},
        {7, 0x10 | 0x4, 2, 2, {HISTORY_NONE, HISTORY_NONE, 2, HISTORY_NONE}},
    };
    for (auto &w : want) {
        const HistoryMapEntrySt &e = HistoryMap[w.column];
        EXPECT_EQ(e.dwFlags, w.flags) << w.column;
        EXPECT_EQ(e.wFirstMac, w.firstMac) << w.column;
        EXPECT_EQ(e.wFirstItem, w.firstItem) << w.column;
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(e.wItem[n], w.items[n]) << w.column << " labeller " << n;
    }
    // Labeller 2 goes: the first labeller becomes the lowest still there.
    UnmapHistoryItemsFnV(2);
    EXPECT_EQ(HistoryMap[0].dwFlags, 0x10u | 0x2);
    EXPECT_EQ(HistoryMap[0].wFirstMac, 1);
    EXPECT_EQ(HistoryMap[0].wFirstItem, 1);
    EXPECT_EQ(HistoryMap[0].wItem[2], HISTORY_NONE);
    EXPECT_EQ(HistoryMap[7].dwFlags, 0x10u);
    EXPECT_EQ(HistoryMap[7].wFirstMac, HISTORY_NONE);
    EXPECT_EQ(HistoryMap[7].wFirstItem, HISTORY_NONE);
    UnmapHistoryItemsFnV(7);
    UnmapHistoryItemsFnV(-1);

    // Without a definition, link items bring one message, once per format.
    BoxWatch watch;
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", dir.file("NONE.DBS").c_str(), Ini());
    LoadHistoryDefFnV();
    EXPECT_EQ(HistoryMap[0].dwFlags, HISTORY_MAP_END);
    EXPECT_FALSE(FileExists(dir.file("NONE.DBS")));
    HistoryDefPath[0] = '\0';
    MapHistoryItemsFnV(2);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    char text[256];
    LoadStringFnI(IDS_QVE_HISTORY_DEF, text, sizeof text);
    EXPECT_NE(watch.seen[0].text.find(text), std::string::npos);
    // A definition that is not 'D3' gives no history either.
    std::string old = Definition(0x38);
    old[1] = '2';
    ASSERT_TRUE(WriteBytes(def, old));
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), Ini());
    LoadHistoryDefFnV();
    EXPECT_STREQ(HistoryDefPath, "");
}

TEST_F(History, RowsOfFinishedAndCutShortJobs)
{
    ASSERT_NO_FATAL_FAILURE(LinkedHistory("C:\\FORMATS\\LONGNAME.FMT", "LOT-42"));
    fake.UseDoReply1(DoReply1);

    // A job of ten labels, each reported by the driver.
    auto job = [&](uint32_t quantity, uint32_t reported) {
        SetPrintCountFnV(quantity, 0);
        for (uint32_t k = 0; k < reported; k++) {
            ASSERT_TRUE(PushFirstPrinterFnBL(0));
            PrintedInfoSt info = {'0', '0', 0, {'0', '0', '0', '0'}, 0};
            ASSERT_EQ(fake.CallDoReply1(&info), 1);
        }
    };
    job(10, 10);
    g_now = Date(2016, 3, 9, 11, 0, 5);
    job(10, 10);
    // The third job is cut short after four labels.
    g_now = Date(2016, 3, 9, 12, 30, 0);
    job(10, 4);
    EXPECT_EQ(HistoryPending, 4u) << "the labels the cut-short job's row records";
    WriteHistoryRowFnV(1);
    EXPECT_EQ(HistoryPending, 0u);
    char slot[VB_MESSAGE_SLOT_SIZE];
    VB_GetMessageString(2, slot, sizeof slot);
    EXPECT_STREQ(slot, "1000000000000") << "the counts were reset";
    // Nothing pending: no row.
    WriteHistoryRowFnV(1);
    // A report that does not count (another labeller) marks nothing.
    job(5, 0);
    PushFirstPrinterFnBL(0);
    PrintedInfoSt other = {'0', '0', 0, {'0', '0', '0', '0'}, 1};
    fake.CallDoReply1(&other);
    EXPECT_EQ(HistoryPending, 0u);

    std::string file = Bytes(HistoryFilePath);
    ASSERT_GE(file.size(), 2272u);
    EXPECT_EQ(GetU32(file, 4), file.size());
    EXPECT_EQ(GetU32(file, 76), 3u);
    EXPECT_EQ(GetU32(file, 152), 3u);
    auto rows = Rows(file);
    std::vector<std::vector<std::string>> want = {
        {"LOT-42", "09-03-2016 10:11:12", "     1", "    10", "C:\\FORMATS\\L"},
        {"LOT-42", "09-03-2016 11:00:05", "     2", "    10", "C:\\FORMATS\\L"},
        {"LOT-42", "09-03-2016 12:30:00", "     3", "     4", "C:\\FORMATS\\L"},
    };
    ASSERT_EQ(rows.size(), want.size());
    for (size_t r = 0; r < rows.size(); r++) {
        std::vector<std::string> got = {rows[r].item, rows[r].time, rows[r].seq, rows[r].qty, rows[r].fmt0};
        EXPECT_EQ(got, want[r]) << "row " << r;
        EXPECT_EQ(rows[r].fmt1, "") << "labeller 1 has no format";
        EXPECT_EQ(rows[r].zeros, std::string(12, '\0')) << "status and extra columns stay zero";
    }
    KeepForOutsideCheck(HistoryFilePath, "HIST20160309.hdt", "10 10 4");
}

// A linked value cut to its item's length or to its column's ends at a
// whole character: the lead byte of a double-byte character cut in two
// stays out (ソ is 0x83 0x5C, its second byte a backslash).
TEST_F(History, ALinkedValueIsCutAtAWholeCharacter)
{
    ASSERT_NO_FATAL_FAILURE(LinkedHistory("C:\\F\\A.FMT", ""));
    struct { const char *value; uint16_t itemLength; const char *want; } cases[] = {
        {"LOTS-\x83\x8D", 6, "LOTS-"},                          // the item's length cuts ロ
        {"LOT1234\x83\x41", 16, "LOT1234"},                     // the column (8) cuts ア
        {"\x83\x5C\x83\x5C\x83\x5C\x83\x5C", 16, "\x83\x5C\x83\x5C\x83\x5C\x83\x5C"},  // fits whole
        {"A\x83\x5C\x83\x5C\x83\x5C\x83\x5C", 16, "A\x83\x5C\x83\x5C\x83\x5C"},
    };
    int count = 0;
    for (auto &c : cases) {
        MacRecSt &r = g_MacRecords[0];
        snprintf((char *)r.ValuePool + 32, 32, "%s", c.value);
        r.Items[1].wValueLength = c.itemLength;
        HistoryPending = 1;
        WriteHistoryRowFnV(0);
        auto rows = Rows(Bytes(HistoryFilePath));
        ASSERT_EQ((int)rows.size(), ++count);
        EXPECT_EQ(rows.back().item, c.want) << c.value;
    }
}

TEST_F(History, TwoDefinitionsInOneFolder)
{
    struct { const char *def, *file; } defs[] = {{"A.DBS", "A20160309.hdt"}, {"AB.DBS", "AB20160309.hdt"}};
    std::string a, ab;
    for (int round = 0; round < 2; round++) {
        for (auto &d : defs) {
            std::string path = dir.file(d.def);
            if (round == 0) {
                ASSERT_TRUE(WriteBytes(path, Definition(0x38 | 0x40 | (DBS_HN_KEEP_WEEK << 7))));
            }
            snprintf(HistoryDefPath, sizeof HistoryDefPath, "%s", path.c_str());
            LoadHistoryDefFnV();   // (no setting: the map goes; the path is the one given)
            snprintf(HistoryDefPath, sizeof HistoryDefPath, "%s", path.c_str());
            ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
            ASSERT_EQ(DeleteOldHistoryFnSW(HistoryDefPath), 0);
            EXPECT_EQ(std::string(HistoryFilePath), dir.file(d.file));
            HistoryPending = round + 1;   // the labels printed since the last row
            WriteHistoryRowFnV(0);
            EXPECT_EQ(HistoryPending, 0u) << d.def;
        }
    }
    for (auto &d : defs) {
        std::string file = Bytes(dir.file(d.file));
        EXPECT_EQ(GetU32(file, 76), 2u) << d.file;
        EXPECT_EQ(GetU32(file, 4), file.size()) << d.file;
        auto rows = Rows(file);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].qty, "     1");
        EXPECT_EQ(rows[1].qty, "     2");
        KeepForOutsideCheck(dir.file(d.file), d.file, "1 2");
    }
}

TEST_F(History, AFileThatCannotTakeTheRowStaysAsItWasAndSaysSoOnce)
{
    std::string def = dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(def, Definition(0x38)));
    snprintf(HistoryDefPath, sizeof HistoryDefPath, "%s", def.c_str());
    ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    HistoryPending = 3;
    WriteHistoryRowFnV(0);
    ASSERT_EQ(HistoryPending, 0u);
    std::string sound = Bytes(HistoryFilePath);
    std::string path = HistoryFilePath;
    char refused[256];
    LoadStringFnI(IDS_QVE_HISTORY_WRITE, refused, sizeof refused);
    ASSERT_TRUE(refused[0]);

    struct { const char *name; std::function<void()> spoil, mend; } cases[] = {
        {"read-only", [&] { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); },
         [&] { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }},
        {"rows past its end", [&] { std::string b = sound; PutU32(b, 76, 2); WriteBytes(path, b); },
         [&] { WriteBytes(path, sound); }},
        {"not a history", [&] { std::string b = sound; b[0] = 'F'; WriteBytes(path, b); },
         [&] { WriteBytes(path, sound); }},
        {"deleted meanwhile", [&] { DeleteFileA(path.c_str()); }, [&] { WriteBytes(path, sound); }},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        c.spoil();
        std::string before;
        bool existed = ReadBytes(path, &before);
        // A job's labels, then two occasions to write its row: the file is
        // named once.
        HistoryPending = 1;
        for (int attempt = 0; attempt < 2; attempt++)
            WriteHistoryRowFnV(0);
        ASSERT_EQ(watch.seen.size(), 1u) << c.name << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(refused), std::string::npos) << watch.seen[0].text;
        EXPECT_NE(watch.seen[0].text.find(path), std::string::npos) << watch.seen[0].text;
        std::string after;
        EXPECT_EQ(ReadBytes(path, &after), existed) << c.name << ": a file was made";
        EXPECT_EQ(after, before) << c.name;
        c.mend();
        // Once the file can take it, the waiting row is written, once.
        WriteHistoryRowFnV(0);
        EXPECT_EQ(HistoryPending, 0u) << c.name;
        std::string written = Bytes(path);
        EXPECT_EQ(GetU32(written, 76), 2u) << c.name;
        EXPECT_EQ(GetU32(written, 4), written.size()) << c.name;
        EXPECT_EQ(watch.seen.size(), 1u) << c.name << Describe(watch);
        WriteBytes(path, sound);
    }
}

TEST_F(History, TheHeaderDecidesWhereTheNextRowGoes)
{
    std::string def = dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(def, Definition(0x38)));
    snprintf(HistoryDefPath, sizeof HistoryDefPath, "%s", def.c_str());
    ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    HistoryPending = 3;   // three labels printed
    WriteHistoryRowFnV(0);
    std::string sound = Bytes(HistoryFilePath);
    const size_t recordSize = GetU32(sound, 72);
    // A row written by a run that stopped before its header, and bytes a
    // copy left behind: the header's count stands, the next row takes the
    // place after the rows it counts.
    struct { const char *name; std::string tail; } cases[] = {
        {"a row the header does not count", std::string(recordSize, 'Z')},
        {"less than a row", "tail"},
        {"more than a row", std::string(recordSize + 7, 'Z')},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(HistoryFilePath, sound + c.tail));
        BoxWatch watch;
        HistoryPending = 5;
        WriteHistoryRowFnV(0);
        EXPECT_EQ(HistoryPending, 0u) << c.name;
        EXPECT_TRUE(watch.seen.empty()) << c.name << Describe(watch);
        std::string written = Bytes(HistoryFilePath);
        EXPECT_EQ(GetU32(written, 76), 2u) << c.name;
        EXPECT_EQ(GetU32(written, 4), written.size()) << c.name;
        EXPECT_EQ(written.size(), sound.size() + recordSize) << c.name;
        auto rows = Rows(written);
        ASSERT_EQ(rows.size(), 2u) << c.name;
        EXPECT_EQ(rows[1].seq, "     2") << c.name;
        EXPECT_EQ(rows[1].qty, "     5") << c.name;
        EXPECT_EQ(written.find('Z'), std::string::npos) << c.name;
    }
    KeepForOutsideCheck(HistoryFilePath, "afterstop.hdt", "3 5");
}

// The writes this program, which has the engine's inner library linked in,
// makes to one file while the watch lives: the offset each starts at.
class FileWriteWatch {
public:
    explicit FileWriteWatch(const BY_HANDLE_FILE_INFORMATION &file)
        : file_(file), patch_(GetModuleHandleA(nullptr), "kernel32.dll", "WriteFile", (void *)&Noting)
    {
        s_watch = this;
    }
    ~FileWriteWatch() { s_watch = nullptr; }
    bool ok() const { return patch_.ok(); }
    std::vector<LONGLONG> offsets;

private:
    static BOOL WINAPI Noting(HANDLE h, LPCVOID data, DWORD size, LPDWORD put, LPOVERLAPPED overlapped)
    {
        FileWriteWatch *w = s_watch;
        BY_HANDLE_FILE_INFORMATION info;
        if (w && GetFileInformationByHandle(h, &info) &&
            info.dwVolumeSerialNumber == w->file_.dwVolumeSerialNumber &&
            info.nFileIndexHigh == w->file_.nFileIndexHigh && info.nFileIndexLow == w->file_.nFileIndexLow) {
            LARGE_INTEGER at = {}, none = {};
            if (overlapped)
                at.QuadPart = (LONGLONG)overlapped->OffsetHigh << 32 | overlapped->Offset;
            else
                SetFilePointerEx(h, none, &at, FILE_CURRENT);
            w->offsets.push_back(at.QuadPart);
        }
        return w->patch_.original<decltype(&WriteFile)>()(h, data, size, put, overlapped);
    }
    static FileWriteWatch *s_watch;
    BY_HANDLE_FILE_INFORMATION file_;
    ImportPatch patch_;
};
FileWriteWatch *FileWriteWatch::s_watch = nullptr;

// Bytes of a file from an offset.
std::string BytesAt(const std::string &path, LONGLONG at, DWORD size)
{
    std::string bytes(size, '\0');
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER pos;
    pos.QuadPart = at;
    DWORD got = 0;
    if (h == INVALID_HANDLE_VALUE || !SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) ||
        !ReadFile(h, &bytes[0], size, &got, nullptr))
        got = 0;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

std::string Head(const std::string &path, DWORD size)
{
    return BytesAt(path, 0, size);
}

// A history file at the edge of what its header's size can count: the
// standard definition with its last column as wide as makes a row end at
// rowEnd, and a sound header counting the rows that fit in front of that
// row (a sparse file of their size).
struct FullHistorySt {
    std::string path, header;   // header: the header and the columns
    uint32_t recordsAt = 0, recordSize = 0, rows = 0, size = 0;
    BY_HANDLE_FILE_INFORMATION file = {};

    // The header counting n rows, written over the file's own.
    bool Count(uint32_t n)
    {
        PutU32(header, 4, recordsAt + n * recordSize);
        PutU32(header, 76, n);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD put = 0;
        bool written = h != INVALID_HANDLE_VALUE &&
                       WriteFile(h, header.data(), (DWORD)header.size(), &put, nullptr) && put == header.size();
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        return written;
    }
    // The rows the file's header counts from the n-th on.
    std::vector<Row> RowsFrom(uint32_t n) const
    {
        std::vector<Row> rows;
        uint32_t count = GetU32(Head(path, recordsAt), 76);
        for (uint32_t r = n; r < count; r++)
            rows.push_back(RowOf(BytesAt(path, recordsAt + (LONGLONG)r * recordSize, recordSize)));
        return rows;
    }
};

void FillHistory(History &t, uint64_t rowEnd, FullHistorySt *h)
{
    const uint64_t recordsAt = 2272 + 9 * 656;   // the standard definition's header and columns
    const long others = 71;                      // its columns but the last
    long last = 4;
    while ((rowEnd - recordsAt) % (uint64_t)(others + last) != 0)
        last++;
    std::string def = t.dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(def, Definition(0x38, 0, last)));
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), Ini());
    LoadHistoryDefFnV();
    t.LinkItems(0, "C:\\FORMATS\\LABEL.FMT", {{"Item", "LOT-7"}});
    MapHistoryItemsFnV(0);
    if (HistoryFilePath[0])
        DeleteFileA(HistoryFilePath);
    ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    h->path = HistoryFilePath;
    h->header = Bytes(h->path);
    h->recordsAt = (uint32_t)h->header.size();
    h->recordSize = GetU32(h->header, 72);
    ASSERT_EQ(h->recordsAt, recordsAt);
    ASSERT_EQ(h->recordSize, (uint32_t)(others + last));
    h->rows = (uint32_t)((rowEnd - recordsAt) / h->recordSize - 1);
    h->size = h->recordsAt + h->rows * h->recordSize;
    ASSERT_EQ((uint64_t)h->size + h->recordSize, rowEnd);
    ASSERT_TRUE(h->Count(h->rows));
    HANDLE file = CreateFileA(h->path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD none = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &none, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = h->size;
    bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    GetFileInformationByHandle(file, &h->file);
    CloseHandle(file);
    ASSERT_TRUE(sized) << GetLastError();
}

// Labels printed on labeller 0, each reported by the driver.
void ReportLabels(const FakeDriver &fake, int count)
{
    for (int k = 0; k < count; k++) {
        ASSERT_TRUE(PushFirstPrinterFnBL(0));
        PrintedInfoSt info = {'0', '0', 0, {'0', '0', '0', '0'}, 0};
        ASSERT_EQ(fake.CallDoReply1(&info), 1);
    }
}

// One input item, of labeller 0's format: a change of it cuts the running
// job short.
void OneInputItem()
{
    InitInputItemsFnV();
    InputItemCount = 1;
    InputItemTable[0].dwFlags = 1;
    InputItemTable[0].wItem[0] = 1;
}

// A history whose sound header counts rows up to where the row of a job
// that ended would end. One byte past what the header's size can count
// (2 GB): the row is refused before anything is written, the operator is
// told, and the row waits; a row fewer, it is written at the next
// occasion. At the last byte the size can count: the row is written when
// its job ends.
TEST_F(History, ARowAtTheEndOfWhatTheHeaderCanCount)
{
    char refused[256];
    LoadStringFnI(IDS_QVE_HISTORY_WRITE, refused, sizeof refused);
    ASSERT_TRUE(refused[0]);
    fake.UseDoReply1(DoReply1);
    struct { uint64_t rowEnd; bool refused; } cases[] = {
        {0x80000000ull, true},
        {0x7FFFFFFFull, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.rowEnd);
        FullHistorySt full;
        ASSERT_NO_FATAL_FAILURE(FillHistory(*this, c.rowEnd, &full));
        const std::string path = full.path;
        const uint32_t recordsAt = full.recordsAt, recordSize = full.recordSize, rows = full.rows, size = full.size;
        BoxWatch watch;
        FileWriteWatch writes(full.file);
        ASSERT_TRUE(writes.ok()) << "no import of WriteFile to watch";
        // A job of two labels, each reported by the driver.
        SetPrintCountFnV(2, 0);
        ASSERT_NO_FATAL_FAILURE(ReportLabels(fake, 2));
        WIN32_FILE_ATTRIBUTE_DATA attributes = {};
        if (!c.refused) {
            EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
            const std::string after = Head(path, recordsAt);
            EXPECT_EQ(GetU32(after, 4), 0x7FFFFFFFu);
            EXPECT_EQ(GetU32(after, 76), rows + 1);
            ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes));
            EXPECT_EQ(attributes.nFileSizeHigh, 0u);
            EXPECT_EQ(attributes.nFileSizeLow, 0x7FFFFFFFu);
            auto last = full.RowsFrom(rows);
            ASSERT_EQ(last.size(), 1u);
            EXPECT_EQ(last[0].qty, "     2");
            EXPECT_EQ(last[0].item, "LOT-7");
            continue;
        }
        std::string written;
        for (LONGLONG at : writes.offsets)
            written += " " + std::to_string(at);
        EXPECT_TRUE(writes.offsets.empty()) << "written at" << written;
        ASSERT_EQ(watch.Seen().size(), 1u) << Describe(watch);
        EXPECT_NE(watch.Seen()[0].text.find(refused), std::string::npos) << watch.Seen()[0].text;
        EXPECT_NE(watch.Seen()[0].text.find(path), std::string::npos) << watch.Seen()[0].text;
        EXPECT_EQ(Head(path, recordsAt), full.header);
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes));
        EXPECT_EQ(attributes.nFileSizeHigh, 0u);
        EXPECT_EQ(attributes.nFileSizeLow, size);

        // One row fewer: the same file takes the waiting row at its next occasion.
        ASSERT_TRUE(full.Count(rows - 1));
        writes.offsets.clear();   // (the header just written)
        WriteHistoryRowFnV(0);
        EXPECT_EQ(HistoryPending, 0u);
        // The row, then the header that counts it.
        EXPECT_EQ(writes.offsets, std::vector<LONGLONG>({(LONGLONG)(size - recordSize), 0}));
        EXPECT_EQ(watch.Seen().size(), 1u) << Describe(watch);
        const std::string after = Head(path, recordsAt);
        EXPECT_EQ(GetU32(after, 4), size);
        EXPECT_EQ(GetU32(after, 76), rows);
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes));
        EXPECT_EQ(attributes.nFileSizeLow, size);
        auto last = full.RowsFrom(rows - 1);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].qty, "     2");
    }
}

// A job whose row the history file refuses (full at 2 GB, or held by
// another program) keeps its row as it was when the job ended: the row
// waits and goes in first at the next occasion once the file takes it, its
// sequence number given then; the job that follows keeps the quantity the
// operator set, and its own row comes after. Beside them: nothing refused,
// an input change writes nothing and keeps the quantity; a waiting row with
// nothing set since goes in at the next occasion.
TEST_F(History, ARefusedRowWaitsAndTheNextJobKeepsItsQuantity)
{
    enum Refusal { NONE, FULL, HELD };
    enum Then { LABELS, INPUT };
    struct {
        const char *name;
        Refusal refusal;
        bool nextJob;   // a quantity of 3 set before the file takes rows again
        Then then;      // the next job's labels, or an input change
        std::vector<std::string> quantities;
        const char *counts;
    } cases[] = {
        {"full, the next job's labels", FULL, true, LABELS, {"     2", "     3"}, "0000000000003"},
        {"held, the next job's labels", HELD, true, LABELS, {"     2", "     3"}, "0000000000003"},
        {"full, an input change", FULL, true, INPUT, {"     2"}, "0000003000003"},
        {"held, an input change", HELD, true, INPUT, {"     2"}, "0000003000003"},
        {"nothing refused, an input change", NONE, true, INPUT, {"     2"}, "0000003000003"},
        {"full, nothing set since", FULL, false, INPUT, {"     2"}, "0000000000002"},
        {"held, nothing set since", HELD, false, INPUT, {"     2"}, "0000000000002"},
    };
    fake.UseDoReply1(DoReply1);
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        FullHistorySt full;
        ASSERT_NO_FATAL_FAILURE(FillHistory(*this, 0x80000000ull, &full));
        // Room for two rows; full, the header counts as many as fit.
        const uint32_t first = full.rows - 2;
        ASSERT_TRUE(full.Count(c.refusal == FULL ? full.rows : first));
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.refusal == HELD) {
            held = CreateFileA(full.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        OneInputItem();
        BoxWatch watch;

        g_now = Date(2016, 3, 9, 10, 0, 0);
        ASSERT_EQ(VB_SetPackCountWithMode(2), 1);
        ASSERT_NO_FATAL_FAILURE(ReportLabels(fake, 2));
        g_now = Date(2016, 3, 9, 11, 0, 0);
        if (c.nextJob) {
            ASSERT_EQ(VB_SetPackCountWithMode(3), 1);
        }
        if (c.refusal == FULL) {
            ASSERT_TRUE(full.Count(first));
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        if (c.then == LABELS) {
            ASSERT_NO_FATAL_FAILURE(ReportLabels(fake, 3));
        } else {
            EXPECT_EQ(VB_SetInputData(0, nullptr), 1);
        }

        // Each row: its sequence number, quantity, time stamp and item.
        std::vector<std::string> got, want;
        for (const Row &r : full.RowsFrom(first))
            got.push_back(r.seq + " " + r.qty + " " + r.time + " " + r.item);
        const char *times[] = {"09-03-2016 10:00:00", "09-03-2016 11:00:00"};
        for (size_t r = 0; r < c.quantities.size(); r++)
            want.push_back("     " + std::to_string(r + 1) + " " + c.quantities[r] + " " + times[r] + " LOT-7");
        EXPECT_EQ(got, want);
        char slot[VB_MESSAGE_SLOT_SIZE];
        VB_GetMessageString(2, slot, sizeof slot);
        EXPECT_STREQ(slot, c.counts);
        EXPECT_EQ(watch.Seen().size(), c.refusal == NONE ? 0u : 1u) << Describe(watch);
        InputItemCount = 0;
    }
}

// Two jobs end while another program holds the history file (the operator
// is told once); once it is let go, the file has room for some of their
// rows. The rows that fit go in, in order; a row the file then refuses is
// news again, as after any row that went in, and the operator is told.
TEST_F(History, ARefusalAfterWaitingRowsWentInIsToldAgain)
{
    struct {
        const char *name;
        uint32_t room;   // rows the file takes once it is let go
        std::vector<std::string> quantities;
        size_t boxes;
    } cases[] = {
        {"room for neither", 0, {}, 1},
        {"room for the first", 1, {"     2"}, 2},
        {"room for both", 2, {"     2", "     1"}, 1},
    };
    fake.UseDoReply1(DoReply1);
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        FullHistorySt full;
        ASSERT_NO_FATAL_FAILURE(FillHistory(*this, 0x80000000ull, &full));
        ASSERT_TRUE(full.Count(full.rows - 2));   // room for two rows, until held
        HANDLE held = CreateFileA(full.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        OneInputItem();
        BoxWatch watch;

        ASSERT_EQ(VB_SetPackCountWithMode(2), 1);
        ASSERT_NO_FATAL_FAILURE(ReportLabels(fake, 2));
        ASSERT_EQ(VB_SetPackCountWithMode(1), 1);
        ASSERT_NO_FATAL_FAILURE(ReportLabels(fake, 1));
        ASSERT_EQ(watch.Seen().size(), 1u) << Describe(watch);
        CloseHandle(held);
        ASSERT_TRUE(full.Count(full.rows - c.room));
        EXPECT_EQ(VB_SetInputData(0, nullptr), 1);

        std::vector<std::string> got;
        for (const Row &r : full.RowsFrom(full.rows - c.room))
            got.push_back(r.qty);
        EXPECT_EQ(got, c.quantities);
        ASSERT_EQ(watch.Seen().size(), c.boxes) << Describe(watch);
        EXPECT_NE(watch.Seen().back().text.find(full.path), std::string::npos) << watch.Seen().back().text;
        InputItemCount = 0;
        ForgetWaitingHistoryRowsFnV();
    }
}

TEST_F(History, LinkedColumnsInSpecialMode)
{
    std::string def = dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(def, Definition(0)));
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), Ini());
    LoadHistoryDefFnV();
    ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    LinkItems(0, "C:\\F\\ZERO.FMT", {{"Item", "zero"}});
    LinkItems(1, "C:\\F\\ONE.FMT", {{"Other", "o"}, {"Item", "one"}});
    LinkItems(3, "C:\\F\\THREE.FMT", {{"Other", "t"}});
    for (int n : {0, 1, 3})
        MapHistoryItemsFnV(n);
    struct { int special; std::vector<int> disabled; const char *item, *fmt0, *fmt1; } cases[] = {
        {0, {}, "zero", "C:\\F\\ZERO.FM", "C:\\F\\ONE.FMT"},
        {1, {}, "", "C:\\F\\ZERO.FM", "C:\\F\\ONE.FMT"},           // labeller 3 did not name it
        {1, {3}, "", "C:\\F\\ZERO.FM", "C:\\F\\ONE.FMT"},          // labeller 2 is not disabled
        {1, {2, 3}, "one", "C:\\F\\ZERO.FM", "C:\\F\\ONE.FMT"},
        {1, {1, 2, 3}, "zero", "C:\\F\\ZERO.FM", ""},
        {1, {0, 1, 2, 3}, "zero", "", ""},                          // all disabled: labeller 0
    };
    int count = 0;
    for (auto &c : cases) {
        g_Engine.SpecialMode = c.special;
        for (auto &r : g_MacRecords)
            r.IsDisabled = 0;
        for (int n : c.disabled)
            g_MacRecords[n].IsDisabled = 1;
        HistoryPending = 1;
        WriteHistoryRowFnV(0);
        auto rows = Rows(Bytes(HistoryFilePath));
        ASSERT_EQ((int)rows.size(), ++count);
        EXPECT_EQ(rows.back().item, c.item) << count;
        EXPECT_EQ(rows.back().fmt0, c.fmt0) << count;
        EXPECT_EQ(rows.back().fmt1, c.fmt1) << count;
    }
    g_Engine.SpecialMode = 0;
}

// A run left (print mode exited) while a job is under way, then a new run:
// the job's row goes in as the run ends, with the labels it printed and the
// items of its format, and the new run's quantity writes no row of its own.
// Beside it: a job whose row went in when it ended gets no second row.
TEST_F(History, AJobUnderWayWhenTheRunEndsGetsItsRow)
{
    struct {
        const char *name;
        int quantity, printed;
    } cases[] = {
        {"four of ten printed", 10, 4},
        {"two of two printed", 2, 2},
    };
    std::string def = dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(def, Definition(0x38)));
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), Ini());
    fake.UseDoReply1(DoReply1);
    g_Engine.ControllerOffline = TRUE;
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoadHistoryDefFnV();
        LinkItems(0, "C:\\FORMATS\\LABEL.FMT", {{"Item", "LOT-7"}});
        MapHistoryItemsFnV(0);
        if (HistoryFilePath[0])
            DeleteFileA(HistoryFilePath);
        ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
        ASSERT_EQ(VB_SetPackCountWithMode(c.quantity), 1);
        ASSERT_NO_FATAL_FAILURE(ReportLabels(fake, c.printed));
        EXPECT_EQ(VB_ExitPrintMode(), 1);
        EXPECT_EQ(VB_EnterPrintMode(), 1);
        ASSERT_EQ(VB_SetPackCountWithMode(5), 1);

        std::vector<std::string> got;
        for (const Row &r : Rows(Bytes(HistoryFilePath)))
            got.push_back(r.seq + " " + r.qty + " " + r.item);
        char want[40];
        snprintf(want, sizeof want, "     1 %6d LOT-7", c.printed);
        EXPECT_EQ(got, std::vector<std::string>{want});
    }
    g_Engine.ControllerOffline = FALSE;
}

// The opens of one file made by this program, which has the engine's inner
// library linked in, while the watch lives.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const std::string &path)
        : path_(path), patch_(GetModuleHandleA(nullptr), "kernel32.dll", "CreateFileA", (void *)&Noting)
    {
        s_watch = this;
    }
    ~FileOpenWatch() { s_watch = nullptr; }
    bool ok() const { return patch_.ok(); }
    int opens = 0;

private:
    static HANDLE WINAPI Noting(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE from)
    {
        FileOpenWatch *w = s_watch;
        if (w && name && _stricmp(name, w->path_.c_str()) == 0)
            w->opens++;
        return w->patch_.original<decltype(&CreateFileA)>()(name, access, share, security, disposition, flags,
                                                              from);
    }
    static FileOpenWatch *s_watch;
    std::string path_;
    ImportPatch patch_;
};
FileOpenWatch *FileOpenWatch::s_watch = nullptr;

// A QvRes text whose %d is number, then two line breaks and the history
// file's path: a box of the history as the operator sees it.
std::string HistoryBoxText(UINT id, int number, const std::string &path)
{
    return ResText(id, number) + "\n\n" + path;
}

// More rows than may wait, refused by a history file another program holds:
// the operator is told of the refusal once and once that the rows past the
// limit are not kept. Let go, the file takes the rows that waited, all of
// them in one open, numbered in their order; a row after them goes in as
// any row does.
TEST_F(History, WaitingRowsHaveALimitAndGoInTogether)
{
    ASSERT_NO_FATAL_FAILURE(LinkedHistory("C:\\FORMATS\\LABEL.FMT", "LOT-7"));
    const std::string path = HistoryFilePath;
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    BoxWatch watch;
    for (int k = 0; k < HISTORY_WAITING_MAX + 2; k++) {
        HistoryPending = 1 + k % 3;
        WriteHistoryRowFnV(0);
    }
    CloseHandle(held);
    char refused[256];
    LoadStringFnI(IDS_QVE_HISTORY_WRITE, refused, sizeof refused);
    std::vector<std::string> told;
    for (const SeenBox &box : watch.seen)
        told.push_back(box.text.rfind(refused, 0) == 0 ? "refused" : box.text);
    EXPECT_EQ(told, (std::vector<std::string>{"refused",
                                              HistoryBoxText(IDS_QVE_HISTORY_LIMIT, HISTORY_WAITING_MAX, path)}));

    FileOpenWatch opened(path);
    ASSERT_TRUE(opened.ok()) << "no import of CreateFileA to watch";
    WriteHistoryRowFnV(0);
    EXPECT_EQ(opened.opens, 1);
    auto rows = Rows(Bytes(path));
    ASSERT_GE(rows.size(), (size_t)HISTORY_WAITING_MAX);
    EXPECT_EQ(rows.size(), (size_t)HISTORY_WAITING_MAX) << "rows past the limit were kept";
    for (size_t r = 0; r < HISTORY_WAITING_MAX; r++) {
        char want[16];
        snprintf(want, sizeof want, "%6d", (int)r + 1);
        ASSERT_EQ(rows[r].seq, want) << r;
        ASSERT_EQ(atoi(rows[r].qty.c_str()), (int)(1 + r % 3)) << r;
        ASSERT_EQ(rows[r].item, "LOT-7") << r;
    }
    size_t before = rows.size();
    HistoryPending = 2;
    WriteHistoryRowFnV(0);
    rows = Rows(Bytes(path));
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back().qty, "     2");
    EXPECT_EQ(watch.seen.size(), told.size()) << Describe(watch);
}

// A row that waits while the history definition changes goes into the
// file that takes it (the next day's, of the new definition) by the names
// of its columns: its quantity into the quantity column and its item into
// the item column, wherever they stand now, with its own time stamp.
TEST_F(History, AWaitingRowGoesIntoTheColumnsOfItsNames)
{
    ASSERT_NO_FATAL_FAILURE(LinkedHistory("C:\\FORMATS\\LABEL.FMT", "LOT-7"));
    HANDLE held = CreateFileA(HistoryFilePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    BoxWatch watch;
    HistoryPending = 2;
    WriteHistoryRowFnV(0);
    CloseHandle(held);

    // The definition now begins with the quantity and ends with the item.
    DbsBytes d;
    d.Add("Qty", 6, DBS_FK_QUANTITY).Add("Time", 19, DBS_FK_TIME_STAMP).Add("Seq", 6, DBS_FK_SEQUENCE).Add("Item", 8);
    d.Row("a row of the definition, never copied");
    std::string changed = d.Bytes();
    PutU32(changed, 148, 0x38);
    ASSERT_TRUE(WriteBytes(HistoryDefPath, changed));
    LoadHistoryDefFnV();
    g_now = Date(2016, 3, 10, 8, 0, 0);
    ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    EXPECT_EQ(std::string(HistoryFilePath), dir.file("HIST20160310.hdt"));
    WriteHistoryRowFnV(0);

    std::string file = Bytes(HistoryFilePath);
    ASSERT_EQ(GetU32(file, 76), 1u);
    std::string row = file.substr(2272 + 4 * 656, 39);
    auto cell = [&](size_t at, size_t length) { return std::string(row.c_str() + at, strnlen(row.c_str() + at, length)); };
    EXPECT_EQ(cell(0, 6), "     2");
    EXPECT_EQ(cell(6, 19), "09-03-2016 10:11:12");
    EXPECT_EQ(cell(25, 6), "     1");
    EXPECT_EQ(cell(31, 8), "LOT-7");
    EXPECT_EQ(watch.seen.size(), 1u) << Describe(watch);
}

// Jobs of formats the engine loads (the stand-in driver bound, labeller 0
// open), in a run of print mode: labels asked for (queued as a print
// request queues them), reported by the driver, and the history rows they
// give, each as "quantity item".
class HistoryJobs : public History {
public:
    void SetUp() override
    {
        History::SetUp();
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        g_MacRecords[0].IsOpen = 1;
        g_Engine.ControllerOffline = TRUE;
        fake.UseDoReply1(DoReply1);
        def = dir.file("HIST.DBS");
        ASSERT_TRUE(WriteBytes(def, Definition(0x38)));
        WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), Ini());
        ASSERT_EQ(VB_EnterPrintMode(), 1);
        a = Format("A.FHD", "A-LOT", false);
        b = Format("B.FHD", "B-LOT", true);
    }
    void TearDown() override
    {
        ResetPrintStateFnI();
        for (int n = 0; n < ENGINE_LABELLERS; n++)
            CloseLabellerFmtFnV(n);
        ClearInputItemsFnV();
        FmtListCount = 0;
        g_Engine.CondFlags = 0;
        ForgetWaitingHistoryRowsFnV();
        UnbindPrinterDriverFnBL(&g_Driver);
        History::TearDown();
    }
    // A format whose item 0 is the text lot, with the link item "Item"
    // taking it: at index 1, or at index 2 after a text of its own.
    std::string Format(const char *name, const std::string &lot, bool otherFirst)
    {
        FmtBytes f = LoadableLabel();
        f.items.clear();
        f.data.clear();
        f.Item(ITEM_KIND_TEXT, std::string(TEXT_ITEM_SIZE, '\0') + lot + std::string(1, '\0'));
        PutU16(f.items.back(), 4, 8);
        if (otherFirst) {
            f.Item(ITEM_KIND_TEXT, std::string(TEXT_ITEM_SIZE, '\0') + "OTHER" + std::string(1, '\0'));
            PutU16(f.items.back(), 4, 8);
        }
        std::string link(2 + 32, '\0');
        PutU16(link, 0, 1);   // item 1 (0 counted from 1)
        link.replace(2, 4, "Item");
        f.Item(ITEM_KIND_LINK | ITEM_SRC_ITEM, link, 0);
        PutU16(f.items.back(), 4, 8);
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, f.Bytes()));
        return path;
    }
    // Format A opened on labeller 0, its history file new (no rows yet).
    void OpenA(const BoxWatch &watch)
    {
        ASSERT_EQ(VB_OpenFmtFile(0, a.c_str()), 1) << Describe(watch);
        DeleteFileA(HistoryFilePath);
        ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    }
    // A job of n labels (0: counted up).
    static void Job(int n) { ASSERT_EQ(VB_SetPackCountWithMode(n), 1); }
    // n labels asked for on labeller 0.
    static void Ask(int n)
    {
        for (int k = 0; k < n; k++)
            ASSERT_TRUE(PushFirstPrinterFnBL(0));
    }
    // n labels reported printed by labeller 0.
    void Report(int n)
    {
        for (int k = 0; k < n; k++) {
            PrintedInfoSt info = {'0', '0', 0, {'0', '0', '0', '0'}, 0};
            ASSERT_EQ(fake.CallDoReply1(&info), 1);
        }
    }
    static std::vector<std::string> RowsOf(const std::string &path)
    {
        std::vector<std::string> got;
        for (const Row &r : Rows(Bytes(path)))
            got.push_back(std::to_string(atoi(r.qty.c_str())) + " " + r.item);
        return got;
    }
    std::string def, a, b;
};

// Every label reported printed is in one history row, with the items it
// was printed with, and no row is of 0 labels or fewer. A job of three
// whose third label is on its way (asked for, not yet reported) when print
// mode is left: the late label is in a row of its own, whether it is
// reported before or after the format is closed, and whether a run follows
// at once; reported after the close, as the front end's leaving goes on to
// unload the engine, it has its row as it is reported. Late labels reported
// while the next job's labels are on their way leave that job's row whole.
// Beside them: a job reported whole before the leaving has one
// row; a late label whose print state was reset (given up) is in none; a
// label on its way when a new quantity is set goes into a row of its own,
// not the new job's. Labels counted up and then made the quantity still to
// print (VB_SetPackCountMode) stay the job's, at its end and when it is cut
// short by a new quantity.
TEST_F(HistoryJobs, EachLabelIsInOneRowOfItsJob)
{
    BoxWatch watch;
    struct {
        const char *name;
        std::function<void()> steps;
        std::vector<std::string> rows;
    } cases[] = {
        {"reported after the leaving, then the format closed",
         [&] { Job(3); Ask(3); Report(2); VB_ExitPrintMode(); Report(1); VB_CloseFmtFile(0); },
         {"2 A-LOT", "1 A-LOT"}},
        {"the format closed before the label is reported, nothing after it",
         [&] { Job(3); Ask(3); Report(2); VB_ExitPrintMode(); VB_CloseFmtFile(0); Report(1); },
         {"2 A-LOT", "1 A-LOT"}},
        {"two late labels reported while the next job's are on their way",
         [&] { Job(0); Ask(3); Report(1); VB_ExitPrintMode(); VB_EnterPrintMode(); Job(0); Ask(2); Report(4); VB_CloseFmtFile(0); },
         {"1 A-LOT", "1 A-LOT", "1 A-LOT", "2 A-LOT"}},
        {"the format closed before the label is reported, then a run",
         [&] { Job(3); Ask(3); Report(2); VB_ExitPrintMode(); VB_CloseFmtFile(0); Report(1); VB_EnterPrintMode(); },
         {"2 A-LOT", "1 A-LOT"}},
        {"reported after the leaving, a run at once and a job of two",
         [&] { Job(3); Ask(3); Report(2); VB_ExitPrintMode(); Report(1); VB_EnterPrintMode(); Job(2); Ask(2); Report(2); },
         {"2 A-LOT", "1 A-LOT", "2 A-LOT"}},
        {"a run entered before the late label, then a job of two",
         [&] { Job(3); Ask(3); Report(2); VB_ExitPrintMode(); VB_EnterPrintMode(); Report(1); Job(2); Ask(2); Report(2); },
         {"2 A-LOT", "1 A-LOT", "2 A-LOT"}},
        {"reported whole before the leaving",
         [&] { Job(3); Ask(3); Report(3); VB_ExitPrintMode(); VB_CloseFmtFile(0); },
         {"3 A-LOT"}},
        {"given up by a reset of the print state",
         [&] { Job(3); Ask(3); Report(2); VB_ExitPrintMode(); VB_ClearFlag(2, 0, nullptr, 0); Report(1); VB_CloseFmtFile(0); },
         {"2 A-LOT"}},
        {"a new quantity while a label is on its way",
         [&] { Job(3); Ask(2); Report(1); Job(2); Report(1); Ask(1); Report(1); },
         {"1 A-LOT", "1 A-LOT", "1 A-LOT"}},
        {"counted up, made a quantity and printed to its end",
         [&] { Job(0); Ask(3); Report(3); VB_SetPackCountMode(); Ask(3); Report(3); },
         {"6 A-LOT"}},
        {"counted up, made a quantity and cut short",
         [&] { Job(0); Ask(3); Report(3); VB_SetPackCountMode(); Ask(1); Report(1); Job(5); },
         {"4 A-LOT"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenA(watch));
        c.steps();
        EXPECT_EQ(RowsOf(HistoryFilePath), c.rows);
        EXPECT_EQ(QueuedLabelsFnI(), 0);
        VB_CloseFmtFile(0);
        ASSERT_EQ(VB_EnterPrintMode(), 1);
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// A format opened over the one a job prints with: the job under way gets
// its row with its format's item before the new format replaces it, and
// the rows after it take the new format's item of the column's name (B has
// another item at A's index), whether B comes alone or from a format list.
// Beside it: a job that ended before the open has its row already, and the
// open adds none.
TEST_F(HistoryJobs, AFormatOpenedOverAnotherTakesItsOwnItems)
{
    const std::string list = dir.file("LIST.DBS");
    ASSERT_TRUE(WriteBytes(list, FormatListBytes(1, {b})));
    BoxWatch watch;
    struct {
        const char *name;
        int printed;   // of A's job of three when B is opened
        bool fromList;
        std::vector<std::string> rowsA, rowsB;   // in the file of A's open, and of B's
    } cases[] = {
        {"B alone, A's job ended", 3, false, {"3 A-LOT", "1 B-LOT"}, {}},
        {"B alone, A's job under way", 2, false, {"2 A-LOT", "1 B-LOT"}, {}},
        {"B from a format list, A's job under way", 2, true, {"2 A-LOT"}, {"1 B-LOT"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_Engine.CondFlags = 0;
        ASSERT_NO_FATAL_FAILURE(OpenA(watch));
        const std::string fileA = HistoryFilePath;
        Job(3);
        Ask(c.printed);
        Report(c.printed);
        if (c.fromList) {
            ASSERT_EQ(VB_OpenDbsFile(list.c_str()), 1) << Describe(watch);
            DeleteFileA(HistoryFilePath);
            ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
        } else {
            ASSERT_EQ(VB_OpenFmtFile(0, b.c_str()), 1) << Describe(watch);
        }
        const std::string fileB = HistoryFilePath;
        Job(1);
        Ask(1);
        Report(1);
        EXPECT_EQ(RowsOf(fileA), c.rowsA);
        if (fileB != fileA) {
            EXPECT_EQ(RowsOf(fileB), c.rowsB);
        }
        VB_CloseFmtFile(0);
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// A format opened on another labeller while a job is under way: the job's
// labels so far get their row first, naming only the formats they were
// printed with, whether the new format replaces the job's counts (its
// quantity item gives the print number again: five more to print) or
// keeps them (three left of five).
TEST_F(HistoryJobs, AFormatOpenedBesideARunningJobGivesItsLabelsTheirRowFirst)
{
    FmtBytes f = LoadableLabel();
    f.Item(ITEM_KIND_QUANTITY, std::string(TEXT_ITEM_SIZE, '\0'));
    PutU16(f.items.back(), 4, 6);
    const std::string quantity = dir.file("Q.FHD");
    ASSERT_TRUE(WriteBytes(quantity, f.Bytes()));
    g_MacRecords[1].IsOpen = 1;
    BoxWatch watch;
    struct {
        const char *name;
        std::string format;   // opened on labeller 1
        int left;             // labels to print after the open
        std::vector<std::string> rows;   // "quantity item", and labeller 1's format when the row names one
    } cases[] = {
        {"a quantity item", quantity, 5, {"2 A-LOT", "5 A-LOT +1"}},
        {"no quantity item", b, 3, {"2 A-LOT", "3 A-LOT +1"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenA(watch));
        Job(5);
        Ask(2);
        Report(2);
        ASSERT_EQ(VB_OpenFmtFile(1, c.format.c_str()), 1) << Describe(watch);
        Ask(c.left);
        Report(c.left);
        std::vector<std::string> got;
        for (const Row &r : Rows(Bytes(HistoryFilePath)))
            got.push_back(std::to_string(atoi(r.qty.c_str())) + " " + r.item + (r.fmt1.empty() ? "" : " +1"));
        EXPECT_EQ(got, c.rows);
        EXPECT_EQ(QueuedLabelsFnI(), 0);
        VB_CloseFmtFile(1);
        VB_CloseFmtFile(0);
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// In special mode, where labeller 0 prints and labeller 1 rests (disabled),
// a format opened on the resting labeller changes nothing of the job under
// way: no row is made for it there, and the job's five labels end in one
// row of its own item. Beside it: a format opened over the printing
// labeller's gives the job's labels so far their row first, and the labels
// after it are the new format's.
TEST_F(HistoryJobs, InSpecialModeOnlyAFormatOpenedOnThePrintingLabellerEndsItsJob)
{
    BoxWatch watch;
    struct {
        const char *name;
        int labeller;   // where B is opened after two labels of five
        std::vector<std::string> rows;
    } cases[] = {
        {"B on the resting labeller", 1, {"5 A-LOT"}},
        {"B over the printing labeller's A", 0, {"2 A-LOT", "3 B-LOT"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Labeller 0 the only one enabled, as the special mode's choice of
        // a labeller leaves the line.
        g_Engine.SpecialMode = 1;
        g_MacRecords[1].IsOpen = 1;
        for (int n = 1; n < ENGINE_LABELLERS; n++)
            g_MacRecords[n].IsDisabled = 1;
        ASSERT_NO_FATAL_FAILURE(OpenA(watch));
        ASSERT_EQ(GetFirstEnabledMacFnI(), 0);
        Job(5);
        Ask(2);
        Report(2);
        ASSERT_EQ(VB_OpenFmtFile(c.labeller, b.c_str()), 1) << Describe(watch);
        Ask(3);
        Report(3);
        EXPECT_EQ(RowsOf(HistoryFilePath), c.rows);
        EXPECT_EQ(QueuedLabelsFnI(), 0);
        VB_CloseFmtFile(1);
        VB_CloseFmtFile(0);
        for (int n = 1; n < ENGINE_LABELLERS; n++)
            g_MacRecords[n].IsDisabled = 0;
        g_Engine.SpecialMode = 0;
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// Two jobs end while another program holds the history file: as print
// mode is left, the operator is told how many rows could not be recorded
// in it. The rows still wait: let go, the file takes them at the next
// occasion (a new run), each with its own time stamp. Beside it: a file
// that takes the rows, and nothing is told at the leaving.
TEST_F(HistoryJobs, RowsStillWaitingWhenARunEndsAreTold)
{
    struct {
        const char *name;
        bool held;
    } cases[] = {{"the file held", true}, {"the file free", false}};
    char refused[256];
    LoadStringFnI(IDS_QVE_HISTORY_WRITE, refused, sizeof refused);
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        BoxWatch watch;
        ASSERT_NO_FATAL_FAILURE(OpenA(watch));
        const std::string path = HistoryFilePath;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held) {
            held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        for (int hour : {10, 11}) {
            g_now = Date(2016, 3, 9, hour, 0, 0);
            Job(1);
            Ask(1);
            Report(1);
        }
        EXPECT_EQ(VB_ExitPrintMode(), 1);
        if (c.held) {
            ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
            EXPECT_EQ(watch.seen[0].text.rfind(refused, 0), 0u) << watch.seen[0].text;
            EXPECT_EQ(watch.seen[1].text, HistoryBoxText(IDS_QVE_HISTORY_UNRECORDED, 2, path));
            CloseHandle(held);
        } else {
            EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        }
        g_now = Date(2016, 3, 9, 12, 0, 0);
        ASSERT_EQ(VB_EnterPrintMode(), 1);
        std::vector<std::string> got;
        for (const Row &r : Rows(Bytes(path)))
            got.push_back(r.seq + " " + r.qty + " " + r.time + " " + r.item);
        EXPECT_EQ(got, (std::vector<std::string>{"     1      1 09-03-2016 10:00:00 A-LOT",
                                                 "     2      1 09-03-2016 11:00:00 A-LOT"}));
        VB_CloseFmtFile(0);
    }
}

// A label on its way at the leaving of print mode has its row made when it
// is reported, after the leaving: when the file refuses that row, no later
// leaving will count it, so the rows that wait are told at once. Beside it:
// the rows that wait at the leaving are told there once, not again.
TEST_F(HistoryJobs, ALateRowThatWaitsAfterTheLeavingIsTold)
{
    char refused[256];
    LoadStringFnI(IDS_QVE_HISTORY_WRITE, refused, sizeof refused);
    BoxWatch watch;
    ASSERT_NO_FATAL_FAILURE(OpenA(watch));
    const std::string path = HistoryFilePath;
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Job(3);
    Ask(3);
    Report(2);
    EXPECT_EQ(VB_ExitPrintMode(), 1);
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text.rfind(refused, 0), 0u) << watch.seen[0].text;
    EXPECT_EQ(watch.seen[1].text, HistoryBoxText(IDS_QVE_HISTORY_UNRECORDED, 1, path));
    Report(1);
    ASSERT_EQ(watch.seen.size(), 3u) << Describe(watch);
    EXPECT_EQ(watch.seen[2].text, HistoryBoxText(IDS_QVE_HISTORY_UNRECORDED, 2, path));
    CloseHandle(held);
    VB_CloseFmtFile(0);
    EXPECT_EQ(watch.seen.size(), 3u) << Describe(watch);
    EXPECT_EQ(RowsOf(path), (std::vector<std::string>{"2 A-LOT", "1 A-LOT"}));
    ASSERT_EQ(VB_EnterPrintMode(), 1);
}

} // namespace
