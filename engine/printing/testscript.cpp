// Test print scripts. Every line used holds "_@" and its value follows it:
// line 1 the labeller, line 2 the command word, lines 3 and 4 its
// parameters. The command acts on line 3 or 4 and nothing after it is read.
#include "testscript.h"
#include <stdlib.h>
#include <string.h>
#include <string>
#include "driver.h"
#include "engine.h"
#include "fmtfile.h"
#include "prdriver.h"
#include "qvdrw/pictures.h"
#include "tqlib.h"

#define SCRIPT_LINE_SIZE 256
#define SCRIPT_SEPARATOR "_@"

int GetTestCommandCodeFnI(const char *word)
{
    static const char *const kWords[] = {"stopini", "stopset", "prtini", "prtset", "print", "feed"};
    if (!word)
        return TEST_CMD_NONE;
    for (int code = 0; code < (int)(sizeof kWords / sizeof kWords[0]); code++)
        if (strcmp(word, kWords[code]) == 0)
            return code;
    return TEST_CMD_NONE;
}

namespace {

// The labeller on line 1: the number two characters after the separator;
// -1 when there is none.
int ScriptLabellerFnI(const std::string &value)
{
    if (value.size() < 3)
        return -1;
    const char *start = value.c_str() + 2;
    char *end;
    long n = strtol(start, &end, 10);
    return end == start || n < 0 || n >= ENGINE_LABELLERS ? -1 : (int)n;
}

// The first 1024 bytes of a file as a format header; false (nothing to
// send) when the file cannot be opened or is shorter.
bool ReadHeaderFnB(const std::string &path, FmtHeaderSt *header)
{
    HFILE file = OpenFileFnHF(path.c_str(), TQ_OPEN_READ);
    if (file == HFILE_ERROR)
        return false;
    DWORD got = 0;
    bool ok = ReadFile((HANDLE)(INT_PTR)file, header, sizeof *header, &got, nullptr) && got == sizeof *header;
    CloseHandle((HANDLE)(INT_PTR)file);
    return ok;
}

void PasteSettingFnV(int labeller, int code, const std::string &first, const std::string &second)
{
    PasteSettingSt s = {};
    int digit = first.empty() ? -'0' : first[0] - '0';
    int number = atoi(second.c_str());
    switch (code) {
    case TEST_CMD_STOP_INIT:
        s.lSign1 = PASTE_SIGN_PLUS;
        s.lSign2 = s.lSign3 = PASTE_SIGN_UNUSED;
        break;
    case TEST_CMD_STOP_SET:
        s.lSign1 = digit;
        s.lValue1 = number;
        s.lSign2 = s.lSign3 = PASTE_SIGN_UNUSED;
        break;
    case TEST_CMD_PRINT_INIT:
        s.lSign1 = s.lSign3 = PASTE_SIGN_UNUSED;
        s.lSign2 = PASTE_SIGN_MINUS;
        break;
    case TEST_CMD_PRINT_SET:
        s.lSign1 = s.lSign3 = PASTE_SIGN_UNUSED;
        s.lSign2 = digit;
        s.lValue2 = number;
        break;
    default:
        return;
    }
    QvPrPasteSetting(labeller, &s);
}

void TestPrintFnV(int labeller, const std::string &headerFile, const std::string &bitmapFile)
{
    FmtHeaderSt header;
    if (!ReadHeaderFnB(headerFile, &header) || !DrvHasEntryFnBL(DRV_PRINT_TEST_LABEL))
        return;
    // A bitmap that cannot be loaded goes to the driver as none.
    HBITMAP bitmap = LoadImageFnHB(bitmapFile.c_str(), 2, 0x18, 0);
    PrParaSt para = {};
    para.dwKind = 1;
    para.pHeader = &header;
    DrvPrintTestLabelFnUW(labeller, 1, bitmap, &para);
    if (bitmap)
        DeleteObject(bitmap);
}

void FeedFnV(int labeller, const std::string &headerFile)
{
    FmtHeaderSt header;
    if (!ReadHeaderFnB(headerFile, &header) || !DrvHasEntryFnBL(DRV_FEED_LABEL))
        return;
    PrParaSt para = {};
    para.dwKind = 1;
    para.pHeader = &header;
    DrvFeedLabelFnI(labeller, &para, 1);
}

// The script's name with another extension.
std::string WithExtensionFnS(const std::string &path, const char *extension)
{
    size_t dot = path.rfind('.');
    const char *slash = PathLastSeparator(path.c_str(), "\\/:");
    size_t name = slash ? (size_t)(slash - path.c_str()) + 1 : 0;
    std::string stem = dot != std::string::npos && dot >= name ? path.substr(0, dot) : path;
    return stem + "." + extension;
}

// The script's handle, closed however the reading ends: a script left open
// could be neither run again nor deleted.
struct ScriptHandleSt {
    HANDLE handle;
    void Close()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    ~ScriptHandleSt() { Close(); }
};

} // namespace

void RunTestPrtScriptFnV(const char *path, int deleteFlag)
{
    if (!path || !path[0])
        return;
    ScriptHandleSt script = {OpenFileFnHL(path, GENERIC_READ)};
    if (script.handle == INVALID_HANDLE_VALUE)
        return;
    HFILE file = (HFILE)(INT_PTR)script.handle;
    int labeller = -1, code = TEST_CMD_NONE;
    std::string first;
    for (int line = 1;; line++) {
        char text[SCRIPT_LINE_SIZE];
        if (ReadStringFnSL(text, sizeof text, file, 0) < 0)
            break;
        const char *separator = strstr(text, SCRIPT_SEPARATOR);
        if (!separator)
            break;
        std::string value = separator + strlen(SCRIPT_SEPARATOR);
        if (line == 1) {
            labeller = ScriptLabellerFnI(value);
            continue;
        }
        if (line == 2) {
            code = GetTestCommandCodeFnI(value.c_str());
            if (code == TEST_CMD_NONE)
                break;
            continue;
        }
        bool acts = line == 4 || code == TEST_CMD_STOP_INIT || code == TEST_CMD_PRINT_INIT || code == TEST_CMD_FEED;
        if (!acts) {
            first = value;
            continue;
        }
        // A labeller outside the four reaches no driver call.
        if (labeller >= 0) {
            if (code == TEST_CMD_PRINT)
                TestPrintFnV(labeller, first, value);
            else if (code == TEST_CMD_FEED)
                FeedFnV(labeller, value);
            else
                PasteSettingFnV(labeller, code, line == 4 ? first : value, line == 4 ? value : std::string());
        }
        break;
    }
    script.Close();

    if (deleteFlag) {
        DeleteFileA(path);
        if (code == TEST_CMD_PRINT)
            DeleteFileA(WithExtensionFnS(path, "bmt").c_str());
    } else if (CopyFileA(path, WithExtensionFnS(path, "bak").c_str(), FALSE)) {
        // Without its copy the script stays where it is.
        DeleteFileA(path);
    }
}

QVPRTDLL_API void WINAPI VB_FmtTestPrtProcFnV(const char *path, int deleteFlag)
try {
    EngineFrame frame;
    RunTestPrtScriptFnV(path, deleteFlag);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}
