// The library's exports when memory runs short: each allocation of the
// library made to fail in turn (ModuleAllocFailure) while one export runs.
// Run in a child process of this program
// (Library.DISABLED_AllocationsThatFailInChild): what the library would
// throw past an export, or a fault inside it, would end the process.
#include "build.h"
#include "childtest.h"
#include "dbsfixture.h"
#include "modulealloc.h"
#include <cstring>
#include <functional>
#include <thread>

namespace {

#if IS_ZSLIB
// The texts of a dialog (its title first, then its controls') and the fonts
// it and its controls use.
std::vector<std::string> TextsOf(HWND dlg)
{
    std::vector<std::string> texts = {WindowText(dlg)};
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) texts.push_back(WindowText(c));
    return texts;
}

std::vector<HFONT> FontsOf(HWND dlg)
{
    std::vector<HFONT> fonts = {(HFONT)SendMessageA(dlg, WM_GETFONT, 0, 0)};
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        fonts.push_back((HFONT)SendMessageA(c, WM_GETFONT, 0, 0));
    return fonts;
}

INT_PTR CALLBACK SilentDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
#endif

std::string FileBytes(const std::string &path)
{
    std::string bytes;
    EXPECT_TRUE(ReadBytes(path, &bytes)) << path;
    return bytes;
}

}  // namespace

TEST(Library, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ModuleAllocFailure fail(LIB_DLL_NAME);
    ASSERT_TRUE(fail.ok()) << LIB_DLL_NAME << " imports no malloc that can be replaced";

    // Calls that take no memory at all, each with the library's first
    // allocation armed to fail: what they would take could not fail softly.
    // The version texts when first asked for, before anything else of the
    // process did (a static made on its first use takes memory under the
    // thread runtime's once-guard), and the display options of the settings
    // (the runtime's scanf takes memory for every number it reads); each
    // writes through what it got without looking.
    IniSet("System Data", "FontName", "Arial");
    IniSet("System Data", "FontStyle", "-13,700,1,128,3,2,1,34");
    IniSet("System Data", "SysFlag", "8A");
    struct {
        const char *what;
        std::function<void()> call;
    } takeNoMemory[] = {
        {"GetVersionStringFnPUB",
         [] {
             const char *version = GetVersionStringFnPUB(0);
             ASSERT_NE(version, nullptr);
             EXPECT_EQ(std::string(version), std::string(GetStaticStringFnPUB(0)) + " 5.4");
         }},
        {"GetSystemFlagFnV",
         [] {
             LOGFONTA font;
             DWORD flags = 0;
             EXPECT_EQ(GetSystemFlagFnV(&font, &flags), 9);
             EXPECT_STREQ(font.lfFaceName, "Arial");
             EXPECT_EQ(font.lfHeight, -13);
             EXPECT_EQ(font.lfWeight, 700);
             EXPECT_EQ(font.lfCharSet, 128);
             EXPECT_EQ(font.lfPitchAndFamily, 34);
             EXPECT_EQ(flags, 0x8Au);
         }},
    };
    for (auto &c : takeNoMemory) {
        fail.Arm(1);
        c.call();
        EXPECT_FALSE(fail.Failed()) << c.what << " took memory";
    }
    for (const char *key : {"FontName", "FontStyle", "SysFlag"}) IniSet("System Data", key, nullptr);

    BoxWatch watch;
    // The boxes shown since the last look: the pool's and the loaders' no
    // memory message for a failed allocation, none for a call that gave its
    // result.
    auto shownNoMemory = [&](const char *what) {
        EXPECT_EQ(watch.seen.size(), 1u) << what << ": " << Describe(watch);
        if (!watch.seen.empty()) {
            EXPECT_EQ(watch.seen.back().text, ResText(MSG_NO_MEMORY)) << what;
        }
        watch.seen.clear();
    };
    auto shownNothing = [&](const char *what) {
        EXPECT_TRUE(watch.seen.empty()) << what << ": " << Describe(watch);
        watch.seen.clear();
    };
    ScratchDir dir("liballoc");

    // Conversions: the whole results first.
    const std::string sjis = "\x83\x4A\x83\x69\x8A\xBF\x8E\x9A and a text longer than any block kept in place";
    INT32 n = 0;
    WCHAR *w = ConvMultiByte2WideChar(932, CONV_PRIVATE_BUFFER, sjis.c_str(), -1, &n);
    ASSERT_NE(w, nullptr);
    const std::wstring wide(w, n);
    FreeConvBuffer(w);
    char *u = ConvMultiBytes2MultiBytes(932, CP_UTF8, 0, sjis.c_str(), -1, &n);
    ASSERT_NE(u, nullptr);
    const std::string utf8(u, n);
    const std::string plain = "A plain text, the same in every code page that the process may have";
    u = ConvACP2UTF8(CONV_PRIVATE_BUFFER, plain.c_str(), -1, &n);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(std::string(u, n), plain);
    FreeConvBuffer(u);
    const std::string wideBytes((const char *)wide.data(), wide.size() * sizeof(WCHAR));
    // A conversion into a block of its own (own), which the caller frees, or
    // into the thread's buffer, made anew for each try. Its answer: NULL and
    // no length, or the whole text (len units of unit bytes).
    auto conversion = [](const char *what, bool own, std::function<void *(INT32 *)> convert, size_t unit,
                         const std::string &whole) {
        return AllocationCall{what, own ? std::function<void()>() : [] { ReleaseLangBuffer(); }, [=] {
                                  INT32 len = -1;
                                  void *out = convert(&len);
                                  if (!out) {
                                      EXPECT_EQ(len, 0) << what;
                                      return false;
                                  }
                                  EXPECT_EQ(std::string((const char *)out, (size_t)len * unit), whole) << what;
                                  if (own) FreeConvBuffer(out);
                                  return true;
                              }};
    };

    // A record file whose field table is loaded and whose records are sorted.
    DbsFixture fx;
    fx.Field("CODE", 6).Field("QTY", 8, DBS_FF_NUMERIC).Field("NOTE", 5);
    const char *codes[] = {"B", "A", "C", "A", "B"}, *qty[] = {"5", "10", "1", "9", "-3"};
    for (int i = 0; i < 5; i++) fx.Record({codes[i], qty[i], "n" + std::to_string(i)});
    const std::string records = dir.file("records.dbs"), unsorted = fx.Bytes();
    ASSERT_TRUE(WriteBytes(records, unsorted));
    HFILE file = HFILE_ERROR;
    DbsHeaderSt header;
    const INT32 keys[] = {0, 1, -1};
    const BYTE keyFlags[] = {0, SORT_KEY_NUMERIC | SORT_KEY_DESCENDING};
    const INT32 recordsAt = DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE;
    auto openRecords = [&] {
        ASSERT_TRUE(WriteBytes(records, unsorted));
        file = LoadDbsInfoFnHF(records.c_str(), &header, 2);
        ASSERT_NE(file, HFILE_ERROR);
    };
    auto closeRecords = [&] {
        CloseHandle((HANDLE)(INT_PTR)file);
        file = HFILE_ERROR;
    };
    openRecords();
    SortMultiColumnFnV(file, header, fx.fields.data(), recordsAt, keys, keyFlags);
    closeRecords();
    const std::string sorted = FileBytes(records);
    ASSERT_NE(sorted, unsorted);
    // A sort's answer: the file sorted, or the file as it was and the no
    // memory code.
    auto sortCall = [&](const char *what, decltype(&SortMultiColumnFnV) sort) {
        return AllocationCall{what,
                              [&] {
                                  openRecords();
                                  QvSetLastError(0);
                              },
                              [&, what, sort] {
                                  sort(file, header, fx.fields.data(), recordsAt, keys, keyFlags);
                                  closeRecords();
                                  if (QvGetLastError() == MSG_NO_MEMORY) {
                                      EXPECT_EQ(FileBytes(records), unsorted) << what;
                                      shownNoMemory(what);
                                      return false;
                                  }
                                  EXPECT_EQ(FileBytes(records), sorted) << what;
                                  shownNothing(what);
                                  return true;
                              }};
    };

    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const char *document = "C:\\labels\\a label format whose name is longer than a string keeps in place.fmt";
    ASSERT_TRUE(UpdateWindowTitleFnV(window, MSG_CAPTION_WARNING, document));
    const std::string title = WindowText(window);

    std::vector<AllocationCall> calls = {
        {"ReserveLangBuffer", [] { ReleaseLangBuffer(); },
         [] {
             if (!ReserveLangBuffer(5000, FALSE)) {
                 EXPECT_EQ(GetLangBufferLength(FALSE), 0) << "a buffer in part";
                 return false;
             }
             EXPECT_GE(GetLangBufferLength(FALSE), 5001);
             return true;
         }},
        conversion("ConvMultiByte2WideChar into a block of its own", true,
                   [&](INT32 *len) {
                       return (void *)ConvMultiByte2WideChar(932, CONV_PRIVATE_BUFFER, sjis.c_str(), -1, len);
                   },
                   sizeof(WCHAR), wideBytes),
        conversion("ConvWideChar2MultiByte into the thread's buffer", false,
                   [&](INT32 *len) { return (void *)ConvWideChar2MultiByte(932, 0, wide.c_str(), -1, len); }, 1,
                   sjis),
        conversion("ConvMultiBytes2MultiBytes into the thread's buffer", false,
                   [&](INT32 *len) {
                       return (void *)ConvMultiBytes2MultiBytes(932, CP_UTF8, 0, sjis.c_str(), -1, len);
                   },
                   1, utf8),
        conversion("ConvACP2UTF8 into a block of its own", true,
                   [&](INT32 *len) { return (void *)ConvACP2UTF8(CONV_PRIVATE_BUFFER, plain.c_str(), -1, len); }, 1,
                   plain),
        conversion("ConvUTF82ACP into a block of its own", true,
                   [&](INT32 *len) { return (void *)ConvUTF82ACP(CONV_PRIVATE_BUFFER, plain.c_str(), -1, len); }, 1,
                   plain),
        {"LoadDbsListFnV", openRecords,
         [&] {
             std::vector<DbsFieldSt> got(3);
             memset(got.data(), 0xEE, got.size() * sizeof got[0]);
             INT32 r = LoadDbsListFnV(file, &header, got.data());
             closeRecords();
             if (r == 0) {
                 std::vector<DbsFieldSt> untouched(3);
                 memset(untouched.data(), 0xEE, untouched.size() * sizeof untouched[0]);
                 EXPECT_EQ(memcmp(got.data(), untouched.data(), got.size() * sizeof got[0]), 0)
                     << "a field table in part";
                 shownNoMemory("LoadDbsListFnV");
                 return false;
             }
             EXPECT_EQ(r, 3 * DBS_FIELD_SIZE);
             EXPECT_EQ(memcmp(got.data(), fx.fields.data(), got.size() * sizeof got[0]), 0);
             shownNothing("LoadDbsListFnV");
             return true;
         }},
        sortCall("SortMultiColumnFnV", SortMultiColumnFnV),
        {"UpdateWindowTitleFnV", [&] { SetWindowTextA(window, "before"); },
         [&] {
             SetLastError(0);
             if (!UpdateWindowTitleFnV(window, MSG_CAPTION_WARNING, document)) {
                 EXPECT_EQ(WindowText(window), "before");
                 EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
                 return false;
             }
             EXPECT_EQ(WindowText(window), title);
             return true;
         }},
    };

#if IS_QVLIB
    calls.push_back(sortCall("HstSortMultiColumnFnV", HstSortMultiColumnFnV));
    // The position files of the labeller driver: a record rewritten, a
    // record read.
    IniSet("Lm-510PrintAdjust", "ConfigPath", dir.path().c_str());
    IniSet("Lm-510PrintAdjust", "DbPastePos", "paste.adj");
    DbsFixture pasteFx, printFx;
    pasteFx.Field("Mac", 4).Field("Format", 12).Field("Product", 8).Field("Database", 8).Field("PastePos", 8);
    pasteFx.Record({"1", "A.FMT", "P1", "D1", "7"});
    printFx.Field("PrintPosStop", 8).Field("Format", 12).Field("Mac", 4).Field("PrintPosPrint", 8);
    printFx.Record({"-4", "Box", "1", "15"});
    const std::string paste = dir.file("paste.adj"), pasteBytes = pasteFx.Bytes();
    ASSERT_TRUE(WriteBytes(dir.file(POSFILE_PRINT_NAME), printFx.Bytes()));
    ASSERT_TRUE(WriteBytes(paste, pasteBytes));
    long offset = -35;
    ASSERT_TRUE(PastePosRecordIO("C:\\labels\\A.FMT", "D1", "P1", 1, &offset, nullptr, POSFILE_WRITE));
    const std::string pasted = FileBytes(paste);
    ASSERT_NE(pasted, pasteBytes);
    calls.push_back({"PastePosRecordIO", [&] { ASSERT_TRUE(WriteBytes(paste, pasteBytes)); },
                     [&] {
                         long v = -35;
                         if (!PastePosRecordIO("C:\\labels\\A.FMT", "D1", "P1", 1, &v, nullptr, POSFILE_WRITE)) {
                             EXPECT_EQ(FileBytes(paste), pasteBytes) << "a record written in part";
                             shownNoMemory("PastePosRecordIO");
                             return false;
                         }
                         EXPECT_EQ(FileBytes(paste), pasted);
                         shownNothing("PastePosRecordIO");
                         return true;
                     }});
    calls.push_back({"PrintPosRecordIO", nullptr, [&] {
                         long print = 0, stop = 0;
                         if (!PrintPosRecordIO("Box.fmt", 1, &print, &stop, POSFILE_READ)) {
                             EXPECT_EQ(print, 0);
                             EXPECT_EQ(stop, 0);
                             shownNoMemory("PrintPosRecordIO");
                             return false;
                         }
                         EXPECT_EQ(print, 15);
                         EXPECT_EQ(stop, -4);
                         shownNothing("PrintPosRecordIO");
                         return true;
                     }});
#endif

#if IS_ZSLIB
    // A dialog given its texts back from the resource library's template:
    // all of them and the language's font, or none and nothing changed.
    HWND dlg = CreateDialogParamA(GetLibResInstance(), "DIALOG_WAIT", nullptr, SilentDialog, 0);
    ASSERT_NE(dlg, nullptr);
    const HFONT hostFont = (HFONT)GetStockObject(ANSI_FIXED_FONT);
    auto changeDialog = [&] {
        SendMessageA(dlg, WM_SETFONT, (WPARAM)hostFont, FALSE);
        SetWindowTextA(dlg, "changed");
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            SetWindowTextA(c, "changed");
            SendMessageA(c, WM_SETFONT, (WPARAM)hostFont, FALSE);
        }
    };
    changeDialog();
    const std::vector<std::string> changedTexts = TextsOf(dlg);
    const std::vector<HFONT> changedFonts = FontsOf(dlg);
    LoadDialogItemsExFnV("DIALOG_WAIT", dlg, 1);
    const std::vector<std::string> restoredTexts = TextsOf(dlg);
    const std::vector<HFONT> restoredFonts = FontsOf(dlg);
    ASSERT_NE(restoredTexts, changedTexts);
    calls.push_back({"LoadDialogItemsExFnV restoring a template", changeDialog, [&] {
                         SetLastError(0);
                         LoadDialogItemsExFnV("DIALOG_WAIT", dlg, 1);
                         if (TextsOf(dlg) == restoredTexts && FontsOf(dlg) == restoredFonts) return true;
                         EXPECT_EQ(TextsOf(dlg), changedTexts) << "texts restored in part";
                         EXPECT_EQ(FontsOf(dlg), changedFonts) << "a font without its texts";
                         EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
                         return false;
                     }});
#endif

    SweepAllocations(fail, calls);

    // The calls whose allocation is the thread's own state of the library,
    // made the first time the thread needs it: swept on a thread that has
    // none yet (a failed try leaves it without one).
    std::vector<AllocationCall> firstOfThread = {
        {"SetWaitCursorFnV", nullptr,
         [] {
             int level = SetWaitCursorFnV(1);
             EXPECT_EQ(SetWaitCursorFnV(0), 0);
             if (level == 0) return false;
             EXPECT_EQ(level, 1);
             return true;
         }},
#if IS_QVLIB
        // A digit text that is none: -1 and the thread's failure flag set,
        // whether or not the thread's state could be had.
        {"qvmod", nullptr,
         [] {
             EXPECT_EQ(qvmod("12a", 7), -1);
             EXPECT_NE(qverrno(), 0);
             return true;
         },
         true},
#endif
    };
    for (const AllocationCall &c : firstOfThread) std::thread([&] { SweepAllocations(fail, {c}); }).join();

#if IS_QVLIB
    IniSet("Lm-510PrintAdjust", nullptr, nullptr);
#endif
#if IS_ZSLIB
    DestroyWindow(dlg);
#endif
    DestroyWindow(window);
}

TEST(Library, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("Library.DISABLED_AllocationsThatFailInChild"));
}
