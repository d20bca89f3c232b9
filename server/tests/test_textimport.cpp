// Text import into database, schedule and preset files.
#include "textimport.h"
#include "dbsroutines.h"
#include "msgids.h"
#include "storefixture.h"
#include "storedfile.h"
#include "importpatch.h"
#include <atomic>
#include <cstring>
#include <new>
#include <set>
#include <thread>

namespace {

const char *Ini() { return ZOLGetIniFileName(); }

// Writes the key into the "System Data" section of the library's ini file. A null value deletes
// the key, which is how the cases fall back to the import's default for a setting.
void SetKey(const char *key, const char *value) { WritePrivateProfileStringA("System Data", key, value, Ini()); }

// Every key the tests set. Clear deletes each one before and after a test, so a case never reads a
// TextForm, overwrite mode or quantity position left behind by an earlier test in the same ini
// file.
const char *const kImportKeys[] = {"TextForm", "TEXT_LOAD_OVERWRITE", "TEXT_LOAD_OVERWRITE2",
                                   "TEXT_LOAD_OVERWRITE3", "NumLoc", "NumLen", "UnitLoc", "UnitLen"};

// A database read back: its fields and each record's values up to their
// first NUL.
struct Db {
    // Filled by a raw copy of the file's first 2272 bytes.
    DbsHeaderSt hdr;
    // Sized to DBS_MAX_FIELDS so that ReadDb can copy field entries into it by index.
    std::vector<DbsFieldSt> fields = std::vector<DbsFieldSt>(DBS_MAX_FIELDS);
    // One string per record, each exactly lRecordSize bytes, still holding its NUL padding.
    std::vector<std::string> raw;
    // Cuts the field's lLength bytes at lOffset out of the record and stops at the first NUL. For
    // example, a 6-byte CODE holding "A1\0\0\0\0" gives "A1".
    std::string Value(size_t rec, size_t col) const
    {
        const DbsFieldSt &f = fields[col];
        std::string v = raw[rec].substr((size_t)f.lOffset, (size_t)f.lLength);
        return v.substr(0, v.find('\0'));
    }
    // The values of one record, in field order, for all wFieldCount fields.
    std::vector<std::string> Row(size_t rec) const
    {
        std::vector<std::string> r;
        for (int c = 0; c < hdr.wFieldCount; c++) r.push_back(Value(rec, (size_t)c));
        return r;
    }
};

// Reads the file as laid out: a 2272-byte header, then wFieldCount field entries of 656 bytes
// each, then lRecordCount records of lRecordSize bytes. It returns true only when these account
// for every byte of the file, so a short or overlong file fails. Records are appended to db->raw,
// so each call needs a fresh Db.
bool ReadDb(const std::string &path, Db *db)
{
    std::string bytes;
    // A file under 2272 bytes cannot hold even the header.
    if (!ReadBytes(path, &bytes) || bytes.size() < 2272) return false;
    memcpy(&db->hdr, bytes.data(), 2272);
    size_t at = 2272;
    for (int i = 0; i < db->hdr.wFieldCount; i++, at += 656) memcpy(&db->fields[i], bytes.data() + at, 656);
    for (int r = 0; r < db->hdr.lRecordCount; r++, at += (size_t)db->hdr.lRecordSize)
        db->raw.push_back(bytes.substr(at, (size_t)db->hdr.lRecordSize));
    // Trailing bytes, or a header that counts more bytes than the file holds, both fail this
    // check.
    return bytes.size() == at;
}

// Takes the bytes by value and returns the changed copy, so the fixtures can be nested as in
// WidthConversion. It overwrites two bytes at offset 2 of the given field's 656-byte entry with
// flags.
std::string WithFlags(std::string bytes, int field, unsigned flags)
{
    PutU16(bytes, 2272 + 656 * (size_t)field + 2, flags);
    return bytes;
}

using Row = std::vector<std::string>;

// Lists the names in a folder without "." and "..". It returns an empty set when the folder cannot
// be listed. The tests compare these sets before and after an import to find any file left behind.
std::set<std::string> FolderFiles(const std::string &folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, "..")) names.insert(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// Strips trailing backslashes so that FolderFiles can append "\\*" without doubling the separator.
// For example, "C:\\tmp\\" becomes "C:\\tmp".
std::string LibraryTemp()
{
    std::string t = GetTempPathFnPUB();
    while (!t.empty() && t.back() == '\\') t.pop_back();
    return t;
}

// Each test clears the import keys on entry and on exit, because every test shares one ini file.
class TextImport : public testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        for (const char *k : kImportKeys) SetKey(k, nullptr);
    }
    // Writes the text into the scratch folder under the given name and returns its path. Calling
    // it again with the same name overwrites the earlier text.
    std::string Drop(const std::string &text, const char *name = "in.txt")
    {
        EXPECT_TRUE(WriteBytes(dir_.file(name), text));
        return dir_.file(name);
    }
    // Imports text into a new target and reads it back.
    Db ImportNew(const std::string &text, const char *target = "new.DBS")
    {
        // The watch collects the messages the import shows, and Describe prints them if the import
        // does not return 1.
        BoxWatch watch;
        Db db;
        // The target is deleted first, so the import builds a new file whose columns come from the
        // text itself.
        DeleteFileA(dir_.file(target).c_str());
        EXPECT_EQ(ImportTextToDatabase(dir_.file(target).c_str(), Drop(text).c_str()), 1) << Describe(watch);
        EXPECT_TRUE(ReadDb(dir_.file(target), &db));
        return db;
    }
    ScratchDir dir_{"timp"};
};

// A product table: CODE (key), NAME (full width), QTY, UNIT, STATUS.
DbsBytes Products()
{
    // The record layout is CODE 6, NAME 8, QTY 4, UNIT 3 and STAT 1 bytes, which makes 22 bytes
    // per record.
    DbsBytes d;
    d.Add("CODE", 6, DBS_FK_PRODUCT_CODE).Add("NAME", 8).Add("QTY", 4, DBS_FK_QUANTITY);
    d.Add("UNIT", 3, 11).Add("STAT", 1, DBS_FK_STATUS);
    // The length 22 is passed explicitly because the literal holds NULs, and without it the string
    // would end at the first one.
    d.Row(std::string("A1\0\0\0\0" "old1\0\0\0\0" "5\0\0\0" "2\0\0" "0", 22));
    d.Row(std::string("B2\0\0\0\0" "old2\0\0\0\0" "6\0\0\0" "3\0\0" "2", 22));
    return d;
}

} // namespace

TEST_F(TextImport, SeparatorsAndQuotes)
{
    struct Case {
        const char *form, *line;
        Row values;
    } cases[] = {
        {nullptr, "abc\tdef  ", {"abc", "def"}},  // no TextForm: tab, double quote
        {"0100,0000", "\"a,b\",c", {"a,b", "c"}},
        {"0100,0000", "\"say \"\"hi\"\"\",x,", {"say \"hi\"", "x", ""}},
        {"0200,0000", "x;\"y;z\"", {"x", "y;z"}},
        {"0300,0300", "p q", {"p", "q"}},
        {"067C,0000", "p|q|r", {"p", "q", "r"}},  // the user's separator
        {"0100,0100", "'a,b',c", {"a,b", "c"}},
        {"0100,0300", "\"a,b\",c", {"\"a", "b\"", "c"}},  // no quote
        {"0100,0423", "#a,b#,c", {"a,b", "c"}},           // the user's quote
        {"0100,0200", " a,b ,c", {"a,b", "c"}},           // a blank as the quote
        {"065C,0000", "\x95\x5C\\x", {"\x95\x5C", "x"}},  // a trail byte equal to the separator
    };
    for (const Case &c : cases) {
        // The first case passes nullptr, which deletes TextForm so the default separator and quote
        // apply.
        SetKey("TextForm", c.form);
        // The line ends in CRLF, and the check for exactly one record with these values shows the
        // CR goes into no value.
        Db db = ImportNew(std::string(c.line) + "\r\n");
        ASSERT_EQ(db.hdr.lRecordCount, 1) << c.line;
        EXPECT_EQ(db.Row(0), c.values) << c.form << " " << c.line;
    }
}

TEST_F(TextImport, ColumnsFoundInTheText)
{
    SetKey("TextForm", "0100,8000");
    std::string hundred;
    // Pasting "v," 101 times gives 101 values plus an empty one after the last comma, which is
    // more than the limit of 100 columns.
    for (int i = 0; i < 101; i++) hundred += "v,";
    Db db = ImportNew("CODE,NAME,KANA,LONG\n"
                      "1,\x93\xFA\x96\x7B,\xB6\xC5,\n"     // 日本, ｶﾅ
                      "12345,ab,\xB6," + std::string(500, 'w') + "\n"
                      + hundred + "\n");
    ASSERT_EQ(db.hdr.wFieldCount, 100) << "at most 100 columns";
    EXPECT_STREQ(db.fields[0].szName, "CODE");
    EXPECT_STREQ(db.fields[3].szName, "LONG");
    EXPECT_STREQ(db.fields[4].szName, "\x82\x65\x82\x54") << "columns without a name: Ｆ5";
    // CODE takes the width of its longest value, "12345", so 5 bytes.
    EXPECT_EQ(db.fields[0].lLength, 5);
    EXPECT_EQ(db.fields[0].wFlags, 0);
    // Full-width columns hold every character in two bytes.
    EXPECT_EQ(db.fields[1].wFlags, DBS_FF_FULLWIDTH);
    // NAME is 4 bytes: the two full-width characters take 4, and "ab" widens to 4 as well.
    EXPECT_EQ(db.fields[1].lLength, 4);
    EXPECT_EQ(db.fields[2].lLength, 4) << "half-width katakana take two bytes";
    // The 500-byte value gives a 400-byte column, so the width found in the text is capped at 400.
    EXPECT_EQ(db.fields[3].lLength, 400);
    // NAME starts right after CODE's 5 bytes, so fields are packed in column order from offset 0.
    EXPECT_EQ(db.fields[1].lOffset, 5);
    ASSERT_EQ(db.hdr.lRecordCount, 3);
    EXPECT_EQ(db.Row(0)[1], "\x93\xFA\x96\x7B");
    EXPECT_EQ(db.Row(1)[1], "\x82\x81\x82\x82") << "ab in a full-width column";
    EXPECT_EQ(db.Row(0)[2], "\x83\x4A\x83\x69") << "ｶﾅ becomes カナ";

    // With no header flag the first line is data, the names are made up, and a line with fewer
    // values gets empty ones.
    SetKey("TextForm", "0100,0000");
    Db plain = ImportNew("a,b\nc\n", "plain.DBS");
    EXPECT_STREQ(plain.fields[1].szName, "\x82\x65\x82\x51") << "Ｆ2";
    EXPECT_EQ(plain.Row(1), (Row{"c", ""}));
}

TEST_F(TextImport, AppendAndReplaceWithTheKeyColumn)
{
    struct Case {
        const char *overwrite;
        unsigned keyFlags;
        std::vector<Row> rows;
    } cases[] = {
        {"0", DBS_FF_KEY, {{"A1", "old1"}, {"B2", "old2"}, {"C3", "new3"}}},
        {"0", DBS_FF_KEY | DBS_FF_KEY_REPLACE, {{"A1", "old1"}, {"B2", "new2"}, {"C3", "dup3"}}},
        {"0", 0, {{"A1", "old1"}, {"B2", "old2"}, {"B2", "new2"}, {"C3", "new3"}, {"C3", "dup3"}}},
        {"1", DBS_FF_KEY, {{"B2", "new2"}, {"C3", "new3"}, {"C3", "dup3"}}},
    };
    SetKey("TextForm", "0100,0000");
    // In order, the cases show these behaviors. Appending with a key keeps the first record for
    // each key, so B2 and the second C3 are dropped. With KEY_REPLACE, later lines overwrite the
    // matching record in place. With no key, every line is appended. With overwrite 1, the file
    // holds only the text's lines, duplicates included.
    for (const Case &c : cases) {
        SetKey("TEXT_LOAD_OVERWRITE", c.overwrite);
        // The target is rewritten each pass, because the previous import changed it.
        ASSERT_TRUE(WriteBytes(dir_.file("p.DBS"), WithFlags(Products().Bytes(), 0, c.keyFlags)));
        BoxWatch watch;
        ASSERT_EQ(ImportTextToDatabase(dir_.file("p.DBS").c_str(),
                                       Drop("B2,new2\nC3  ,new3\nC3,dup3\n").c_str()), 1);
        Db db;
        ASSERT_TRUE(ReadDb(dir_.file("p.DBS"), &db));
        std::vector<Row> got;
        for (int r = 0; r < db.hdr.lRecordCount; r++) got.push_back({db.Value(r, 0), db.Value(r, 1)});
        EXPECT_EQ(got, c.rows) << c.overwrite << " " << c.keyFlags;
        // Every import marks the file as saved by the server in its link flags.
        EXPECT_TRUE(db.hdr.dwLinkFlags & DBS_LF_SERVER_SAVED);
    }
}

TEST_F(TextImport, QuantityUnitAndStatus)
{
    struct Case {
        const char *form, *numLoc, *numLen, *unitLoc, *line;
        Row row;  // CODE NAME QTY UNIT STAT
    } cases[] = {
        // Values in column order; missing quantity and unit become 1, a
        // line that ends before the status gives '1'.
        {"0100,0000", nullptr, nullptr, nullptr, "K1,n,7,3,2", {"K1", "n", "7", "3", "2"}},
        {"0100,0000", nullptr, nullptr, nullptr, "K1,n,,", {"K1", "n", "1", "1", "1"}},
        {"0100,0000", nullptr, nullptr, nullptr, "K1,n,,,", {"K1", "n", "1", "1", ""}},
        // The quantity cut out of the third value; the quantity column takes
        // no value of its own, so the values go on with the unit.
        {"0100,0000", "3", "4", nullptr, "K1,n,12345678,9,0", {"K1", "n", "1234", "123", "9"}},
        {"0100,0000", "3", "4", "1", "K1,n,12", {"K1", "n", "12", "K1", "1"}},
        // Each line one record image: the columns take their widths.
        {"0500,0000", nullptr, nullptr, nullptr, "K1    name    99  2", {"K1", "name", "99", "2", "1"}},
        // Fixed widths: quantity and unit from byte positions of the line.
        {"0400,0000", "15", "2", "17", "K1    name    0567", {"K1", "name", "05", "67", "0"}},
    };
    for (const Case &c : cases) {
        SetKey("TextForm", c.form);
        // With TEXT_LOAD_OVERWRITE2 at 1, the file's two product rows are replaced, so each case
        // checks for exactly one record.
        SetKey("TEXT_LOAD_OVERWRITE2", "1");
        // Keys given as nullptr are deleted, so no case inherits the previous case's positions.
        SetKey("NumLoc", c.numLoc);
        SetKey("NumLen", c.numLen);
        SetKey("UnitLoc", c.unitLoc);
        ASSERT_TRUE(WriteBytes(dir_.file("q.BTH"), Products().Bytes()));
        BoxWatch watch;
        ASSERT_EQ(ImportTextToDatabase(dir_.file("q.BTH").c_str(), Drop(std::string(c.line) + "\n").c_str()), 1)
            << c.line;
        Db db;
        ASSERT_TRUE(ReadDb(dir_.file("q.BTH"), &db));
        ASSERT_EQ(db.hdr.lRecordCount, 1);
        EXPECT_EQ(db.Row(0), c.row) << c.line;
    }
}

TEST_F(TextImport, WidthConversion)
{
    DbsBytes d;
    d.Add("FULL", 8).Add("FMT", 6, DBS_FK_FORMAT_NAME).Add("HALF", 8);
    // FULL and FMT are flagged full width. HALF keeps its plain flags.
    std::string bytes = WithFlags(WithFlags(d.Bytes(), 0, DBS_FF_FULLWIDTH), 1, DBS_FF_FULLWIDTH);
    ASSERT_TRUE(WriteBytes(dir_.file("w.DBS"), bytes));
    SetKey("TextForm", "0100,0000");
    SetKey("TEXT_LOAD_OVERWRITE", "1");
    BoxWatch watch;
    // ＡＢ, カ and 亜 in the half-width column; the full-width column keeps ^B.
    ASSERT_EQ(ImportTextToDatabase(dir_.file("w.DBS").c_str(),
                                   Drop("a^Bb\x82\xA0x,ab c,\x82\x60\x82\x61\x83\x4A\x88\x9F\n").c_str()), 1);
    Db db;
    ASSERT_TRUE(ReadDb(dir_.file("w.DBS"), &db));
    ASSERT_EQ(db.hdr.lRecordCount, 1);
    // The FULL value has 8 bytes of room. The widened a (2), the ^B kept as is (2), the widened b
    // (2) and the two-byte character (2) fill it, so the x is dropped rather than half a character
    // written.
    EXPECT_EQ(Hex(db.Value(0, 0)), Hex("\x82\x81^B\x82\x82\x82\xA0")) << "cut without splitting a character";
    EXPECT_EQ(db.Value(0, 1), "ab c") << "format names keep their form";
    // In the expected HALF value, the full-width letters and katakana narrow, and the last
    // character comes out as a blank.
    EXPECT_EQ(db.Value(0, 2), "AB\xB6 ");
}

TEST_F(TextImport, TargetKinds)
{
    SetKey("TextForm", "0100,0000");
    BoxWatch watch;
    std::string text = Drop("x,y\n");
    // Schedules and presets are imported only into files that exist.
    EXPECT_EQ(ImportTextToDatabase(dir_.file("s.BTH").c_str(), text.c_str()), 0);
    EXPECT_EQ(ImportTextToDatabase(dir_.file("s.TSP").c_str(), text.c_str()), 0);
    EXPECT_EQ(ImportTextToDatabase(dir_.file("s.XYZ").c_str(), text.c_str()), 0);
    EXPECT_FALSE(FileExists(dir_.file("s.BTH")));
    EXPECT_FALSE(FileExists(dir_.file("s.TSP")));
    EXPECT_FALSE(FileExists(dir_.file("s.XYZ")));
    // A lower-case extension is accepted and the database is created.
    EXPECT_EQ(ImportTextToDatabase(dir_.file("s.dbs").c_str(), text.c_str()), 1) << "extensions without case";

    // A preset keeps its count in the record's last three bytes.
    DbsBytes d;
    // A 4-byte KEY and a 3-byte N make a 7-byte record, in which "ab" is NUL-padded to 4 bytes.
    d.Add("KEY", 4).Add("N", 3);
    ASSERT_TRUE(WriteBytes(dir_.file("p.TSP"), d.Bytes()));
    ASSERT_EQ(ImportTextToDatabase(dir_.file("p.TSP").c_str(), Drop("ab,012\n").c_str()), 1);
    Db db;
    ASSERT_TRUE(ReadDb(dir_.file("p.TSP"), &db));
    ASSERT_EQ(db.hdr.lRecordCount, 1);
    EXPECT_EQ(Hex(db.raw[0]), Hex(std::string("ab\0\0\xFF\xFF\x0C", 7)));
    // A preset import that succeeds shows no message at all.
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST_F(TextImport, Limits)
{
    SetKey("TextForm", "0100,0000");
    std::string many;
    for (int i = 0; i < TEXT_IMPORT_MAX_RECORDS + 1; i++) many += std::to_string(i) + "\n";
    Db db = ImportNew(many);
    ASSERT_EQ(db.hdr.lRecordCount, TEXT_IMPORT_MAX_RECORDS);
    // The last kept line holds "17999". Since the lines are numbered from 0, the limit is 18000
    // records, and the line at that limit is dropped.
    EXPECT_EQ(db.Value(TEXT_IMPORT_MAX_RECORDS - 1, 0), "17999");

    // The rest of an over-long line is dropped, not read as a line.
    Db longLine = ImportNew("a\n" + std::string(TEXT_IMPORT_LOAD_LINE + 10, 'b') + ",c\nd", "long.DBS");
    // Three records result: "a", the long line cut short (its ",c" is not a fourth line), and "d".
    ASSERT_EQ(longLine.hdr.lRecordCount, 3);
    EXPECT_EQ(longLine.Value(2, 0), "d") << "the end of the file after its last line is a line";
    Db noEmpty = ImportNew("a\nb\n", "ends.DBS");
    EXPECT_EQ(noEmpty.hdr.lRecordCount, 2) << "no empty line after the last line break";
}

TEST_F(TextImport, OverLongValuesAreReported)
{
    DbsBytes d;
    d.Add("A", 10).Add("QTY", 4, DBS_FK_QUANTITY).Add("B", 10);
    // A and QTY are plain, and B is full width.
    std::string bytes = WithFlags(d.Bytes(), 2, DBS_FF_FULLWIDTH);
    struct Case {
        const char *numLoc;
        std::string line;
        std::vector<std::string> where;
    } cases[] = {
        // 80 bytes: beyond 70 in a plain column, within 116 in a full-width one.
        {nullptr, std::string(80, 'a') + ",1," + std::string(80, 'b'), {"列  1, 行　1"}},
        {nullptr, std::string(120, 'a') + ",1," + std::string(120, 'b'), {"列  1, 行　1", "列  3, 行　1"}},
        // With the quantity cut out of a value the two limits change places.
        {"1", std::string(80, 'a') + "," + std::string(80, 'b'), {"列  3, 行　1"}},
        {nullptr, "\"" + std::string(80, 'a') + "\",1,b", {}},  // quoted values are cut quietly
    };
    SetKey("TextForm", "0100,0000");
    SetKey("TEXT_LOAD_OVERWRITE", "1");
    for (const Case &c : cases) {
        // With NumLoc set, the quantity is cut out of the first value, so the text's second value
        // lands in B rather than in QTY.
        SetKey("NumLoc", c.numLoc);
        ASSERT_TRUE(WriteBytes(dir_.file("o.DBS"), bytes));
        BoxWatch watch;
        ASSERT_EQ(ImportTextToDatabase(dir_.file("o.DBS").c_str(), Drop(c.line + "\n").c_str()), 1);
        ASSERT_EQ(watch.seen.size(), c.where.size()) << Describe(watch);
        char head[512];
        // Each message is this resource string, a blank line, then the column and line that
        // overflowed.
        LoadStringFnI(ZS_MSG_VALUE_TOO_LONG, head, sizeof head);
        for (size_t i = 0; i < c.where.size(); i++)
            EXPECT_EQ(watch.seen[i].text, std::string(head) + "\n\n" + c.where[i]);
        Db db;
        ASSERT_TRUE(ReadDb(dir_.file("o.DBS"), &db));
        // Even when the overflow is reported, the value is still stored, cut to A's 10 bytes.
        EXPECT_EQ(db.Value(0, 0), std::string(10, 'a'));
    }
}

TEST_F(TextImport, FailuresLeaveTheTargetAsItWas)
{
    SetKey("TextForm", "0100,0000");
    std::string products = WithFlags(Products().Bytes(), 0, DBS_FF_KEY);
    struct Case {
        const char *name;
        std::string target, text;
        bool hold;  // another handle keeps the target from being read
    } cases[] = {
        {"unclosed quote", products, "C3,x\n\"D4,y\nE5,z\n", false},
        {"quote before other text", products, "\"C3\"x,y\n", false},
        {"not a record file", "plain text, not a database", "C3,x\n", false},
        {"held by another program", products, "C3,x\n", true},
        {"empty text", products, "", false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(dir_.file("f.DBS"), c.target));
        std::string text = Drop(c.text);
        // The snapshots are taken after Drop, so the text file counts as already present.
        std::set<std::string> before = FolderFiles(dir_.path()), tempBefore = FolderFiles(LibraryTemp());
        HANDLE held = INVALID_HANDLE_VALUE;
        // A share mode of 0 keeps the import from opening the target at all while this handle is
        // open.
        if (c.hold)
            held = CreateFileA(dir_.file("f.DBS").c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                               OPEN_EXISTING, 0, NULL);
        BoxWatch watch;
        EXPECT_EQ(ImportTextToDatabase(dir_.file("f.DBS").c_str(), text.c_str()), 0) << c.name;
        // The handle is closed only after the import returns, so the import never sees the target
        // free.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        std::string after;
        ASSERT_TRUE(ReadBytes(dir_.file("f.DBS"), &after));
        EXPECT_TRUE(after == c.target) << c.name << ": the target keeps its bytes";
        EXPECT_EQ(FolderFiles(dir_.path()), before) << c.name << ": no file is left beside it";
        EXPECT_EQ(FolderFiles(LibraryTemp()), tempBefore) << c.name << ": no temporary file is left";
    }
}

// Closes the reader after 300 ms. The import starts while the target is in use, and it can finish
// only by waiting for the target to be released.
static DWORD WINAPI CloseLater(LPVOID h)
{
    Sleep(300);
    CloseHandle((HANDLE)h);
    return 0;
}

TEST_F(TextImport, ATargetInUseIsReplacedOnceItIsFree)
{
    // A session reading the target holds it for a moment.
    SetKey("TextForm", "0100,0000");
    ASSERT_TRUE(WriteBytes(dir_.file("r.DBS"), Products().Bytes()));
    std::string text = Drop("C3,x\n");
    // Opened with read sharing only, so the import cannot put its new file in place until the
    // reader closes.
    HANDLE reader = CreateFileA(dir_.file("r.DBS").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                OPEN_EXISTING, 0, NULL);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE release = CreateThread(nullptr, 0, CloseLater, reader, 0, nullptr);
    BoxWatch watch;
    EXPECT_EQ(ImportTextToDatabase(dir_.file("r.DBS").c_str(), text.c_str()), 1);
    // Waits up to 10 s for the thread to close the reader before its handle is released.
    WaitForSingleObject(release, 10000);
    CloseHandle(release);
    Db db;
    ASSERT_TRUE(ReadDb(dir_.file("r.DBS"), &db));
    // The result is the two product rows plus C3.
    EXPECT_EQ(db.hdr.lRecordCount, 3);
}

// GetTempFileNameA as the import calls it for the file that takes the
// target's place. The first two calls replace the target meanwhile, as a
// session's upload would, so that the import is done again; the third, on
// the last try, which holds the target's turn, fails as an allocation can.
static ImportPatch *g_tempNames;
// The target the hook rewrites on each call.
static std::string g_changedTarget;
// Counts the hook's calls that use the "tqi" prefix; other prefixes are neither counted nor
// changed.
static int g_tempNameCalls;

// On call n, the hook writes the products plus n new rows, N0 through N(n-1). Each row is a
// 22-byte record in the Products layout: the code at byte 0, "new" at the NAME offset 6, '1' at 14
// (QTY) and 18 (UNIT), and '0' at 21 (STAT). The third call throws before writing anything.
static UINT WINAPI TempNameWhileTheTargetChanges(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out)
{
    if (prefix && strcmp(prefix, "tqi") == 0) {
        int call = ++g_tempNameCalls;
        if (call >= 3) throw std::bad_alloc();
        DbsBytes d = Products();
        for (int i = 0; i < call; i++) {
            std::string row(22, '\0');
            row[0] = 'N';
            row[1] = (char)('0' + i);
            memcpy(&row[6], "new", 3);
            row[14] = row[18] = '1';
            row[21] = '0';
            d.Row(row);
        }
        WriteBytes(g_changedTarget, d.Bytes());
    }
    // All calls, including the changed ones, go on to the real function through the patch.
    return g_tempNames->original<decltype(&GetTempFileNameA)>()(folder, prefix, unique, out);
}

// An import that ends by an exception gives the target's turn back: a
// session that stores an upload of the target afterwards gets the turn.
TEST_F(TextImport, AnImportThatThrowsGivesTheTurnBack)
{
    SetKey("TextForm", "0100,0000");
    const std::string target = dir_.file("t.DBS");
    ASSERT_TRUE(WriteBytes(target, Products().Bytes()));
    std::string text = Drop("C3,x\n");
    std::set<std::string> tempBefore = FolderFiles(LibraryTemp());
    g_changedTarget = target;
    g_tempNameCalls = 0;
    bool threw = false;
    {
        // The patch redirects this module's imported GetTempFileNameA only for this block's
        // lifetime.
        ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "GetTempFileNameA",
                          (void *)TempNameWhileTheTargetChanges);
        ASSERT_TRUE(patch.ok());
        // The hook reads g_tempNames, so it is set only while the patch exists and cleared before
        // the patch is destroyed.
        g_tempNames = &patch;
        BoxWatch watch;
        try {
            ImportTextToDatabase(target.c_str(), text.c_str());
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        g_tempNames = nullptr;
    }
    EXPECT_TRUE(threw);
    // Exactly three calls mean the import ran three times: twice it found the target changed and
    // started again, and on the third try the hook threw.
    EXPECT_EQ(g_tempNameCalls, 3) << "the import was not done again on the replaced target";
    EXPECT_EQ(FolderFiles(LibraryTemp()), tempBefore) << "the import's temporary files stayed";

    // A manual-reset event lets the test wait with a timeout instead of joining a thread that may
    // be blocked forever.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        // LockStoredFile blocks while another holder has the target's turn, so a turn the import
        // failed to give back would keep this thread waiting.
        HANDLE turn = LockStoredFile(target.c_str());
        taken = turn != nullptr;
        UnlockStoredFile(turn);
        SetEvent(done);
    });
    bool ended = WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the target's turn stayed taken";
    if (ended) {
        other.join();
        CloseHandle(done);
        EXPECT_TRUE(taken);
    } else {
        // The thread may still be waiting on the lock, and joining it would hang the test run.
        other.detach();
    }
}

static ImportPatch *g_moves;

// Throws only for a move whose source file name starts with "tqi", in any case, which is the
// import's file that takes the target's place; every other move goes to the real function. A
// source path with no backslash is passed through.
static BOOL WINAPI MoveThatThrows(LPCSTR from, LPCSTR to, DWORD flags)
{
    const char *name = from ? strrchr(from, '\\') : nullptr;
    if (name && _strnicmp(name + 1, "tqi", 3) == 0) throw std::bad_alloc();
    return g_moves->original<decltype(&MoveFileExA)>()(from, to, flags);
}

// An import that ends by an exception once it has written the file that
// was to take the target's place leaves none of its temporary files: not
// that one, nor its records in the library's temp folder.
TEST_F(TextImport, AnImportThatThrowsLeavesNoTemporaryFile)
{
    SetKey("TextForm", "0100,0000");
    const std::string target = dir_.file("t.DBS");
    const std::string before = Products().Bytes();
    ASSERT_TRUE(WriteBytes(target, before));
    std::string text = Drop("C3,x\n");
    std::set<std::string> tempBefore = FolderFiles(LibraryTemp()), folderBefore = FolderFiles(dir_.path());
    bool threw = false;
    {
        ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "MoveFileExA", (void *)MoveThatThrows);
        ASSERT_TRUE(patch.ok());
        g_moves = &patch;
        BoxWatch watch;
        try {
            ImportTextToDatabase(target.c_str(), text.c_str());
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        g_moves = nullptr;
    }
    EXPECT_TRUE(threw);
    // Neither the temp folder nor the target's folder gains a file, and the target keeps its
    // bytes.
    EXPECT_EQ(FolderFiles(LibraryTemp()), tempBefore);
    EXPECT_EQ(FolderFiles(dir_.path()), folderBefore);
    std::string after;
    ASSERT_TRUE(ReadBytes(target, &after));
    EXPECT_TRUE(after == before);
}

// MoveFileExA of the import: a move over g_heldTarget that the system
// refuses, while g_heldByCopy keeps the target open as a download's copy
// does, ends the copy, and another program replaces the target by
// g_writerFile at that moment.
static std::string g_heldTarget, g_writerFile;
// This is INVALID_HANDLE_VALUE once the hook has closed it, which marks that a move over the
// target was refused.
static HANDLE g_heldByCopy = INVALID_HANDLE_VALUE;

// Runs the real move. On the first refused move onto the held target, it closes the copy's handle,
// then moves the writer's file over the target the way another program would. Because the handle
// is reset, this happens only once.
static BOOL WINAPI MoveWhileAnotherProgramWrites(LPCSTR from, LPCSTR to, DWORD flags)
{
    auto move = g_moves->original<decltype(&MoveFileExA)>();
    BOOL moved = move(from, to, flags);
    if (!moved && to && _stricmp(to, g_heldTarget.c_str()) == 0 && g_heldByCopy != INVALID_HANDLE_VALUE) {
        // The error is saved and restored so the import sees the refused move's own code, not one
        // from CloseHandle or the second move.
        DWORD ec = GetLastError();
        CloseHandle(g_heldByCopy);
        g_heldByCopy = INVALID_HANDLE_VALUE;
        move(g_writerFile.c_str(), to, MOVEFILE_REPLACE_EXISTING);
        SetLastError(ec);
    }
    return moved;
}

// A target that another program replaces while the import waits to put its
// new file in place (a download's copy holds the target for a moment) has
// the import done again on the replaced file: that program's record stays,
// and the imported one follows it.
TEST_F(TextImport, ATargetReplacedBetweenTwoTriesIsImportedAgain)
{
    SetKey("TextForm", "0100,0000");
    const std::string target = dir_.file("t.DBS");
    ASSERT_TRUE(WriteBytes(target, Products().Bytes()));
    DbsBytes changed = Products();
    // The writer's file is the products plus one N0 row.
    changed.Row(std::string("N0\0\0\0\0" "new\0\0\0\0\0" "1\0\0\0" "1\0\0" "0", 22));
    g_writerFile = dir_.file("written.bin");
    ASSERT_TRUE(WriteBytes(g_writerFile, changed.Bytes()));
    std::string text = Drop("C3,x\n");
    g_heldTarget = target;
    // Opened without delete sharing, which the replacing move needs, so the import's move over the
    // target is refused while this handle is open.
    g_heldByCopy = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(g_heldByCopy, INVALID_HANDLE_VALUE);
    int imported;
    {
        ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "MoveFileExA",
                          (void *)MoveWhileAnotherProgramWrites);
        ASSERT_TRUE(patch.ok());
        g_moves = &patch;
        BoxWatch watch;
        imported = ImportTextToDatabase(target.c_str(), text.c_str());
        g_moves = nullptr;
    }
    // If the hook never ran, the handle is still open, so it is closed here and the test fails.
    const bool refused = g_heldByCopy == INVALID_HANDLE_VALUE;
    if (!refused) CloseHandle(g_heldByCopy);
    g_heldByCopy = INVALID_HANDLE_VALUE;
    EXPECT_TRUE(refused) << "the copy never kept the target from being replaced";
    EXPECT_EQ(imported, 1);
    Db db;
    ASSERT_TRUE(ReadDb(target, &db));
    // The result is A1, B2, the writer's N0 and then C3. This shows the import was done again on
    // the replaced file rather than on the file it first read.
    ASSERT_EQ(db.hdr.lRecordCount, 4);
    EXPECT_EQ(db.Value(2, 0), "N0") << "the other program's record";
    EXPECT_EQ(db.Value(3, 0), "C3");
}

TEST(TextImportRecords, LoadFailureIsNotACount)
{
    // The loader itself tells a stopped load from an empty one.
    ScratchDir dir;
    // This test has no fixture, so it sets TextForm itself and deletes it at the end.
    WritePrivateProfileStringA("System Data", "TextForm", "0100,0000", Ini());
    ASSERT_TRUE(WriteBytes(dir.file("t.txt"), "a,b\n\"c,d\n"));
    DbsHeaderSt hdr = {};
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    // The unclosed quote on the second line stops the load, and the loader returns -1 instead of a
    // count of 1.
    EXPECT_EQ(LoadTextRecordsFnSL(&hdr, fields.data(), dir.file("t.txt").c_str(), 1,
                                  dir.file("rec").c_str(), 0), -1);
    ASSERT_TRUE(WriteBytes(dir.file("t.txt"), "a,b\nc,d\n"));
    // The header is cleared so the second load starts from nothing.
    memset(&hdr, 0, sizeof hdr);
    EXPECT_EQ(LoadTextRecordsFnSL(&hdr, fields.data(), dir.file("t.txt").c_str(), 1,
                                  dir.file("rec").c_str(), 0), 2);
    EXPECT_EQ(hdr.wFieldCount, 2);
    WritePrivateProfileStringA("System Data", "TextForm", nullptr, Ini());
}

TEST(TextImportRecords, DuplicateKeys)
{
    ScratchDir dir;
    DbsBytes d;
    d.Add("CODE", 4, DBS_FK_PRODUCT_CODE).Add("N", 2);
    DbsHeaderSt hdr = {};
    hdr.wFieldCount = 2;
    hdr.lRecordSize = 6;
    // The vector zeroes every entry, so field 0 starts at offset 0 and only field 1's offset needs
    // setting.
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    fields[0].lLength = 4;
    fields[1].lLength = 2;
    fields[1].lOffset = 4;
    // Each case holds three 6-byte records: a 4-byte key and 2 bytes of N. FindDuplicateKeysFnBL
    // returns 0 when two records share a key and 1 when none do.
    struct Case {
        std::string records;
        int findResult, checkResult;
        long found;
    } cases[] = {
        {std::string("A1\0\0xx" "B2  yy" "A1  zz", 18), 0, 0, 0},  // trailing blanks do not count
        {std::string("A1\0\0xx" "\0\0\0\0yy" "\0\0\0\0zz", 18), 1, 1, -1},  // empty values are no keys
        {std::string("A1\0\0xx" "B2\0\0yy" "C3\0\0zz", 18), 1, 1, -1},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(dir.file("rec"), c.records));
        // Set on every pass, so each case covers all three records.
        hdr.lRecordCount = 3;
        EXPECT_EQ(FindDuplicateKeysFnBL(&hdr, fields.data(), dir.file("rec").c_str(), 0, 0), c.findResult);
        // The last record is the new one; the key is looked for before it.
        long found = -1;
        // The key of the last record, bytes 12 to 15, cut at its first NUL.
        std::string key = c.records.substr(12, 4);
        key = key.substr(0, key.find('\0'));
        EXPECT_EQ(CheckKeyDuplicateFnBL(&hdr, fields.data(), key.c_str(), dir.file("rec").c_str(), 0, &found, 0),
                  c.checkResult);
        // found is the index of the earlier record that holds the key, such as 0 for A1, and stays
        // -1 when there is none.
        EXPECT_EQ(found, c.found);
    }
    long found = -1;
    // A column index past wFieldCount finds no duplicate.
    EXPECT_EQ(CheckKeyDuplicateFnBL(&hdr, fields.data(), "A1", dir.file("rec").c_str(), 5, &found, 0), 1)
        << "a column out of range";
}

TEST(TextImportCsv, FieldHelpers)
{
    struct Case {
        const char *line;
        int n;
        short length;
        const char *field;
    } cases[] = {
        {"a,b,c", 2, 1, "b"},
        {"\"a,b\",c", 1, 3, "a,b"},
        {"\"x\"\"y\",z", 1, 3, "x\"y"},
        {"a,\"b\nc\",d", 2, 2, "bc"},
        {"a,b", 3, -1, ""},
    };
    // n is counted from 1, and the return value is the field's length, or -1 past the last field.
    // A quoted field drops its quotes, turns a doubled quote into one, and loses a line break it
    // holds.
    for (const Case &c : cases) {
        char out[64] = "?";
        EXPECT_EQ(GetCsvFieldFnSW(c.line, out, c.n), c.length) << c.line;
        EXPECT_STREQ(out, c.field) << c.line;
    }
    char out[64];
    // Returns the length of what is left, so "a-b-c" gives 3.
    EXPECT_EQ(RemoveCharFnSW("a-b-c", out, '-'), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(CountCharFnSL("a,b,c\0,d", 8, ','), 2) << "counting stops at a NUL";
    EXPECT_EQ(CountCharFnSL("a,b,c", 2, ','), 1);
    // Turns each doubled quote into one and returns the new length, so "say \"\"hi\"\"" gives 8.
    EXPECT_EQ(UnquoteCsvFnSW("say \"\"hi\"\"", out), 8);
    EXPECT_STREQ(out, "say \"hi\"");
}
