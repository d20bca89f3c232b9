/*
 * Checks the library's frame functions against the running test program. It covers where the
 * settings file lives and how its full name is copied, how the module folder is copied into
 * buffers of each size, which modules the handle getters return, and what the about dialog shows.
 * The about test gives BoxWatch a callback that reads the dialog's controls and posts IDOK, so
 * each ShowAboutMessageFnV call returns with the texts already captured.
 */
#include "build.h"
#include <cstring>

TEST(Frame, SettingsFileBesideTheProgram)
{
    // The test program is the host: with no settings file anywhere the
    // library created an empty one in the program's folder.
    std::string want = ProgramFolder() + LIB_INI_NAME;
    EXPECT_STREQ(ZOLGetIniFileName(), want.c_str());
    EXPECT_TRUE(FileExists(want));

    char buf[MAX_PATH];
    ASSERT_EQ(ZOLGetIniFullName(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), want);

    // Exactly size-1 characters fit; size characters do not.
    std::vector<char> small(want.size() + 1, 'x');
    // The path plus its terminator exactly fills this buffer, so the copy succeeds and returns 1.
    EXPECT_EQ(ZOLGetIniFullName(small.data(), (UINT)small.size()), 1);
    EXPECT_EQ(std::string(small.data()), want);
    std::vector<char> tight(want.size(), 'x');
    // One byte short of room for the terminator, so the call fails with 0.
    EXPECT_EQ(ZOLGetIniFullName(tight.data(), (UINT)tight.size()), 0);
    EXPECT_EQ(ZOLGetIniFullName(nullptr, 100), 0);
}

TEST(Frame, ModuleDirectory)
{
    std::string folder = ProgramFolder();
    char buf[MAX_PATH];
    // Success returns the number of characters copied, here the folder's length.
    EXPECT_EQ(GetModuleDirectory(buf, sizeof buf), folder.size());
    EXPECT_EQ(std::string(buf), folder);

    // A buffer of exactly the folder's length gets no terminator.
    std::vector<char> exact(folder.size() + 4, '#');
    EXPECT_EQ(GetModuleDirectory(exact.data(), (UINT)folder.size()), folder.size());
    EXPECT_EQ(std::string(exact.data(), folder.size()), folder);
    EXPECT_EQ(exact[folder.size()], '#');

    // A buffer one character shorter than the folder returns 0.
    EXPECT_EQ(GetModuleDirectory(exact.data(), (UINT)folder.size() - 1), 0u);
    EXPECT_EQ(GetModuleDirectory(nullptr, 100), 0u);
    EXPECT_EQ(GetModuleDirectory(buf, 0), 0u);
}

TEST(Frame, ModuleHandles)
{
    HINSTANCE res = GetLibResInstance();
    ASSERT_NE(res, nullptr);
    // Argument 1 selects the resource library and 0 the library's own module, the one loaded under
    // LIB_DLL_NAME.
    EXPECT_EQ(GetLibHandleFnH(1), res);
    HMODULE self = GetModuleHandleA(LIB_DLL_NAME);
    EXPECT_EQ(GetLibHandleFnH(0), self);
    char name[MAX_PATH];
    GetModuleFileNameA(res, name, sizeof name);
    std::string n = name;
    EXPECT_EQ(n.substr(n.rfind('\\') + 1), LIB_RES_NAME);

    // The resource library answers who it is and its default language.
    typedef HINSTANCE(WINAPI * GetResInstanceFn)();
    typedef UINT(WINAPI * GetDefLanguageIdFn)();
    auto getRes = (GetResInstanceFn)(void *)GetProcAddress(res, "GetResInstance");
    auto getLang = (GetDefLanguageIdFn)(void *)GetProcAddress(res, "GetDefLanguageId");
    ASSERT_TRUE(getRes && getLang);
    EXPECT_EQ(getRes(), res);
    EXPECT_EQ(getLang(), 0x0411u);
#if !IS_ZSLIB && !IS_QVLIB
    EXPECT_EQ(TQS_GET_MAX_CONNECTION(), 4);
#endif
}

TEST(Frame, AboutBox)
{
    std::string version, system, note, product, title;
    BoxWatch watch;
    watch.OnDialog([&](HWND dlg) {
        title = WindowText(dlg);
#if IS_ZSLIB
        version = WindowText(GetDlgItem(dlg, 1001));
        note = WindowText(GetDlgItem(dlg, 1004));
        product = WindowText(GetDlgItem(dlg, 1032));
#else
        version = WindowText(GetDlgItem(dlg, 8922));
        system = WindowText(GetDlgItem(dlg, 8923));
        note = WindowText(GetDlgItem(dlg, 8924));
#endif
        // Posting IDOK closes the dialog once its texts have been read.
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        return true;
    });
#if IS_ZSLIB
    ShowAboutMessageFnV(nullptr, 20003);
    EXPECT_EQ(version, std::string(GetVersionStringFnPUB(5)) + "-1");
    // The product name is the part of the caption after the half-width dot.
    std::string caption = ResText(20003);
    ASSERT_NE(caption.find('\xA5'), std::string::npos);
    EXPECT_EQ(product, caption.substr(caption.find('\xA5') + 1));
    EXPECT_EQ(note, "");
    // With 100, the note control shows a resource string, where the caption's resource left it
    // empty.
    ShowAboutMessageFnV(nullptr, 100);
    EXPECT_EQ(note, ResText(20121));
#else
    ShowAboutMessageFnV(nullptr, 9000);
    EXPECT_EQ(version, std::string(GetVersionStringFnPUB(5)) + "-1");
    // rfind from position 0 can only match at the start, so this checks that the system text
    // begins with Windows.
    EXPECT_EQ(system.rfind("Windows", 0), 0u) << system;
    EXPECT_EQ(note, "");
    ShowAboutMessageFnV(nullptr, 100);
    EXPECT_EQ(note, ResText(9928));
#endif
    EXPECT_FALSE(title.empty());
}
