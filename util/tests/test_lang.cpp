/*
 * Tests the language layer of the server build, both through a private copy of the library fed
 * with language files the test writes and through the library as the program links it with the
 * shipped files. LangLib copies the library and its resource library into a scratch folder, writes
 * the given files into its "language" folder and sets DefLang, then loads the copy and resolves
 * its exports by name. Each test reads back what those exports produce: menu entries, strings,
 * dialog texts and fonts. The ShippedLanguages tests compare every text enumerated from the
 * resource library with every shipped file. The settings keys DefLang and SystemFont are shared by
 * all tests, so each test removes what it set. Table tests of strshift and strreplace close the
 * file.
 */
#include "build.h"
#include "childtest.h"
#include "dialog_fixture.h"
#include "loadalloc.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#if IS_ZSLIB

namespace {

// A language file: its [GLOBAL] part and the rest as given.
std::string Lng(const char *locale, const char *name, const std::string &rest = "",
                const char *app = "ZoServer")
{
    // Lines end in CRLF. A null locale or app leaves that key out, which is how the tests build
    // files the library must skip. Lng("1036", "Francais") gives
    // "[GLOBAL]\r\nLocale=1036\r\nAppName=ZoServer\r\nLanguageName=Francais\r\n".
    std::string s = "[GLOBAL]\r\n";
    if (locale) s += std::string("Locale=") + locale + "\r\n";
    if (app) s += std::string("AppName=") + app + "\r\n";
    s += std::string("LanguageName=") + name + "\r\n";
    // rest follows the [GLOBAL] lines directly, so it may add more global keys, such as FontName,
    // before opening its own sections.
    return s + rest;
}

// A private copy of the server build that finds the test's own language
// files: the library reads its folder "language" once, when it loads. It
// shares the test program's settings file, where [System Data] DefLang is
// set for it before it loads and removed when it goes. Loaded at once
// unless asked not to be (then Load, and Unload to load it again).
class LangLib {
public:
    // Writes the files and DefLang before calling Load, because the library reads both when it
    // loads. Changing the files or DefLang later has no effect until Unload and Load run again.
    explicit LangLib(const std::vector<std::pair<std::string, std::string>> &files,
                     const char *defLang = nullptr, bool load = true)
    {
        // Under a name of its own: a library of the same name as one loaded
        // already would not be loaded again.
        CopyFileA((SuiteBinFolder() + "ZSLib.dll").c_str(), dir_.file("ZSLibCopy.dll").c_str(), FALSE);
        // The resource library goes into the same scratch folder as the library copy.
        CopyFileA((SuiteBinFolder() + "ZSRes.dll").c_str(), dir_.file("ZSRes.dll").c_str(), FALSE);
        CreateDirectoryA(dir_.file("language").c_str(), nullptr);
        // Each pair is a file name relative to the "language" folder and that file's exact bytes.
        for (auto &f : files) WriteBytes(dir_.file("language\\" + f.first), f.second);
        // A null defLang removes the key, so a case without DefLang never sees one left over from
        // an earlier case.
        IniSet("System Data", "DefLang", defLang);
        // With load false, the caller must call Load before using any function pointer.
        if (load) Load();
    }
    ~LangLib()
    {
        // The library is unloaded before DefLang is removed. dir_ is destroyed only after this
        // body runs, so the folder outlives the loaded copy.
        Unload();
        IniSet("System Data", "DefLang", nullptr);
    }
    // Whether the copy loaded.
    bool Load()
    {
        // Loading by full path picks up this copy. Its files are read from the folder next to it.
        lib_ = LoadLibraryA(dir_.file("ZSLibCopy.dll").c_str());
        if (!lib_) return false;
        // Each pointer is null when its export is missing. Only ErrorMessage is checked by Loaded,
        // so the others are used unchecked.
        LoadString = Fn<decltype(&LoadStringFnI)>("LoadStringFnI");
        LoadDialogItemsEx = Fn<decltype(&LoadDialogItemsExFnV)>("LoadDialogItemsExFnV");
        LoadMenuItemsEx = Fn<decltype(&LoadMenuItemsExFnV)>("LoadMenuItemsExFnV");
        LoadMenuItems = Fn<decltype(&LoadMenuItemsFnV)>("LoadMenuItemsFnV");
        LoadSubMenuItems = Fn<decltype(&LoadSubMenuItemsFnV)>("LoadSubMenuItemsFnV");
        InitialLangMenu = Fn<decltype(&InitialLangMenuFnV)>("InitialLangMenuFnV");
        SwitchLanguage = Fn<decltype(&SwitchLanguageFnV)>("SwitchLanguageFnV");
        GetLangFont = Fn<decltype(&GetLangFontFnH)>("GetLangFontFnH");
        SetMenuState = Fn<decltype(&SetMenuStateFnV)>("SetMenuStateFnV");
        ErrorMessage = Fn<decltype(&ErrorMessageFnV)>("ErrorMessageFnV");
        return Loaded();
    }
    void Unload()
    {
        // Safe to call twice. Only lib_ is cleared; the function pointers keep their old values
        // until the next Load assigns them again.
        if (lib_) FreeLibrary(lib_);
        lib_ = nullptr;
    }
    // True only when the copy is loaded and the ErrorMessage export was found.
    bool Loaded() const { return lib_ && ErrorMessage; }

    // The language menu as InitialLangMenuFnV makes it, after the item of
    // entry 0 that the menu resource holds.
    std::vector<std::string> MenuNames(int *checked = nullptr)
    {
        // Entry 0 is the default item that a menu resource holds, placed at LANG_MENU_FIRST so
        // that position i carries entry i.
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, LANG_MENU_FIRST, "default");
        InitialLangMenu(menu);
        std::vector<std::string> names;
        // Starts at position 1, so the default item is not among the names. Every later item must
        // have the id LANG_MENU_FIRST + position, because that position is the entry number given
        // to SwitchLanguage.
        for (int i = 1; i < GetMenuItemCount(menu); i++) {
            char text[64] = "";
            GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
            names.push_back(text);
            EXPECT_EQ(GetMenuItemID(menu, i), (UINT)(LANG_MENU_FIRST + i));
        }
        if (checked) {
            *checked = -1;
            // Position 0 is scanned as well, so 0 means the default is current. -1 means no item
            // is checked, and if several are checked the last one wins.
            for (int i = 0; i < GetMenuItemCount(menu); i++)
                if (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) *checked = i;
        }
        DestroyMenu(menu);
        return names;
    }

    std::string Text(UINT id, int size = 1024)
    {
        // The buffer is one byte longer than the size passed to LoadString and is prefilled with
        // '#'. The count the call returns must equal the length up to the terminator it wrote.
        // With size 5, "Avertissement" comes back as "Aver": 4 characters and the terminator.
        std::vector<char> buf(size + 1, '#');
        int n = LoadString(id, buf.data(), size);
        EXPECT_EQ(n, (int)strlen(buf.data())) << "id " << id;
        return buf.data();
    }

    decltype(&LoadStringFnI) LoadString;
    decltype(&LoadDialogItemsExFnV) LoadDialogItemsEx;
    decltype(&LoadMenuItemsExFnV) LoadMenuItemsEx;
    decltype(&LoadMenuItemsFnV) LoadMenuItems;
    decltype(&LoadSubMenuItemsFnV) LoadSubMenuItems;
    decltype(&InitialLangMenuFnV) InitialLangMenu;
    decltype(&SwitchLanguageFnV) SwitchLanguage;
    decltype(&GetLangFontFnH) GetLangFont;
    decltype(&SetMenuStateFnV) SetMenuState;
    decltype(&ErrorMessageFnV) ErrorMessage;

private:
    // GetProcAddress gives null for a missing name. The cast through void* turns the function
    // pointer into the exact type.
    template <class F> F Fn(const char *name) { return (F)(void *)GetProcAddress(lib_, name); }
    // Declared before lib_, so the folder is made before the constructor body copies files into
    // it.
    ScratchDir dir_{"lang"};
    HMODULE lib_ = nullptr;
};

// Gives a zeroed LOGFONTA when the handle is no font, so face name comparisons fail instead of
// reading garbage.
LOGFONTA FontOf(HFONT font)
{
    LOGFONTA lf = {};
    GetObjectA(font, sizeof lf, &lf);
    return lf;
}

// Answers FALSE to every message, so dialogs made from resources get only default handling and no
// code of their own runs.
INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Converts points to the negative logical height used for fonts of that point size on the screen.
// For example, 12 points at 96 dpi gives -MulDiv(12, 96, 72) = -16.
int Height(int points)
{
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return -MulDiv(points, dpi, 72);
}

} // namespace

TEST(LanguageFiles, OnlyFilesOfThisProgramBecomeEntries)
{
    // Only a.lng and g.LNG become entries. Extension and AppName are compared without case, the
    // extension must be exactly .lng, and a file with locale 0, 1024 or 2048, without a locale,
    // without AppName or of another program is left out.
    LangLib lib({
        {"a.lng", Lng("1036", "Francais")},
        {"b.lng", Lng("1040", "Other program", "", "QvPrint")},
        {"c.lng", Lng("0", "Locale 0")},
        {"d.lng", Lng("1024", "Locale 1024")},
        {"e.lng", Lng("2048", "Locale 2048")},
        {"f.lng", Lng(nullptr, "No locale")},
        {"g.LNG", Lng("1031", "Deutsch", "", "zoserver")},
        {"h.txt", Lng("1034", "Not a language file")},
        {"i.lng", Lng("1034", "No program", "", nullptr)},
        {"j.lngx", Lng("1034", "Longer extension")},
    });
    ASSERT_TRUE(lib.Loaded());
    int checked;
    // Entries follow the file name order, a before g. With no DefLang, entry 0 stays checked.
    EXPECT_EQ(lib.MenuNames(&checked), (std::vector<std::string>{"Francais", "Deutsch"}));
    EXPECT_EQ(checked, 0);
}

TEST(LanguageFiles, AtMostNineFiles)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> want;
    // Files l10 down to l00 are listed in reverse. want collects L00 to L08 in ascending order, so
    // the library must sort by name and keep only the first nine, dropping l09 and l10.
    for (int i = 10; i >= 0; i--) {
        char name[16], shown[16], locale[8];
        snprintf(name, sizeof name, "l%02d.lng", i);
        snprintf(shown, sizeof shown, "L%02d", i);
        // Distinct locales 3000 to 3010, so no two files share a locale.
        snprintf(locale, sizeof locale, "%d", 3000 + i);
        files.push_back({name, Lng(locale, shown)});
        if (i < 9) want.insert(want.begin(), shown);
    }
    LangLib lib(files);
    ASSERT_TRUE(lib.Loaded());
    EXPECT_EQ(lib.MenuNames(), want);
}

// The load of the server build when memory runs short, each allocation of
// the load made to fail in turn from the first instruction of the library
// on: the replacement of its allocation functions is put in as soon as the
// loader has mapped it (LoadAllocFailure), before the runtime's start-up,
// its static objects and its entry point run. Run in a child process of
// this program (LanguageFiles.DISABLED_LoadWithAllocationsFailingInChild):
// an allocation that failed unseen would end the process. A load either
// fails, leaving nothing of the library behind, or gives the whole table of
// languages; a few allocations of the start-up may fail without harm (a
// spare block of the runtime), and the load that follows them is whole.
// The library's own start-up refuses the load (its entry point answers
// FALSE); the thread runtime it links faults on a few of its own (the
// once-guard of its start-up writes through what calloc answered), which
// the loader turns into a refused load too.
TEST(LanguageFiles, DISABLED_LoadWithAllocationsFailingInChild)
{
    // A fault in the child ends the child through EndChildOnFault instead of raising a system
    // error box.
    SetUnhandledExceptionFilter(EndChildOnFault);
    // Records message boxes. Running out of memory must show none, as checked at the end.
    BoxWatch watch;
    // Made without loading, so that the first load runs before any allocation is made to fail and
    // gives the full table to compare against.
    LangLib lib({{"a.lng", Lng("1036", "Francais")}, {"b.lng", Lng("1031", "Deutsch")},
                 {"c.lng", Lng("1040", "Italiano")}},
                nullptr, false);
    ASSERT_TRUE(lib.Load());
    const std::vector<std::string> whole = lib.MenuNames();
    ASSERT_EQ(whole, (std::vector<std::string>{"Francais", "Deutsch", "Italiano"}));
    // The clean load is unloaded before the failure hook is set, so that every later load goes
    // through the hook.
    lib.Unload();

    LoadAllocFailure load("ZSLibCopy.dll");
    ASSERT_TRUE(load.ok()) << "the loader tells of no library it loads";
    int refused = 0;
    // Each pass makes one more allocation of the load fail and runs the lambda. The lambda answers
    // false for a load that failed and true for a load that gave the whole table.
    SweepAllocations(load.fail(), {{"the load of the server build", nullptr,
                                    [&] {
                                        if (!lib.Load()) {
                                            // ERROR_DLL_INIT_FAILED marks a load that the entry
                                            // point or the loader refused, as opposed to one that
                                            // failed before initialisation.
                                            if (GetLastError() == ERROR_DLL_INIT_FAILED) refused++;
                                            EXPECT_EQ(GetModuleHandleA("ZSLibCopy.dll"), nullptr)
                                                << "a load that failed left the library";
                                            return false;
                                        }
                                        EXPECT_EQ(lib.MenuNames(), whole) << "a table of languages in part";
                                        lib.Unload();
                                        return true;
                                    },
                                    true}});
    EXPECT_GT(refused, 0) << "the library's start-up refused no load";
    // More loads than refusals means some loads got past the entry point, either whole after a
    // harmless failure or failing some other way.
    EXPECT_GT(load.loads(), refused);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(LanguageFiles, ALoadWithoutMemoryFailsAndTheHostGoesOn)
{
    // The allocation test is disabled so it runs only here, in a child process that a fault can
    // end without ending this one.
    EXPECT_TRUE(ChildTestPasses("LanguageFiles.DISABLED_LoadWithAllocationsFailingInChild"));
}

TEST(LanguageFiles, DefLangChoosesTheCurrentEntry)
{
    // checked is the menu position expected to carry the check mark. A null warning means the
    // resource text of 20098 is expected.
    struct {
        const char *defLang;
        int checked;
        const char *warning;
    } cases[] = {
        {nullptr, 0, nullptr}, {"1031", 2, "Warnung"}, {"1036", 1, "Avertissement"}, {"9999", 0, nullptr},
        {"1041", 0, nullptr}, // the resource library's own language
    };
    // A fresh copy for each case, because DefLang is read only at load. "1031" selects b.lng,
    // which is entry 2 after a.lng, while "9999" matches no file and falls back to entry 0.
    for (auto &c : cases) {
        LangLib lib({{"a.lng", Lng("1036", "Francais", "[STRING]\r\nS20098=Avertissement\r\n")},
                     {"b.lng", Lng("1031", "Deutsch", "[STRING]\r\nS20098=Warnung\r\n")}},
                    c.defLang);
        ASSERT_TRUE(lib.Loaded());
        int checked;
        lib.MenuNames(&checked);
        EXPECT_EQ(checked, c.checked) << (c.defLang ? c.defLang : "none");
        EXPECT_EQ(lib.Text(20098), c.warning ? c.warning : ResText(20098));
    }
}

TEST(LanguageStrings, TextsFromTheCurrentFile)
{
    // Made current through DefLang "1036". 20083 holds the escapes \n, \t and \r and an unknown
    // \x. 20084 puts backslashes right after the bytes 0x83 and 0x95.
    LangLib lib({{"fr.lng", Lng("1036", "Francais",
                                "[STRING]\r\n"
                                "S20098=Avertissement\r\n"
                                "S20083=Line1\\nLine2\\tTab\\rCR\\x\r\n"
                                "S20084=\x83\\net\x95\\n\r\n" // backslashes that are second bytes
                                "S39001=Never shown\r\n"
                                "S20072=\r\n")}},
                "1036");
    ASSERT_TRUE(lib.Loaded());
    EXPECT_EQ(lib.Text(20098), "Avertissement");
    // The three known escapes become control characters. An unknown escape such as \x is kept as
    // written.
    EXPECT_EQ(lib.Text(20083), "Line1\nLine2\tTab\rCR\\x");
    // After those bytes, "\\n" stays two characters, so they are not treated as escapes.
    EXPECT_EQ(lib.Text(20084), "\x83\\net\x95\\n");
    EXPECT_EQ(lib.Text(39001), ResText(39001)) << "ids 39000-39999 keep their resource texts";
    EXPECT_EQ(lib.Text(20095), "") << "a missing key gives an empty text";
    EXPECT_EQ(lib.Text(20072), "");
    // Text 5 allows four characters plus the terminator.
    EXPECT_EQ(lib.Text(20098, 5), "Aver");
    char untouched = 'x';
    // A size of 0 writes nothing and returns 0.
    EXPECT_EQ(lib.LoadString(20098, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(lib.LoadString(20098, nullptr, 10), 0);
}

TEST(LanguageStrings, ReplacementFormatsMustTakeTheSameArguments)
{
    // The resource texts: 20096 takes one integer, 20098 takes nothing.
    ASSERT_EQ(ResText(20096).find("%d"), 0u);
    ASSERT_EQ(ResText(20098).find('%'), std::string::npos);
    struct {
        UINT id;
        const char *text;
        bool accepted;
    } cases[] = {
        {20096, "Line %d", true},   {20096, "Line %u of the file", true}, {20096, "%5d.", true},
        {20096, "Line %s", false},  {20096, "%d %d", false},  {20096, "Line", false},
        {20096, "Line %n", false},  {20096, "Line %", false}, {20096, "%*d", false},
        {20096, "%I64d", false},    {20096, "%lf", false},
        {20098, "100%% sure", true}, {20098, "Warn %s", false}, {20098, "50% off", false},
    };
    // Up to nine language files per library: each case in a file of its own.
    const size_t perLoad = 9;
    // 14 cases at 9 per load give two loads, one with 9 files and one with 5.
    for (size_t first = 0; first < sizeof cases / sizeof cases[0]; first += perLoad) {
        std::vector<std::pair<std::string, std::string>> files;
        size_t count = std::min(perLoad, sizeof cases / sizeof cases[0] - first);
        for (size_t i = 0; i < count; i++) {
            auto &c = cases[first + i];
            char name[16], locale[8], body[128];
            // Names c0 to c8 sort in case order, so case i becomes entry i + 1. The file name is
            // used as the language name too.
            snprintf(name, sizeof name, "c%zu.lng", i);
            snprintf(locale, sizeof locale, "%zu", 3000 + i);
            // For example, case {20096, "%5d."} gives "[STRING]\r\nS20096=%5d.\r\n".
            snprintf(body, sizeof body, "[STRING]\r\nS%05u=%s\r\n", c.id, c.text);
            files.push_back({name, Lng(locale, name, body)});
        }
        LangLib lib(files);
        ASSERT_TRUE(lib.Loaded());
        for (size_t i = 0; i < count; i++) {
            auto &c = cases[first + i];
            // Passing a null menu switches the entry without touching any menu.
            lib.SwitchLanguage(nullptr, (WORD)(i + 1));
            // A refused text falls back to the resource text. Accepted ones, such as "%u" or
            // "%5d." in place of "%d" and "%%" in a text without arguments, must use the same
            // arguments. "%s", "%n", "%*d", "%I64d", a lone "%" and a second "%d" are all refused.
            EXPECT_EQ(lib.Text(c.id), c.accepted ? std::string(c.text) : ResText(c.id)) << c.text;
        }
    }
}

TEST(LanguageStrings, HostileLineFormatCannotReachTheMessageBox)
{
    // DefLang 3001 makes the file with the hostile 20096 current from the start. The good file
    // becomes entry 2.
    LangLib lib({{"a.lng", Lng("3001", "bad", "[STRING]\r\nS20096=%s%s%s%s%s%n\r\n")},
                 {"b.lng", Lng("3002", "good", "[STRING]\r\nS20096=Ligne %d\r\nS20077=Lecture\r\n")}},
                "3001");
    ASSERT_TRUE(lib.Loaded());
    char line[64];
    // The extra line expected in the first box is the resource format of 20096 given the number 5.
    snprintf(line, sizeof line, ResText(20096).c_str(), 5);
    BoxWatch watch;
    // Shown with the hostile file current: 20077 has no key there and gives an empty text, and the
    // refused 20096 falls back to the resource format.
    lib.ErrorMessage(nullptr, 20077, MSG_EXTRA_LINE(4));
    lib.SwitchLanguage(nullptr, 2);
    // After switching to entry 2, both texts come from the good file.
    lib.ErrorMessage(nullptr, 20077, MSG_EXTRA_LINE(4));
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, "\n\n" + std::string(line)) << "the missing key of 20077 is empty";
    EXPECT_EQ(watch.seen[1].text, "Lecture\n\nLigne 5");
}

namespace {

enum { ID_LABEL = 1100, ID_EDIT = 1101, ID_ICON = 1102, ID_COMBO = 1103, ID_COMMON = 20, ID_KEPT = 29001 };

HWND TestDialog()
{
    // The ID_KEPT id lies in the 29000 range, which keeps its text. The control made with -1 has
    // no id, the icon control shows a picture, and the combo box gets no text but must share the
    // font.
    HWND dlg = DialogTemplate("original title")
                   .Add(CTL_STATIC, ID_LABEL, "label")
                   .Add(CTL_EDIT, ID_EDIT, "typed")
                   .Add(CTL_BUTTON, ID_COMMON, "common")
                   .Add(CTL_BUTTON, ID_KEPT, "kept")
                   .Add(CTL_STATIC, -1, "nameless")
                   .Add(CTL_STATIC, ID_ICON, "", SS_ICON)
                   .Add(CTL_COMBOBOX, ID_COMBO, "", CBS_DROPDOWNLIST)
                   .Create();
    // An icon is set so the test can check that retexting does not take it away.
    SendDlgItemMessageA(dlg, ID_ICON, STM_SETICON, (WPARAM)LoadIcon(nullptr, IDI_APPLICATION), 0);
    return dlg;
}

} // namespace

TEST(LanguageDialogs, TextsAndFontOfTheCurrentLanguage)
{
    // FontSize sets the font GetLangFont gives, while DialogFontSize sets the dialog font. D29001,
    // D65535 and D01102 are keys that must not be applied to the kept, nameless and picture
    // controls.
    LangLib lib({{"fr.lng", Lng("1033", "Test",
                                "FontName=Courier New\r\nFontSize=14\r\nDialogFontSize=12\r\n"
                                "[TEST_DIALOG]\r\nD00000=Titre\r\nD01100=Etiquette\r\nD29001=Never\r\n"
                                "D65535=Nobody\r\nD01102=NoPicture\r\n"
                                "[DIALOG_COMMON]\r\nD00020=Commun\r\n")}},
                "1033");
    ASSERT_TRUE(lib.Loaded());
    OwnedWindow dlg(TestDialog());
    // 0 as the last argument applies the file's texts. The restore case, 1, appears in
    // SwitchingRetextsOpenDialogs.
    lib.LoadDialogItemsEx("TEST_DIALOG", dlg, 0);
    EXPECT_EQ(WindowText(dlg), "Titre");
    struct {
        int id;
        const char *want;
    } texts[] = {
        {ID_LABEL, "Etiquette"}, {ID_EDIT, ""} /* missing key */, {ID_COMMON, "Commun"}, {ID_KEPT, "kept"},
    };
    for (auto &t : texts) EXPECT_EQ(WindowText(GetDlgItem(dlg, t.id)), t.want) << t.id;
    EXPECT_TRUE(SendDlgItemMessageA(dlg, ID_ICON, STM_GETICON, 0, 0)) << "a picture keeps its picture";
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // A control made with id -1 may report 0xFFFF, so both ids are accepted. The key D65535
        // must not have reached it.
        if (GetDlgCtrlID(c) == -1 || GetDlgCtrlID(c) == 0xFFFF) {
            EXPECT_EQ(WindowText(c), "nameless");
        }
    }

    // The label's font is the one made for the language. All other controls checked below must
    // hold the very same handle.
    HFONT font = (HFONT)SendDlgItemMessageA(dlg, ID_LABEL, WM_GETFONT, 0, 0);
    LOGFONTA lf = FontOf(font);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfHeight, Height(12));
    // The file gives no character set, and ANSI_CHARSET is expected.
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
    for (int id : {ID_EDIT, ID_COMMON, ID_COMBO})
        EXPECT_EQ((HFONT)SendDlgItemMessageA(dlg, id, WM_GETFONT, 0, 0), font) << id;
    // Because this font uses FontSize, 14 points, and not DialogFontSize, the heights differ.
    LOGFONTA main = FontOf(lib.GetLangFont());
    EXPECT_STREQ(main.lfFaceName, "Courier New");
    EXPECT_EQ(main.lfHeight, Height(14));

    // Without a template name only the fonts change.
    SetWindowTextA(dlg, "again");
    // A null template name skips all texts, so the title set just before survives while the fonts
    // are still applied.
    lib.LoadDialogItemsEx(nullptr, dlg, 0);
    EXPECT_EQ(WindowText(dlg), "again");
}

TEST(LanguageDialogs, ResourceLanguageFonts)
{
    struct {
        const char *systemFont;
        const char *face;
    } cases[] = {{nullptr, "MS Sans Serif"}, {"Arial", "Arial"}};
    for (auto &c : cases) {
        // SystemFont is set before each fresh copy loads. Without it the face is "MS Sans Serif".
        IniSet("System Data", "SystemFont", c.systemFont);
        // No language files, so only entry 0, the resource language, exists.
        LangLib lib({});
        ASSERT_TRUE(lib.Loaded());
        LOGFONTA lf = FontOf(lib.GetLangFont());
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfHeight, Height(11));
        CHARSETINFO info = {};
        // The character set expected is the one of the system's ANSI code page.
        TranslateCharsetInfo((DWORD *)(UINT_PTR)GetACP(), &info, TCI_SRCCODEPAGE);
        EXPECT_EQ(lf.lfCharSet, info.ciCharset) << "the system's own character set";
        OwnedWindow dlg(TestDialog());
        lib.LoadDialogItemsEx("TEST_DIALOG", dlg, 0);
        EXPECT_EQ(WindowText(dlg), "original title") << "no texts without a language file";
        EXPECT_EQ(WindowText(GetDlgItem(dlg, ID_EDIT)), "typed");
        EXPECT_EQ(FontOf((HFONT)SendDlgItemMessageA(dlg, ID_LABEL, WM_GETFONT, 0, 0)).lfHeight, Height(11));
    }
    // Removed so the later tests expect their default faces with no SystemFont left behind.
    IniSet("System Data", "SystemFont", nullptr);
}

namespace {

std::string MenuText(HMENU menu, int pos)
{
    char text[128] = "";
    // Yields an empty string when the position holds no text.
    GetMenuStringA(menu, pos, text, sizeof text, MF_BYPOSITION);
    return text;
}

// Every text of a menu, one line per item, sub-menus indented.
std::string MenuTexts(HMENU menu, const std::string &indent = "")
{
    // Separators add no line. A sub-menu's items follow its own line, two spaces further in.
    std::string s;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) continue;
        s += indent + MenuText(menu, i) + "\n";
        if (HMENU sub = GetSubMenu(menu, i)) s += MenuTexts(sub, indent + "  ");
    }
    return s;
}

HWND MenuWindow(HMENU menu)
{
    // For an overlapped window, the menu handle given here becomes its menu bar. A null menu makes
    // a window without one.
    HWND wnd = CreateWindowA("STATIC", "menus", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, menu,
                             GetModuleHandleA(nullptr), nullptr);
    return wnd;
}

} // namespace

TEST(LanguageMenus, RetextAndRestore)
{
    LangLib lib({{"en.lng", Lng("1033", "Test",
                                "[TEST_MENU]\r\nM00000=&File\r\nM00001=&Language\r\nM40001=&Open\r\n"
                                "M00003=Recent\r\nM40003=Clear\r\n")}},
                "1033");
    ASSERT_TRUE(lib.Loaded());
    HINSTANCE exe = GetModuleHandleA(nullptr);
    // The resource texts of the menu, kept to check that switching back to entry 0 restores them.
    const std::string original = MenuTexts(LoadMenuA(exe, "TEST_MENU"));
    // Items without a key in the file, such as 終了(&X), keep their resource text. 日本語 is the
    // default entry and Test was added by InitialLangMenu. Sub-menus are keyed by their position,
    // as M00000 for File, and items by their command id, as M40001 for Open.
    const std::string english = "&File\n  &Open\n  終了(&X)\n  Recent\n    Clear\n&Language\n  日本語\n  Test\n";

    struct {
        bool mdi; // the window's menu has one more sub-menu in front
    } cases[] = {{false}, {true}};
    for (auto &c : cases) {
        HMENU bar = LoadMenuA(exe, "TEST_MENU");
        int state = 1;
        if (c.mdi) {
            HMENU extra = CreatePopupMenu();
            AppendMenuA(extra, MF_STRING, 1, "child");
            // Puts an extra sub-menu in front, as an MDI child window adds one, so every sub-menu
            // moves one position down.
            InsertMenuA(bar, 0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)extra, "MDI");
        }
        // The state pointer tells the layer about the extra sub-menu. The expected prefix shows it
        // is left untouched while the others are retexted at their keys' positions.
        lib.SetMenuState(c.mdi ? &state : nullptr);
        OwnedWindow wnd(MenuWindow(bar));
        HMENU languages = GetSubMenu(bar, c.mdi ? 2 : 1);
        // The language entries are appended to the Language sub-menu, after its default item.
        lib.InitialLangMenu(languages);
        const std::string prefix = c.mdi ? "MDI\n  child\n" : "";

        lib.SwitchLanguage(languages, 1);
        EXPECT_TRUE(lib.LoadMenuItemsEx(exe, wnd, "TEST_MENU"));
        EXPECT_EQ(MenuTexts(bar), prefix + english) << "mdi " << c.mdi;

        // Entry 0 brings back every resource text. The Test entry appended by InitialLangMenu
        // stays, and the check mark moves to the default item.
        lib.SwitchLanguage(languages, 0);
        EXPECT_TRUE(lib.LoadMenuItemsEx(exe, wnd, "TEST_MENU"));
        EXPECT_EQ(MenuTexts(bar), prefix + original + "  Test\n") << "mdi " << c.mdi;
        EXPECT_TRUE(GetMenuState(languages, LANG_MENU_FIRST, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(GetMenuState(languages, LANG_MENU_FIRST + 1, MF_BYCOMMAND) & MF_CHECKED);
        // Cleared so the next case, and the calls after the loop, see no state pointer.
        lib.SetMenuState(nullptr);
    }

    lib.SwitchLanguage(nullptr, 1);
    HMENU bar = LoadMenuA(exe, "TEST_MENU");
    // Retexts a menu bar that belongs to no window. The bar has two top-level sub-menus, File and
    // Language.
    EXPECT_EQ(lib.LoadSubMenuItems("TEST_MENU", bar, 0), 2);
    EXPECT_EQ(MenuText(bar, 0), "&File");
    DestroyMenu(bar);

    // The menu named by the window's class.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = exe;
    wc.lpszClassName = "TqClassMenuWindow";
    wc.lpszMenuName = "TEST_MENU";
    // The class names TEST_MENU, so LoadMenuItems can find the menu name through the window's
    // class without being given it.
    RegisterClassA(&wc);
    OwnedWindow classMenu(CreateWindowA("TqClassMenuWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                        nullptr, nullptr, exe, nullptr));
    ASSERT_TRUE(GetMenu(classMenu));
    EXPECT_TRUE(lib.LoadMenuItems(exe, classMenu));
    // This menu never went through InitialLangMenu, so there is no Test line.
    EXPECT_EQ(MenuTexts(GetMenu(classMenu)), english.substr(0, english.rfind("  Test\n")));

    // No menu, or no name to find one by.
    OwnedWindow bare(MenuWindow(nullptr));
    // A window without a menu gives false, and so does a null menu name, even when the window has
    // a menu.
    EXPECT_FALSE(lib.LoadMenuItemsEx(exe, bare, "TEST_MENU"));
    OwnedWindow unnamed(MenuWindow(LoadMenuA(exe, "TEST_MENU")));
    EXPECT_FALSE(lib.LoadMenuItemsEx(exe, unnamed, nullptr));
}

TEST(LanguageSwitch, WritesTheChoiceAndRemakesTheFonts)
{
    // No DefLang, so entry 0 is current. Each file sets only the font face.
    LangLib lib({{"a.lng", Lng("1036", "Francais", "FontName=Courier New\r\n")},
                 {"b.lng", Lng("1031", "Deutsch", "FontName=Arial\r\n")}});
    ASSERT_TRUE(lib.Loaded());
    HMENU menu = CreatePopupMenu();
    // The default item goes first, so positions equal entry numbers as in MenuNames.
    AppendMenuA(menu, MF_STRING, LANG_MENU_FIRST, "default");
    lib.InitialLangMenu(menu);
    auto checkedItem = [&] {
        for (int i = 0; i < GetMenuItemCount(menu); i++)
            if (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) return i;
        return -1;
    };
    struct {
        WORD index;
        int checked;
        const char *defLang, *face;
    } steps[] = {
        {2, 2, "1031", "Arial"}, {1, 1, "1036", "Courier New"},
        {7, 1, "1036", "Courier New"}, // no such entry: nothing changes
        {0, 0, "1041", "MS Sans Serif"},
    };
    for (auto &s : steps) {
        lib.SwitchLanguage(menu, s.index);
        EXPECT_EQ(checkedItem(), s.checked) << s.index;
        EXPECT_EQ(IniValue("System Data", "DefLang"), s.defLang) << s.index;
        EXPECT_STREQ(FontOf(lib.GetLangFont()).lfFaceName, s.face) << s.index;
    }
    DestroyMenu(menu);
}

// ---- the library as the server loads it, with the shipped language files ----

namespace {

// Finds the entry of a shipped language by its menu name; -1 when absent.
int ShippedEntry(const char *name)
{
    HMENU menu = CreatePopupMenu();
    // Uses the library the program links, not a copy. The menu starts empty, so positions are no
    // entry numbers, and the entry is taken from the item's id.
    InitialLangMenuFnV(menu);
    int found = -1;
    for (int i = 0; i < GetMenuItemCount(menu); i++)
        if (MenuText(menu, i) == name) found = (int)GetMenuItemID(menu, i) - LANG_MENU_FIRST;
    DestroyMenu(menu);
    return found;
}

// Switches the loaded library back to its resource texts when a test ends.
struct ShippedLanguage {
    explicit ShippedLanguage(const char *name)
    {
        // The switch runs only for a found entry greater than 0. index is kept so the test can
        // assert on it.
        index = ShippedEntry(name);
        if (index > 0) SwitchLanguageFnV(nullptr, (WORD)index);
    }
    ~ShippedLanguage()
    {
        // Always goes back to entry 0. DefLang is then removed, because switching writes it and
        // the next test expects it unset.
        SwitchLanguageFnV(nullptr, 0);
        IniSet("System Data", "DefLang", nullptr);
    }
    int index;
};

// What every text of the resource library is called in a language file:
// section, key and the resource text.
struct ResourceTextSt {
    std::string section, key, text;
};

std::string Key(char kind, unsigned id)
{
    char k[8];
    // For example, Key('S', 20098) gives "S20098". k[8] holds the kind letter, five digits and the
    // terminator.
    snprintf(k, sizeof k, "%c%05u", kind, id);
    return k;
}

BOOL CALLBACK CollectStrings(HMODULE res, LPCSTR, LPSTR name, LONG_PTR out)
{
    auto *texts = (std::vector<ResourceTextSt> *)out;
    // String resources come in blocks of 16, and block n holds ids (n - 1) * 16 to n * 16 - 1.
    // Block 1255, for example, holds ids 20064 to 20079.
    UINT block = (UINT)(UINT_PTR)name;
    for (UINT id = (block - 1) * 16; id < block * 16; id++) {
        char text[4096];
        int n = LoadStringA(res, id, text, sizeof text);
        // Empty ids are skipped. Ids 39000 to 39999 are left out because they keep their resource
        // texts, as TextsFromTheCurrentFile shows.
        if (n > 0 && !(id >= 39000 && id <= 39999)) texts->push_back({"STRING", Key('S', id), text});
    }
    return TRUE;
}

BOOL CALLBACK CollectDialogNames(HMODULE, LPCSTR, LPSTR name, LONG_PTR out)
{
    // Only string names are kept, and numeric ids are dropped. The same callback also collects
    // menu names.
    if (!IS_INTRESOURCE(name)) ((std::vector<std::string> *)out)->push_back(name);
    return TRUE;
}

void CollectMenu(HMENU menu, const std::string &section, std::vector<ResourceTextSt> *texts)
{
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) continue;
        HMENU sub = GetSubMenu(menu, i);
        std::string text = MenuText(menu, i);
        // A sub-menu is keyed by its position and a command item by its id, matching the keys
        // RetextAndRestore writes. Items without text get no key.
        if (!text.empty()) texts->push_back({section, Key('M', sub ? i : GetMenuItemID(menu, i)), text});
        // Sub-menu items go into the same section as the top-level ones.
        if (sub) CollectMenu(sub, section, texts);
    }
}

bool ShowsPicture(HWND c)
{
    char cls[16] = "";
    GetClassNameA(c, cls, sizeof cls);
    // The static type bits, masked out of the style, tell an icon, bitmap or metafile from a text.
    LONG type = GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK;
    return _stricmp(cls, "Static") == 0 && (type == SS_ICON || type == SS_BITMAP || type == SS_ENHMETAFILE);
}

std::vector<ResourceTextSt> ResourceTexts()
{
    HMODULE res = GetLibResInstance();
    std::vector<ResourceTextSt> texts;
    EnumResourceNamesA(res, (LPCSTR)RT_STRING, CollectStrings, (LONG_PTR)&texts);

    std::vector<std::string> dialogs;
    EnumResourceNamesA(res, (LPCSTR)RT_DIALOG, CollectDialogNames, (LONG_PTR)&dialogs);
    // A hidden parent so that templates of child dialogs can be made. The OwnedWindow destroys it,
    // and the dialogs with it, when the function returns.
    OwnedWindow parent(CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    for (const std::string &name : dialogs) {
        OwnedWindow dlg(CreateDialogParamA(res, name.c_str(), parent, QuietProc, 0));
        EXPECT_TRUE(dlg.wnd) << name;
        if (!dlg.wnd) continue;
        // The title goes in as D00000 when it is not empty.
        if (!WindowText(dlg).empty()) texts.push_back({name, "D00000", WindowText(dlg)});
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            int id = GetDlgCtrlID(c);
            std::string text = WindowText(c);
            // Skipped are empty texts, nameless controls (-1 or 0xFFFF) and ids 29000 to 29999,
            // which keep their texts.
            if (text.empty() || id == -1 || id == 0xFFFF || (id >= 29000 && id <= 29999)) continue;
            // A picture control names its picture, not a text.
            if (ShowsPicture(c)) continue;
            // Ids 10 to 99 belong to [DIALOG_COMMON], shared by all dialogs. For example, id 20
            // becomes DIALOG_COMMON/D00020, as in TextsAndFontOfTheCurrentLanguage.
            texts.push_back({id >= 10 && id <= 99 ? "DIALOG_COMMON" : name, Key('D', (unsigned)id), text});
        }
    }

    std::vector<std::string> menus;
    EnumResourceNamesA(res, (LPCSTR)RT_MENU, CollectDialogNames, (LONG_PTR)&menus);
    for (const std::string &name : menus) {
        // Each named menu is loaded, walked into its own section and destroyed again.
        HMENU menu = LoadMenuA(res, name.c_str());
        CollectMenu(menu, name, &texts);
        DestroyMenu(menu);
    }
    return texts;
}

std::vector<std::string> ShippedFiles()
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA fd;
    std::string folder = SuiteBinFolder() + "language\\";
    // Full paths of the *.lng files in the build's language folder. An empty list when the folder
    // has none.
    HANDLE f = FindFirstFileA((folder + "*.lng").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do files.push_back(folder + fd.cFileName);
        while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    return files;
}

} // namespace

TEST(ShippedLanguages, JapaneseAndEnglishAreOffered)
{
    // 日本語 must be an entry other than 0.
    EXPECT_GT(ShippedEntry("日本語"), 0);
    // The user-interface language of the server build is the current entry's.
    EXPECT_EQ(GetLanguageId(), 1041);
    // The guard switches back to entry 0 and removes DefLang when the test ends.
    ShippedLanguage english("English");
    ASSERT_GT(english.index, 0);
    EXPECT_EQ(GetLanguageId(), 1033);
    EXPECT_EQ(IniValue("System Data", "DefLang"), "1033");
}

// A resource text as a line of a language file's source (UTF-8, escapes).
std::string SourceLine(const ResourceTextSt &t)
{
    std::string escaped;
    for (char c : t.text) {
        // Only newline, tab and carriage return become escapes. A backslash in the text is copied
        // as is.
        if (c == '\n') escaped += "\\n";
        else if (c == '\t') escaped += "\\t";
        else if (c == '\r') escaped += "\\r";
        else escaped += c;
    }
    // The text is turned from the ANSI code page into UTF-16 and then UTF-8. Each buffer holds at
    // least one element, so a failed conversion yields an empty line instead of an empty vector.
    int n = MultiByteToWideChar(CP_ACP, 0, escaped.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(n > 0 ? n : 1);
    MultiByteToWideChar(CP_ACP, 0, escaped.c_str(), -1, wide.data(), n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> utf8(m > 0 ? m : 1);
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, utf8.data(), m, nullptr, nullptr);
    return t.key + "=" + utf8.data();
}

// Every text that the server build shows has its key in every shipped
// language file. A text added to ZSRes (util/res/zs/*.rc, server/res/*.rc)
// needs its line in util/lang/files/*.lng as well: the failure lists the
// missing lines with the resource text, ready for japanese.lng and to be
// translated for the others.
TEST(ShippedLanguages, EveryResourceTextIsTranslated)
{
    std::vector<ResourceTextSt> texts = ResourceTexts();
    ASSERT_FALSE(texts.empty());
    std::vector<std::string> files = ShippedFiles();
    ASSERT_GE(files.size(), 2u);
    for (const std::string &file : files) {
        std::map<std::string, std::string> missing; // by section
        for (const ResourceTextSt &t : texts) {
            char value[4096];
            // A missing key returns the "\x01" default. The check below also counts an empty value
            // as missing.
            GetPrivateProfileStringA(t.section.c_str(), t.key.c_str(), "\x01", value, sizeof value, file.c_str());
            // Lines are collected per section. The map orders the sections by name in the message.
            if (!strcmp(value, "\x01") || !value[0]) missing[t.section] += SourceLine(t) + "\n";
        }
        std::string lines;
        // One block per section, headed like a language file section, so the lines can be pasted
        // as they are.
        for (auto &m : missing) lines += "[" + m.first + "]\n" + m.second;
        if (!lines.empty())
            ADD_FAILURE() << "util/lang/files/" << file.substr(file.rfind('\\') + 1)
                          << " lacks these texts (shown as the resource library has them):\n" << lines;
    }
}

TEST(ShippedLanguages, JapaneseRepeatsTheResourceTexts)
{
    ShippedLanguage japanese("日本語");
    ASSERT_GT(japanese.index, 0);
    for (const ResourceTextSt &t : ResourceTexts()) {
        if (t.section != "STRING") continue;
        // The id is the number after the 'S' of the key.
        UINT id = (UINT)atoi(t.key.c_str() + 1);
        char text[4096];
        // Read through the layer with Japanese current, so every string must equal its resource
        // text.
        LoadStringFnI(id, text, sizeof text);
        EXPECT_EQ(std::string(text), t.text) << t.key << ": util/lang/files/japanese.lng repeats the resource text";
    }
}

TEST(ShippedLanguages, EveryTextComesThroughAsWritten)
{
    // A shipped text that the layer refuses (its conversions differ from the
    // resource text's) would silently show the resource text instead.
    for (const std::string &file : ShippedFiles()) {
        char name[64];
        // The file's own LanguageName finds its menu entry.
        GetPrivateProfileStringA("GLOBAL", "LanguageName", "", name, sizeof name, file.c_str());
        ShippedLanguage language(name);
        ASSERT_GT(language.index, 0) << file;
        for (const ResourceTextSt &t : ResourceTexts()) {
            if (t.section != "STRING") continue;
            char raw[4096];
            // The raw value as written in the file. A missing key gives an empty string.
            GetPrivateProfileStringA("STRING", t.key.c_str(), "", raw, sizeof raw, file.c_str());
            std::string want = raw;
            // Decodes the same three escapes the layer decodes. Each pass starts again from the
            // front until no match is left.
            for (auto esc : {std::make_pair("\\n", "\n"), std::make_pair("\\t", "\t"), std::make_pair("\\r", "\r")})
                for (size_t at; (at = want.find(esc.first)) != std::string::npos;) want.replace(at, 2, esc.second);
            char text[4096];
            LoadStringFnI((UINT)atoi(t.key.c_str() + 1), text, sizeof text);
            // If the layer refused a text, the resource text would come back and differ from the
            // file's.
            EXPECT_EQ(std::string(text), want) << file << " " << t.key;
        }
    }
}

TEST(ShippedLanguages, SwitchingRetextsOpenDialogs)
{
    // A dialog that lays out its controls as a popup, one made as a child.
    OwnedWindow about(CreateDialogParamA(GetLibResInstance(), "DIALOG_ABOUT", nullptr,
                                         QuietProc, 0));
    OwnedWindow parent(CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr));
    OwnedWindow panel(CreateDialogParamA(GetLibResInstance(), "DIALOG_GETTEXTFILE", parent,
                                         QuietProc, 0));
    ASSERT_TRUE(about.wnd && panel.wnd);
    // The resource texts, kept for comparison once the texts are restored.
    const std::string title = WindowText(about), check = WindowText(GetDlgItem(panel, 1200)),
                      format = WindowText(GetDlgItem(panel, 1201));
    {
        ShippedLanguage english("English");
        ASSERT_GT(english.index, 0);
        // Retexts both dialogs in English without restore.
        LoadDialogItemsFnV("DIALOG_ABOUT", about);
        LoadDialogItemsFnV("DIALOG_GETTEXTFILE", panel);
        EXPECT_EQ(WindowText(about), "About");
        EXPECT_EQ(WindowText(GetDlgItem(about, IDOK)), "OK");
        EXPECT_EQ(WindowText(GetDlgItem(panel, 1200)), "&Overwrite the existing data");
        EXPECT_EQ(WindowText(GetDlgItem(panel, 1201)), "&Format...");
    }
    // Back in the resource texts, open windows keep their texts until they
    // are re-texted with restore.
    LoadDialogItemsFnV("DIALOG_ABOUT", about);
    EXPECT_EQ(WindowText(about), "About");
    LoadDialogItemsExFnV("DIALOG_ABOUT", about, 1);
    LoadDialogItemsExFnV("DIALOG_GETTEXTFILE", panel, 1);
    EXPECT_EQ(WindowText(about), title);
    EXPECT_EQ(WindowText(GetDlgItem(panel, 1200)), check);
    EXPECT_EQ(WindowText(GetDlgItem(panel, 1201)), format);
    // Restoring must not move the child dialog to another parent.
    EXPECT_EQ(GetParent(panel), parent.wnd);
    EXPECT_FALSE(IsWindowVisible(about)) << "the hidden template was no child of the dialog";
}

// ---- text helpers ----

TEST(TextHelpers, Shift)
{
    struct {
        const char *text;
        short len, shift;
        const char *want;
    } cases[] = {
        {"abc", -1, 2, "  abc"},
        {"abcdef", 3, 2, "  abc"},
        {"abcdef", -1, -2, "cdef"},
        {"abcdef", 4, -2, "cd"},
        {"abc", -1, -5, ""},
        {"abc", -1, -3, ""},
        {"abc", 0, 3, "abc"},
        {"abc", -1, 0, "abc"},
        {"abc", 10, 1, " abc"}, // never reads past the text's end
    };
    for (auto &c : cases) {
        char buf[32];
        // Every byte past the text is '#'. Checking the last byte shows a shift never writes up to
        // the end of the buffer.
        memset(buf, '#', sizeof buf);
        strcpy(buf, c.text);
        // A positive shift puts that many spaces in front of the first len characters, where -1
        // means all of them. A negative shift drops that many from the front, and dropping as many
        // as the text has or more leaves it empty. Length 0 or shift 0 leave the text unchanged.
        strshift(buf, c.len, c.shift);
        EXPECT_STREQ(buf, c.want) << c.text << " " << c.len << " " << c.shift;
        EXPECT_EQ(buf[sizeof buf - 1], '#');
    }
    // A null text is accepted.
    strshift(nullptr, 3, 2);
}

TEST(TextHelpers, Replace)
{
    struct {
        const char *text, *find, *repl, *want;
    } cases[] = {
        {"aXb", "X", "YZ", "aYZb"},
        {"a\\nb\\n", "\\n", "\n", "a\nb\n"}, // one byte shorter per occurrence
        {"XXX", "X", "XX", "XXXXXX"},        // goes on after each replacement
        {"abc", "b", "", "ac"},
        {"abc", "", "Z", "abc"},             // an empty pattern matches nothing
        {"abc", "zz", "Y", "abc"},
    };
    for (auto &c : cases) {
        char buf[64];
        strcpy(buf, c.text);
        // Every case shown returns null.
        EXPECT_EQ(strreplace(buf, c.find, c.repl), nullptr);
        // Scanning resumes after each inserted text, so "XXX" with "X" to "XX" becomes six X's and
        // does not loop forever.
        EXPECT_STREQ(buf, c.want) << c.text << " / " << c.find;
    }
    // A null text returns null.
    EXPECT_EQ(strreplace(nullptr, "a", "b"), nullptr);
}

#endif
