/*
 * Drives the program's file-name dialogs from inside tests. Each test builds a FileDialogDriver
 * and hands its Handle to a BoxWatch, which passes each dialog that appears. The test then calls a
 * dialog wrapper and checks the returned path, plus whatever the driver recorded. Handle arms a
 * timer on the dialog, and the timer callback finds the driver through the static s_active, so
 * only one driver can be pending at a time. Act reads and may change the filter combo and the
 * option panel, then posts OK or Cancel, so the dialog closes after Act returns.
 */
#include "build.h"
#include <cstdio>
#include <cstring>

// Control ids of the system file dialog.
enum { FILE_NAME_EDIT = 0x480, FILE_NAME_COMBO = 0x47C, FILE_TYPE_COMBO = 0x470, HELP_BUTTON = 0x40E };

namespace {

// Types a name into the open file dialog, optionally picks a filter, and
// presses OK (or Cancel when name is null).
struct FileDialogDriver {
    const char *name = nullptr;
    int filterIndex = 0;         // 1-based; 0 = leave as the dialog opened
    // Act sets this from the combo's 0-based selection plus one; it stays -1 if Act never ran.
    int shownFilterIndex = -1;   // 1-based index the dialog opened with
    bool clickOverwrite = false;
    // Act fills both only when it finds the option panel's check box: 1 or 0, otherwise they stay
    // -1.
    int overwriteEnabled = -1, overwriteChecked = -1;
    // True when the check box's top edge equals the help button's and its right edge is at or left
    // of the button's left edge.
    bool panelOnHelpRow = false;

    // The dialog is activated before it has filled its controls and made
    // the option panel, so the work waits for a timer of the dialog's own.
    bool Handle(HWND dlg)
    {
        // A dialog without a file-type combo is declined by returning false, and no timer is set
        // for it.
        if (!GetDlgItem(dlg, FILE_TYPE_COMBO)) return false;
        s_active = this;
        SetTimer(dlg, 0x5157, 200, Deferred);
        return true;
    }

    // Set by the latest Handle; the timer callback receives only the window and timer id, so this
    // is its way back to the driver.
    static FileDialogDriver *s_active;
    static void CALLBACK Deferred(HWND dlg, UINT, UINT_PTR id, DWORD)
    {
        // Killing the timer before acting makes it fire once, not every 200 ms while Act runs or
        // the dialog closes.
        KillTimer(dlg, id);
        s_active->Act(dlg);
    }

    void Act(HWND dlg)
    {
        HWND combo = GetDlgItem(dlg, FILE_TYPE_COMBO);
        // CB_GETCURSEL returns -1 when nothing is selected, which makes this 0.
        shownFilterIndex = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0) + 1;
        if (filterIndex) {
            SendMessageA(combo, CB_SETCURSEL, filterIndex - 1, 0);
            // CB_SETCURSEL alone does not notify the dialog, so a CBN_SELENDOK command follows as
            // if the user had picked the entry.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(FILE_TYPE_COMBO, CBN_SELENDOK), (LPARAM)combo);
        }
        // The option panel is found as a child window of the dialog window class "#32770".
        HWND panel = FindWindowExA(dlg, nullptr, "#32770", nullptr);
        HWND check = panel ? GetDlgItem(panel, IS_ZSLIB ? 1200 : 8921) : nullptr;
        if (check) {
            overwriteEnabled = IsWindowEnabled(check) ? 1 : 0;
            overwriteChecked = SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
            RECT rc, rh;
            GetWindowRect(check, &rc);
            GetWindowRect(GetDlgItem(dlg, HELP_BUTTON), &rh);
            panelOnHelpRow = rc.top == rh.top && rc.right <= rh.left;
            if (clickOverwrite) {
                // Flips the check state and then sends BN_CLICKED to the panel, as a user click
                // would, so the panel's own handler sees the change.
                SendMessageA(check, BM_SETCHECK, overwriteChecked ? BST_UNCHECKED : BST_CHECKED, 0);
                SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IS_ZSLIB ? 1200 : 8921, BN_CLICKED), (LPARAM)check);
            }
        }
        if (name) {
            HWND edit = GetDlgItem(dlg, FILE_NAME_EDIT);
            // The name field is an edit control in some dialog layouts and a combo box in others,
            // so both ids are tried.
            if (!edit) edit = GetDlgItem(dlg, FILE_NAME_COMBO);
            SetWindowTextA(edit, name);
            // Posted rather than sent, so the press is handled only after the timer callback has
            // returned.
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
        } else {
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDCANCEL));
        }
    }
};
FileDialogDriver *FileDialogDriver::s_active;

const UINT kTextFilter = IS_ZSLIB ? 20097 : 9933;  // "*.txt;*.csv" then "*.*"

}  // namespace

// A bare name or one ending in a dot gets ".txt" from filter 1, a name with any extension keeps
// it, and filter 2 leaves the name as typed.
TEST(FileDialogs, DefaultExtensionOfTheChosenFilter)
{
    ScratchDir dir("dlg");
    struct {
        const char *typed;
        int filter;
        const char *want;
    } cases[] = {
        {"report", 1, "report.txt"},
        {"report.", 1, "report.txt"},
        {"a.b", 1, "a.b"},
        {"data.csv", 1, "data.csv"},
        {"report", 2, "report"},   // "*.*" adds nothing
    };
    for (auto &c : cases) {
        FileDialogDriver drv;
        drv.name = c.typed;
        drv.filterIndex = c.filter;
        BoxWatch watch;
        watch.OnDialog([&](HWND dlg) { return drv.Handle(dlg); });
        char path[MAX_PATH];
        // The buffer starts as the folder with a trailing backslash and receives the chosen full
        // path.
        snprintf(path, sizeof path, "%s\\", dir.path().c_str());
        ASSERT_EQ(GetFileNameSFnSW(path, kTextFilter, nullptr), SW_OK) << c.typed << Describe(watch);
        EXPECT_EQ(std::string(path), dir.file(c.want)) << c.typed;
    }
}

TEST(FileDialogs, CancelAndOpenOfAMissingFile)
{
    ScratchDir dir("dlg");
    // name is still null here, so the driver cancels the first dialog.
    FileDialogDriver drv;
    BoxWatch watch;
    watch.OnDialog([&](HWND dlg) { return drv.Handle(dlg); });
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\keep.txt", dir.path().c_str());
    EXPECT_EQ(GetFileNameSFnSW(path, kTextFilter, nullptr), SW_ERROR);
    EXPECT_EQ(std::string(path), dir.file("keep.txt"));  // untouched on cancel

    // The open dialog takes an existing file, in the caller's filter and folder.
    WriteBytes(dir.file("here.dat"), "x");
    drv.name = "here.dat";
    const char filter[] = "Data\0*.dat\0All\0*.*\0";
    char chosen[MAX_PATH] = "";
    // The filter is in memory: NUL-separated description and pattern pairs ending in a double NUL,
    // followed by the folder to open in.
    ASSERT_EQ(GetFileNameExFnSW(chosen, filter, nullptr, dir.path().c_str()), SW_OK);
    EXPECT_EQ(std::string(chosen), dir.file("here.dat"));
}

TEST(FileDialogs, OverwriteOptionPanel)
{
    ScratchDir dir("dlg");
    struct {
        BYTE in;
        bool click;
        int enabled, checked;
        BYTE out;
    } cases[] = {
        {FILEDLG_OVERWRITE_ENABLED, true, 1, 0, FILEDLG_OVERWRITE_ENABLED | FILEDLG_OVERWRITE_CHECKED},
        {FILEDLG_OVERWRITE_ENABLED | FILEDLG_OVERWRITE_CHECKED, true, 1, 1, FILEDLG_OVERWRITE_ENABLED},
        {0, false, 0, 0, 0},
    };
    for (auto &c : cases) {
        FileDialogDriver drv;
        drv.name = "out.txt";
        drv.clickOverwrite = c.click;
        BoxWatch watch;
        watch.OnDialog([&](HWND dlg) { return drv.Handle(dlg); });
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s\\", dir.path().c_str());
        // The dialog reads its starting flags from options and writes the final flags back into
        // the same byte.
        BYTE options = c.in;
        ASSERT_EQ(GetFileNameSFnSW(path, kTextFilter, &options), SW_OK);
        EXPECT_EQ(drv.overwriteEnabled, c.enabled) << int(c.in);
        EXPECT_EQ(drv.overwriteChecked, c.checked) << int(c.in);
        EXPECT_TRUE(drv.panelOnHelpRow);
        EXPECT_EQ(options, c.out) << int(c.in);
        if (c.click) {
            char v[8];
            // After a click the checked state is also stored in the ini file, as "1" or "0".
            GetPrivateProfileStringA("System Data", "LOADTEXTOVERWRITE", "", v, sizeof v, ZOLGetIniFileName());
            EXPECT_STREQ(v, (c.out & FILEDLG_OVERWRITE_CHECKED) ? "1" : "0");
        }
    }
}

#if !IS_ZSLIB
TEST(FileDialogs, FilterIndexIsRemembered)
{
    ScratchDir dir("dlg");
    WriteBytes(dir.file("a.txt"), "x");
    const char *ini = ZOLGetIniFileName();
    // Seeds the remembered index 2 for filter 9933, so the test can tell a remembered index from
    // the default.
    WritePrivateProfileStringA("FLITER", "9933", "2", ini);

    FileDialogDriver drv;
    drv.name = "a.txt";
    drv.filterIndex = 1;
    BoxWatch watch;
    watch.OnDialog([&](HWND dlg) { return drv.Handle(dlg); });
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\", dir.path().c_str());
    ASSERT_EQ(GetFileNameFnSW(path, 9933, nullptr), SW_OK);
    EXPECT_EQ(drv.shownFilterIndex, 2);
    // The driver picked filter 1, and that choice replaced the seeded 2 in the ini file.
    EXPECT_EQ(GetPrivateProfileIntA("FLITER", "9933", 0, ini), 1u);
    EXPECT_EQ(std::string(path), dir.file("a.txt"));
}
#endif
