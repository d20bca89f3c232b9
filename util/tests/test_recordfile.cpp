/*
 * Tests loading of record-file headers and field tables, copying a file's structure, and two
 * history helpers, all against files that DbsFixture builds byte by byte in a ScratchDir.
 * LoadDbsInfoFnHF opens a file, checks its header and leaves the handle just past that header.
 * LoadDbsListFnV then reads the field table from the same handle, so the two are called in that
 * order, and the caller closes the handle. Every refusal is expected to show exactly one box,
 * caught with BoxWatch, and to leave the caller's buffers untouched.
 */
#include "dbsfixture.h"

// The returned HFILE is the Win32 handle value, so widening it through INT_PTR lets SetFilePointer
// and CloseHandle use it.
static HANDLE AsHandle(HFILE hf) { return (HANDLE)(INT_PTR)hf; }

// The record size is 10 + 5 = 15, with NAME at offset 10, and there are three records of that
// size.
static DbsFixture TwoFields()
{
    DbsFixture f;
    f.Field("CODE", 10).Field("NAME", 5);
    f.Record({"A001", "x"}).Record({"A002", "yy"}).Record({"A003", "zzzzz"});
    return f;
}

TEST(RecordFile, EveryKindLoadsThroughTheSameCode)
{
    ScratchDir dir("dbs");
    DbsFixture fx = TwoFields();
    std::string bytes = fx.Bytes();
    ASSERT_EQ(fx.header.lRecordSize, 15);
    ASSERT_EQ(fx.fields[1].lOffset, 10);
    // The file is a 2272-byte header, two 656-byte field entries and three 15-byte records.
    ASSERT_EQ(bytes.size(), 2272u + 1312u + 15u * 3u);

    BoxWatch watch;
    // The extension does not choose a reader: every kind, in either letter case, must load with
    // the same bytes.
    for (const char *name : {"a.DBS", "b.BTH", "c.HST", "d.hdt", "e.TSP"}) {
        std::string path = dir.file(name);
        ASSERT_TRUE(WriteBytes(path, bytes));
        DbsHeaderSt h;
        HFILE hf = LoadDbsInfoFnHF(path.c_str(), &h, TQ_OPEN_READ);
        ASSERT_NE(hf, HFILE_ERROR) << name << "\n" << Describe(watch);
        EXPECT_EQ(memcmp(&h, bytes.data(), sizeof h), 0) << name;
        // The handle is left just past the header, where LoadDbsListFnV expects to start reading
        // the field table.
        EXPECT_EQ(SetFilePointer(AsHandle(hf), 0, nullptr, FILE_CURRENT), (DWORD)DBS_HEADER_SIZE) << name;

        DbsFieldSt fields[2];
        // The return value is the number of field-table bytes read, one entry per field in the
        // header.
        EXPECT_EQ(LoadDbsListFnV(hf, &h, fields), 2 * DBS_FIELD_SIZE) << name;
        EXPECT_EQ(memcmp(fields, bytes.data() + DBS_HEADER_SIZE, sizeof fields), 0) << name;
        CloseHandle(AsHandle(hf));
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(RecordFile, VersionIsTheCallersConcern)
{
    ScratchDir dir("dbs");
    DbsFixture fx = TwoFields();
    // An old version byte is returned as found: the loader does not judge the version.
    fx.header.cVersion = '1';
    std::string path = dir.file("old.dbs");
    ASSERT_TRUE(WriteBytes(path, fx.Bytes()));
    DbsHeaderSt h;
    HFILE hf = LoadDbsInfoFnHF(path.c_str(), &h, TQ_OPEN_READ);
    ASSERT_NE(hf, HFILE_ERROR);
    EXPECT_EQ(h.cVersion, '1');
    CloseHandle(AsHandle(hf));
}

// Headers that are empty or do not describe the bytes of their file are
// refused with a message, the file is closed and the caller's header is
// left alone.
TEST(RecordFile, RefusedHeaders)
{
    ScratchDir dir("dbs");
    struct Case {
        const char *what;
        std::string bytes;
        UINT message;
    };
    std::vector<Case> cases;
    {
        DbsFixture fx;
        cases.push_back({"no fields", fx.Bytes(), MSG_DBS_NO_FIELD});
    }
    {
        DbsFixture fx = TwoFields();
        std::string b = fx.Bytes();
        // Dropping the last byte leaves the third record short, so the header's record count runs
        // past the end of the file.
        cases.push_back({"record count past the end", b.substr(0, b.size() - 1), MSG_FILE_READ_ERROR});
        cases.push_back({"header cut short", b.substr(0, 100), MSG_FILE_READ_ERROR});
        // The cut falls 44 bytes short of the second 656-byte entry, so the first entry is whole
        // and the second is not.
        cases.push_back({"field table cut short", b.substr(0, DBS_HEADER_SIZE + 700), MSG_FILE_READ_ERROR});
    }
    {
        DbsFixture fx = TwoFields();
        fx.Bytes();
        // The header's size now matches the real length, but header plus fields plus 3 × 15 falls
        // 15 bytes short of it, so the counts do not add up.
        fx.header.lFileSize += 15;
        cases.push_back({"file size does not add up", fx.Raw() + std::string(15, 'x'), MSG_FILE_READ_ERROR});
    }
    {
        DbsFixture fx = TwoFields();
        fx.Bytes();
        fx.header.lRecordCount = -1;
        // Here -1 × 15 makes the sum come out exactly right, so the count must be refused for
        // being negative and not for the size.
        fx.header.lFileSize = DBS_HEADER_SIZE + 2 * DBS_FIELD_SIZE - 15;
        cases.push_back({"negative record count", fx.Raw(), MSG_FILE_READ_ERROR});
    }
    {
        // Counts no reader can hold, though they add up to the file's size:
        // refused before anything is allocated by them.
        DbsFixture big;
        // With no records the sizes add up for any record size, so only a limit on the size itself
        // can refuse this one.
        big.Field("BIG", 0x7FFFFFF0);
        cases.push_back({"a field of almost 2 GB and no records", big.Bytes(), MSG_FILE_READ_ERROR});
        DbsFixture wide;
        // This record is 0x100001 bytes, one over the largest record that loads in
        // TheLargestTablesLoad.
        wide.Field("A", 0x100000).Field("B", 1);
        cases.push_back({"a record over 1 MB", wide.Bytes(), MSG_FILE_READ_ERROR});
        DbsFixture many;
        // The file has 251 fields, one more than the 250 that load.
        for (int f = 0; f < 251; f++) many.Field("F", 1);
        many.Record({});
        cases.push_back({"251 fields", many.Bytes(), MSG_FILE_READ_ERROR});
        // Rows of no bytes take no room: any count of them adds up.
        DbsFixture empty;
        empty.Field("K", 0).Field("V", 0).Bytes();
        // With a record size of 0, even 0x7FFFFFFF records add nothing to the file size, so this
        // count must be refused on its own.
        empty.header.lRecordCount = 0x7FFFFFFF;
        cases.push_back({"2^31 records of no bytes", empty.Raw(), MSG_FILE_READ_ERROR});
    }
    for (const Case &c : cases) {
        std::string path = dir.file("bad.dbs");
        ASSERT_TRUE(WriteBytes(path, c.bytes)) << c.what;
        BoxWatch watch;
        DbsHeaderSt h;
        // Filling the header with 0x5A shows whether a refused load wrote anything into the
        // caller's header.
        memset(&h, 0x5A, sizeof h);
        EXPECT_EQ(LoadDbsInfoFnHF(path.c_str(), &h, TQ_OPEN_READ), HFILE_ERROR) << c.what;
        ASSERT_EQ(watch.seen.size(), 1u) << c.what << "\n" << Describe(watch);
        EXPECT_EQ(watch.seen[0].text, WithExtra(c.message, path)) << c.what;
        EXPECT_EQ(h.cSign, 0x5A) << c.what;
        // Deleting succeeds only if the loader closed its handle after refusing the file.
        EXPECT_TRUE(DeleteFileA(path.c_str())) << c.what << ": the file was left open";
    }

    BoxWatch watch;
    DbsHeaderSt h;
    // An empty path is reported with the bare empty-path text, while a missing file's message
    // names the path.
    EXPECT_EQ(LoadDbsInfoFnHF("", &h, TQ_OPEN_READ), HFILE_ERROR);
    EXPECT_EQ(LoadDbsInfoFnHF(dir.file("missing.dbs").c_str(), &h, TQ_OPEN_READ), HFILE_ERROR);
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, ResText(MSG_DBS_EMPTY_PATH));
    EXPECT_NE(watch.seen[1].text.find(dir.file("missing.dbs")), std::string::npos);
}

TEST(RecordFile, TheLargestTablesLoad)
{
    ScratchDir dir("dbs");
    DbsFixture many;
    for (int f = 0; f < 250; f++) many.Field("F", 1);
    many.Record({});
    DbsFixture wide;
    // These fields make a record of exactly 0x100000 bytes, the largest that loads.
    wide.Field("A", 0x100000 - 1).Field("B", 1).Record({"a", "b"});
    for (DbsFixture *fx : {&many, &wide}) {
        std::string path = dir.file("big.dbs");
        ASSERT_TRUE(WriteBytes(path, fx->Bytes()));
        BoxWatch watch;
        DbsHeaderSt h;
        HFILE hf = LoadDbsInfoFnHF(path.c_str(), &h, TQ_OPEN_READ);
        ASSERT_NE(hf, HFILE_ERROR) << Describe(watch);
        // The table is sized from the header's field count, which LoadDbsListFnV fills in full.
        std::vector<DbsFieldSt> fields(h.wFieldCount);
        EXPECT_GT(LoadDbsListFnV(hf, &h, fields.data()), 0);
        CloseHandle((HANDLE)(INT_PTR)hf);
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }
}

TEST(RecordFile, FieldTableWithFieldsOutsideTheRecordIsRefused)
{
    ScratchDir dir("dbs");
    struct {
        const char *what;
        int field, length, offset;
    } cases[] = {
        {"offset past the record", 1, 5, 11},
        {"length past the record", 0, 16, 0},
        {"negative offset", 1, 5, -1},
        {"negative length", 0, -2, 0},
    };
    for (auto &c : cases) {
        DbsFixture fx = TwoFields();
        // Bytes() is called to lay out the good file before the field is changed, and Raw() then
        // writes the changed entries without recomputing them.
        std::string good = fx.Bytes();
        fx.fields[c.field].lLength = c.length;
        fx.fields[c.field].lOffset = c.offset;
        std::string path = dir.file("bad.dbs");
        ASSERT_TRUE(WriteBytes(path, fx.Raw()));

        BoxWatch watch;
        DbsHeaderSt h;
        HFILE hf = LoadDbsInfoFnHF(path.c_str(), &h, TQ_OPEN_READ);
        ASSERT_NE(hf, HFILE_ERROR) << c.what;
        DbsFieldSt fields[2];
        memset(fields, 0x5A, sizeof fields);
        // The header alone passes; the field table is refused as a whole, with 0 returned and the
        // caller's table left unwritten.
        EXPECT_EQ(LoadDbsListFnV(hf, &h, fields), 0) << c.what;
        EXPECT_EQ(fields[0].szName[0], 0x5A) << c.what << ": the caller's table was written";
        ASSERT_EQ(watch.seen.size(), 1u) << c.what << "\n" << Describe(watch);
        // This refusal shows the bare read-error text, without the file name that header refusals
        // add.
        EXPECT_EQ(watch.seen[0].text, ResText(MSG_FILE_READ_ERROR)) << c.what;
        CloseHandle(AsHandle(hf));
    }
}

TEST(RecordFile, StructureCopy)
{
    ScratchDir dir("dbs");
    DbsFixture fx;
    // The record size is 4 + 8 + 3 = 15 and there are 50 records, none of which should reach the
    // copy.
    fx.Field("A", 4).Field("B", 8, DBS_FF_NUMERIC).Field("C", 3);
    for (int i = 0; i < 50; i++) fx.Record({"a" + std::to_string(i), std::to_string(i), "c"});
    fx.header.dwLinkFlags = DBS_LF_REFRESH;
    std::string bytes = fx.Bytes();
    std::string src = dir.file("src.dbs");
    ASSERT_TRUE(WriteBytes(src, bytes));

    // The expected copy: the header with no records and the size of the
    // structure alone, then the field table.
    DbsHeaderSt want = fx.header;
    want.lRecordCount = 0;
    // 4240 is the 2272-byte header plus three 656-byte field entries, with no record bytes.
    want.lFileSize = 4240;
    std::string structure = std::string((const char *)&want, sizeof want) +
                            bytes.substr(DBS_HEADER_SIZE, 3 * DBS_FIELD_SIZE);

    BoxWatch watch;
    // A name that begins with the source's name is another file.
    for (const char *name : {"src.dbs.bak", "other.dbs"}) {
        std::string dst = dir.file(name);
        // A target whose name merely begins with the source's name is still a separate file and
        // gets the copy.
        ASSERT_EQ(CopyDbsStructToTmpFileFnSW(src.c_str(), dst.c_str()), SW_OK) << name;
        std::string got;
        ASSERT_TRUE(ReadBytes(dst, &got)) << name;
        EXPECT_TRUE(got == structure) << name;
    }

    // Bytes past the structure of an existing target stay as they were.
    std::string dst = dir.file("longer.dbs");
    ASSERT_TRUE(WriteBytes(dst, std::string(5000, 'q')));
    ASSERT_EQ(CopyDbsStructToTmpFileFnSW(src.c_str(), dst.c_str()), SW_OK);
    std::string got;
    ASSERT_TRUE(ReadBytes(dst, &got));
    // The target is overwritten in place and not truncated, so the last 5000 - 4240 = 760 bytes of
    // 'q' remain.
    EXPECT_TRUE(got == structure + std::string(5000 - 4240, 'q'));

    // A target that already has the source's header and table, records
    // included, is not touched; nor is the source given as its own target.
    ASSERT_TRUE(WriteBytes(dst, bytes));
    // The copy leaves a target alone when it already starts with the same header and table,
    // records included; passing the source as its own target changes nothing either.
    ASSERT_EQ(CopyDbsStructToTmpFileFnSW(src.c_str(), dst.c_str()), SW_OK);
    ASSERT_EQ(CopyDbsStructToTmpFileFnSW(src.c_str(), src.c_str()), SW_OK);
    ASSERT_TRUE(ReadBytes(dst, &got));
    EXPECT_TRUE(got == bytes);
    ASSERT_TRUE(ReadBytes(src, &got));
    EXPECT_TRUE(got == bytes);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);

    // A source whose field table is cut short is a read failure and leaves
    // the target alone.
    std::string cut = dir.file("cut.dbs");
    // 1000 bytes hold the first 656-byte entry but only part of the second, so the table is short.
    ASSERT_TRUE(WriteBytes(cut, bytes.substr(0, DBS_HEADER_SIZE + 1000)));
    EXPECT_EQ(CopyDbsStructToTmpFileFnSW(cut.c_str(), dst.c_str()), SW_ERROR);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, WithExtra(MSG_FILE_READ_ERROR, cut));
    ASSERT_TRUE(ReadBytes(dst, &got));
    EXPECT_TRUE(got == bytes);
    // An empty target path is refused with the bare empty-path text.
    EXPECT_EQ(CopyDbsStructToTmpFileFnSW(src.c_str(), ""), SW_ERROR);
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    EXPECT_EQ(watch.seen[1].text, ResText(MSG_DBS_EMPTY_PATH));
}

// Digits '0' to '5' become a code and a kind, and only '0', '1' and '2' count as normal. Any other
// value gives an empty code and returns 0.
TEST(RecordFile, HistoryStatusCodes)
{
    struct {
        char value;
        const char *code;
        char kind;
        BOOL normal;
    } cases[] = {
        {'0', "N", 'N', 1}, {'1', "N-", 'M', 1}, {'2', "N*", 'S', 1}, {'3', "B", 'N', 0},
        {'4', "B-", 'M', 0}, {'5', "B*", 'S', 0}, {'x', "", '?', 0}, {'6', "", '?', 0},
    };
    for (auto &c : cases) {
        // The second character 'z' shows that the call rewrites the whole string and terminates it
        // after the code.
        char status[3] = {c.value, 'z', '\0'};
        char kind = '?';
        EXPECT_EQ(GetHstStatusFnBL(status, &kind), c.normal) << c.value;
        EXPECT_STREQ(status, c.code) << c.value;
        EXPECT_EQ(kind, c.kind) << c.value;
        // The first call rewrote the string, so the value is put back before the call that passes
        // no kind pointer.
        status[0] = c.value;
        EXPECT_EQ(GetHstStatusFnBL(status, nullptr), c.normal) << c.value << " without kind";
    }
}

// Whether a label item adds an index column to the history: an end item
// (kind in the low five bits, whatever its source bits) whose body has byte
// 8 set and 1 or 2 in the low three bits of its first word.
TEST(RecordFile, HistoryIndexOfLabelItems)
{
    struct {
        BYTE kindSrc;
        DWORD word;
        BYTE byte8;
        BOOL want;
    } cases[] = {
        {ITEM_KIND_END, 1, 1, 1},          {ITEM_KIND_END, 2, 0x80, 1},
        {ITEM_KIND_END | ITEM_SRC_DBCOLUMN, 0x19, 1, 1}, // low bits 1
        {ITEM_KIND_END, 3, 1, 0},          {ITEM_KIND_END, 0, 1, 0},
        {ITEM_KIND_END, 4, 1, 0},          {ITEM_KIND_END, 1, 0, 0},
        {ITEM_KIND_TEXT, 1, 1, 0},
    };
    for (auto &c : cases) {
        FmtItemSt items[2] = {};
        // The last argument selects items[1]. If items[0] were read, with body offset 0 and
        // data[0] and data[8] both 1, every case would give 1.
        items[0].bKindSrc = ITEM_KIND_END; // a decoy at body offset 0 that would say 1
        items[1].bKindSrc = c.kindSrc;
        items[1].dwBodyOffset = 16;
        BYTE data[32] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
        memcpy(data + 16, &c.word, sizeof c.word);
        data[16 + 8] = c.byte8;
        EXPECT_EQ(NeedAddIndexInHstFnBL(nullptr, items, data, 1), c.want)
            << int(c.kindSrc) << " " << c.word << " " << int(c.byte8);
    }
    FmtItemSt item = {};
    // With no items or no data the answer is 0, and nothing is read through the null pointers.
    EXPECT_EQ(NeedAddIndexInHstFnBL(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(NeedAddIndexInHstFnBL(nullptr, &item, nullptr, 0), 0);
}
