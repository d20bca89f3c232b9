// The trace log, the rotation of the logs and the pre-print dumps. The log
// switch is read once per process, so each setting runs in a child process
// of this program (TraceLog.DISABLED_Child), which writes its lines through
// the engine library and the engine's inner trace.
#include "host.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <fstream>
#include "childtest.h"
#include "engine.h"
#include "testutil.h"
#include "trace.h"

namespace {

// The child finds this flag in its own command line and takes the marker after it, so one run's
// lines can be told apart in a trace log shared by every run.
const char kChildFlag[] = "--trace-child=";

std::string TraceLog()
{
    std::string text;
    ReadBytes(ENGINE_TRACE_LOG, &text);
    return text;
}

// What a run of the child with the switch at `on` added to the trace.
std::string ChildTrace(const char *on, const std::string &marker)
{
    char old[16];
    // The old LOG value is kept to be put back; with a default of "", a missing key comes back as
    // an empty old.
    GetPrivateProfileStringA("QVUSB", "LOG", "", old, sizeof old, "QVUSB.INI");
    // A null on deletes the key, which is how a process that finds no switch at all is tested.
    WritePrivateProfileStringA("QVUSB", "LOG", on, "QVUSB.INI");
    std::string before = TraceLog();
    testing::AssertionResult passed = ChildTestPasses("TraceLog.DISABLED_Child", 120000, kChildFlag + marker);
    // Restored before the result is checked, so a failed child still leaves the INI as it was;
    // with no old value the key is deleted again.
    WritePrivateProfileStringA("QVUSB", "LOG", old[0] ? old : nullptr, "QVUSB.INI");
    EXPECT_TRUE(passed);
    std::string after = TraceLog();
    EXPECT_GE(after.size(), before.size());
    // Only the tail added during the run is returned; if the log came out shorter, the whole text
    // is returned so the checks still have text to search.
    return after.size() >= before.size() ? after.substr(before.size()) : after;
}

// Run by the parent tests only: the lines of one process.
TEST(TraceLog, DISABLED_Child)
{
    // Without the flag, as in an ordinary run of the suite, the test is skipped.
    const char *flag = strstr(GetCommandLineA(), kChildFlag);
    if (!flag)
        GTEST_SKIP() << "run by TraceLog's switch tests";
    // Cut to the eight characters the parent makes: "M" and seven digits.
    std::string marker = std::string(flag + strlen(kChildFlag)).substr(0, 8);
    EngineDll dll;
    ASSERT_TRUE(dll.Loaded());
    auto writeLog = dll.Get<void(WINAPI *)(const char *)>("VB_WriteLogFnV");
    ASSERT_NE(writeLog, nullptr);
    // The last error is set before the writes and checked after them, so writing a line must leave
    // the caller's error code as it was.
    SetLastError(1234);
    // The text holds format directives but no arguments, and the parent searches for it word for
    // word, e.g. "M3456789 host %s %d %n", so the export must write it as plain text.
    writeLog((marker + " host %s %d %n").c_str());
    EXPECT_EQ(GetLastError(), 1234u);
    // 3000 characters of "x" after the marker make the line longer than the 2047 the parent
    // expects.
    TraceLogFnV("%s long %s", marker.c_str(), std::string(3000, 'x').c_str());
    QueueTraceFnV("Print count=%d %s", 7, marker.c_str());
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(TraceLog, TheSwitchDecidesForEachProcess)
{
    // "1" and "2" both count as on; "0" and a missing key count as off.
    struct { const char *on; bool lines; } cases[] = {{"1", true}, {"0", false}, {nullptr, false}, {"2", true}};
    int run = 0;
    for (auto c : cases) {
        char marker[16];
        // Tick count plus case number, modulo 10^7, gives each case its own marker: a tick of
        // 123456789 gives "M3456789" for the first case and "M3456790" for the second.
        snprintf(marker, sizeof marker, "M%07lu", (GetTickCount() + (DWORD)run++) % 10000000ul);
        std::string added = ChildTrace(c.on, marker);
        bool host = added.find(std::string(marker) + " host %s %d %n") != std::string::npos;
        EXPECT_EQ(host, c.lines) << (c.on ? c.on : "none") << ": " << added;
        size_t at = added.find(std::string(marker) + " long ");
        EXPECT_EQ(at != std::string::npos, c.lines) << (c.on ? c.on : "none");
        // If the line has no end, find_first_of gives npos and substr takes the rest of the text.
        if (at != std::string::npos) {
            // Cut to 2047 characters and the line's end.
            std::string line = added.substr(at, added.find_first_of("\r\n", at) - at);
            EXPECT_EQ(line.size(), 2047u);
        }
        // The queue lines are written whatever the switch says.
        EXPECT_NE(added.find(std::string("Print count=7 ") + marker), std::string::npos) << added;
    }
}

// The log of a name (k 0) or its backup k.
std::string LogPath(const char *name, int k)
{
    // k 0 gives "c:\EngTrace.log" and k 2 gives "c:\EngTrace.bak2".
    char path[MAX_PATH];
    if (k == 0)
        snprintf(path, sizeof path, "c:\\%s.log", name);
    else
        snprintf(path, sizeof path, "c:\\%s.bak%d", name, k);
    return path;
}

// Contents of the log files of one name, "-" for a missing one.
std::string LogSet(const char *name)
{
    std::string set;
    // The log and backups 1 to 5, joined into one line such as "L - 2 - 4 -", the form MakeLogSet
    // takes.
    for (int k = 0; k <= 5; k++) {
        std::string bytes;
        set += (ReadBytes(LogPath(name, k), &bytes) ? bytes : std::string("-")) + (k < 5 ? " " : "");
    }
    return set;
}

void MakeLogSet(const char *name, const char *contents)
{
    // contents: six words, "-" for a file that is not there.
    char word[6][16];
    // Each word is at most 15 characters so it fits word[16]. A failing ASSERT returns from this
    // function only.
    ASSERT_EQ(sscanf(contents, "%15s %15s %15s %15s %15s %15s", word[0], word[1], word[2], word[3], word[4], word[5]),
              6);
    for (int k = 0; k <= 5; k++) {
        std::string path = LogPath(name, k);
        // Each file is deleted first, so a "-" leaves no file and a word leaves a file holding
        // only that word.
        DeleteFileA(path.c_str());
        if (strcmp(word[k], "-") != 0) {
            ASSERT_TRUE(WriteBytes(path, word[k]));
        }
    }
}

TEST(TraceLog, Rotation)
{
    // Each rotation moves every file up one place and drops backup 5, keeping the gaps. The result
    // is TRUE only when the .log existed, but the backups move either way.
    struct { const char *before, *after; BOOL result; } cases[] = {
        {"L 1 2 3 4 5", "- L 1 2 3 4", TRUE},
        {"L - - - - -", "- L - - - -", TRUE},
        {"L - 2 - 4 -", "- L - 2 - 4", TRUE},
        {"- 1 2 3 4 5", "- - 1 2 3 4", FALSE},
        {"- - - - - 5", "- - - - - -", FALSE},
    };
    for (auto c : cases) {
        MakeLogSet("EngTrace", c.before);
        EXPECT_EQ(RotateLogFilesFnBL("EngTrace"), c.result) << c.before;
        EXPECT_EQ(LogSet("EngTrace"), c.after) << c.before;
    }
    MakeLogSet("EngTrace", "- - - - - -");

    // The front end's rotation: its result is the trace's.
    std::string saved = TraceLog();
    // The trace log is saved just above and written back at the end, because these calls add to
    // it.
    MakeLogSet("VUDozu", "T - - - - -");
    EngineDll dll;
    ASSERT_TRUE(dll.Loaded());
    // The first call moves the .log "T" to backup 1 and returns 1. The second finds no .log, still
    // moves T on to backup 2, and returns 0.
    EXPECT_EQ(dll.Get<int(WINAPI *)()>("VB_DeleteLogFile")(), 1);
    EXPECT_EQ(LogSet("VUDozu"), "- T - - - -");
    EXPECT_EQ(dll.Get<int(WINAPI *)()>("VB_DeleteLogFile")(), 0);
    EXPECT_EQ(LogSet("VUDozu"), "- - T - - -");
    MakeLogSet("VUDozu", "- - - - - -");
    WriteBytes(ENGINE_TRACE_LOG, saved);
}

// A monochrome canvas with a pattern, as the label canvases are.
struct MonoCanvas {
    HDC dc;
    HBITMAP bitmap, old;
    MonoCanvas(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(w, h, 1, 1, nullptr);
        old = (HBITMAP)SelectObject(dc, bitmap);
        // Starts white; pixels where (7x + 3y) % 5 is 0 or x equals y turn black, e.g. (0,0),
        // (5,0) and (1,1) are black while (1,0) stays white.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if ((x * 7 + y * 3) % 5 == 0 || x == y)
                    SetPixel(dc, x, y, RGB(0, 0, 0));
    }
    ~MonoCanvas()
    {
        // The old bitmap goes back in first, because GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// Gives bare file names without the "c:\" folder, and an empty list when nothing matches.
std::vector<std::string> DumpFiles()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("c:\\log_*.*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST(TraceDumps, GrabAndDumpThePrePrintArea)
{
    // Earlier dumps are removed so that the file counts around each dump measure this test alone.
    for (auto &name : DumpFiles())
        DeleteFileA(("c:\\" + name).c_str());
    MonoCanvas canvas(60, 24);
    std::ofstream list(ProgramFolder() + "dumps.txt", std::ios::binary);
    // The second rectangle's bottom is above its top; abs gives w 37, h 5 for it and w 40, h 10
    // for the first.
    struct { int left, top, right, bottom; } rects[] = {{3, 2, 43, 12}, {20, 18, 57, 13}};
    int n = 0;
    for (auto r : rects) {
        int w = abs(r.right - r.left), h = abs(r.bottom - r.top);
        // Rows are padded to 16 pixels, 2 bytes each: w 40 gives (55 / 16) * 2 = 6 bytes a row, 60
        // for h 10; w 37 gives 6 a row, 30 in all.
        DWORD size = (DWORD)(((w + 15) / 16) * 2 * h);
        std::string bits(size + 2, '\x55');
        EXPECT_TRUE(GrabDcBitsFnBL(canvas.dc, &bits[0], size, r.left, r.top, r.right, r.bottom)) << w;
        // Any size but the exact one is refused. The grab is then repeated so bits holds a good
        // grab whatever the refused call left.
        EXPECT_FALSE(GrabDcBitsFnBL(canvas.dc, &bits[0], size + 2, r.left, r.top, r.right, r.bottom)) << w;
        EXPECT_TRUE(GrabDcBitsFnBL(canvas.dc, &bits[0], size, r.left, r.top, r.right, r.bottom));
        bits.resize(size);
        // The grab is the canvas's own pixels: check a few against it.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Row y starts at y * (size / h) bytes, and pixel x is bit 7 - x % 8 of byte x /
                // 8, most significant first. For w 40, x 10 on row 1 is bit 5 of byte 7; a set bit
                // is white.
                bool white = (bits[(size_t)(y * (size / h) + x / 8)] >> (7 - x % 8)) & 1;
                COLORREF c = GetPixel(canvas.dc, r.left + x, r.top + y);
                ASSERT_EQ(white, c == RGB(255, 255, 255)) << x << "," << y;
            }

        auto before = DumpFiles();
        EXPECT_TRUE(DumpPrePrintBufferFnBL(canvas.dc, bits.data(), size, r.left, r.top, r.right, r.bottom));
        auto after = DumpFiles();
        // Each dump adds a .bin and a .bmp with the same stem.
        ASSERT_EQ(after.size(), before.size() + 2);
        std::string stem;
        for (auto &name : after)
            if (std::find(before.begin(), before.end(), name) == before.end() && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".bin") == 0)
                stem = name.substr(0, name.size() - 4);
        ASSERT_FALSE(stem.empty());
        // log_YYYYMMDD_hhmmss_n
        EXPECT_EQ(stem.size() > 20 && stem[12] == '_' && stem[19] == '_', true) << stem;
        std::string bin;
        ASSERT_TRUE(ReadBytes("c:\\" + stem + ".bin", &bin));
        EXPECT_EQ(bin, bits);
        std::string copy = "dump" + std::to_string(++n);
        ASSERT_TRUE(CopyFileA(("c:\\" + stem + ".bmp").c_str(), (ProgramFolder() + copy + ".bmp").c_str(), FALSE));
        ASSERT_TRUE(WriteBytes(ProgramFolder() + copy + ".bin", bin));
        list << copy << " " << w << " " << h << "\n";
        DeleteFileA(("c:\\" + stem + ".bmp").c_str());
        DeleteFileA(("c:\\" + stem + ".bin").c_str());
    }
    // Bits that cannot fill the bitmap: nothing is written.
    EXPECT_FALSE(DumpPrePrintBufferFnBL(canvas.dc, nullptr, 60, 3, 2, 43, 12));
    // The null buffer above is refused even though 60 bytes is the exact size for the 40 by 10
    // rectangle.
    EXPECT_TRUE(DumpFiles().empty());
}

TEST(TraceDumps, BufferFiles)
{
    ScratchDir dir("dump");
    std::string path = dir.file("raw.bin");
    ASSERT_TRUE(WriteBytes(path, "old contents that are longer"));
    // The whole file is replaced: nothing of the longer old contents stays after the three new
    // bytes.
    EXPECT_TRUE(WriteBufferFileFnBL(path.c_str(), "new", 3));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(WriteBufferFileFnBL(dir.file("no\\such\\raw.bin").c_str(), "x", 1));
}

} // namespace
