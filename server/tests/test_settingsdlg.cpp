// The general settings dialog, driven through its controls.
#include "ui/settingsdlg.h"
#include "settingsids.h"
#include "msgids.h"
#include "tqlib.h"
#include "boxwatch.h"
#include "testutil.h"
#include <commctrl.h>
#include <gtest/gtest.h>

namespace {
const char *Ini()
{
    return ZOLGetIniFileName();
}

// Reads a key straight from the settings file. The "(none)" default lets a test tell a key that
// was never written from an empty one.
std::string IniText(const char *section, const char *key)
{
    char buf[512];
    GetPrivateProfileStringA(section, key, "(none)", buf, sizeof buf, Ini());
    return buf;
}

// Loads a message text from the same resources the dialog uses, so expected box texts are built
// exactly as shown.
std::string Text(UINT id)
{
    char buf[512];
    LoadStringFnI(id, buf, sizeof buf);
    return buf;
}

class SettingsDialog : public testing::Test {
protected:
    // Every test starts from an empty settings file holding only the storage Directory, which is
    // the scratch folder with a trailing backslash. The file is loaded into ServerSettings, then
    // the dialog is opened modeless. That lets the tests drive it with messages and check
    // afterwards whether OK closed it.
    void SetUp() override
    {
        ClearIni();
        WritePrivateProfileStringA("SYSTEM DATA", "Directory", (store_.path() + "\\").c_str(), Ini());
        ASSERT_EQ(LoadServerSettings(Ini()), 1);
        dlg_ = CreateDialogParamA(GetLibResInstance(), "DIALOG_SETTING_G", nullptr, GeneralSettingsDlgProc, 0);
        ASSERT_TRUE(dlg_);
        ShowWindow(dlg_, SW_SHOW);
        ip_ = GetDlgItem(dlg_, IDC_SET_IPADDRESS);
        ASSERT_TRUE(ip_) << "the address control is made over its placeholder";
    }
    void TearDown() override
    {
        if (dlg_) DestroyWindow(dlg_);
        // Frees what the load or an accepted OK put into the global ServerSettings before the next
        // test loads it again.
        FreeServerSettings(&ServerSettings);
        ClearIni();
    }
    // Deletes whole sections: the three named ones and the slot sections "00" to "14", one for
    // each of the 15 slots.
    static void ClearIni()
    {
        for (const char *s : {"SYSTEM DATA", "COMMON", "EXT_DATA"})
            WritePrivateProfileStringA(s, nullptr, nullptr, Ini());
        for (int i = 0; i < 15; i++) {
            char section[8];
            snprintf(section, sizeof section, "%02d", i);
            WritePrivateProfileStringA(section, nullptr, nullptr, Ini());
        }
    }
    // Setting the selection sends no notification, so CBN_SELCHANGE is sent by hand. The dialog
    // keeps the values shown for the slot being left and shows those of the new slot, as
    // SaveWritesTheSettings checks by coming back to slot 1.
    void SelectSlot(int slot)
    {
        SendDlgItemMessageA(dlg_, IDC_SET_SLOT, CB_SETCURSEL, slot, 0);
        SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_SET_SLOT, CBN_SELCHANGE),
                     (LPARAM)GetDlgItem(dlg_, IDC_SET_SLOT));
    }
    void SetAddress(BYTE a, BYTE b, BYTE c, BYTE d)
    {
        SendMessageA(ip_, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
    }
    // lParam is 0, so the dialog must act on the control id alone.
    void Click(int id) { SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // Its path is the storage Directory, so the folders and logs made on OK land inside it.
    ScratchDir store_{"setg"};
    HWND dlg_ = nullptr;
    HWND ip_ = nullptr;
};
} // namespace

TEST_F(SettingsDialog, DuplicateAddressesAreRefused)
{
    // Slot 0, selected at start, and slot 1 get the same address.
    SetAddress(192, 168, 0, 10);
    SelectSlot(1);
    SetAddress(192, 168, 0, 10);
    BoxWatch watch;
    Click(IDOK);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    char detail[512];
    // The detail line is formatted with the same resource text, using the 1-based slot numbers 1
    // and 2 and the four address bytes. The box text is the main text, a blank line, then this
    // detail.
    snprintf(detail, sizeof detail, Text(ZS_MSG_DUPLICATE_ADDRESS_AT).c_str(), 1, 2, 192, 168, 0, 10);
    EXPECT_EQ(watch.seen[0].text, Text(ZS_MSG_DUPLICATE_ADDRESS) + "\n\n" + detail);
    EXPECT_TRUE(IsWindowVisible(dlg_)) << "the dialog stays open";
    // The refusal comes before any write: neither a slot key nor a system key reaches the file.
    EXPECT_EQ(IniText("00", "IP"), "(none)") << "nothing is written";
    EXPECT_EQ(IniText("SYSTEM DATA", "MAX_CONNECTION"), "(none)");

    // With the second address changed the same settings are taken.
    SetAddress(192, 168, 0, 11);
    Click(IDOK);
    // Still one box, so this OK raised none and the settings were written.
    EXPECT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(IniText("00", "IP"), "192.168.0.10");
    EXPECT_EQ(IniText("01", "IP"), "192.168.0.11");
    EXPECT_EQ(ServerSettings.pMachines[1].dwIp, 0xC0A8000Bu);
}

TEST_F(SettingsDialog, SaveWritesTheSettings)
{
    SetDlgItemTextA(dlg_, IDC_SET_PORT, "70000");
    SetDlgItemTextA(dlg_, IDC_SET_SLOT_COUNT, "3");
    // Typing the count changes nothing by itself. It is applied when the edit loses focus, which
    // rebuilds the slot combo with 3 entries.
    SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_SET_SLOT_COUNT, EN_KILLFOCUS), 0);
    EXPECT_EQ(SendDlgItemMessageA(dlg_, IDC_SET_SLOT, CB_GETCOUNT, 0, 0), 3);
    CheckDlgButton(dlg_, IDC_SET_LOG, BST_CHECKED);
    // A time of 0 is typed here, and the file is expected to hold 1.
    SetDlgItemTextA(dlg_, IDC_SET_EXT_TIME, "0");

    SelectSlot(1);
    SetAddress(10, 0, 0, 2);
    CheckDlgButton(dlg_, IDC_SET_REGISTRATION, BST_CHECKED);
    CheckDlgButton(dlg_, IDC_SET_HST_TEXT, BST_CHECKED);
    CheckRadioButton(dlg_, IDC_SET_HST_REPLACE, IDC_SET_HST_APPEND, IDC_SET_HST_REPLACE);
    SelectSlot(2);
    // Slot 2's history folder is emptied, so on OK one must be derived for it.
    SetDlgItemTextA(dlg_, IDC_SET_HSTDIR, "");
    // Back on slot 1 the controls show what was stored for it.
    SelectSlot(1);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_SET_REGISTRATION), BST_CHECKED);
    DWORD ip = 0;
    SendMessageA(ip_, IPM_GETADDRESS, 0, (LPARAM)&ip);
    EXPECT_EQ(ip, MAKEIPADDRESS(10, 0, 0, 2));

    BoxWatch watch;
    Click(IDOK);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    EXPECT_FALSE(IsWindowVisible(dlg_)) << "OK ends the dialog";

    EXPECT_EQ(IniText("SYSTEM DATA", "PORT_NUM"), "32000") << "a port beyond 16 bits is clamped";
    EXPECT_EQ(ServerSettings.wPort, 32000);
    EXPECT_EQ(IniText("SYSTEM DATA", "MAX_CONNECTION"), "3");
    EXPECT_EQ(ServerSettings.dwSlotCount, 3u);
    EXPECT_EQ(IniText("01", "IP"), "10.0.0.2");
    EXPECT_EQ(IniText("01", "Flag"), "1");
    // The boxes checked for slot 1 come back as Flag 1 and HstCondition 3, while EXTDATA_POL stays
    // 0.
    EXPECT_EQ(IniText("01", "HstCondition"), "3");
    EXPECT_EQ(IniText("01", "EXTDATA_POL"), "0");
    EXPECT_EQ(IniText("03", "IP"), "(none)") << "slots beyond the count are not written";
    EXPECT_EQ(IniText("COMMON", "EXTDATA_TIME"), "1");
    // The section name is written in other case here; profile section names match without regard
    // to case.
    EXPECT_EQ(IniText("System Data", "LOG"), "1");

    std::string dir = store_.path() + "\\";
    EXPECT_EQ(std::string(ServerSettings.pMachines[2].szHstDir), dir + "TQ-03\\")
        << "an empty history folder becomes Directory\\TQ-nn\\";
    // Slot 0 was never edited, so its history folder is Directory\MAC01\, numbered from 1.
    EXPECT_EQ(std::string(ServerSettings.pMachines[0].szHstDir), dir + "MAC01\\");
    EXPECT_TRUE(ServerSettings.pMachines[1].dwFlag & MACHINE_FLAG_REGISTRATION);
    EXPECT_STREQ(ServerSettings.pszExtDirectory, ServerSettings.pszDirectory);
    // OK also creates, for slot index 2, the folder MAC03 and the log TQ003.log, plus the COMMON
    // folder. The numbers in these names are the slot index plus one.
    EXPECT_TRUE(FolderExists(store_.file("MAC03")));
    EXPECT_TRUE(FileExists(store_.file("TQ003.log")));
    EXPECT_TRUE(FolderExists(store_.file("COMMON")));
}

// A storage folder and a history folder typed with a last character whose
// second byte has the code of a backslash (表): the storage folder is kept
// with its trailing backslash and the slots' folders and logs lie inside
// it; a typed history folder gets its trailing backslash, an empty one
// becomes the storage folder's TQ-nn.
TEST_F(SettingsDialog, FoldersEndingInADoubleByteCharacter)
{
    // Both names end in 表, whose trail byte equals a backslash. Only the storage folder is created
    // beforehand.
    const std::string dir = store_.path() + "\\帳票表", history = store_.path() + "\\履歴表";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    SetDlgItemTextA(dlg_, IDC_SET_DIRECTORY, dir.c_str());
    SetDlgItemTextA(dlg_, IDC_SET_SLOT_COUNT, "3");
    SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_SET_SLOT_COUNT, EN_KILLFOCUS), 0);
    SelectSlot(1);
    SetDlgItemTextA(dlg_, IDC_SET_HSTDIR, history.c_str());
    SelectSlot(2);
    SetDlgItemTextA(dlg_, IDC_SET_HSTDIR, "");

    BoxWatch watch;
    Click(IDOK);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    // The stored Directory gains a real backslash, because the trail byte of 表 was not taken for
    // one.
    EXPECT_EQ(IniText("SYSTEM DATA", "Directory"), dir + "\\");
    EXPECT_EQ(std::string(ServerSettings.pMachines[1].szHstDir), history + "\\");
    EXPECT_EQ(std::string(ServerSettings.pMachines[2].szHstDir), dir + "\\TQ-03\\");
    EXPECT_TRUE(FolderExists(dir + "\\MAC03"));
    EXPECT_TRUE(FileExists(dir + "\\TQ003.log"));
    EXPECT_TRUE(FolderExists(dir + "\\COMMON"));
}
