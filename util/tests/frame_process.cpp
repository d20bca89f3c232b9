// The library frame seen from outside: host programs in folders of their
// own, with and without settings files, one after the other and side by
// side. This program does not load the library itself.
#include "testutil.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace {

struct Build {
    const char *probe, *library, *resource, *missingText;
    const char *ini;        // the settings file's name
    bool windowsFolder;     // also looked for in the Windows folder
};
const Build kBuilds[] = {
    {"util_probe_tq.exe", "TqLib.dll", "TqLibRes.dll", "Tqlibres.dll is not found!", "ZOLABEL_TQ.INI", true},
    {"util_probe_zs.exe", "ZSLib.dll", "ZSRes.dll", "ZSRes.dll is not found!", "ZOLABEL_TQ.INI", true},
    {"util_probe_qv.exe", "QVLIB.dll", "QvRes.dll", "QvRes.dll is not found!", "ZoLabel.ini", false},
};

std::map<std::string, std::string> ParseReport(const std::string &out)
{
    std::map<std::string, std::string> r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return r;
}

// A copy of the probe in a folder of its own.
std::string PlaceProbe(const ScratchDir &dir, const Build &b)
{
    std::string dst = dir.file(b.probe);
    CopyFileA((ProgramFolder() + b.probe).c_str(), dst.c_str(), FALSE);
    return dst;
}

std::map<std::string, std::string> RunProbe(const std::string &exe, const std::string &args = "")
{
    std::string out;
    int rc = RunProcess("\"" + exe + "\" " + args, 60000, &out);
    EXPECT_EQ(rc, 0) << out;
    return ParseReport(out);
}

std::string ReadStatus(const std::string &ini)
{
    char v[64];
    GetPrivateProfileStringA("Print Condition", "Status", "<none>", v, sizeof v, ini.c_str());
    return v;
}

// Starts a probe that waits for an event before it ends.
struct WaitingProbe {
    PROCESS_INFORMATION pi = {};
    HANDLE go = nullptr;
    WaitingProbe(const std::string &exe, const std::string &event)
    {
        go = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (event + "_ready").c_str());
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::string cmd = "\"" + exe + "\" wait " + event;
        CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        EXPECT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
        CloseHandle(ready);
    }
    DWORD Finish()
    {
        SetEvent(go);
        WaitForSingleObject(pi.hProcess, 60000);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        CloseHandle(go);
        return code;
    }
};

}  // namespace

class FrameProcess : public testing::TestWithParam<Build> {};

TEST_P(FrameProcess, SettingsFileIsFoundOrCreated)
{
    const Build &b = GetParam();
    char windir[MAX_PATH];
    GetWindowsDirectoryA(windir, sizeof windir);
    std::string winIni = std::string(windir) + "\\" + b.ini;
    DeleteFileA(winIni.c_str());

    // Nowhere: an empty file is created beside the program.
    ScratchDir a("ini_a");
    std::string exe = PlaceProbe(a, b);
    auto r = RunProbe(exe);
    EXPECT_EQ(r["ini"], a.file(b.ini));
    EXPECT_TRUE(FileExists(a.file(b.ini)));

    // Only in the Windows folder: that one is used by the builds that look
    // there; the labeller build creates its own beside the program.
    ScratchDir w("ini_w");
    exe = PlaceProbe(w, b);
    ASSERT_TRUE(WriteBytes(winIni, "[System Data]\r\n"));
    r = RunProbe(exe);
    EXPECT_EQ(r["ini"], b.windowsFolder ? winIni : w.file(b.ini));
    EXPECT_EQ(FileExists(w.file(b.ini)), !b.windowsFolder);

    // In both: the program folder wins.
    ASSERT_TRUE(WriteBytes(w.file(b.ini), ""));
    r = RunProbe(exe);
    EXPECT_EQ(r["ini"], w.file(b.ini));
    DeleteFileA(winIni.c_str());
}

// A program named with double-byte characters whose second byte has the
// code of a backslash (表示.exe), in a folder whose name ends in one: the
// library takes its program folder up to the backslash of its own, and the
// settings file is made there.
TEST_P(FrameProcess, ProgramNamedWithDoubleByteCharacters)
{
    const Build &b = GetParam();
    char windir[MAX_PATH];
    GetWindowsDirectoryA(windir, sizeof windir);
    DeleteFileA((std::string(windir) + "\\" + b.ini).c_str());

    ScratchDir d("ini_k");
    const std::string folder = d.file("帳票表");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string exe = folder + "\\表示.exe";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + b.probe).c_str(), exe.c_str(), FALSE));
    auto r = RunProbe(exe);
    EXPECT_EQ(r["ini"], folder + "\\" + b.ini);
    EXPECT_TRUE(FileExists(folder + "\\" + b.ini));
}

TEST_P(FrameProcess, FirstProcessResetsStatusAndLastRemovesTempFolder)
{
    const Build &b = GetParam();
    ScratchDir dir("share");
    std::string exe = PlaceProbe(dir, b);
    std::string ini = dir.file(b.ini);
    ASSERT_TRUE(WriteBytes(ini, "[Print Condition]\r\nStatus=ABC\r\n"));

    // The first process resets the shared print status.
    WaitingProbe first(exe, std::string("frame_first_") + b.probe);
    EXPECT_EQ(ReadStatus(ini), "0");
    std::string temp = RunProbe(exe)["temp"];
    ASSERT_FALSE(temp.empty());

    // A second process leaves the status alone, and its end leaves the
    // temp folder to the first.
    WritePrivateProfileStringA("Print Condition", "Status", "1234", ini.c_str());
    auto second = RunProbe(exe);
    EXPECT_EQ(second["status"], "1234");
    EXPECT_EQ(second["temp"], temp);
    EXPECT_TRUE(FolderExists(temp));

    // The last one to go removes it.
    WriteBytes(temp + "\\leftover.tmp", "x");
    EXPECT_EQ(first.Finish(), 0u);
    EXPECT_FALSE(FolderExists(temp));
    EXPECT_EQ(ReadStatus(ini), "1234");
}

// The status holds a process id in hexadecimal; the library writes it in
// capitals, and an unload clears its own in either case. Probes are
// started until one's id holds a letter (process ids are handed out in
// steps, a run of them all digits), whose status is then written in small
// letters.
TEST_P(FrameProcess, UnloadClearsItsOwnStatusInAnyCase)
{
    const Build &b = GetParam();
    ScratchDir dir("status");
    std::string exe = PlaceProbe(dir, b);
    std::string ini = dir.file(b.ini);
    std::unique_ptr<WaitingProbe> probe;
    char id[16] = "";
    for (int i = 0; i < 48 && !probe; i++) {
        probe = std::make_unique<WaitingProbe>(exe, "frame_status_" + std::to_string(i) + b.probe);
        snprintf(id, sizeof id, "%lx", probe->pi.dwProcessId);
        if (!strpbrk(id, "abcdef")) {
            EXPECT_EQ(probe->Finish(), 0u);
            probe.reset();
        }
    }
    ASSERT_TRUE(probe) << "no probe's process id held a letter";
    EXPECT_TRUE(WritePrivateProfileStringA("Print Condition", "Status", id, ini.c_str()));
    EXPECT_EQ(probe->Finish(), 0u);
    EXPECT_EQ(ReadStatus(ini), "0") << "the status of process " << id;

    // Another process's status stays.
    RunProbe(exe, "status 12ab");
    EXPECT_EQ(ReadStatus(ini), "12ab");
}

TEST_P(FrameProcess, MissingResourceLibraryFailsTheLoad)
{
    const Build &b = GetParam();
    ScratchDir dir("nores");
    std::string exe = PlaceProbe(dir, b);
    CopyFileA((SuiteBinFolder() + b.library).c_str(), dir.file(b.library).c_str(), FALSE);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string cmd = "\"" + exe + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

    // The library says so in a box of its own, without owner.
    std::string text;
    for (int i = 0; i < 600 && text.empty(); i++) {
        HWND box = nullptr;
        while ((box = FindWindowExA(nullptr, box, "#32770", "Error")) != nullptr) {
            DWORD pid = 0;
            GetWindowThreadProcessId(box, &pid);
            if (pid != pi.dwProcessId) continue;
            char buf[256];
            GetDlgItemTextA(box, 0xFFFF, buf, sizeof buf);
            text = buf;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            break;
        }
        if (text.empty()) Sleep(100);
    }
    EXPECT_EQ(text, b.missingText);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_NE(code, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

INSTANTIATE_TEST_SUITE_P(Builds, FrameProcess, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build> &i) {
                             return std::string(i.param.probe).substr(11, 2);
                         });

// Hosts often run a thread that polls windows while their main thread loads
// libraries. The load of the utility library must not reach the window
// system under the loader lock: when the thread's first window call is
// loading the display driver at that moment, both wait for each other for
// ever. Fifty hosts, five at a time, with pauses before the load from 0 to
// 180 ms so that the load meets the thread at different points of its first
// calls, must each load all three builds and end (a few seconds each on a
// quiet machine; a minute leaves room for a loaded one).
TEST(FrameLoad, HostsPollingWindowsLoadEveryBuild)
{
    const std::string exe = ProgramFolder() + "util_loadhost.exe";
    std::string libraries;
    for (const Build &b : kBuilds) libraries += std::string(" ") + b.library;
    const int kHosts = 50, kAtOnce = 5;
    const DWORD kLimit = 60000;
    for (int first = 0; first < kHosts; first += kAtOnce) {
        PROCESS_INFORMATION pi[kAtOnce] = {};
        DWORD start = GetTickCount();
        for (int i = 0; i < kAtOnce; i++) {
            STARTUPINFOA si = {};
            si.cb = sizeof si;
            std::string cmd = "\"" + exe + "\" " + std::to_string((first + i) % 10 * 20) + libraries;
            ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi[i]))
                << cmd;
        }
        for (int i = 0; i < kAtOnce; i++) {
            DWORD spent = GetTickCount() - start;
            DWORD code = 1;
            if (WaitForSingleObject(pi[i].hProcess, spent < kLimit ? kLimit - spent : 0) == WAIT_OBJECT_0) {
                GetExitCodeProcess(pi[i].hProcess, &code);
                EXPECT_EQ(code, 0u) << "host " << first + i << " could not load every build";
            } else {
                ADD_FAILURE() << "host " << first + i << " still loading after " << kLimit / 1000 << " s";
                TerminateProcess(pi[i].hProcess, 1);
                WaitForSingleObject(pi[i].hProcess, 10000);
            }
            CloseHandle(pi[i].hProcess);
            CloseHandle(pi[i].hThread);
        }
    }
}
