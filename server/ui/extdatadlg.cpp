/* The drop-folder settings dialog. */
#include "settings.h"
#include "dropfolder.h"
#include "extdataids.h"
#include "msgids.h"
#include "settings.h"
#include "tqlib.h"
#include <commdlg.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#define EDIT_TEXT_COLOUR RGB(0x00, 0x00, 0xFF)

namespace {

const char kExtData[] = "EXT_DATA";
const char kSystemData[] = "System Data";
// The five index tables below line up by position. Entry k of each belongs to the same pattern
// list, so pattern edit k, its settings key, its mode key and its radio pair all match.
const char *const kModeKeys[3] = {"TEXT_LOAD_OVERWRITE", "TEXT_LOAD_OVERWRITE2", "TEXT_LOAD_OVERWRITE3"};
const int kPatternIds[3] = {IDC_EXT_AUTOTYPE, IDC_EXT_AUTOTYPE1, IDC_EXT_AUTOTYPE2};
const char *const kPatternKeys[3] = {"AUTOTYPE", "AUTOTYPE1", "AUTOTYPE2"};
const int kReplaceIds[3] = {IDC_EXT_DB_REPLACE, IDC_EXT_SCH_REPLACE, IDC_EXT_PRE_REPLACE};
const int kAppendIds[3] = {IDC_EXT_DB_APPEND, IDC_EXT_SCH_APPEND, IDC_EXT_PRE_APPEND};
/* The list in which a pattern was found again. */
const char *const kInvalidInList[3] = {"データベース設定の%sは無効です。", "スケジュール設定の%sは無効です。",
                                       "短縮コード設定の%sは無効です。"};

// Index 0 gives the first pattern string of the live settings and index 1 the second. Every other
// index, not just 2, gives the third.
char **PatternSlot(int k)
{
    ServerSettingsSt &s = ServerSettings;
    return k == 0 ? &s.pszAutoType : k == 1 ? &s.pszAutoType1 : &s.pszAutoType2;
}

// Returns a malloc'd copy that the caller frees. A null input is copied as an empty string, and a
// failed allocation returns null.
char *Copy(const char *text)
{
    if (!text) text = "";
    size_t n = strlen(text) + 1;
    char *c = (char *)malloc(n);
    if (c) memcpy(c, text, n);
    return c;
}

// The buffer holds the reported length plus a terminator. The resize ends the string at the first
// terminator actually written, so a shorter copy leaves no trailing zeros. A missing control reads
// as empty.
std::string ItemText(HWND dlg, int id)
{
    HWND item = GetDlgItem(dlg, id);
    int n = item ? GetWindowTextLengthA(item) : 0;
    std::string s((size_t)n + 1, '\0');
    if (n) GetWindowTextA(item, &s[0], n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

/* Writes a string that changed into the settings file and the settings. */
void SaveString(const char *key, const std::string &now, char **kept, char **live)
{
    // Unchanged text is neither written nor copied again. A null kept copy always counts as
    // changed.
    if (*kept && now == *kept) return;
    WritePrivateProfileStringA(kExtData, key, now.c_str(), ZOLGetIniFileName());
    // live may be null, and then only the settings file and the kept copy change.
    if (live) SetStringSlot(live, now.c_str());
    // The kept copy is replaced so the next save compares against what was just written.
    free(*kept);
    *kept = Copy(now.c_str());
}

// Empty items are dropped: "a,,b," gives {"a","b"} and an empty list gives nothing.
std::vector<std::string> Split(const std::string &list)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) out.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

/* A pattern that stands in two lists is named with the later list. */
void ReportSharedPatterns(HWND dlg, const std::string lists[3])
{
    // Each pair of lists is compared once, item against item, ignoring case, and each match shows
    // its own message. For "Abc" in list 0 and "abc" in list 2, the message is list 2's entry
    // filled with "Abc", the earlier list's spelling.
    std::vector<std::string> split[3];
    for (int k = 0; k < 3; k++) split[k] = Split(lists[k]);
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 3; j++)
            for (const std::string &a : split[i])
                for (const std::string &b : split[j])
                    if (lstrcmpiA(a.c_str(), b.c_str()) == 0) {
                        std::vector<char> text(a.size() + 64);
                        snprintf(text.data(), text.size(), kInvalidInList[j], a.c_str());
                        ErrorMessageFnV(dlg, ZS_MSG_DUPLICATE_ADDRESS, text.data());
                    }
}

void Save(HWND dlg, ExtDataCopySt *copy)
{
    ServerSettingsSt &s = ServerSettings;
    SaveString("DIRECTORY", ItemText(dlg, IDC_EXT_DIRECTORY), &copy->pszDirectory, &s.pszExtDirectory);
    SaveString("DATABASE", ItemText(dlg, IDC_EXT_DATABASE), &copy->pszDatabase, &s.pszExtDatabase);
    // The typed lists are kept so the shared-pattern check below sees exactly what was saved.
    std::string lists[3];
    for (int k = 0; k < 3; k++) {
        lists[k] = ItemText(dlg, kPatternIds[k]);
        SaveString(kPatternKeys[k], lists[k], &copy->pszAutoType[k], PatternSlot(k));
    }
    // The modes are written on every OK, changed or not. Replace is written as "1" and append as
    // "0", which the fill reads back with nonzero meaning replace.
    for (int k = 0; k < 3; k++)
        WritePrivateProfileStringA(kSystemData, kModeKeys[k],
                                   IsDlgButtonChecked(dlg, kReplaceIds[k]) == BST_CHECKED ? "1" : "0",
                                   ZOLGetIniFileName());
    // This runs after everything is written, so a shared pattern is reported but stays saved, and
    // the dialog still closes.
    ReportSharedPatterns(dlg, lists);
}

void BrowseDatabase(HWND dlg)
{
    char path[MAX_PATH];
    GetDlgItemTextA(dlg, IDC_EXT_DATABASE, path, sizeof path);
    // The settings' extension replaces the default when set, cut to 15 characters. Each "*ext"
    // entry is then at most 16 characters, so both entries and the final terminator fit in 64
    // bytes.
    char ext[16] = ".DBS";
    if (ServerSettings.pszDbExt && ServerSettings.pszDbExt[0])
        lstrcpynA(ext, ServerSettings.pszDbExt, sizeof ext);
    /* "*.DBS\0*.DBS\0\0" with the database extension of the settings */
    char filter[64];
    // Each snprintf count plus one steps past that entry's terminator. For ".DBS" the first entry
    // fills offsets 0 to 4 and n becomes 6. The second entry makes n 12, and filter[12] adds the
    // terminator that closes the list.
    int n = snprintf(filter, sizeof filter - 2, "*%s", ext) + 1;
    n += snprintf(filter + n, sizeof filter - 2 - n, "*%s", ext) + 1;
    filter[n] = '\0';
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dlg;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    // path begins as the edit's current text, so the picker starts there. It is written back only
    // when a file is chosen.
    if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(dlg, IDC_EXT_DATABASE, path);
}

} // namespace

BOOL FillExtDataDialogFnBL(HWND dlg, ExtDataCopySt *copy)
{
    // The old strings are freed first so a reused copy drops them. A freshly zeroed copy passes
    // through unchanged.
    if (!copy) return FALSE;
    const ServerSettingsSt &s = ServerSettings;
    FreeExtDataSettings(copy);
    copy->pszDirectory = Copy(s.pszExtDirectory);
    copy->pszDatabase = Copy(s.pszExtDatabase);
    const char *lists[3] = {s.pszAutoType, s.pszAutoType1, s.pszAutoType2};
    for (int k = 0; k < 3; k++) copy->pszAutoType[k] = Copy(lists[k]);
    // If any copy fails, all five are freed and the fill fails, so the dialog never runs with a
    // partial snapshot.
    if (!copy->pszDirectory || !copy->pszDatabase || !copy->pszAutoType[0] || !copy->pszAutoType[1] ||
        !copy->pszAutoType[2]) {
        FreeExtDataSettings(copy);
        return FALSE;
    }
    SetDlgItemTextA(dlg, IDC_EXT_DIRECTORY, copy->pszDirectory);
    // The folder is shown but cannot be typed in here.
    SendDlgItemMessageA(dlg, IDC_EXT_DIRECTORY, EM_SETREADONLY, TRUE, 0);
    for (int k = 0; k < 3; k++) {
        SendDlgItemMessageA(dlg, kPatternIds[k], EM_LIMITTEXT, EXT_PATTERN_MAX, 0);
        SetDlgItemTextA(dlg, kPatternIds[k], copy->pszAutoType[k]);
        // A nonzero mode in the settings file checks replace. Zero or a missing key checks append.
        bool replace = GetPrivateProfileIntA(kSystemData, kModeKeys[k], 0, ZOLGetIniFileName()) != 0;
        CheckRadioButton(dlg, kReplaceIds[k], kAppendIds[k], replace ? kReplaceIds[k] : kAppendIds[k]);
    }
    SetDlgItemTextA(dlg, IDC_EXT_DATABASE, copy->pszDatabase);
    return TRUE;
}

void FreeExtDataSettings(ExtDataCopySt *copy)
{
    if (!copy) return;
    free(copy->pszDirectory);
    free(copy->pszDatabase);
    for (char *&p : copy->pszAutoType) free(p);
    memset(copy, 0, sizeof *copy);
}

INT_PTR CALLBACK ExtDataSettingDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // This is zero until WM_INITDIALOG stores it and again after WM_DESTROY clears it. The null
    // checks below cover messages outside that span.
    ExtDataCopySt *copy = (ExtDataCopySt *)GetWindowLongPtrA(dlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        LoadDialogItemsFnV("DIALOG_SETTING_EXTDATA", dlg);
        copy = (ExtDataCopySt *)calloc(1, sizeof *copy);
        // On failure the fill has already freed its own strings, so only the block itself is freed
        // here.
        if (!copy || !FillExtDataDialogFnBL(dlg, copy)) {
            free(copy);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)copy);
        return TRUE;
    case WM_CTLCOLOREDIT:
    // Read-only edits ask for colours through WM_CTLCOLORSTATIC, so both messages are handled. The
    // class-name test leaves labels and other statics at their default colours.
    case WM_CTLCOLORSTATIC: {
        /* Edit fields, the read-only one included, white with blue text. */
        char cls[16] = "";
        GetClassNameA((HWND)lp, cls, sizeof cls);
        if (lstrcmpiA(cls, "Edit") != 0) break;
        HDC dc = (HDC)wp;
        SetTextColor(dc, EDIT_TEXT_COLOUR);
        SetBkColor(dc, RGB(255, 255, 255));
        return (INT_PTR)GetStockObject(WHITE_BRUSH);
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_EXT_BROWSE:
            BrowseDatabase(dlg);
            return TRUE;
        case IDC_EXT_HELP:
            if (g_szHelpPath[0]) WinHelpA(dlg, g_szHelpPath, HELP_CONTEXT, HELP_CONTEXT_EXTDATA);
            return TRUE;
        case IDOK:
            // Saving cannot stop the close: OK always ends the dialog, even after a shared-pattern
            // message.
            if (copy) Save(dlg, copy);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // Frees the strings, then the block, then clears the stored pointer so later messages find
        // none.
        if (copy) {
            FreeExtDataSettings(copy);
            free(copy);
            SetWindowLongPtrA(dlg, DWLP_USER, 0);
        }
        break;
    }
    return FALSE;
}
