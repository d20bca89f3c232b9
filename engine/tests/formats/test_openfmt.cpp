// Opening formats and format lists through the front end's open calls: the
// list rule, the labellers a list serves and their default format, the size
// warning, the database check, and what the front end is told.
#include "host.h"
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "frontdata.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "filebytes.h"
#include "history.h"
#include "inputs.h"
#include "itembody.h"
#include "fmtfixture.h"
#include "labellers.h"
#include "labellersres.h"
#include "macrec.h"
#include "openfmt.h"
#include "openfixture.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

const std::vector<int> kOpenIds = {IDS_QVE_FMT_SIZE_WARNING, IDS_QVE_LIST_NO_LABELLER, IDS_QVE_DBS_NAMES_DIFFER,
                                   IDS_QVE_FMT_BROKEN, IDS_QVE_FMT_LOAD_FAILED};

class OpenFmt : public LabellersOpening {
protected:
    // A loadable label of width x length tenths of a millimetre whose first
    // database slot names db.
    std::string Format(const std::string &name, unsigned width = 400, const std::string &db = "",
                       const std::string &input = "")
    {
        FmtBytes f = LoadableLabel(width, db);
        // A column item of no database slot: typed in by the operator.
        if (!input.empty())
            f.Item(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, std::string(TEXT_ITEM_SIZE, '\0') + input + std::string(1, '\0'));
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, f.Bytes()));
        return path;
    }
    // A format list serving labellers: one format-name column per labeller,
    // the names of labellers 0 to 2 in the header.
    std::string List(const std::string &name, int served, const std::vector<std::string> &names)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, FormatListBytes(served, names)));
        return path;
    }
    static std::string Loaded(int n)
    {
        return IsMacLoadedFnBL(n) ? std::string(g_MacRecords[n].FmtPath) : std::string();
    }

    ScratchDir dir{"openfmt"};
};

TEST_F(OpenFmt, SingleFormatsLeaveListMode)
{
    std::string upper = Format("A.FMT"), lower = Format("b.fmt"), other = Format("c.fhd", 400, "", "price");
    // A path of 255 bytes, the longest a labeller keeps.
    std::string longest = Format(std::string(255 - dir.file(".fhd").size(), 'L') + ".fhd");
    ASSERT_EQ(longest.size(), 255u);
    VB_SetBarCodeCheckFnV(0, 1, 1);   // labeller 0 checks with a scanner
    struct { const char *what; uint32_t cond; std::string path; int labeller; const char *scanner; } cases[] = {
        {".FMT in a list", COND_FORMAT_LIST, upper, 0, "SetMacnoForScanner(1)"},
        {".fmt in a list", COND_FORMAT_LIST, lower, 1, "SetMacnoForScanner()"},
        {"a path of 255 bytes outside a list", 0, longest, 0, "SetMacnoForScanner(1)"},
        {"another name outside a list", 0, other, 0, "SetMacnoForScanner(1)"},
    };
    for (auto &c : cases) {
        g_Engine.CondFlags = c.cond;
        fake.ClearCalls();
        BoxWatch watch;
        EXPECT_EQ(OpenFormatListFnSW(c.labeller, c.path.c_str(), 0), 0) << c.what << Describe(watch);
        EXPECT_EQ(g_Engine.CondFlags & COND_FORMAT_LIST, 0u) << c.what;
        EXPECT_EQ(Loaded(c.labeller), c.path) << c.what;
        EXPECT_EQ(fake.CallsOf("SetMacnoForScanner"), std::vector<std::string>{c.scanner}) << c.what;
    }

    // The front end's open: list mode off, the labeller's first label, its
    // open told to the front end.
    g_Engine.CondFlags = COND_FORMAT_LIST;
    notify.reached.clear();
    BoxWatch watch;
    EXPECT_EQ(VB_OpenFmtFile(2, other.c_str()), 1) << Describe(watch);
    EXPECT_EQ(g_Engine.CondFlags & COND_FORMAT_LIST, 0u);
    EXPECT_EQ(Loaded(2), other);
    std::vector<std::string> texts = notify.Texts();
    auto opened = std::find(texts.begin(), texts.end(), "02040");
    ASSERT_TRUE(opened != texts.end() && opened + 1 != texts.end()) << testing::PrintToString(texts);
    EXPECT_EQ(opened[1].substr(0, 4), "0224") << testing::PrintToString(texts);

    // Its input item is offered for typing.
    ASSERT_EQ(InputItemCount, 1);
    EXPECT_NE(std::string(InputItemTable[0].szName).find("price"), std::string::npos) << InputItemTable[0].szName;
    EXPECT_EQ(InputItemTable[0].dwFlags & INPUT_HOLDERS, 1u << 2);

    // No name opens nothing; a file that is not there leaves the labeller
    // the format it had.
    EXPECT_EQ(OpenFmtFileFnSW(0, "", 0, 1), 0xFFFF);
    EXPECT_EQ(VB_OpenFmtFile(0, dir.file("none.fhd").c_str()), 0);
    EXPECT_EQ(Loaded(0), other);
}

TEST_F(OpenFmt, ListsServeTheirLabellersWithTheDefaultFormat)
{
    std::string a = Format("a.fhd"), b = Format("b.fhd"), c = Format("c.fhd"), def = Format("def.fhd");
    WritePrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", def.c_str(), ZOLGetIniFileName());
    std::string missing = dir.file("missing.fhd");
    struct {
        const char *what;
        int served;
        std::vector<std::string> names;
        uint16_t result;
        std::vector<std::string> loaded;   // labellers 0 to 3
        std::vector<int> ids;
    } cases[] = {
        {"one", 1, {a, b, c}, 0, {a, "", "", ""}, {}},
        {"two, the second unnamed", 2, {a, "", c}, 0, {a, def, "", ""}, {}},
        {"four: labeller 3 the default", 4, {a, b, c}, 0, {a, b, c, def}, {}},
        {"a listed format missing", 3, {a, missing, c}, 0, {a, "", c, ""}, {-1}},
        {"no format column", 0, {a, b, c}, 0xFFFF, {"", "", "", ""}, {IDS_QVE_LIST_NO_LABELLER}},
    };
    for (auto &cs : cases) {
        std::string list = List("list.dbs", cs.served, cs.names);
        g_Engine.CondFlags = COND_FORMAT_LIST;
        BoxWatch watch;
        EXPECT_EQ(OpenFormatListFnSW(-1, list.c_str(), 0), cs.result) << cs.what;
        std::vector<int> ids = MessageIds(watch, kOpenIds);
        if (!cs.ids.empty() && cs.ids[0] == -1) {
            EXPECT_FALSE(ids.empty()) << cs.what;
        } else {
            EXPECT_EQ(ids, cs.ids) << cs.what << Describe(watch);
        }
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            EXPECT_EQ(Loaded(n), cs.loaded[n]) << cs.what << " labeller " << n;
            // A listed format reads the list as its first database.
            if (!cs.loaded[n].empty()) {
                EXPECT_EQ(std::string(g_MacRecords[n].Header.szDbsFile[0]), list) << cs.what << " labeller " << n;
            }
        }
        EXPECT_EQ(FmtListCount, cs.served) << cs.what;
    }
}

TEST_F(OpenFmt, OpeningAListPreparesEveryLabellerServed)
{
    std::string a = Format("a.fhd"), b = Format("b.fhd");
    std::string list = List("prices.dbs", 2, {a, b});
    // A history definition: the day's file is named after the list.
    DbsBytes def;
    def.Add("CODE", 8);
    ASSERT_TRUE(WriteBytes(dir.file("hist.dbs"), def.Bytes()));
    CopyTextCutFnV(HistoryDefPath, sizeof HistoryDefPath, dir.file("hist.dbs").c_str());
    notify.reached.clear();
    BoxWatch watch;
    EXPECT_EQ(VB_OpenDbsFile(list.c_str()), 1) << Describe(watch);
    EXPECT_EQ(Loaded(0), a);
    EXPECT_EQ(Loaded(1), b);
    EXPECT_EQ(std::string(FmtListDbsPath), list);
    EXPECT_EQ(std::string(HistoryFilePath), dir.file("priceshist.hdt"));
    EXPECT_TRUE(FileExists(dir.file("priceshist.hdt")));
    // Told in order: the list opened, then each labeller served.
    std::vector<std::string> texts = notify.Texts();
    std::vector<std::string> told;
    for (auto &t : texts)
        if (t == "00210" || t.compare(2, 3, "040") == 0)
            told.push_back(t);
    EXPECT_EQ(told, (std::vector<std::string>{"00210", "00040", "01040"})) << testing::PrintToString(texts);
    // Each labeller served is drawn and previewed whole, and left to redraw
    // only the items that change from then on.
    for (int n : {0, 1}) {
        EXPECT_TRUE(g_MacRecords[n].PreviewFile[0] && FileExists(g_MacRecords[n].PreviewFile)) << n;
        EXPECT_EQ(g_MacRecords[n].PartialMode, 1u) << n;
    }

    // The second labeller's external data cannot be exported: its format
    // is closed, the first stays prepared, and the open fails.
    std::string slot = std::string("[NoSuchSource] goods") + '\0' + "user" + std::string(16, '\0') + "pa\"ss";
    std::string bad = Format("bad.fhd");
    std::string bytes;
    ASSERT_TRUE(ReadBytes(bad, &bytes));
    bytes.replace(344, slot.size(), slot);
    ASSERT_TRUE(WriteBytes(bad, bytes));
    list = List("prices.dbs", 2, {a, bad});
    BoxWatch refused;
    EXPECT_EQ(VB_OpenDbsFile(list.c_str()), 0);
    EXPECT_EQ(MessageIds(refused, {IDS_QVE_EXT_PARAM_REFUSED}), std::vector<int>{IDS_QVE_EXT_PARAM_REFUSED})
        << Describe(refused);
    EXPECT_EQ(Loaded(0), a);
    EXPECT_EQ(Loaded(1), "");
}

TEST_F(OpenFmt, OpenLabellersMustNameTheSameDatabases)
{
    ScratchDir dbs("openfmtdb");
    DbsBytes db;
    db.Add("CODE", 8);
    ASSERT_TRUE(WriteBytes(dbs.file("x.dbs"), db.Bytes()));
    ASSERT_TRUE(WriteBytes(dbs.file("y.dbs"), db.Bytes()));
    std::string x = Format("x.fhd", 400, dbs.file("x.dbs")), y = Format("y.fhd", 400, dbs.file("y.dbs"));
    std::string x2 = Format("x2.fhd", 400, dbs.file("x.dbs"));
    ASSERT_EQ(VB_OpenFmtFile(0, x.c_str()), 1);
    struct { const char *what; std::string path; int result; std::vector<int> ids; } cases[] = {
        {"another database", y, 0, {IDS_QVE_DBS_NAMES_DIFFER}},
        {"the same database", x2, 1, {}},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        EXPECT_EQ(VB_OpenFmtFile(1, c.path.c_str()), c.result) << c.what;
        EXPECT_EQ(MessageIds(watch, kOpenIds), c.ids) << c.what << Describe(watch);
        EXPECT_EQ(Loaded(1), c.result ? c.path : "") << c.what;
        EXPECT_EQ(Loaded(0), x) << c.what;
    }
}

// The picture files in the engine's temporary folder, by name.
static std::vector<std::string> PictureFilesThere()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    std::string folder = std::string(GetTempPathFnPUB()) + "\\";
    HANDLE find = FindFirstFileA((folder + "BMR*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(folder + found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// A format with an embedded picture opened over labeller 0's format, with
// each allocation of the open failing in turn, with the size check asked
// for (the new format is read into a record of its own for it) and not
// (the format is read into a record of its own before it replaces the
// labeller's): an open that fails leaves no handle on the new format's
// file and none of its picture files; the labeller keeps its format. (The
// two formats are of one size: the size warning's box would come while the
// open still has allocations to fail.)
TEST_F(OpenFmt, AnOpenThatFailsLeavesNothingOfTheNewFormat)
{
    FmtBytes f = LoadableLabel(400);
    std::string picture(IMAGE_ITEM_SIZE + MAX_PATH, '\0');
    picture[0] = IMF_EMBEDDED;
    PutText(picture, IMAGE_AT_PATH, "designer.bmp");
    f.Item(ITEM_KIND_IMAGE, picture);
    f.pictures = {std::string("BM") + std::string(60, 'x')};
    const std::string pictured = dir.file("pictured.fhd"), plain = Format("plain.fhd", 400);
    ASSERT_TRUE(WriteBytes(pictured, f.Bytes()));
    for (const char *ask : {"1", "0"}) {
        WritePrivateProfileStringA("System Data", "AskWhenFmtChange", ask, ZOLGetIniFileName());
        std::vector<std::string> there;
        BoxWatch watch;
        SweepEngineAllocationsFnV(
            std::string("VB_OpenFmtFile, size check asked ") + ask,
            [&] {
                ASSERT_EQ(VB_OpenFmtFile(0, plain.c_str()), 1) << Describe(watch);
                there = PictureFilesThere();
            },
            [&] { VB_OpenFmtFile(0, pictured.c_str()); },
            [&](bool failed) {
                HANDLE h = CreateFileA(pictured.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
                EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the new format's file left open";
                if (h != INVALID_HANDLE_VALUE)
                    CloseHandle(h);
                std::vector<std::string> kept = there;
                if (!failed || Loaded(0) == pictured) {
                    EXPECT_EQ(Loaded(0), pictured);
                    kept.insert(kept.end(), g_MacRecords[0].PictureFiles.begin(),
                                g_MacRecords[0].PictureFiles.end());
                    std::sort(kept.begin(), kept.end());
                } else {
                    EXPECT_EQ(Loaded(0), plain) << "the labeller's format not kept";
                }
                EXPECT_EQ(PictureFilesThere(), kept) << "picture files of the new format left";
                watch.seen.clear();
            });
    }
}

TEST_F(OpenFmt, SizeWarningOnlyWhenAskedAndSomethingIsLoaded)
{
    std::string narrow = Format("narrow.fhd", 400), wide = Format("wide.fhd", 500);
    struct { const char *what; const char *ask; bool loadedBefore; std::vector<int> ids; } cases[] = {
        {"not asked", "0", true, {}},
        {"asked, nothing loaded", "1", false, {}},
        {"asked, another size loaded", "1", true, {IDS_QVE_FMT_SIZE_WARNING}},
    };
    for (auto &c : cases) {
        CloseLabellerFmtFnV(0);
        WritePrivateProfileStringA("System Data", "AskWhenFmtChange", c.ask, ZOLGetIniFileName());
        if (c.loadedBefore) {
            ASSERT_EQ(VB_OpenFmtFile(0, narrow.c_str()), 1) << c.what;
        }
        BoxWatch watch;
        EXPECT_EQ(VB_OpenFmtFile(0, wide.c_str()), 1) << c.what;
        EXPECT_EQ(MessageIds(watch, kOpenIds), c.ids) << c.what << Describe(watch);
        // The warning names the new size.
        if (!c.ids.empty()) {
            EXPECT_NE(watch.seen[0].text.find("50.0"), std::string::npos) << watch.seen[0].text;
        }
        EXPECT_EQ(Loaded(0), wide) << c.what;
    }
}

}  // namespace
