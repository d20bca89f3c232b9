/*
 * Checks the record-file sort and its helpers: date and time checking and normalisation, typed
 * comparison of fixed-width values, the exported shell sort of an index over key slots, and
 * SortMultiColumnFnV on whole files built by DbsFixture. SortFile opens a file the way a caller
 * does: it loads the header, then the field table, and passes the offset where records begin.
 * Column reads results back, taking the record count from the header bytes. The file tests check
 * the order, that records move whole, and that failures leave the file byte for byte as it was.
 */
#include "dbsfixture.h"
#include <algorithm>
#include <random>

static const WORD RW = 2; // OpenFileFnHF: read and write

// Sorts the record file at path by the keys through the library's own
// loaders, as a caller does.
static void SortFile(const std::string &path, std::vector<INT32> keys, std::vector<BYTE> flags,
                     WORD mode = RW)
{
    // The key list ends at -1, so the marker is appended to the caller's copy. An empty list
    // becomes the marker alone.
    keys.push_back(-1);
    DbsHeaderSt h;
    HFILE hf = LoadDbsInfoFnHF(path.c_str(), &h, mode);
    ASSERT_NE(hf, HFILE_ERROR);
    std::vector<DbsFieldSt> fields(h.wFieldCount);
    // The field table load returns the bytes it read, which must be field count times
    // DBS_FIELD_SIZE for the sort to get the whole table.
    ASSERT_EQ(LoadDbsListFnV(hf, &h, fields.data()), h.wFieldCount * DBS_FIELD_SIZE);
    // The fourth argument is the file offset of the first record: the header plus one entry per
    // field.
    SortMultiColumnFnV(hf, h, fields.data(), DBS_HEADER_SIZE + h.wFieldCount * DBS_FIELD_SIZE,
                       keys.data(), flags.data());
    // The HFILE is widened through INT_PTR so it can be closed as a handle.
    CloseHandle((HANDLE)(INT_PTR)hf);
}

static std::vector<std::string> Column(const std::string &file, int field)
{
    DbsHeaderSt h;
    // The header sits at the start of the file bytes, so it is copied out to read lRecordCount.
    memcpy(&h, file.data(), sizeof h);
    std::vector<std::string> v;
    for (int r = 0; r < h.lRecordCount; r++) v.push_back(ValueOf(file, r, field));
    return v;
}

using Strings = std::vector<std::string>;

TEST(FieldValues, DateTimeCheck)
{
    struct {
        const char *text;
        WORD flags;
        BOOL want;
    } cases[] = {
        {"20160808", DBS_FF_DATE, 1},           // eight digits: a whole date at once
        {"160808", DBS_FF_DATE, 1},
        {"2016/08", DBS_FF_DATE, 0},            // two parts only
        {"2016/8/1", DBS_FF_DATE, 1},
        {"16.8.5", DBS_FF_DATE, 1},
        {"99999-1-1", DBS_FF_DATE, 1},          // the year is not limited
        {"2016/100/1", DBS_FF_DATE, 0},
        {"2016 08 abc 01", DBS_FF_DATE, 1},     // tokens with other characters are skipped
        {"abc", DBS_FF_DATE, 0},
        {"", DBS_FF_DATE, 0},
        {"2016:08:01", DBS_FF_DATE, 0},         // ':' does not separate dates
        {"12:30:00", DBS_FF_TIME, 1},
        {"12:30", DBS_FF_TIME, 0},
        {"12/30/00", DBS_FF_TIME, 0},
        {"2016/08/05 12:30:00", DBS_FF_DATETIME, 1},
        {"2016/08/05", DBS_FF_DATETIME, 0},
        {"20160805 12:30:00", DBS_FF_DATETIME, 1},
        {"1-2-3 4:5:100", DBS_FF_DATETIME, 0},
        {"1-2-3 4:5:6", 0, 1},
    };
    // The table pins the rules: two date parts fail, a month of 100 fails, ':' separates only time
    // parts, a time needs three parts, and seconds of 100 fail a datetime.
    for (auto &c : cases)
        EXPECT_EQ(ChkDateTimeFmtFnBL(c.text, c.flags), c.want) << c.text << " flags " << c.flags;
}

TEST(FieldValues, DateTimeNormalisation)
{
    struct {
        const char *text;
        WORD flags, format;
        const char *want;
    } cases[] = {
        {"2016-8-5", DBS_FF_DATE, 0x00, "2016/08/05"},
        {"2016-8-5", DBS_FF_DATE, 0x10, "2016/08"},
        {"2016-8-5", DBS_FF_DATE, 0x20, "2016"},
        {"2016-8-5", DBS_FF_DATE, 0x30, "2016/08/05"},
        {"16.8.5", DBS_FF_DATE, 0x00, "16/08/05"},
        {"20160805", DBS_FF_DATE, 0x00, "2016/08/05"},
        {"100/1/2", DBS_FF_DATE, 0x00, "100/01/02"},
        {"101/1/2", DBS_FF_DATE, 0x00, "0101/01/02"},
        {"abc", DBS_FF_DATE, 0x00, "00/00/00"},
        {"9:5:3", DBS_FF_TIME, 0x00, "09:05:03"},
        {"9:5:3", DBS_FF_TIME, 0x01, "09:05"},
        {"9:5:3", DBS_FF_TIME, 0x02, "09"},
        {"093000", DBS_FF_TIME, 0x00, "00:00:00"},  // six digits are no time
        {"2016/8/5 9:05:03", DBS_FF_DATETIME, 0x00, "2016/08/05 09:05:03"},
        {"2016/8/5 9:05:03", DBS_FF_DATETIME, 0x11, "2016/08 09:05"},
        {"2016/8/5 9:05:03", DBS_FF_DATETIME, 0x22, "2016 09"},
        {"20160805 9:5:3", DBS_FF_DATETIME, 0x00, "2016/08/05 09:05:03"},
        {"5 20160805", DBS_FF_DATETIME, 0x00, "05/00/00 00:00:00"},  // split only as the first value
    };
    // The high nibble of format trims the date: 0x10 keeps year and month, 0x20 the year only,
    // 0x30 all. The low nibble trims the time: 0x01 to minutes, 0x02 to hours. Unreadable input
    // gives zero fields rather than an error.
    for (auto &c : cases) {
        char out[1000];
        // The conversion runs once into a separate buffer and once in place, so it must not read
        // input it has already overwritten.
        ConvertDateTimeFmtFnV(c.text, out, c.flags, c.format);
        EXPECT_STREQ(out, c.want) << c.text << " flags " << c.flags << " format " << c.format;
        char same[1000];
        strcpy(same, c.text);
        ConvertDateTimeFmtFnV(same, same, c.flags, c.format);
        EXPECT_STREQ(same, c.want) << c.text << " in place";
    }
}

TEST(FieldValues, TypedComparison)
{
    struct {
        const char *a, *b;
        UINT32 len;
        WORD flags;
        int want;
    } cases[] = {
        {"10", "9", 8, DBS_FF_NUMERIC, 1},
        {"10", "9", 8, 0, -1},
        {"", "1", 8, DBS_FF_NUMERIC, -1},
        {"1", "", 8, DBS_FF_NUMERIC, 1},
        {"", "", 8, DBS_FF_NUMERIC, 0},
        {"2.5", "2.50", 8, DBS_FF_NUMERIC, 0},
        {"-1", "1", 8, DBS_FF_NUMERIC, -1},
        {" 12x", "12", 8, DBS_FF_NUMERIC, 0},
        {"12345", "12499", 3, DBS_FF_NUMERIC, -1},   // within the width only
        {"0x10", "1", 8, DBS_FF_NUMERIC, -1},        // decimal, not hexadecimal
        {"abcX", "abcY", 3, 0, 0},
        {"\x82\xa0", "z", 2, 0, 1},                  // unsigned bytes
        {"2016/8/1", "2016/08/01", 10, DBS_FF_DATE, 0},
        {"2016/8/10", "2016/8/9", 10, DBS_FF_DATE, 1},
        {"2016/8/10", "2016/8/9", 10, 0, -1},
        {"9:5", "09:05:00", 8, DBS_FF_TIME, 0},
    };
    // The result is -1, 0 or 1 over at most len bytes. Numeric fields compare as decimal values
    // after leading blanks, ignoring trailing text, so "10" is above "9" as a number but below it
    // as text.
    for (auto &c : cases)
        EXPECT_EQ(StrcmpByFlagFNI(c.a, c.b, c.len, c.flags, 0), c.want)
            << c.a << " vs " << c.b << " len " << c.len << " flags " << c.flags;
    // Null sorts before any text, and two nulls are equal, whatever the flags.
    EXPECT_EQ(StrcmpByFlagFNI(nullptr, nullptr, 4, 0, 0), 0);
    EXPECT_EQ(StrcmpByFlagFNI(nullptr, "a", 4, 0, 0), -1);
    EXPECT_EQ(StrcmpByFlagFNI("a", nullptr, 4, DBS_FF_NUMERIC, 0), 1);
}

#if !IS_ZSLIB
TEST(FieldValues, DayOfYear)
{
    struct {
        int year, month, day, want;
    } cases[] = {
        {2000, 3, 1, 61}, {1900, 3, 1, 61}, {2016, 2, 30, 0}, {2015, 2, 29, 0}, {2016, 2, 29, 60},
        {2016, 12, 31, 366}, {2015, 12, 31, 365}, {2016, 1, 1, 1}, {2016, 0, 1, 0},
        {2016, 13, 1, 0}, {2016, 4, 31, 0}, {2016, 5, 0, 0},
    };
    // out starts at -7 so each case proves a value was written, and invalid dates write 0.
    // 1900-03-01 gives 31 + 29 + 1 = 61, so 1900 counts as a leap year here.
    for (auto &c : cases) {
        INT16 out = -7;
        GetJuliandateFnV(c.year, (BYTE)c.month, (BYTE)c.day, &out);
        EXPECT_EQ(out, c.want) << c.year << "-" << c.month << "-" << c.day;
    }
}
#else
TEST(FieldValues, DayOfYearIsNotInTheServerBuild)
{
    // The server build must not export the day-of-year function at all.
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("ZSLib.dll"), "GetJuliandateFnV"), nullptr);
}
#endif

TEST(ShellSort, OrdersTheIndexBySlots)
{
    // Text slots of width 4: unsigned bytes, a prefix sorts first, nothing
    // after a NUL counts.
    const char text[] = "AB\0x" "ABC\0" "\x82\xa0\0\0" "AB\0y" "B\0\0\0" "A\0\0\0";
    std::vector<INT32> idx = {0, 1, 2, 3, 4, 5};
    // Slot i is the 4 bytes at i*4. Ascending gives "A" (5), then the two "AB" slots (0, 3), which
    // tie because bytes after the NUL are ignored. "ABC", "B" and the slot whose first byte is
    // above 0x7F follow.
    ShellSortFnV(idx.data(), (const BYTE *)text, 4, 6, 0);
    EXPECT_EQ(idx, (std::vector<INT32>{5, 0, 3, 1, 4, 2}));
    idx = {0, 1, 2, 3, 4, 5};
    // Descending reverses the keys, but the tied slots 0 and 3 keep their input order.
    ShellSortFnV(idx.data(), (const BYTE *)text, 4, 6, SORT_KEY_DESCENDING);
    EXPECT_EQ(idx, (std::vector<INT32>{2, 4, 1, 0, 3, 5}));

    // Equal keys keep their places.
    idx = {3, 0};
    // Slots 3 and 0 tie, and 3 is given first, so the result comes from the input order and not
    // from the slot numbers.
    ShellSortFnV(idx.data(), (const BYTE *)text, 4, 2, 0);
    EXPECT_EQ(idx, (std::vector<INT32>{3, 0}));

    // Random doubles from -25.5 to 23.5 with repeats, for sizes including 1 and 2.
    // SORT_KEY_NUMERIC reads each 8-byte slot as a double.
    std::mt19937 rng(7);
    for (UINT32 n : {1u, 2u, 3u, 17u, 1000u}) {
        std::vector<double> keys(n);
        for (double &k : keys) k = (double)(rng() % 50) - 25.5;
        for (BYTE flags : {SORT_KEY_NUMERIC, SORT_KEY_NUMERIC | SORT_KEY_DESCENDING}) {
            std::vector<INT32> order(n);
            for (UINT32 i = 0; i < n; i++) order[i] = (INT32)i;
            ShellSortFnV(order.data(), (const BYTE *)keys.data(), 8, n, flags);
            std::vector<INT32> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            // The result must be a permutation of 0 to n-1 before its order is judged.
            for (UINT32 i = 0; i < n; i++) ASSERT_EQ(sorted[i], (INT32)i) << "not a permutation, n " << n;
            for (UINT32 i = 1; i < n; i++) {
                double a = keys[order[i - 1]], b = keys[order[i]];
                ASSERT_TRUE(flags & SORT_KEY_DESCENDING ? a >= b : a <= b)
                    << "n " << n << " flags " << (int)flags << " at " << i;
            }
        }
    }
}

TEST(Sort, TextAscendingThenNumericDescending)
{
    ScratchDir dir("sort");
    DbsFixture fx;
    // NOTE carries the input position, so each record's move can be traced.
    fx.Field("CODE", 6).Field("QTY", 8, DBS_FF_NUMERIC).Field("NOTE", 5);
    Strings codes = {"B", "A", "B", "A", "A", "C", "B", "AA"};
    Strings qty = {"5", "10", "20", "9", "100", "1", "-3", "7"};
    for (size_t i = 0; i < codes.size(); i++) fx.Record({codes[i], qty[i], "n" + std::to_string(i)});
    std::string before = fx.Bytes();
    std::string path = dir.file("t.dbs");
    ASSERT_TRUE(WriteBytes(path, before));

    BoxWatch watch;
    // Text ascending on CODE, then numeric descending on QTY within each code.
    SortFile(path, {0, 1}, {0, SORT_KEY_NUMERIC | SORT_KEY_DESCENDING});
    // A successful sort shows no message box.
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    EXPECT_EQ(Column(after, 0), (Strings{"A", "A", "A", "AA", "B", "B", "B", "C"}));
    // Within "A" the quantities 100, 10 and 9 fall by value, and "AA" follows "A" because a prefix
    // sorts first.
    EXPECT_EQ(Column(after, 1), (Strings{"100", "10", "9", "7", "20", "5", "-3", "1"}));
    // Whole records move; header and field table stay.
    EXPECT_EQ(Column(after, 2), (Strings{"n4", "n1", "n3", "n7", "n2", "n0", "n6", "n5"}));
    // The header and field table bytes before the records must be untouched.
    EXPECT_EQ(after.substr(0, DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE),
              before.substr(0, DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE));
}

// The groups of every earlier key hold while later keys sort: records
// equal in the second key but not the first never mix.
TEST(Sort, GroupsOfEarlierKeysHold)
{
    ScratchDir dir("sort");
    DbsFixture fx;
    fx.Field("K1", 2).Field("K2", 2).Field("K3", 4, DBS_FF_NUMERIC);
    fx.Record({"A", "x", "3"}).Record({"B", "x", "1"}).Record({"A", "x", "1"}).Record({"B", "x", "2"});
    fx.Record({"A", "w", "9"});
    std::string path = dir.file("t.dbs");
    ASSERT_TRUE(WriteBytes(path, fx.Bytes()));
    SortFile(path, {0, 1, 2}, {0, 0, SORT_KEY_NUMERIC});
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    EXPECT_EQ(Column(after, 0), (Strings{"A", "A", "A", "B", "B"}));
    EXPECT_EQ(Column(after, 1), (Strings{"w", "x", "x", "x", "x"}));
    // ("A", "w", "9") comes first although its K3 is the largest, because K2 is compared before
    // K3. The "x" records under A and under B each sort by K3 on their own.
    EXPECT_EQ(Column(after, 2), (Strings{"9", "1", "3", "1", "2"}));
}

TEST(Sort, DateKeysSortUnusableValuesLast)
{
    ScratchDir dir("sort");
    struct {
        BYTE flags;
        Strings want;
    } cases[] = {
        {SORT_KEY_DESCENDING, {"2016/8/1", "20160731", "abc"}},
        {0, {"20160731", "2016/8/1", "abc"}},
    };
    for (auto &c : cases) {
        DbsFixture fx;
        fx.Field("DAY", 10, DBS_FF_DATE);
        fx.Record({"abc"}).Record({"20160731"}).Record({"2016/8/1"});
        std::string path = dir.file("d.dbs");
        ASSERT_TRUE(WriteBytes(path, fx.Bytes()));
        SortFile(path, {0}, {c.flags});
        std::string after;
        ASSERT_TRUE(ReadBytes(path, &after));
        // The unreadable "abc" is last in both directions, while the two valid dates order by
        // value whatever their written form.
        EXPECT_EQ(Column(after, 0), c.want) << "flags " << (int)c.flags;
    }
}

// Enough records to cross the I/O buffers, and for the key slots to be
// moved into index order while long text keys are sorted.
TEST(Sort, ManyRecordsAcrossBufferBoundaries)
{
    ScratchDir dir("sort");
    DbsFixture fx;
    fx.Field("NAME", 7).Field("LONG", 24).Field("ID", 6);
    std::mt19937 rng(11);
    const int n = 17000;
    for (int i = 0; i < n; i++)
        fx.Record({"k" + std::to_string(rng() % 300), "a-long-common-prefix-" + std::to_string(rng() % 50),
                   std::to_string(i)});
    std::string before = fx.Bytes();
    std::string path = dir.file("big.dbs");
    ASSERT_TRUE(WriteBytes(path, before));
    // NAME descending, then LONG ascending. The LONG values share a 21-character prefix, so every
    // comparison must go past it.
    SortFile(path, {0, 1}, {SORT_KEY_DESCENDING, 0});
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    ASSERT_EQ(after.size(), before.size());

    Strings name = Column(after, 0), text = Column(after, 1);
    for (int i = 1; i < n; i++) {
        ASSERT_GE(name[i - 1], name[i]) << "position " << i;
        if (name[i - 1] == name[i]) {
            ASSERT_LE(text[i - 1], text[i]) << "position " << i;
        }
    }
    // The same records, each whole.
    const size_t size = fx.header.lRecordSize;
    // Sorting the raw records of both files and comparing them shows the file sort only permutes
    // whole records: none is lost, duplicated or split.
    const std::string recordsBefore = RecordsOf(before), recordsAfter = RecordsOf(after);
    Strings a, b;
    for (int r = 0; r < n; r++) {
        a.push_back(recordsBefore.substr(r * size, size));
        b.push_back(recordsAfter.substr(r * size, size));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_TRUE(a == b);
}

// A sort that cannot complete leaves the file as it was and says so.
TEST(Sort, FailuresLeaveTheFileUnchanged)
{
    ScratchDir dir("sort");
    DbsFixture fx;
    fx.Field("CODE", 8).Field("NUM", 24, DBS_FF_NUMERIC);
    for (int i = 0; i < 3000; i++) fx.Record({std::to_string(3000 - i), std::to_string(i)});
    std::string bytes = fx.Bytes();
    std::string path = dir.file("f.dbs");
    // Records start after the header and the two field entries.
    const INT32 recordsAt = DBS_HEADER_SIZE + 2 * DBS_FIELD_SIZE;
    INT32 keys[] = {0, -1};
    BYTE flags[] = {0};

    struct Case {
        const char *what;
        std::string file;
        DWORD access;
        INT32 countDelta, keyField;
        UINT message;
    } cases[] = {
        {"records missing at the end", bytes.substr(0, bytes.size() - 100), GENERIC_READ | GENERIC_WRITE,
         0, 0, MSG_FILE_READ_ERROR},
        {"no read access", bytes, GENERIC_WRITE, 0, 0, MSG_FILE_READ_ERROR},
        {"no write access", bytes, GENERIC_READ, 0, 0, MSG_FILE_WRITE_ERROR},
        {"key beyond the field table", bytes, GENERIC_READ | GENERIC_WRITE, 0, 2, MSG_FILE_READ_ERROR},
    };
    // Each case writes its file and opens it with the given access, then calls the sort directly
    // with the fixture's header. Exactly one message box must show the expected error, which must
    // also become the last error.
    for (Case &c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.file)) << c.what;
        HANDLE h = CreateFileA(path.c_str(), c.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.what;
        keys[0] = c.keyField;
        BoxWatch watch;
        // Clear the last error so the check below sees only what this sort set.
        QvSetLastError(0);
        SortMultiColumnFnV((HFILE)(INT_PTR)h, fx.header, fx.fields.data(), recordsAt, keys, flags);
        CloseHandle(h);
        ASSERT_EQ(watch.seen.size(), 1u) << c.what << "\n" << Describe(watch);
        // Only the start of the box text is compared with the resource text, so the box may add
        // more after it.
        EXPECT_EQ(watch.seen[0].text.substr(0, ResText(c.message).size()), ResText(c.message)) << c.what;
        EXPECT_EQ(QvGetLastError(), c.message) << c.what;
        std::string now;
        ASSERT_TRUE(ReadBytes(path, &now));
        // Even a sort that fails must leave every byte of the file as it was.
        EXPECT_TRUE(now == c.file) << c.what;
    }

    std::string now;
    BoxWatch watch;
    // Nothing to do: no records, or no key.
    DbsFixture empty;
    empty.Field("A", 4);
    ASSERT_TRUE(WriteBytes(path, empty.Bytes()));
    // A file without records and a key list holding only the terminator both return quietly, with
    // no box and no change.
    SortFile(path, {0}, {0});
    ASSERT_TRUE(WriteBytes(path, bytes));
    SortFile(path, {}, {});
    ASSERT_TRUE(ReadBytes(path, &now));
    EXPECT_TRUE(now == bytes);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// The file sort orders records exactly as the exported shell sort orders
// an index by the same key slots, ties included: long keys that agree past
// their first bytes, bytes after a NUL, negative, equal and large numbers.
TEST(Sort, SameOrderAsTheShellSortOfSlots)
{
    ScratchDir dir("sort");
    std::mt19937 rng(5);
    const int n = 17000, width = 24;
    Strings text(n), num(n);
    // Stems that share long prefixes, differ only in case or start with bytes above 0x7F make ties
    // and near ties common.
    const char *stems[] = {"SAME-PREFIX-AND-LONGER-", "SAME-PREFIX-AND-LONG", "AB", "ab", "\x82\xa0\x82\xa2"};
    for (int i = 0; i < n; i++) {
        text[i] = std::string(stems[rng() % 5]) + (char)('a' + rng() % 3);
        // These values hold a byte after a NUL, which the slot comparison ignores, so they tie
        // with one another.
        if (rng() % 7 == 0) text[i] = "AB" + std::string(1, '\0') + (char)('x' + rng() % 3);
        // Numbers from -20 to 19, a third of them with ".5", plus "-0", which must equal 0.
        num[i] = std::to_string((int)(rng() % 40) - 20) + (rng() % 3 ? "" : ".5");
        if (rng() % 11 == 0) num[i] = "-0";
        // Integers about the largest that a double holds exactly as read
        // digit by digit (fifteen digits), and blanks and signs before them.
        if (rng() % 13 == 0) num[i] = (rng() % 2 ? "-" : "") + std::to_string(999999999999990LL + rng() % 20);
        // A leading blank and a plus sign must still read as the number.
        if (rng() % 17 == 0) num[i] = " +" + std::to_string(rng() % 40);
    }
    for (int field = 0; field < 2; field++) {
        for (BYTE order : {(BYTE)0, (BYTE)SORT_KEY_DESCENDING}) {
            // Field 0 sorts as text and field 1 as numbers. Each combination writes the file
            // afresh from the same values.
            BYTE flags = order | (field == 1 ? SORT_KEY_NUMERIC : 0);
            DbsFixture fx;
            fx.Field("TEXT", width).Field("NUM", 18, DBS_FF_NUMERIC).Field("ID", 6);
            for (int i = 0; i < n; i++) fx.Record({text[i], num[i], std::to_string(i)});
            std::string path = dir.file("same.dbs");
            ASSERT_TRUE(WriteBytes(path, fx.Bytes()));
            SortFile(path, {field}, {flags});
            std::string after;
            ASSERT_TRUE(ReadBytes(path, &after));
            Strings ids = Column(after, 2);

            // The same sort on an index with slots built from the values.
            const UINT32 slot = width + 1;
            std::string slots((size_t)n * slot, '\0');
            for (int i = 0; i < n; i++) {
                if (field == 0) {
                    slots.replace((size_t)i * slot, text[i].size(), text[i]);
                } else {
                    // d == 0 turns -0 into +0, so "-0" ties with "0" here as it does in the file
                    // sort.
                    double d = atof(num[i].c_str());
                    if (d == 0) d = 0;
                    memcpy(&slots[(size_t)i * slot], &d, sizeof d);
                }
            }
            std::vector<INT32> index(n);
            for (int i = 0; i < n; i++) index[i] = i;
            // The ID column of the sorted file must list the same input positions as the sorted
            // index, ties in the same order.
            ShellSortFnV(index.data(), (const BYTE *)slots.data(), slot, n, flags);
            for (int i = 0; i < n; i++)
                ASSERT_EQ(ids[i], std::to_string(index[i])) << "field " << field << " flags "
                                                            << (int)flags << " position " << i;
        }
    }
}
