/*
 * Drives SaveTextDatabaseFnSW and SetTextSeparaterFnV end to end. Each export test writes the
 * [System Data] TextForm value into the library's ini file and builds an HstExportSt from a
 * DbsFixture over a records file on disk. It then exports into a scratch directory and compares
 * the text file byte for byte. BoxWatch collects message boxes and answers dialogs through
 * callbacks, so error messages, the format dialog and the save dialog run without a user. Tests
 * that set TextForm delete it again at their end, so later tests read the default 0x003F form.
 */
#include "dbsfixture.h"
#include "fulldisk.h"
#include "importpatch.h"
#include <memory>

namespace {

// This is the ini file the library itself reads, so a value written here is the one the export and
// the dialog see.
const char *Ini() { return ZOLGetIniFileName(); }

void SetTextForm(const char *value)
{
    // A null value deletes the key, which the library then reads as 0x003F, 0x003F.
    WritePrivateProfileStringA("System Data", "TextForm", value, Ini());
}

std::string TextForm()
{
    char v[64];
    // A missing key reads as the empty string.
    GetPrivateProfileStringA("System Data", "TextForm", "", v, sizeof v, Ini());
    return v;
}

// An export table over a records file written from the fixture.
struct ExportTable {
    std::unique_ptr<HstExportSt> t{new HstExportSt()};
    HANDLE records = INVALID_HANDLE_VALUE;

    // A recordBytes of "\x01" stands for the fixture's own records; any other string is written as
    // the records file unchanged, to give bytes the table does not describe.
    ExportTable(const ScratchDir &dir, DbsFixture &fx, const std::string &recordBytes = "\x01")
    {
        fx.Bytes();
        t->header = fx.header;
        // Fields beyond HST_EXPORT_MAX_FIELDS are dropped so the fixed array is not overrun.
        for (size_t i = 0; i < fx.fields.size() && i < HST_EXPORT_MAX_FIELDS; i++) t->fields[i] = fx.fields[i];
        std::string path = dir.file("records.bin");
        WriteBytes(path, recordBytes == "\x01" ? fx.RecordsOnly() : recordBytes);
        // The handle stays open through the export, which reads it through hRecords, and the
        // destructor closes it.
        records = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        t->hRecords = (HFILE)(INT_PTR)records;
    }
    ~ExportTable() { CloseHandle(records); }
};

// "ABCD" fills CODE exactly, while NAME holds a double quote and a '#' with a trailing blank. The
// cases thus show quote doubling, blank trimming and '#' as a user quote.
DbsFixture CodeAndName()
{
    DbsFixture fx;
    fx.Field("CODE", 4).Field("NAME", 6);
    fx.Record({"ABCD", "x\"y"}).Record({"A", "b# "});
    return fx;
}

}  // namespace

TEST(TextExport, FormsOfTheTextFile)
{
    ScratchDir dir("txt");
    // A form is two hex words. The first word's high byte picks the separator: 0 TAB, 1 comma, 3
    // blank, 4 fixed widths, 5 none, 6 the user's byte in the low byte. Bits 8 to 11 of the second
    // pick the quote: 0 double, 1 single, 3 none, 4 the user's byte. 0x8000 adds the heading line.
    struct {
        const char *form;   // nullptr: no setting
        std::string want;
    } cases[] = {
        {"0100,8000", "\"CODE[4B]\",\"NAME[6B]\"\r\n\"ABCD\",\"x\"\"y\"\r\n\"A\",\"b#\"\r\n"},
        {"0000,0000", "\"ABCD\"\t\"x\"\"y\"\r\n\"A\"\t\"b# \"\r\n"},
        {nullptr, "\"ABCD\"\t\"x\"\"y\"\r\n\"A\"\t\"b# \"\r\n"},
        {"zz", "\"ABCD\"\t\"x\"\"y\"\r\n\"A\"\t\"b# \"\r\n"},
        {"0300,0100", "'ABCD' 'x\"y'\r\n'A' 'b# '\r\n"},
        {"0400,8300", "CODE[4B]NAME[6B]\r\nABCDx\"y   \r\nA   b#    \r\n"},
        {"0500,8000", "\"ABCD\"\"x\"y   \"\"A   \"\"b#    \""},
        {"067C,0423", "#ABCD#|#x\"y#\r\n#A#|#b## #\r\n"},
        {"0600,0300", "ABCDx\"y   A   b#    "},  // a user separator of NUL: none, fixed widths
    };
    // With a comma, trailing blanks are trimmed, so "b# " becomes "b#". With any real separator a
    // quote in the text is doubled, "x\"y" giving "x""y". Without one, each field is padded with
    // blanks to its width, and a separator byte of 0 also drops line ends and heading.
    for (auto &c : cases) {
        DbsFixture fx = CodeAndName();
        ExportTable table(dir, fx);
        // A null or unreadable value, as in the nullptr and "zz" cases, reads as TAB, double quote
        // and no heading.
        SetTextForm(c.form);
        std::string path = dir.file("out.txt");
        char name[MAX_PATH];
        // The export takes a writable char *, so the path is copied into a MAX_PATH buffer.
        strcpy(name, path.c_str());
        BoxWatch watch;
        ASSERT_EQ(SaveTextDatabaseFnSW(nullptr, table.t.get(), name, 1, 0), SW_OK)
            << (c.form ? c.form : "none") << "\n" << Describe(watch);
        std::string got;
        ASSERT_TRUE(ReadBytes(path, &got));
        EXPECT_EQ(got, c.want) << (c.form ? c.form : "none");
    }
    SetTextForm(nullptr);
}

TEST(TextExport, DoubleByteCharactersAndLineFeeds)
{
    ScratchDir dir("txt");
    DbsFixture fx;
    fx.Field("A", 3).Field("B", 3).Field("C", 4);
    fx.Record({});
    // A ends in a lead byte whose second byte ('@', the quote here) starts
    // B; C holds a full-width blank (second byte '@'), an LF, and a lead
    // byte that ends the record.
    std::string records = std::string("ab\x82") + "@c" + std::string(1, '\0') + "\x81\x40\n\x82";
    ExportTable table(dir, fx, records);
    // TAB separator, the user quote '@' (0x40) and no heading, so '@' both wraps the fields and
    // appears as a second byte.
    SetTextForm("0000,0440");
    std::string path = dir.file("dbcs.txt");
    char name[MAX_PATH];
    strcpy(name, path.c_str());
    ASSERT_EQ(SaveTextDatabaseFnSW(nullptr, table.t.get(), name, 1, 0), SW_OK);
    std::string got;
    ASSERT_TRUE(ReadBytes(path, &got));
    // A's lead byte 0x82 sits in its last byte and the record goes on, so it is taken with B's '@'
    // as one pair, undoubled. B stops at its NUL and its own '@' is doubled. C keeps 0x81 0x40 as
    // a pair, its LF becomes CR LF, and the final 0x82, with no byte after it in the record, goes
    // out alone.
    EXPECT_EQ(got, "@ab\x82@@\t@@@c@\t@\x81\x40\r\n\x82@\r\n");
    SetTextForm(nullptr);
}

TEST(TextExport, AppendOrOverwrite)
{
    ScratchDir dir("txt");
    // Comma, no quote, no heading.
    SetTextForm("0100,0300");
    struct {
        BYTE overwrite;
        std::string want;
    } cases[] = {
        {1, "ABCD,x\"y\r\nA,b#\r\n"},
        {0, "old\r\nABCD,x\"y\r\nA,b#\r\n"},
        {2, "old\r\nABCD,x\"y\r\nA,b#\r\n"},
    };
    // Only an overwrite byte of 1 truncates; 0 and 2 both append after the existing "old" line.
    for (auto &c : cases) {
        DbsFixture fx = CodeAndName();
        ExportTable table(dir, fx);
        std::string path = dir.file("app.txt");
        ASSERT_TRUE(WriteBytes(path, "old\r\n"));
        char name[MAX_PATH];
        strcpy(name, path.c_str());
        ASSERT_EQ(SaveTextDatabaseFnSW(nullptr, table.t.get(), name, c.overwrite, 0), SW_OK);
        std::string got;
        ASSERT_TRUE(ReadBytes(path, &got));
        EXPECT_EQ(got, c.want) << "overwrite " << (int)c.overwrite;
    }
    SetTextForm(nullptr);
}

TEST(TextExport, StepsGoToTheDebugLog)
{
    ScratchDir dir("txt");
    DbsFixture fx = CodeAndName();
    ExportTable table(dir, fx);
    std::string log = dir.file("debug.log"), path = dir.file("logged.txt");
    char name[MAX_PATH];
    strcpy(name, path.c_str());
    // Logging is switched off again before any assertion can end the test.
    s_enable_log(1, log.c_str());
    short r = SaveTextDatabaseFnSW(nullptr, table.t.get(), name, 1, 0);
    s_enable_log(0, nullptr);
    ASSERT_EQ(r, SW_OK);
    std::string text;
    ASSERT_TRUE(ReadBytes(log, &text));
    // Lines are looked for as substrings, so other log lines may come between them; itemnum is the
    // record count, 2.
    for (std::string line : {"[SaveTextDB](" + path + "), OverWriteUB=1...\r\n",
                             std::string("[SaveTextDB]dump data, itemnum=2...\r\n"),
                             std::string("[SaveTextDB]return OK.\r\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

// SetEndOfFile of the library, failing while the object lives.
class CutRefused {
public:
    // Only the library module's import of SetEndOfFile is patched, so calls from the test itself
    // still work.
    CutRefused() : patch_(GetModuleHandleA(LIB_DLL_NAME), "kernel32.dll", "SetEndOfFile", (void *)Refuse) {}
    bool ok() const { return patch_.ok(); }

private:
    static BOOL WINAPI Refuse(HANDLE)
    {
        // Error 5 is ERROR_ACCESS_DENIED, the LE=5 in the expected log line.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ImportPatch patch_;
};

// An export that the disk cannot take whole leaves no part of its rows: an
// append is cut back to where the file ended, a file the append made is
// gone again, an overwrite leaves the file empty. The write error is shown
// as it always was. With room, the same exports write every row. The rows
// fill more than one buffer, so that some of them reach the disk before
// the write that fails. A file that cannot be cut back ends inside a row,
// which the debug log tells; one the export made is removed all the same.
TEST(TextExport, AnExportCutShortLeavesNoPartOfItsRows)
{
    ScratchDir dir("txt");
    SetTextForm("0100,0300");
    DbsFixture fx;
    fx.Field("CODE", 8).Field("NAME", 24);
    std::string rows;
    // Each row is 8 + 1 + 24 + 2 = 35 bytes, 70000 for all 2000, against the export's 0x8000-byte
    // write buffer.
    for (int i = 0; i < 2000; i++) {
        char code[16];
        snprintf(code, sizeof code, "R%07d", i);
        fx.Record({code, "a name that fills a line"});
        rows += std::string(code) + ",a name that fills a line\r\n";
    }
    const std::string old = "old\r\n", path = dir.file("cut.txt"), log = dir.file("debug.log");
    // This is the line TakeBack logs when the file can be neither cut back nor removed, with the
    // error Refuse sets.
    const std::string cutFailed =
        "[SaveTextDB]SetEndOfFile(" + path + ") failed, LE=5: the text file ends inside a row\r\n";
    // Room for the first buffer of rows, not for all of them.
    const LONGLONG part = 40000, all = 1 << 30;
    // 40000 bytes take the first 32768-byte buffer but not the second, so the failure comes after
    // some rows are on disk.
    ASSERT_GT((LONGLONG)rows.size(), part);
    struct {
        const char *what;
        bool existed;
        BYTE overwrite;
        LONGLONG room;
        bool cutFails;
        short result;
        bool exists;
        std::string want;  // the file, or what it begins with when it ends inside a row
        bool insideARow;
    } cases[] = {
        {"append, room for part of the rows", true, 0, (LONGLONG)old.size() + part, false, SW_ERROR, true, old, false},
        {"append to no file, room for part", false, 0, part, false, SW_ERROR, false, "", false},
        {"overwrite, room for part", true, 1, part, false, SW_ERROR, true, "", false},
        {"append, room for every row", true, 0, all, false, SW_OK, true, old + rows, false},
        {"append to no file, room for every row", false, 0, all, false, SW_OK, true, rows, false},
        {"overwrite, room for every row", true, 1, all, false, SW_OK, true, rows, false},
        {"append, no cut back", true, 0, (LONGLONG)old.size() + part, true, SW_ERROR, true, old, true},
        {"append to no file, no cut back", false, 0, part, true, SW_ERROR, false, "", false},
        {"overwrite, no cut back", true, 1, part, true, SW_ERROR, true, "", true},
    };
    // In the no-cut-back cases, a file the export made is still deleted, like its twin. A file
    // that existed, appended to or truncated, keeps partial rows after its old content, and the
    // log says so.
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the text file and the log, so existence, content and log lines
        // come from this case alone.
        DeleteFileA(path.c_str());
        DeleteFileA(log.c_str());
        if (c.existed) {
            ASSERT_TRUE(WriteBytes(path, old));
        }
        ExportTable table(dir, fx);
        char name[MAX_PATH];
        strcpy(name, path.c_str());
        BoxWatch watch;
        short r;
        {
            // Only writes to cut.txt use up room, so the records file and the log are not limited;
            // the inner block removes both patches before the file is inspected.
            FillingDisk disk(GetModuleHandleA(LIB_DLL_NAME), [](const char *n) { return _stricmp(n, "cut.txt") == 0; },
                             c.room);
            ASSERT_TRUE(disk.ok());
            // Null when the case lets SetEndOfFile work.
            std::unique_ptr<CutRefused> refused(c.cutFails ? new CutRefused : nullptr);
            ASSERT_TRUE(!refused || refused->ok());
            s_enable_log(1, log.c_str());
            r = SaveTextDatabaseFnSW(nullptr, table.t.get(), name, c.overwrite, 0);
            s_enable_log(0, nullptr);
            // A write is refused exactly in the failing cases, so each success is shown to have
            // had room.
            EXPECT_EQ(disk.refused() > 0, c.result == SW_ERROR);
        }
        EXPECT_EQ(r, c.result);
        ASSERT_EQ(FileExists(path), c.exists);
        if (c.exists) {
            std::string got;
            ASSERT_TRUE(ReadBytes(path, &got));
            if (c.insideARow) {
                // Partial rows: the file must be longer than want and start with it.
                EXPECT_TRUE(got.size() > c.want.size() && got.compare(0, c.want.size(), c.want) == 0) << got.size();
            } else {
                EXPECT_TRUE(got == c.want) << got.size() << " bytes, " << c.want.size() << " wanted";
            }
        }
        std::string logged;
        ReadBytes(log, &logged);
        EXPECT_EQ(logged.find(cutFailed) != std::string::npos, c.insideARow) << logged;
        if (c.result == SW_ERROR) {
            ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
            // A failure shows one box, the write error with the path as its extra text.
            EXPECT_EQ(watch.seen[0].text, WithExtra(MSG_FILE_WRITE_ERROR, path));
        } else {
            EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        }
    }
    SetTextForm(nullptr);
}

// A table that describes bytes that are not there is refused before the
// text file is touched.
TEST(TextExport, TablesThatDoNotDescribeTheirRecordsAreRefused)
{
    ScratchDir dir("txt");
    struct Case {
        const char *what;
        void (*spoil)(ExportTable &);
        std::string records;
    } cases[] = {
        {"more records than the file holds", [](ExportTable &t) { t.t->header.lRecordCount = 3; }, "\x01"},
        {"field past the record", [](ExportTable &t) { t.t->fields[1].lLength = 7; }, "\x01"},
        {"too many fields", [](ExportTable &t) { t.t->header.wFieldCount = HST_EXPORT_MAX_FIELDS + 1; }, "\x01"},
        {"no records file", [](ExportTable &t) { t.t->hRecords = HFILE_ERROR; }, "\x01"},
        {"records file cut short", [](ExportTable &) {}, std::string(15, 'x')},
    };
    // The cases spoil the table in turn. The record count becomes 3 over a file of 2 records, or
    // NAME becomes 7 bytes long, or one field too many is given. Otherwise the records handle is
    // taken away, or the records file is 15 bytes, too short for the two records.
    for (Case &c : cases) {
        DbsFixture fx = CodeAndName();
        ExportTable table(dir, fx, c.records);
        c.spoil(table);
        std::string path = dir.file("keep.txt");
        // "keep" must survive, since the table is checked before the text file is opened.
        ASSERT_TRUE(WriteBytes(path, "keep"));
        char name[MAX_PATH];
        strcpy(name, path.c_str());
        BoxWatch watch;
        EXPECT_EQ(SaveTextDatabaseFnSW(nullptr, table.t.get(), name, 1, 0), SW_ERROR) << c.what;
        ASSERT_EQ(watch.seen.size(), 1u) << c.what << "\n" << Describe(watch);
        // The read error carries no path.
        EXPECT_EQ(watch.seen[0].text, ResText(MSG_FILE_READ_ERROR)) << c.what;
        std::string got;
        ASSERT_TRUE(ReadBytes(path, &got));
        EXPECT_EQ(got, "keep") << c.what;
    }
}

TEST(TextExport, TextFileThatCannotBeOpened)
{
    ScratchDir dir("txt");
    DbsFixture fx = CodeAndName();
    ExportTable table(dir, fx);
    // The directory "missing" does not exist, so every open fails.
    std::string path = dir.file("missing\\out.txt");
    char name[MAX_PATH];
    strcpy(name, path.c_str());
    BoxWatch watch;
    DWORD start = GetTickCount();
    EXPECT_EQ(SaveTextDatabaseFnSW(nullptr, table.t.get(), name, 1, 0), SW_ERROR);
    // The export sleeps 2000 ms and tries once more; 1900 allows for the coarse GetTickCount
    // clock.
    EXPECT_GE(GetTickCount() - start, 1900u);  // one more try after two seconds
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, WithExtra(MSG_TEXT_FILE_OPEN_ERROR, path));
}

namespace {

// Control ids of the text-format dialog in this build.
const int SEP_FIRST = IS_ZSLIB ? 1501 : 8901, SEP_USER = IS_ZSLIB ? 1508 : 8908;
const int QUOTE_FIRST = IS_ZSLIB ? 1510 : 8910, QUOTE_USER = IS_ZSLIB ? 1515 : 8915;
const int HEADING = IS_ZSLIB ? 1516 : 8916;

// -1 means no radio of the group is checked.
struct FormDialogState {
    int sep = -1, quote = -1;
    std::string sepUser, quoteUser;
    bool heading = false;
};

FormDialogState Read(HWND dlg)
{
    FormDialogState s;
    // Seven separator radios and five quote radios, matching the library's CheckRadioButton
    // ranges; if several were checked, the last one found wins.
    for (int i = 0; i < 7; i++)
        if (IsDlgButtonChecked(dlg, SEP_FIRST + i) == BST_CHECKED) s.sep = i;
    for (int i = 0; i < 5; i++)
        if (IsDlgButtonChecked(dlg, QUOTE_FIRST + i) == BST_CHECKED) s.quote = i;
    s.sepUser = WindowText(GetDlgItem(dlg, SEP_USER));
    s.quoteUser = WindowText(GetDlgItem(dlg, QUOTE_USER));
    s.heading = IsDlgButtonChecked(dlg, HEADING) == BST_CHECKED;
    return s;
}

}  // namespace

TEST(TextFormDialog, ShowsAndStoresTheSetting)
{
    struct {
        const char *stored;
        int sep, quote;
        const char *sepUser, *quoteUser;
        bool heading;
        // what the test then ticks: -1 leaves the radios as they are, -2 clears them all
        int tickSep, tickQuote;
        bool tickHeading;
        int button;
        const char *want;
    } cases[] = {
        {"067C,8423", 6, 4, "|", "#", true, 1, 0, false, IDOK, "017C,0023"},
        {"0100,0000", 1, 0, "", "", false, -1, -1, true, IDOK, "0100,8000"},
        {"0100,0000", 1, 0, "", "", false, -2, -2, false, IDOK, "0700,0400"},
        {"0100,0000", 1, 0, "", "", false, 3, 2, true, IDCANCEL, "0100,0000"},
        {nullptr, 0, 0, "?", "?", false, -1, -1, false, IDOK, "0000,0000"},
    };
    // "067C,8423" shows separator 6, quote 4, '|', '#' and the heading. Ticking comma and double
    // quote then stores "017C,0023", with the user characters kept in the low bytes. Clearing
    // every radio stores "0700,0400": with none checked the library takes 7 and 4, and the emptied
    // user fields give low bytes of 0.
    for (auto &c : cases) {
        SetTextForm(c.stored);
        FormDialogState shown;
        BoxWatch watch;
        watch.OnDialog([&](HWND dlg) {
            // Other dialogs are left alone; this one is known by its heading box.
            if (!GetDlgItem(dlg, HEADING)) return false;
            shown = Read(dlg);
            // Only the radios the stored forms check, the first two of each group, need clearing.
            if (c.tickSep == -2 || c.tickQuote == -2)
                for (int id : {SEP_FIRST, SEP_FIRST + 1, QUOTE_FIRST, QUOTE_FIRST + 1})
                    CheckDlgButton(dlg, id, BST_UNCHECKED);
            if (c.tickSep >= 0) CheckRadioButton(dlg, SEP_FIRST, SEP_FIRST + 6, SEP_FIRST + c.tickSep);
            if (c.tickQuote >= 0) CheckRadioButton(dlg, QUOTE_FIRST, QUOTE_FIRST + 4, QUOTE_FIRST + c.tickQuote);
            CheckDlgButton(dlg, HEADING, c.tickHeading ? BST_CHECKED : BST_UNCHECKED);
            // With no setting the dialog shows 0x003F; the test then empties the user characters
            // and picks the first radios, so OK stores "0000,0000".
            if (!c.stored) {
                SetDlgItemTextA(dlg, SEP_USER, "");
                SetDlgItemTextA(dlg, QUOTE_USER, "");
                CheckRadioButton(dlg, SEP_FIRST, SEP_FIRST + 6, SEP_FIRST);
                CheckRadioButton(dlg, QUOTE_FIRST, QUOTE_FIRST + 4, QUOTE_FIRST);
            }
            // Posted, so the dialog handles the click after this callback returns.
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), (LPARAM)GetDlgItem(dlg, c.button));
            return true;
        });
        std::string name = c.stored ? c.stored : "none";
        // DialogBoxParamA returns the EndDialog value: 1 for OK, 0 for cancel, which stores
        // nothing.
        EXPECT_EQ(SetTextSeparaterFnV(nullptr), c.button == IDOK ? 1 : 0) << name;
        // A missing setting reads as 0x003F: TAB, double quote, '?' as both user characters.
        EXPECT_EQ(shown.sep, c.sep) << name;
        EXPECT_EQ(shown.quote, c.quote) << name;
        EXPECT_EQ(shown.sepUser, c.sepUser) << name;
        EXPECT_EQ(shown.quoteUser, c.quoteUser) << name;
        EXPECT_EQ(shown.heading, c.heading) << name;
        EXPECT_EQ(TextForm(), c.want) << name;
    }
    SetTextForm(nullptr);
}

namespace {

// Answers the save dialog of the export: types a name (or cancels), and
// ticks the overwrite box of its option panel when asked to.
struct SaveDialogAnswer {
    // Null means cancel.
    const char *name = nullptr;
    bool tickOverwrite = false;
    // The timer callback gets only the window, so the answering object is reached through this
    // static; one answer can be active at a time.
    static SaveDialogAnswer *s_active;

    bool Handle(HWND dlg)
    {
        if (!GetDlgItem(dlg, 0x470)) return false;  // the file type box of the system dialog
        s_active = this;
        // The dialog fills its controls and makes the panel after it is activated.
        SetTimer(dlg, 0x5158, 200, Deferred);
        return true;
    }

    static void CALLBACK Deferred(HWND dlg, UINT, UINT_PTR id, DWORD)
    {
        // Killed first so the answer runs once.
        KillTimer(dlg, id);
        s_active->Act(dlg);
    }

    void Act(HWND dlg)
    {
        const int overwriteId = IS_ZSLIB ? 1200 : 8921;
        // The option panel is the child dialog, window class #32770, inside the save dialog.
        HWND panel = FindWindowExA(dlg, nullptr, "#32770", nullptr);
        HWND check = panel ? GetDlgItem(panel, overwriteId) : nullptr;
        if (check && tickOverwrite) {
            SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
            // BM_SETCHECK alone sends no notification, so a BN_CLICKED tells the panel of the
            // tick.
            SendMessageA(panel, WM_COMMAND, MAKEWPARAM(overwriteId, BN_CLICKED), (LPARAM)check);
        }
        int button = IDCANCEL;
        if (name) {
            // The name goes into whichever of the two edit ids exists.
            HWND edit = GetDlgItem(dlg, 0x480);
            if (!edit) edit = GetDlgItem(dlg, 0x47C);
            SetWindowTextA(edit, name);
            button = IDOK;
        }
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dlg, button));
    }
};
SaveDialogAnswer *SaveDialogAnswer::s_active;

}  // namespace

TEST(TextExport, AskingForTheFileName)
{
    ScratchDir dir("txt");
    SetTextForm("0100,0300");
    struct {
        const char *name;
        bool tick;
        short result;
        std::string want;
    } cases[] = {
        {nullptr, false, SW_ERROR, "old\r\n"},
        {"asked.txt", false, SW_OK, "old\r\nABCD,x\"y\r\nA,b#\r\n"},
        {"asked.txt", true, SW_OK, "ABCD,x\"y\r\nA,b#\r\n"},
    };
    // Cancel returns SW_ERROR and leaves the file alone. A name without the tick appends, although
    // 1 was passed, and with the tick the file is truncated.
    for (auto &c : cases) {
        DbsFixture fx = CodeAndName();
        ExportTable table(dir, fx);
        std::string path = dir.file("asked.txt");
        ASSERT_TRUE(WriteBytes(path, "old\r\n"));
        SaveDialogAnswer answer;
        answer.name = c.name;
        answer.tickOverwrite = c.tick;
        BoxWatch watch;
        watch.OnDialog([&](HWND dlg) { return answer.Handle(dlg); });
        char name[MAX_PATH];
        // The given name is the scratch directory with a trailing backslash; the dialog's answer
        // replaces it.
        snprintf(name, sizeof name, "%s\\", dir.path().c_str());
        // The overwrite byte given is replaced by the box's state.
        EXPECT_EQ(SaveTextDatabaseFnSW(nullptr, table.t.get(), name, 1, 1), c.result)
            << (c.name ? c.name : "cancel") << " tick " << c.tick << "\n" << Describe(watch);
        std::string got;
        ASSERT_TRUE(ReadBytes(path, &got));
        EXPECT_EQ(got, c.want) << (c.name ? c.name : "cancel") << " tick " << c.tick;
        if (c.name) {
            // The chosen full path is written back into the caller's buffer.
            EXPECT_EQ(std::string(name), path);
        }
    }
    SetTextForm(nullptr);
}
