// External data of the database slots and linked record files: the join
// statement, the post-fill, and refreshes that must leave a file alone.
#include "host.h"
#include <algorithm>
#include "dblink.h"
#include "dbops.h"
#include "engine.h"
#include "engineres.h"
#include "labellersres.h"
#include "extdata.h"
#include "fmtfixture.h"
#include "odbcfixture.h"
#include "testutil.h"
#include "tqlib.h"
#include "tqzoodbc.h"

namespace {

const std::vector<int> kExtIds = {IDS_QVE_GENERAL,      IDS_QVE_DBS_FILE_BROKEN, IDS_QVE_NO_DBS_NAME,
                                  IDS_QVE_SQL_TOO_LONG, IDS_QVE_EXT_PARAM_REFUSED, IDS_QVE_DBS_NAMES_DIFFER};

// A field of a linked file: its own name, width and kind, and where its
// values come from (table empty: the header's).
struct LinkedField {
    std::string name;
    long length;
    unsigned kind;
    std::string sourceTable, sourceColumn;
};

// A record file linked to a data source, built byte by byte at the offsets
// of the layout: data source at 416, user id 28, password 48, link flags 68,
// default table 448, conditions of 128 bytes from 480; per field the source
// table at 44 and the source column at 76.
struct LinkedDbs {
    std::string source = "SRC", userId, password, table = "T";
    unsigned flags = DBS_LF_REFRESH;
    std::vector<std::string> conditions;
    std::vector<LinkedField> fields;
    std::vector<std::string> rows;

    std::string Bytes() const
    {
        DbsBytes db;
        for (auto &f : fields)
            db.Add(f.name, f.length, f.kind);
        for (auto &r : rows)
            db.Row(r);
        std::string b = db.Bytes();
        PutText(b, 416, source);
        PutText(b, 28, userId);
        PutText(b, 48, password);
        PutU32(b, 68, flags);
        PutText(b, 448, table);
        for (size_t c = 0; c < conditions.size(); c++)
            PutText(b, 480 + 128 * c, conditions[c]);
        for (size_t i = 0; i < fields.size(); i++) {
            PutText(b, DBS_HEADER_SIZE + DBS_FIELD_SIZE * i + 44, fields[i].sourceTable);
            PutText(b, DBS_HEADER_SIZE + DBS_FIELD_SIZE * i + 76, fields[i].sourceColumn);
        }
        return b;
    }
    // The header and fields as the engine reads them.
    void Records(DbsHeaderSt *h, std::vector<DbsFieldSt> *f) const
    {
        std::string b = Bytes();
        memcpy(h, b.data(), sizeof *h);
        f->resize(fields.size());
        if (!fields.empty())
            memcpy(f->data(), b.data() + DBS_HEADER_SIZE, fields.size() * DBS_FIELD_SIZE);
    }
};

std::string Sql(const LinkedDbs &db, size_t size = EXTDATA_SQL_SIZE, int16_t *result = nullptr, char quote = '"')
{
    DbsHeaderSt h;
    std::vector<DbsFieldSt> f;
    db.Records(&h, &f);
    std::vector<char> out(size + 1, 'x');
    int16_t r = BuildJoinSqlFnSW(h, f.data(), quote, out.data(), size);
    if (result)
        *result = r;
    if (r == 0)
        return out.data();
    // A failure writes no statement.
    return "(" + std::to_string(r) + ")" + (strncmp(out.data(), "select", 6) == 0 ? " written" : "");
}

// The names of the files in a folder.
std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExtData, JoinStatementOfALinkedFile)
{
    LinkedDbs twoTables;
    twoTables.table = "A";
    twoTables.conditions = {"A.k=B.k", "B.z>0"};
    twoTables.fields = {{"X", 8, 1, "", "x"}, {"Y", 8, 1, "A", "y"}, {"Q", 2, 10, "", ""}, {"Z", 8, 1, "B", "z"}};

    LinkedDbs oneTable;
    oneTable.fields = {{"A", 8, 1, "", "a [20B,TEXT]"}, {"B", 8, 1, "", "b"}};

    // Columns, the source's own names, are always quoted; tables, typed by a
    // person, only where SQL would misread them bare, owner and table each
    // on its own; the file's own conditions go in as they stand, and the
    // first empty one ends them.
    LinkedDbs quoted;
    quoted.table = "dbo.order";
    quoted.conditions = {"\"order\".n = 1", "", "never"};
    quoted.fields = {{"N", 8, 1, "", "my col"}, {"M", 8, 1, "own er.t", "a\"b"}};

    LinkedDbs plain;
    plain.table = "Items";
    plain.fields = {{"A", 8, 1, "", "ItemCode"}, {"B", 8, 1, "", "品名"}};

    struct { const char *name; const LinkedDbs &db; char quote; std::string want; } cases[] = {
        {"two tables", twoTables, '"',
         "select A.\"x\",A.\"y\",B.\"z\" from A,B where (A.k=B.k) and (B.z>0)"},
        {"one table", oneTable, '"', "select T.\"a\",T.\"b\" from T"},
        {"quoted", quoted, '"',
         "select dbo.\"order\".\"my col\",\"own er\".t.\"a\"\"b\" from dbo.\"order\",\"own er\".t "
         "where (\"order\".n = 1)"},
        // A source that quotes with a back-quote gets its own quote.
        {"back-quoted", quoted, '`',
         "select dbo.`order`.`my col`,`own er`.t.`a\"b` from dbo.`order`,`own er`.t where (\"order\".n = 1)"},
        // A source that takes no quoting gets bare names, and refuses the
        // file whose names it would misread.
        {"no quotes", plain, 0, "select Items.ItemCode,Items.品名 from Items"},
        {"no quotes refused", quoted, 0, "(-3)"},
    };
    for (auto &c : cases)
        EXPECT_EQ(Sql(c.db, EXTDATA_SQL_SIZE, nullptr, c.quote), c.want) << c.name;

    // Not linked, or no column with a source: -2 and nothing written.
    LinkedDbs unlinked = oneTable;
    unlinked.source = "";
    LinkedDbs noSource = oneTable;
    for (auto &f : noSource.fields)
        f.sourceColumn = "";
    EXPECT_EQ(Sql(unlinked), "(-2)");
    EXPECT_EQ(Sql(noSource), "(-2)");
    // A sourced column without any table, or a name that cannot be written.
    LinkedDbs noTable = oneTable;
    noTable.table = "";
    LinkedDbs brokenName = oneTable;
    brokenName.fields[1].sourceColumn = "b\x82";
    EXPECT_EQ(Sql(noTable), "(-3)");
    EXPECT_EQ(Sql(brokenName), "(-3)");

    // The statement with its terminator fits exactly, or is not written.
    const std::string one = "select T.\"a\",T.\"b\" from T";
    size_t len = one.size();
    EXPECT_EQ(Sql(oneTable, len + 1), one);
    EXPECT_EQ(Sql(oneTable, len), "(-1)");
}

TEST(ExtData, PostFillGivesDefaultsAndOneDigitStatuses)
{
    ScratchDir dir("postfill");
    LinkedDbs db;
    db.fields = {{"QTY", 3, DBS_FK_QUANTITY, "", ""}, {"ZERO", 2, 15, "", ""},    {"ST0", 2, DBS_FK_STATUS, "", ""},
                 {"E26", 2, 26, "", ""},             {"E27", 2, 27, "", ""},      {"DATA", 2, DBS_FK_DATA, "", ""},
                 {"STATUS", 5, DBS_FK_STATUS, "", "st"}, {"SRCQ", 2, DBS_FK_QUANTITY, "", "q"}};
    // The source status and what it becomes.
    struct { const char *from, *to; } statuses[] = {
        {"21", "21"}, {"11", "11"}, {"10", "0"}, {"2", "2"}, {"1", "1"}, {"", "0"}, {"131", "131"}, {"65541", "5"},
    };
    const size_t kRows = 20000;   // more than one block of records
    for (size_t k = 0; k < kRows; k++) {
        std::string row = "999ZZSS2627DD";
        std::string st = statuses[k % (sizeof statuses / sizeof statuses[0])].from;
        st.resize(5, '\0');
        db.rows.push_back(row + st + "77");
    }
    std::string path = dir.file("filled.dbs");
    std::string before = db.Bytes();
    ASSERT_TRUE(WriteBytes(path, before));
    ASSERT_TRUE(PostFillLinkedFnBL(path.c_str()));
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, DBS_HEADER_SIZE + 8 * DBS_FIELD_SIZE),
              before.substr(0, DBS_HEADER_SIZE + 8 * DBS_FIELD_SIZE));
    const size_t base = DBS_HEADER_SIZE + 8 * DBS_FIELD_SIZE, rs = 20;
    size_t wrong = 0;
    for (size_t k = 0; k < kRows && wrong < 5; k++) {
        std::string rec = after.substr(base + k * rs, rs);
        std::string st = statuses[k % (sizeof statuses / sizeof statuses[0])].to;
        st.resize(5, '\0');
        std::string want = std::string("1\0\0" "0\0" "\0\0" "\0\0" "\0\0" "DD", 13) + st + "77";
        if (rec != want) {
            ADD_FAILURE() << "record " << k << ": " << Hex(rec) << " want " << Hex(want);
            wrong++;
        }
    }
    // A file that is not there is left alone, quietly.
    BoxWatch watch;
    EXPECT_FALSE(PostFillLinkedFnBL(dir.file("none.dbs").c_str()));
    EXPECT_FALSE(FileExists(dir.file("none.dbs")));
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(ExtData, FailedRefreshesLeaveTheFileAsItWas)
{
    ScratchDir dir("refresh");
    LinkedDbs good;
    good.source = "NoSuchSource";
    good.password = "secret";
    good.fields = {{"A", 4, 1, "", "a"}, {"B", 4, 1, "", "b"}};
    good.rows = {"1234abcd"};

    LinkedDbs oldVersion = good;
    LinkedDbs perKey = good;
    perKey.flags = DBS_LF_QUERY_PER_KEY;
    LinkedDbs unlinked = good;
    unlinked.source = "";
    LinkedDbs noTable = good;
    noTable.table = "";
    // 200 columns of 31-byte names from 31-byte tables: far over 10,240 bytes.
    LinkedDbs tooLong = good;
    tooLong.fields.clear();
    tooLong.rows.clear();
    for (int i = 0; i < 200; i++) {
        char t[32], c[32];
        snprintf(t, sizeof t, "table_%025d", i);
        snprintf(c, sizeof c, "column_%024d", i);
        tooLong.fields.push_back({"F" + std::to_string(i), 1, 1, t, c});
    }

    auto bytes = [](const LinkedDbs &db, bool version1 = false, int sizeOff = 0) {
        std::string b = db.Bytes();
        if (version1)
            b[1] = '1';
        PutU32(b, 4, (unsigned long)(b.size() + sizeOff));
        return b;
    };
    struct { const char *name; std::string bytes; int forced; std::vector<int> ids; } cases[] = {
        {"stored size one short", bytes(good, false, -1), 0, {IDS_QVE_DBS_FILE_BROKEN}},
        {"old version", bytes(oldVersion, true), 1, {IDS_QVE_DBS_FILE_BROKEN}},
        {"statement too long", bytes(tooLong), 0, {IDS_QVE_SQL_TOO_LONG}},
        {"no source table", bytes(noTable), 0, {IDS_QVE_DBS_FILE_BROKEN}},
        {"source fails", bytes(good), 0, {-1}},
        {"per key, forced", bytes(perKey), 1, {-1}},
        {"per key, not forced", bytes(perKey), 0, {}},
        {"not linked", bytes(unlinked), 1, {}},
    };
    for (auto &c : cases) {
        std::string path = dir.file("linked.dbs");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        BoxWatch watch;
        RefreshOdbcDbsFnV(path.c_str(), c.forced);
        EXPECT_EQ(MessageIds(watch, kExtIds), c.ids) << c.name << ": " << Describe(watch);
        // The source's failure is told in the library's own words (no
        // number of ours), and no box names the password.
        for (const SeenBox &box : watch.seen) {
            EXPECT_EQ(box.text.find("secret"), std::string::npos) << c.name;
        }
        std::string after;
        ASSERT_TRUE(ReadBytes(path, &after)) << c.name;
        EXPECT_TRUE(after == c.bytes) << c.name;
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"linked.dbs"}) << c.name;
    }

    // No path, and a file that is not there (reported by the utility
    // library, and not made).
    {
        BoxWatch watch;
        RefreshOdbcDbsFnV("", 1);
        EXPECT_EQ(MessageIds(watch, kExtIds), std::vector<int>{IDS_QVE_NO_DBS_NAME}) << Describe(watch);
    }
    {
        BoxWatch watch;
        RefreshOdbcDbsFnV(dir.file("none.dbs").c_str(), 1);
        EXPECT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_FALSE(FileExists(dir.file("none.dbs")));
    }
}

}  // namespace

namespace {

// The four labeller records, empty before and after each test.
class ExtSlots : public testing::Test {
protected:
    void SetUp() override
    {
        savedCond_ = g_Engine.CondFlags;
        g_Engine.CondFlags = 0;
        Clear();
    }
    void TearDown() override
    {
        Clear();
        g_Engine.CondFlags = savedCond_;
    }
    static void Clear()
    {
        for (int k = 0; k < ENGINE_LABELLERS; k++) {
            ReleaseExtDataFnV(k);
            g_MacRecords[k].ResetRecordFnV();
            g_MacRecords[k].IsOpen = g_MacRecords[k].IsLoaded = 0;
        }
    }
    // Labeller k with a format whose slot names an external table and
    // whose items read the columns given.
    static MacRecSt *Labeller(int k, int slot, const std::string &slotText, const std::vector<std::string> &columns)
    {
        MacRecSt *r = &g_MacRecords[k];
        r->IsOpen = r->IsLoaded = 1;
        memcpy(r->Header.szDbsFile[slot], slotText.data(), std::min(slotText.size(), sizeof r->Header.szDbsFile[slot]));
        for (const std::string &c : columns)
            PutItem(r, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, 20, std::string(TEXT_ITEM_SIZE, '\0') + c + '\0',
                    ITEM_FLAG_PRINT | (unsigned)(slot + 1));
        return r;
    }

private:
    uint32_t savedCond_ = 0;
};

// "[source] table", a NUL, the user id and the password in 20 bytes each.
std::string ExtSlotText(const std::string &source, const std::string &table, const std::string &uid,
                        const std::string &pwd)
{
    std::string t = "[" + source + "] " + table + '\0';
    std::string ids(40, '\0');
    ids.replace(0, std::min<size_t>(uid.size(), 19), uid.substr(0, 19));
    ids.replace(20, std::min<size_t>(pwd.size(), 19), pwd.substr(0, 19));
    return t + ids;
}

TEST_F(ExtSlots, NamesACommandStringCannotCarryAreRefusedBeforeSending)
{
    char file[MAX_PATH];
    ASSERT_TRUE(GetExtDataFileNameFnBL(0, file));
    struct { const char *name; std::string slot; std::vector<std::string> columns; const char *named; } cases[] = {
        {"quote in the password", ExtSlotText("NoSuchSource", "goods", "user", "pa\"ss"), {"code"}, nullptr},
        {"quote in the user id", ExtSlotText("NoSuchSource", "goods", "us\"er", "pass"), {"code"}, nullptr},
        {"quote in the table", ExtSlotText("NoSuchSource", "go\"ods", "user", "pass"), {"code"}, "go\"ods"},
        {"quote in the source", ExtSlotText("No\"Source", "goods", "user", "pass"), {"code"}, "No\"Source"},
        {"quote in a column", ExtSlotText("NoSuchSource", "goods", "user", "pass"), {"code", "na\"me"}, "na\"me"},
        {"comma in a column", ExtSlotText("NoSuchSource", "goods", "user", "pass"), {"code,name"}, "code,name"},
        {"column over 1023 bytes", ExtSlotText("NoSuchSource", "goods", "user", "pass"), {std::string(1100, 'c')},
         nullptr},
    };
    for (auto &c : cases) {
        Clear();
        DeleteFileA(file);
        MacRecSt *r = Labeller(0, 0, c.slot, c.columns);
        std::string before(r->Header.szDbsFile[0], sizeof r->Header.szDbsFile[0]);
        BoxWatch watch;
        EXPECT_EQ(LoadExtDataFnSW(0, 1), 0xFFFF) << c.name;
        // Our refusal alone: had the command gone out, the library would
        // have told of the missing source.
        EXPECT_EQ(MessageIds(watch, kExtIds), std::vector<int>{IDS_QVE_EXT_PARAM_REFUSED}) << c.name << Describe(watch);
        for (const SeenBox &box : watch.seen) {
            EXPECT_EQ(box.text.find("pa\"ss"), std::string::npos) << c.name;
            EXPECT_EQ(box.text.find("us\"er"), std::string::npos) << c.name;
            if (c.named) {
                EXPECT_NE(box.text.find(c.named), std::string::npos) << c.name << ": " << box.text;
            }
        }
        EXPECT_EQ(std::string(r->Header.szDbsFile[0], sizeof r->Header.szDbsFile[0]), before) << c.name;
        EXPECT_FALSE(FileExists(file)) << c.name;
    }

}

}  // namespace

namespace {

#define EXT_DSN "ExtItems"

// Slots on a real data source: an SQLite database of goods and their makers.
class ExtSource : public ExtSlots {
protected:
    void SetUp() override
    {
        ExtSlots::SetUp();
        ASSERT_TRUE(DataSourceList().Sqlite(EXT_DSN, "extdata.db").Write());
        std::string error;
        ASSERT_TRUE(Sqlite("extdata.db",
                           "DROP TABLE IF EXISTS goods; DROP TABLE IF EXISTS makers;"
                           "CREATE TABLE goods(code varchar(8), name varchar(20), price integer, maker integer,"
                           " status integer);"
                           "INSERT INTO goods VALUES('A1', 'りんご', 100, 1, 21), ('B2', 'みかん', 250, 2, 11),"
                           " ('C3', 'ぶどう', 980, 1, 10), ('D4', 'もも', 5, 2, 2), ('E5', 'なし', 0, 1, 1);"
                           "CREATE TABLE makers(maker integer, mname varchar(10));"
                           "INSERT INTO makers VALUES(1, '北農園'), (2, '南農園');",
                           nullptr, &error))
            << error;
        for (int s = 0; s < EXTDATA_SLOTS; s++) {
            ASSERT_TRUE(GetExtDataFileNameFnBL(s, files_[s]));
            DeleteFileA(files_[s]);
        }
    }
    void TearDown() override
    {
        QvDisconnectOdbc();
        DeleteExtDataFilesFnV();
        ExtSlots::TearDown();
    }
    // The names of a record file's fields and its records' cells, unpadded.
    static void Read(const std::string &path, std::vector<std::string> *names, SqlRows *rows)
    {
        DbsImage image;
        std::string why;
        ASSERT_TRUE(ReadDbs(path, &image, &why)) << path << ": " << why;
        names->clear();
        rows->clear();
        for (auto &f : image.fields)
            names->push_back(Unpadded(std::string(f.szName, sizeof f.szName)));
        for (auto &rec : image.records) {
            std::vector<std::string> row;
            for (auto &f : image.fields)
                row.push_back(Unpadded(rec.substr((size_t)f.lOffset, (size_t)f.lLength)));
            rows->push_back(row);
        }
    }
    // The column index item i of labeller k was set up with.
    static unsigned Column(int k, int i) { return g_MacRecords[k].Items[i].wBodySize & 0xFF; }

    char files_[EXTDATA_SLOTS][MAX_PATH];
};

TEST_F(ExtSource, SlotsExportTheColumnsTheirItemsReadOrAll)
{
    MacRecSt *r = Labeller(0, 0, ExtSlotText(EXT_DSN, "goods", "clerk", "s3cret"), {"name", "code"});
    Labeller(0, 1, ExtSlotText(EXT_DSN, "makers", "", ""), {});
    BoxWatch watch;
    ASSERT_EQ(LoadExtDataFnSW(0, 1), 0) << Describe(watch);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);

    // The slots name the exported files, and the password is gone from
    // the record with the slot text.
    EXPECT_STREQ(r->Header.szDbsFile[0], files_[0]);
    EXPECT_STREQ(r->Header.szDbsFile[1], files_[1]);
    std::string slots((const char *)r->Header.szDbsFile, sizeof r->Header.szDbsFile);
    EXPECT_EQ(slots.find("s3cret"), std::string::npos);

    std::vector<std::string> names;
    SqlRows rows;
    Read(files_[0], &names, &rows);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "code"}));
    EXPECT_EQ(rows, SqliteRows("extdata.db", "SELECT name, code FROM goods;"));
    EXPECT_EQ(Column(0, 0), 0u);
    EXPECT_EQ(Column(0, 1), 1u);
    // No item on the slot: every column.
    Read(files_[1], &names, &rows);
    EXPECT_EQ(names, (std::vector<std::string>{"maker", "mname"}));
    EXPECT_EQ(rows, SqliteRows("extdata.db", "SELECT * FROM makers;"));
    EXPECT_FALSE(FileExists(files_[2]));

    // The files carry the password in their headers: they go at unload.
    DeleteExtDataFilesFnV();
    EXPECT_FALSE(FileExists(files_[0]));
    EXPECT_FALSE(FileExists(files_[1]));
}

TEST_F(ExtSource, LabellersSharingASlotKeepTheirColumns)
{
    Labeller(0, 0, ExtSlotText(EXT_DSN, "goods", "", ""), {"code", "name"});
    ASSERT_EQ(LoadExtDataFnSW(0, 1), 0);
    // The second labeller reads another column and one of the first's: the
    // file takes both, the first's columns where they were.
    Labeller(1, 0, ExtSlotText(EXT_DSN, "goods", "", ""), {"price", "code"});
    {
        BoxWatch watch;
        ASSERT_EQ(LoadExtDataFnSW(1, 1), 0) << Describe(watch);
    }
    std::vector<std::string> names;
    SqlRows rows;
    Read(files_[0], &names, &rows);
    EXPECT_EQ(names, (std::vector<std::string>{"code", "name", "price"}));
    EXPECT_EQ(rows, SqliteRows("extdata.db", "SELECT code, name, price FROM goods;"));
    struct { int k, item; unsigned column; } uses[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 0}};
    for (auto u : uses)
        EXPECT_EQ(Column(u.k, u.item), u.column) << "labeller " << u.k << " item " << u.item;

    // A third labeller naming another table in the slot is refused and the
    // file stays as the others read it.
    std::string before;
    ASSERT_TRUE(ReadBytes(files_[0], &before));
    Labeller(2, 0, ExtSlotText(EXT_DSN, "makers", "", ""), {"mname"});
    {
        BoxWatch watch;
        EXPECT_EQ(LoadExtDataFnSW(2, 1), 0xFFFF);
        EXPECT_EQ(MessageIds(watch, kExtIds), std::vector<int>{IDS_QVE_DBS_NAMES_DIFFER}) << Describe(watch);
    }
    std::string after;
    ASSERT_TRUE(ReadBytes(files_[0], &after));
    EXPECT_TRUE(after == before);

    // Once the others' formats are closed, the slot is free for it.
    for (int k : {0, 1}) {
        ReleaseExtDataFnV(k);
        g_MacRecords[k].IsLoaded = 0;
    }
    g_MacRecords[2].ResetRecordFnV();
    Labeller(2, 0, ExtSlotText(EXT_DSN, "makers", "", ""), {"mname"});
    BoxWatch watch;
    EXPECT_EQ(LoadExtDataFnSW(2, 1), 0) << Describe(watch);
    Read(files_[0], &names, &rows);
    EXPECT_EQ(names, std::vector<std::string>{"mname"});
}

TEST_F(ExtSource, FormatListModeLeavesSlotZeroToTheList)
{
    ScratchDir dir("extlist");
    DbsBytes list;
    list.Add("F0", 8);
    ASSERT_TRUE(WriteBytes(dir.file("list.dbs"), list.Bytes()));
    g_Engine.CondFlags = 0x40000000u;
    MacRecSt *r = Labeller(0, 0, dir.file("list.dbs"), {});
    Labeller(0, 1, ExtSlotText(EXT_DSN, "goods", "", ""), {"price"});
    BoxWatch watch;
    ASSERT_EQ(LoadExtDataFnSW(0, 1), 0) << Describe(watch);
    EXPECT_EQ(std::string(r->Header.szDbsFile[0]), dir.file("list.dbs"));
    EXPECT_STREQ(r->Header.szDbsFile[1], files_[1]);
    EXPECT_FALSE(FileExists(files_[0]));
}

TEST_F(ExtSource, WholeRefreshJoinsTwoTablesAndFillsIn)
{
    // Written where the outside check finds them.
    const std::string out = ProgramFolder();
    LinkedDbs db;
    db.source = EXT_DSN;
    db.table = "goods";
    db.conditions = {"goods.maker = makers.maker", "goods.price > 1"};
    db.fields = {{"CODE", 8, DBS_FK_DATA, "", "code"},        {"NAME", 20, DBS_FK_DATA, "", "name"},
                 {"MAKER", 20, DBS_FK_DATA, "makers", "mname"}, {"QTY", 4, DBS_FK_QUANTITY, "", ""},
                 {"STATUS", 3, DBS_FK_STATUS, "", "status"},    {"NOTE", 6, DBS_FK_DATA, "", ""}};
    db.rows = {"OLD"};
    const std::string path = out + "extdata_refreshed.dbs";
    ASSERT_TRUE(WriteBytes(path, db.Bytes()));
    {
        BoxWatch watch;
        RefreshOdbcDbsFnV(path.c_str(), 0);
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    std::vector<std::string> names;
    SqlRows rows;
    Read(path, &names, &rows);
    SqlRows want = SqliteRows("extdata.db", "SELECT goods.code, goods.name, makers.mname, 1,"
                                            " CASE WHEN status % 10 = 1 AND status >= 10 THEN status"
                                            " ELSE status % 10 END, '' FROM goods, makers"
                                            " WHERE (goods.maker = makers.maker) AND (goods.price > 1);");
    EXPECT_EQ(rows, want);
    ASSERT_EQ(rows.size(), 4u);

    // The statement, for sqlite3 on the Linux side.
    DbsHeaderSt h;
    std::vector<DbsFieldSt> f;
    db.Records(&h, &f);
    char sql[EXTDATA_SQL_SIZE];
    ASSERT_EQ(BuildJoinSqlFnSW(h, f.data(), '"', sql, sizeof sql), 0);
    ASSERT_TRUE(WriteBytes(out + "extdata_join.txt", UnixDataPath("extdata.db") + "\n" + sql + "\n"));

    // A statement the source refuses leaves the refreshed file as it is.
    LinkedDbs bad = db;
    bad.conditions = {"goods.nothing = 1"};
    std::string before;
    ASSERT_TRUE(WriteBytes(out + "extdata_bad.dbs", bad.Bytes()));
    ASSERT_TRUE(ReadBytes(out + "extdata_bad.dbs", &before));
    {
        BoxWatch watch;
        RefreshOdbcDbsFnV((out + "extdata_bad.dbs").c_str(), 1);
        EXPECT_EQ(MessageIds(watch, kExtIds), std::vector<int>{-1}) << Describe(watch);
    }
    std::string after;
    ASSERT_TRUE(ReadBytes(out + "extdata_bad.dbs", &after));
    EXPECT_TRUE(after == before);
    DeleteFileA((out + "extdata_bad.dbs").c_str());
}

}  // namespace

namespace {

// The same on database servers. PostgreSQL folds names that are not quoted
// to lower case and reads a bare user as the login name: tables created
// unquoted (stored in lower case) that the export names as the server lists
// them and the join's header as a person types them (EngineGoods),
// mixed-case columns, a column itemcode beside "ItemCode" holding other
// rows' codes, and a column named user. MariaDB in its default SQL mode
// quotes names with a back-quote and reads a name in double quotes as a
// text: a mixed-case table, columns named user and order and a Japanese
// column, and a joined table named group that the file's header names as a
// person typed it.
struct ExtServerSt {
    const char *name;
    bool maria;
    const char *source;                 // the data source, one a server (the library keeps its connection)
    const char *script;                 // the tables, made with the server's own client
    const char *slotTable;              // the table of an external-data slot
    std::vector<std::string> exported;  // the columns the slot's items read
    const char *exportSelect;           // the same rows asked of the server directly
    const char *condition;              // the linked file's join
    std::vector<LinkedField> fields;
    const char *joinSelect;
};

const ExtServerSt kExtServers[] = {
    {"PostgreSQL", false, "ExtItemsPg",
     "DROP TABLE IF EXISTS EngineGoods; DROP TABLE IF EXISTS EngineMakers;\n"
     "CREATE TABLE EngineGoods(\"ItemCode\" varchar(8), \"user\" varchar(12), "
     "\"Maker\" integer, itemcode varchar(8));\n"
     "INSERT INTO EngineGoods VALUES('A1', 'clerk', 1, 'B2'), ('B2', 'boss', 2, 'A1'),"
     " ('C3', 'ｶﾅ係', 1, 'A1');\n"
     "CREATE TABLE EngineMakers(\"Maker\" integer, \"Name\" varchar(10));\n"
     "INSERT INTO EngineMakers VALUES(1, '北農園'), (2, '南農園');\n",
     "public.enginegoods", {"user", "ItemCode"}, "SELECT \"user\", \"ItemCode\" FROM enginegoods;",
     "EngineGoods.\"Maker\" = EngineMakers.\"Maker\"",
     {{"CODE", 8, DBS_FK_DATA, "", "ItemCode"},
      {"USER", 12, DBS_FK_DATA, "", "user"},
      {"MAKER", 12, DBS_FK_DATA, "public.EngineMakers", "Name"},
      {"QTY", 4, DBS_FK_QUANTITY, "", ""}},
     "SELECT g.\"ItemCode\", g.\"user\", m.\"Name\", 1 FROM enginegoods g, enginemakers m "
     "WHERE g.\"Maker\" = m.\"Maker\";"},
    {"MariaDB", true, "ExtItemsMaria",
     "DROP TABLE IF EXISTS `EngineGoods`, `group`;\n"
     "CREATE TABLE `EngineGoods`(`ItemCode` varchar(8), `user` varchar(12), "
     "`Maker` integer, `品名` varchar(12));\n"
     "INSERT INTO `EngineGoods` VALUES('A1', 'clerk', 1, 'ラベル用紙'), ('B2', 'boss', 2, 'ペン'),"
     " ('C3', 'ｶﾅ係', 1, 'ホルダ');\n"
     "CREATE TABLE `group`(`Maker` integer, `order` varchar(10));\n"
     "INSERT INTO `group` VALUES(1, '北農園'), (2, '南農園');\n",
     "EngineGoods", {"user", "品名", "ItemCode"}, "SELECT `user`, `品名`, `ItemCode` FROM `EngineGoods`;",
     "`EngineGoods`.`Maker` = `group`.`Maker`",
     {{"CODE", 8, DBS_FK_DATA, "", "ItemCode"},
      {"NAME", 12, DBS_FK_DATA, "", "品名"},
      {"MAKER", 12, DBS_FK_DATA, "group", "order"},
      {"QTY", 4, DBS_FK_QUANTITY, "", ""}},
     "SELECT g.`ItemCode`, g.`品名`, m.`order`, 1 FROM `EngineGoods` g, `group` m WHERE g.`Maker` = m.`Maker`;"},
};

class ExtServers : public ExtSource, public testing::WithParamInterface<ExtServerSt> {
protected:
    void SetUp() override
    {
        ExtSource::SetUp();
        const std::string why = GetParam().maria ? MariaDbUnavailable() : PostgresUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        DataSourceList list;
        ASSERT_TRUE((GetParam().maria ? list.MariaDb(GetParam().source) : list.Postgres(GetParam().source)).Write());
        std::string error;
        bool made = GetParam().maria ? MariaDb(GetParam().script, nullptr, &error)
                                     : Postgres(GetParam().script, nullptr, &error);
        ASSERT_TRUE(made) << error;
    }
    // The rows of a query asked of the server directly, sorted.
    static SqlRows Direct(const std::string &sql)
    {
        SqlRows rows;
        std::string error;
        bool ok = GetParam().maria ? MariaDb(sql, &rows, &error) : Postgres(sql, &rows, &error);
        EXPECT_TRUE(ok) << sql << "\n" << error;
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_P(ExtServers, ExportAndRefreshReachTheNamedColumns)
{
    const ExtServerSt &c = GetParam();
    // A slot exports the columns its items read.
    Labeller(0, 0, ExtSlotText(c.source, c.slotTable, "", ""), c.exported);
    {
        BoxWatch watch;
        ASSERT_EQ(LoadExtDataFnSW(0, 1), 0) << Describe(watch);
    }
    std::vector<std::string> names;
    SqlRows rows;
    Read(files_[0], &names, &rows);
    EXPECT_EQ(names, c.exported);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, Direct(c.exportSelect));

    // A linked file refreshed from the join of both tables.
    ScratchDir dir("extserver");
    LinkedDbs db;
    db.source = c.source;
    db.table = "EngineGoods";
    db.conditions = {c.condition};
    db.fields = c.fields;
    db.rows = {"OLD"};
    const std::string path = dir.file("server.dbs");
    ASSERT_TRUE(WriteBytes(path, db.Bytes()));
    {
        BoxWatch watch;
        RefreshOdbcDbsFnV(path.c_str(), 0);
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    Read(path, &names, &rows);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, Direct(c.joinSelect));
    EXPECT_EQ(rows.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Servers, ExtServers, testing::ValuesIn(kExtServers),
                         [](const testing::TestParamInfo<ExtServerSt> &info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(ExtSlots, FilesQueriedPerKeyGetAnEmptyCopy)
{
    ScratchDir dir("extcopy");
    LinkedDbs perKey;
    perKey.flags = DBS_LF_QUERY_PER_KEY;
    perKey.fields = {{"CODE", 8, 1, "", "code"}, {"NAME", 20, 1, "", "name"}};
    perKey.rows = {std::string(28, 'a'), std::string(28, 'b')};
    LinkedDbs local = perKey;
    local.source = "";   // not linked: used as it is
    std::string keyed = dir.file("Goods.dbs"), plain = dir.file("Local.dbs");
    ASSERT_TRUE(WriteBytes(keyed, perKey.Bytes()));
    ASSERT_TRUE(WriteBytes(plain, local.Bytes()));
    char keyedCopy[MAX_PATH], plainCopy[MAX_PATH];
    GetStTempNameFnV(1, keyed.c_str(), keyedCopy);
    GetStTempNameFnV(2, plain.c_str(), plainCopy);
    ASSERT_NE(std::string(keyedCopy).find("Goods.st2"), std::string::npos) << keyedCopy;
    DeleteFileA(keyedCopy);
    DeleteFileA(plainCopy);

    MacRecSt *r = Labeller(0, 1, keyed, {});
    CopyTextCutFnV(r->Header.szDbsFile[2], sizeof r->Header.szDbsFile[2], plain.c_str());
    BoxWatch watch;
    EXPECT_EQ(LoadExtDataFnSW(0, 1), 0) << Describe(watch);
    EXPECT_EQ(std::string(r->Header.szDbsFile[1]), keyed) << "the slot keeps naming the file";
    DbsImage copy;
    std::string why, bytes;
    ASSERT_TRUE(ReadDbs(keyedCopy, &copy, &why)) << why;
    EXPECT_EQ(copy.records.size(), 0u);
    ASSERT_EQ(copy.fields.size(), 2u);
    EXPECT_STREQ(copy.fields[1].szName, "NAME");
    EXPECT_STREQ(copy.header.szDataSource, "SRC") << "the copy keeps the link";
    ASSERT_TRUE(ReadBytes(keyed, &bytes));
    EXPECT_EQ(bytes, perKey.Bytes()) << "the file itself is untouched";
    EXPECT_FALSE(FileExists(plainCopy)) << "a file without a link gets no copy";
    DeleteFileA(keyedCopy);
}

}  // namespace
