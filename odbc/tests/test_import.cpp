// Record files built from a table and refreshed from their link data,
// compared value by value with what sqlite3 reports for the same query.
#include "fixture.h"
#include <cstring>

namespace {

struct FieldWant {
    const char *name;
    int length;
    bool numeric;
};

// The items table as the driver describes it: text columns take their
// declared size, INTEGER one more byte, NUMERIC seven more.
const FieldWant kItemFields[] = {
    {"code", 8, false}, {"name", 20, false}, {"qty", 11, true},
    {"price", 15, true}, {"made", 10, false}, {"note", 4, false},
};

DbsImage LoadDbs(const std::string &path)
{
    DbsImage image;
    std::string why;
    EXPECT_TRUE(ReadDbs(path, &image, &why)) << path << ": " << why;
    return image;
}

// Every record against the rows of sqlite3: field i holds column i of the
// row, cut to the field's width and NUL-padded.
void ExpectRecords(const DbsImage &image, const Rows &want)
{
    ASSERT_EQ(image.records.size(), want.size());
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(want[r].size(), image.fields.size()) << "row " << r;
        for (size_t i = 0; i < image.fields.size(); ++i) {
            const DbsFieldSt &f = image.fields[i];
            EXPECT_EQ(image.records[r].substr((size_t)f.lOffset, (size_t)f.lLength),
                      FixedWidth(want[r][i], (size_t)f.lLength))
                << "row " << r << ", field " << f.szName;
        }
    }
}

std::string Text(const char *field, size_t room)
{
    return std::string(field, strnlen(field, room));
}

int Import(const std::string &out, const std::string &table, const std::string &columns,
           const std::string &uid = "", const std::string &pwd = "")
{
    return ODBCMain(Command('3', {out, DSN_ITEMS, uid, pwd, table, columns}).c_str(), nullptr);
}

int Refresh(const std::string &out, const std::string &source, const char *sql = nullptr)
{
    return ODBCMain(Command('4', {out, source}).c_str(), sql);
}

class OdbcImport : public OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        MakeFixtureDatabases();
    }
};

TEST_F(OdbcImport, EveryRowAndTheLinkData)
{
    const std::string out = DataPath("import.dbs");
    ASSERT_EQ(Import(out, "items", "*", "clerk", "s3cret"), 0) << OdbcError();
    DbsImage image = LoadDbs(out);
    const DbsHeaderSt &h = image.header;
    EXPECT_EQ(h.cSign, 'D');
    EXPECT_EQ(h.cVersion, '3');
    EXPECT_EQ(h.wFieldCount, 6);
    EXPECT_EQ(h.lRecordSize, 8 + 20 + 11 + 15 + 10 + 4);
    EXPECT_EQ(h.lRecordCount, 6);
    EXPECT_EQ(Text(h.szDataSource, sizeof h.szDataSource), DSN_ITEMS);
    EXPECT_EQ(Text(h.szUserId, sizeof h.szUserId), "clerk");
    EXPECT_EQ(Text(h.szPassword, sizeof h.szPassword), "s3cret");
    EXPECT_EQ(Text(h.u.szTable, sizeof h.u.szTable), "items");
    EXPECT_EQ(h.dwLinkFlags, 0u);

    ASSERT_EQ(image.fields.size(), 6u);
    int offset = 0;
    for (size_t i = 0; i < 6; ++i) {
        const DbsFieldSt &f = image.fields[i];
        const FieldWant &w = kItemFields[i];
        EXPECT_EQ(f.wKind, DBS_FK_DATA) << w.name;
        EXPECT_EQ(f.wFlags, w.numeric ? DBS_FF_NUMERIC : 0) << w.name;
        EXPECT_EQ(f.lLength, w.length) << w.name;
        EXPECT_EQ(f.lOffset, offset) << w.name;
        EXPECT_STREQ(f.szName, w.name);
        EXPECT_STREQ(f.szSourceColumn, w.name);
        offset += w.length;
    }
    // The rows include a name cut inside a double-byte character, NULLs, and
    // notes longer than their column: the driver's truncation warnings must
    // not end the import early.
    ExpectRecords(image, SqliteRows("items.db", "SELECT * FROM items;"));
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(OdbcImport, ColumnListAndOwnerQualifiedTable)
{
    const std::string out = DataPath("list.dbs");
    ASSERT_EQ(Import(out, "main.items", " name ,code"), 0) << OdbcError();
    DbsImage image = LoadDbs(out);
    EXPECT_EQ(Text(image.header.u.szTable, sizeof image.header.u.szTable), "main.items");
    ASSERT_EQ(image.fields.size(), 2u);
    EXPECT_STREQ(image.fields[0].szSourceColumn, "name");
    EXPECT_STREQ(image.fields[1].szSourceColumn, "code");
    ExpectRecords(image, SqliteRows("items.db", "SELECT name, code FROM items;"));

    // Views are listed and imported as tables.
    ASSERT_EQ(Import(out, "cheap", "*"), 0) << OdbcError();
    ExpectRecords(LoadDbs(out), SqliteRows("items.db", "SELECT * FROM cheap;"));
}

TEST_F(OdbcImport, FailuresLeaveTheEarlierFile)
{
    const std::string out = DataPath("keep.dbs");
    const std::string missingFolder = DataPath("no-such-folder\\x.dbs");
    // Columns that the driver reports without a width: their rows would be
    // records of no bytes, which no record file can hold.
    std::string made;
    ASSERT_TRUE(Sqlite("items.db",
                       "DROP TABLE IF EXISTS nowidth;\nCREATE TABLE nowidth(a varchar(0), b char(0));\n"
                       "INSERT INTO nowidth VALUES('x', 'y');\nINSERT INTO nowidth VALUES('z', 'w');\n",
                       nullptr, &made))
        << made;
    struct {
        std::string command, errorPart;
    } cases[] = {
        {Command('3', {out, DSN_ITEMS, "", "", "no_table", "*"}), "no such table"},
        {Command('3', {out, "NoSuchSource", "", "", "items", "*"}), ""},
        {Command('3', {out, DSN_ITEMS, "", "", "nomain.items", "*"}), "no such table"},
        {Command('3', {out, DSN_ITEMS, "", std::string(20, 'p'), "items", "*"}), "too long"},
        {Command('3', {missingFolder, DSN_ITEMS, "", "", "items", "*"}),
         "Cannot create or open file <" + missingFolder + ">!"},
        {Command('3', {out, DSN_ITEMS, "", "", "nowidth", "*"}), "Cannot write file <" + out + ">!"},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(out, "earlier contents"));
        EXPECT_EQ(ODBCMain(c.command.c_str(), nullptr), -1) << c.command;
        std::string error = OdbcError();
        EXPECT_FALSE(error.empty()) << c.command;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.command << ": " << error;
        std::string bytes;
        EXPECT_TRUE(ReadBytes(out, &bytes));
        EXPECT_EQ(bytes, "earlier contents") << c.command;
    }
    EXPECT_FALSE(FileExists(missingFolder));
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(OdbcImport, RefreshAfterRowsChange)
{
    const std::string file = DataPath("linked.dbs");
    ASSERT_EQ(Import(file, "items", "*"), 0) << OdbcError();
    // Header fields that the import does not own travel with the file.
    DbsImage before = LoadDbs(file);
    before.header.dwLinkFlags = DBS_LF_REFRESH;
    strcpy(before.header.szTitle, "見出し");
    before.header.wProductCodeCol = 1;
    ASSERT_TRUE(WriteDbs(file, before));

    // Change the rows through the library, Shift-JIS text included.
    const char *changes[] = {
        "UPDATE items SET name = 'りんご（青森）', qty = 13 WHERE code = 'A001'",
        "INSERT INTO items VALUES('E001', '新しい商品', 5, 9.99, '2025-03-04', 'new')",
        "DELETE FROM items WHERE code = 'C001'",
    };
    for (const char *sql : changes)
        ASSERT_EQ(ODBCMain(Command('6', {"", DSN_ITEMS, "", ""}).c_str(), sql), 0) << sql << ": " << OdbcError();
    Rows stored = SqliteRows("items.db", "SELECT name FROM items WHERE code IN ('A001', 'E001') ORDER BY code;");
    ASSERT_EQ(stored, (Rows{{"りんご（青森）"}, {"新しい商品"}}));

    ASSERT_EQ(Refresh(file, file), 0) << OdbcError();
    DbsImage after = LoadDbs(file);
    EXPECT_EQ(after.header.lRecordCount, 6);
    EXPECT_EQ(after.header.dwLinkFlags, (uint32_t)DBS_LF_REFRESH);
    EXPECT_STREQ(after.header.szTitle, "見出し");
    EXPECT_EQ(after.header.wProductCodeCol, 1);
    EXPECT_EQ(0, memcmp(after.fields.data(), before.fields.data(), before.fields.size() * DBS_FIELD_SIZE));
    ExpectRecords(after, SqliteRows("items.db", "SELECT * FROM items;"));

    // Into another file: the linked file itself stays as it is.
    std::string linkedBytes, copyBytes;
    ASSERT_TRUE(ReadBytes(file, &linkedBytes));
    ASSERT_EQ(ODBCMain(Command('6', {"", DSN_ITEMS, "", ""}).c_str(), "DELETE FROM items WHERE qty < 0"), 0);
    ASSERT_EQ(Refresh(DataPath("copy.dbs"), file), 0) << OdbcError();
    ExpectRecords(LoadDbs(DataPath("copy.dbs")), SqliteRows("items.db", "SELECT * FROM items;"));
    ASSERT_TRUE(ReadBytes(file, &copyBytes));
    EXPECT_EQ(copyBytes, linkedBytes);
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(OdbcImport, RefreshWithTheCallersSelect)
{
    // Fields with a source column take the result's columns in field order;
    // the quantity field without a source stays empty.
    DbsImage image = {};
    DbsHeaderSt &h = image.header;
    h.cSign = 'D';
    h.cVersion = '3';
    strcpy(h.szDataSource, DSN_ITEMS);
    strcpy(h.u.szTable, "items");
    const struct {
        const char *name, *source;
        int length;
        uint16_t kind;
    } defs[] = {{"code", "code", 6, DBS_FK_PRODUCT_CODE}, {"count", "", 3, DBS_FK_QUANTITY},
                {"maker", "maker", 8, DBS_FK_DATA}};
    for (auto &d : defs) {
        DbsFieldSt f = {};
        f.wKind = d.kind;
        f.lLength = d.length;
        f.lOffset = h.lRecordSize;
        strcpy(f.szName, d.name);
        strcpy(f.szSourceColumn, d.source);
        h.lRecordSize += d.length;
        image.fields.push_back(f);
    }
    h.wFieldCount = 3;
    h.lRecordCount = 1;
    h.lFileSize = DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE + h.lRecordSize;
    image.records.push_back(std::string((size_t)h.lRecordSize, 'z'));
    const std::string file = DataPath("joined.dbs");
    ASSERT_TRUE(WriteDbs(file, image));

    const char *join = "select items.code, makers.maker from items, makers where items.code = makers.code "
                       "order by items.code";
    ASSERT_EQ(Refresh(file, file, join), 0) << OdbcError();
    DbsImage after = LoadDbs(file);
    Rows rows = SqliteRows("items.db", std::string(join) + ";");
    ASSERT_EQ(after.records.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(after.records[r], FixedWidth(rows[r][0], 6) + std::string(3, '\0') + FixedWidth(rows[r][1], 8))
            << "row " << r;
    }
}

// A file of no records whose records would be size bytes each.
void NoRecordsOf(DbsImage &image, int32_t size)
{
    image.records.clear();
    image.header.lRecordCount = 0;
    image.header.lRecordSize = size;
    image.header.lFileSize = DBS_HEADER_SIZE + DBS_FIELD_SIZE * (int32_t)image.fields.size();
}

TEST_F(OdbcImport, RefreshRefusesBrokenFiles)
{
    const std::string source = DataPath("source.dbs");
    const std::string out = DataPath("out.dbs");
    ASSERT_EQ(Import(source, "items", "code, name"), 0) << OdbcError();
    DbsImage good = LoadDbs(source);

    struct {
        const char *what;
        void (*spoil)(DbsImage &);
        const char *error;
    } cases[] = {
        {"version 2", [](DbsImage &i) { i.header.cVersion = '2'; }, "Old file version, please convert it first!"},
        {"version 1", [](DbsImage &i) { i.header.cVersion = '1'; }, "Old file version, please convert it first!"},
        {"signature", [](DbsImage &i) { i.header.cSign = 'X'; }, "File structure error!"},
        {"stored size", [](DbsImage &i) { i.header.lFileSize += 1; }, "File structure error!"},
        {"record count", [](DbsImage &i) { i.header.lRecordCount += 1; }, "File structure error!"},
        {"field outside the record", [](DbsImage &i) { i.fields[1].lOffset = i.header.lRecordSize; },
         "File structure error!"},
        {"negative length", [](DbsImage &i) { i.fields[0].lLength = -1; }, "File structure error!"},
        // No records: the sizes add up whatever the record size says, and
        // nothing may be sized from it (one of 0x7FFFFFFF is past any
        // buffer of the process, and asking for it ended the host).
        {"record size 0x7FFFFFFF", [](DbsImage &i) { NoRecordsOf(i, 0x7FFFFFFF); }, "File structure error!"},
        {"record size 0x7FFFFFF0", [](DbsImage &i) { NoRecordsOf(i, 0x7FFFFFF0); }, "File structure error!"},
        {"record size over 1 MB", [](DbsImage &i) { NoRecordsOf(i, 0x100001); }, "File structure error!"},
    };
    for (auto &c : cases) {
        DbsImage image = good;
        c.spoil(image);
        ASSERT_TRUE(WriteDbs(source, image));
        ASSERT_TRUE(WriteBytes(out, "earlier contents"));
        EXPECT_EQ(Refresh(out, source), -1) << c.what;
        EXPECT_EQ(OdbcError(), c.error) << c.what;
        std::string bytes;
        ReadBytes(out, &bytes);
        EXPECT_EQ(bytes, "earlier contents") << c.what;
    }

    // Fields of no bytes in records of none: each row of the source would
    // be a record of no bytes, which no record file can hold (a count of
    // them beside a record size of 0 is refused by every reader).
    DbsImage empty = good;
    NoRecordsOf(empty, 0);
    for (DbsFieldSt &f : empty.fields) f.lOffset = f.lLength = 0;
    ASSERT_TRUE(WriteDbs(source, empty));
    ASSERT_TRUE(WriteBytes(out, "earlier contents"));
    EXPECT_EQ(Refresh(out, source), -1);
    EXPECT_EQ(OdbcError(), "Cannot write file <" + out + ">!");
    std::string kept;
    ReadBytes(out, &kept);
    EXPECT_EQ(kept, "earlier contents");

    // A file cut short, and no file at all.
    std::string bytes;
    ASSERT_TRUE(WriteDbs(source, good));
    ASSERT_TRUE(ReadBytes(source, &bytes));
    ASSERT_TRUE(WriteBytes(source, bytes.substr(0, 100)));
    EXPECT_EQ(Refresh(out, source), -1);
    EXPECT_EQ(OdbcError(), "File structure error!");
    const std::string missing = DataPath("missing.dbs");
    EXPECT_EQ(Refresh(out, missing), -1);
    EXPECT_EQ(OdbcError(), "Cannot create or open file <" + missing + ">!");
}

TEST_F(OdbcImport, FailedRefreshKeepsTheFileAndHidesThePassword)
{
    const std::string file = DataPath("kept.dbs");
    ASSERT_EQ(Import(file, "items", "*", "", "Pw-9876"), 0) << OdbcError();
    DbsImage image = LoadDbs(file);
    // Each failing refresh is made on the file as written here, and must
    // leave it byte for byte.
    auto failRefresh = [&](const char *sql) {
        std::string before, after;
        EXPECT_TRUE(WriteDbs(file, image));
        EXPECT_TRUE(ReadBytes(file, &before));
        EXPECT_EQ(Refresh(file, file, sql), -1);
        EXPECT_TRUE(ReadBytes(file, &after));
        EXPECT_TRUE(after == before) << "the file was changed";
        return OdbcError();
    };

    // The source table is gone.
    strcpy(image.header.u.szTable, "gone");
    std::string error = failRefresh(nullptr);
    EXPECT_NE(error.find("no such table"), std::string::npos) << error;

    // An error in the middle of the rows: the step-wise source fails on the
    // fourth row, after three good ones.
    strcpy(image.header.u.szTable, "items");
    memset(image.header.szDataSource, 0, sizeof image.header.szDataSource);
    strcpy(image.header.szDataSource, DSN_STEP);
    error = failRefresh("select code, name, qty, price, made, "
                        "case when code = 'C001' then abs(-9223372036854775808) else note end from items");
    EXPECT_NE(error.find("overflow"), std::string::npos) << error;

    // The data source is unknown: the password is in no text.
    memset(image.header.szDataSource, 0, sizeof image.header.szDataSource);
    strcpy(image.header.szDataSource, "NoSuchSource");
    error = failRefresh(nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("Pw-9876"), std::string::npos) << error;
    EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(OdbcImport, NamesFromTheFileAreQuoted)
{
    // A table whose name holds a quote and a blank is refreshed by its name.
    const std::string file = DataPath("names.dbs");
    ASSERT_EQ(Import(file, "items", "code"), 0) << OdbcError();
    DbsImage image = LoadDbs(file);
    memset(image.header.u.szTable, 0, sizeof image.header.u.szTable);
    strcpy(image.header.u.szTable, "odd\"name t");
    strcpy(image.fields[0].szSourceColumn, "v");
    ASSERT_TRUE(WriteDbs(file, image));
    ASSERT_EQ(Refresh(file, file), 0) << OdbcError();
    ExpectRecords(LoadDbs(file), Rows{{"q1"}});

    // Crafted names cannot change the statement: read as SQL they would pull
    // another table's values into the file. (SQLite takes an unknown quoted
    // name for a text, so some of these succeed with that text as value.)
    struct {
        const char *table, *column;
    } crafted[] = {
        {"items", "pwd\" FROM secret --"},
        {"secret\" --", "pwd"},
        {"items\" UNION SELECT pwd FROM secret --", "code"},
        {"items", "code\x82\" FROM secret --"}, // a broken double-byte character
    };
    for (auto &c : crafted) {
        DbsImage bad = image;
        memset(bad.header.u.szTable, 0, sizeof bad.header.u.szTable);
        strcpy(bad.header.u.szTable, c.table);
        memset(bad.fields[0].szSourceColumn, 0, sizeof bad.fields[0].szSourceColumn);
        strcpy(bad.fields[0].szSourceColumn, c.column);
        ASSERT_TRUE(WriteDbs(file, bad));
        DeleteFileA(DataPath("crafted.dbs").c_str());
        Refresh(DataPath("crafted.dbs"), file);
        OdbcError();
        std::string bytes;
        ReadBytes(DataPath("crafted.dbs"), &bytes);
        EXPECT_EQ(bytes.find("hunter2"), std::string::npos) << c.table << " / " << c.column;
    }
    EXPECT_EQ(SqliteRows("items.db", "SELECT pwd FROM secret;"), (Rows{{"hunter2"}}));
}

} // namespace
