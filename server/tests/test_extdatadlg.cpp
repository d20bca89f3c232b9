// The drop-folder settings dialog, driven through its controls.
#include "settings.h"
#include "dropfolder.h"
#include "extdataids.h"
#include "msgids.h"
#include "tqlib.h"
#include "boxwatch.h"
#include "testutil.h"
#include <gtest/gtest.h>

namespace {
// Every helper and test here reads and writes the one settings file whose name this returns.
const char *Ini() { return ZOLGetIniFileName(); }

// A key that is absent comes back as "(none)", so a test can tell a key that was never written
// from one written empty.
std::string IniText(const char *section, const char *key)
{
    char buf[2048];
    GetPrivateProfileStringA(section, key, "(none)", buf, sizeof buf, Ini());
    return buf;
}

// Expected message text is built from the same string resource the dialog uses, so these tests do
// not depend on the wording of that resource.
std::string Text(UINT id)
{
    char buf[512];
    LoadStringFnI(id, buf, sizeof buf);
    return buf;
}

class ExtDataDialog : public testing::Test {
protected:
    // The order matters: clear the file, point the directory at the scratch folder, load the
    // settings, then copy the directory into the drop-folder slot. Only after that is the dialog
    // created, and it shows that path.
    void SetUp() override
    {
        ClearIni();
        WritePrivateProfileStringA("SYSTEM DATA", "Directory", (store_.path() + "\\").c_str(), Ini());
        // With this set to 1, the schedule group opens on its replace button, as ShowsTheSettings
        // expects.
        WritePrivateProfileStringA("System Data", "TEXT_LOAD_OVERWRITE2", "1", Ini());
        ASSERT_EQ(LoadServerSettings(Ini()), 1);
        SetStringSlot(&ServerSettings.pszExtDirectory, ServerSettings.pszDirectory);
        dlg_ = CreateDialogParamA(GetLibResInstance(), "DIALOG_SETTING_EXTDATA", nullptr, ExtDataSettingDlgProc, 0);
        ASSERT_TRUE(dlg_);
        ShowWindow(dlg_, SW_SHOW);
    }
    void TearDown() override
    {
        // OK or Cancel may already have destroyed the dialog, so destroy it only if it still
        // exists.
        if (IsWindow(dlg_)) DestroyWindow(dlg_);
        FreeServerSettings(&ServerSettings);
        ClearIni();
    }
    // A null key deletes a whole section. This runs before and after each test, so no test sees
    // another's keys.
    static void ClearIni()
    {
        for (const char *s : {"SYSTEM DATA", "EXT_DATA", "COMMON"}) WritePrivateProfileStringA(s, nullptr, nullptr, Ini());
    }
    std::string Item(int id) { return WindowText(GetDlgItem(dlg_, id)); }
    // SendMessage runs the dialog procedure before returning, so any effects of the click can be
    // checked on the very next line.
    void Click(int id) { SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    ScratchDir store_{"extd"};
    HWND dlg_ = nullptr;
};
} // namespace

// The EXT_DATA section is empty, so the three pattern fields show defaults. The directory field
// shows the scratch path with its trailing backslash.
TEST_F(ExtDataDialog, ShowsTheSettings)
{
    EXPECT_EQ(Item(IDC_EXT_DIRECTORY), store_.path() + "\\");
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dlg_, IDC_EXT_DIRECTORY), GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(Item(IDC_EXT_AUTOTYPE), "*.TXT");
    EXPECT_EQ(Item(IDC_EXT_AUTOTYPE1), "*.CSV");
    EXPECT_EQ(Item(IDC_EXT_AUTOTYPE2), "*.DAT");
    EXPECT_EQ(SendDlgItemMessageA(dlg_, IDC_EXT_AUTOTYPE, EM_GETLIMITTEXT, 0, 0), EXT_PATTERN_MAX);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_EXT_DB_APPEND), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_EXT_SCH_REPLACE), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_EXT_PRE_APPEND), BST_CHECKED);

    // Edit fields are white with blue text.
    HDC dc = GetDC(dlg_);
    // Sending WM_CTLCOLOREDIT straight to the dialog returns its brush and leaves the text colour
    // set on the DC passed in.
    HBRUSH brush = (HBRUSH)SendMessageA(dlg_, WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)GetDlgItem(dlg_, IDC_EXT_AUTOTYPE));
    EXPECT_EQ(brush, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
    ReleaseDC(dlg_, dc);
}

// The first list holds *.TXT and *.csv, schedules keep *.CSV, and presets hold *.TXT. The match is
// made without regard to case, so *.csv clashes with *.CSV. The warnings are expected list by
// list, schedules first, not in the order the patterns appear in the first field.
TEST_F(ExtDataDialog, OkSavesAndReportsPatternsInTwoLists)
{
    SetDlgItemTextA(dlg_, IDC_EXT_AUTOTYPE, "*.TXT,*.csv");
    SetDlgItemTextA(dlg_, IDC_EXT_AUTOTYPE2, "*.TXT,*.DAT");
    SetDlgItemTextA(dlg_, IDC_EXT_DATABASE, "C:\\data\\items.DBS");
    CheckRadioButton(dlg_, IDC_EXT_DB_REPLACE, IDC_EXT_DB_APPEND, IDC_EXT_DB_REPLACE);
    CheckRadioButton(dlg_, IDC_EXT_SCH_REPLACE, IDC_EXT_SCH_APPEND, IDC_EXT_SCH_APPEND);
    BoxWatch watch;
    Click(IDOK);
    // *.csv also stands among the schedules, *.TXT among the presets.
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, Text(ZS_MSG_DUPLICATE_ADDRESS) + "\n\nスケジュール設定の*.csvは無効です。");
    EXPECT_EQ(watch.seen[1].text, Text(ZS_MSG_DUPLICATE_ADDRESS) + "\n\n短縮コード設定の*.TXTは無効です。");
    // Each clash is only warned about; the values are still saved and the dialog still closes.
    EXPECT_FALSE(IsWindow(dlg_) && IsWindowVisible(dlg_)) << "the dialog closes all the same";

    EXPECT_EQ(IniText("EXT_DATA", "AUTOTYPE"), "*.TXT,*.csv");
    EXPECT_EQ(IniText("EXT_DATA", "AUTOTYPE1"), "(none)") << "an unchanged string is not written";
    EXPECT_EQ(IniText("EXT_DATA", "AUTOTYPE2"), "*.TXT,*.DAT");
    EXPECT_EQ(IniText("EXT_DATA", "DATABASE"), "C:\\data\\items.DBS");
    // Each radio group maps to one key: database replace gives OVERWRITE=1, schedule append gives
    // OVERWRITE2=0, and presets left on append give OVERWRITE3=0.
    EXPECT_EQ(IniText("System Data", "TEXT_LOAD_OVERWRITE"), "1");
    EXPECT_EQ(IniText("System Data", "TEXT_LOAD_OVERWRITE2"), "0");
    EXPECT_EQ(IniText("System Data", "TEXT_LOAD_OVERWRITE3"), "0");
    // The next pass uses what was saved.
    EXPECT_STREQ(ServerSettings.pszAutoType, "*.TXT,*.csv");
    EXPECT_STREQ(ServerSettings.pszAutoType2, "*.TXT,*.DAT");
    EXPECT_STREQ(ServerSettings.pszExtDatabase, "C:\\data\\items.DBS");
}

// Cancel shows no box, writes nothing and leaves the in-memory default alone.
TEST_F(ExtDataDialog, CancelKeepsEverything)
{
    SetDlgItemTextA(dlg_, IDC_EXT_AUTOTYPE, "*.ZZZ");
    BoxWatch watch;
    Click(IDCANCEL);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    EXPECT_EQ(IniText("EXT_DATA", "AUTOTYPE"), "(none)");
    EXPECT_STREQ(ServerSettings.pszAutoType, "*.TXT");
}
