// Helpers of the benchmarks: a clock, whole-file reads and writes, shell
// scripts run natively beside the Windows program, and what the machine
// runs the benchmarks' 32-bit code on, found out rather than assumed.
#pragma once
#include <windows.h>
#include "../testsupport/emulation.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

// Seconds on the performance counter.
static inline double Now()
{
    static LARGE_INTEGER f;
    if (!f.QuadPart) QueryPerformanceFrequency(&f);
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// The median of a run's figures (0 for none).
static inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static inline bool WriteAll(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, NULL);
    CloseHandle(h);
    return ok && put == bytes.size();
}

static inline bool ReadAll(const std::string &path, std::string *bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                           NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes->clear();
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, NULL) && got) bytes->append(buf, got);
    CloseHandle(h);
    return true;
}

typedef char *(CDECL *UnixNameFn)(const WCHAR *);

// The Unix path of a Windows path when running under Wine ("" elsewhere).
static inline std::string UnixPath(const std::string &path)
{
    UnixNameFn fn = (UnixNameFn)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!fn) return "";
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char *unix = fn(wide);
    if (!unix) return "";
    std::string s = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return s;
}

// Runs a shell script natively in the folder dir through Wine's
// "start /unix" and returns what it left in result.txt ("" when it failed
// or did not finish within timeoutMs). Wine cannot wait for a Unix program:
// the script ends by writing result.tmp, which is renamed once complete, or
// failed.txt when its body exited with an error.
static inline std::string RunNativeScript(const std::string &dir, const std::string &body, DWORD timeoutMs)
{
    std::string udir = UnixPath(dir);
    if (udir.empty()) return "";
    std::string script = "#!/bin/sh\ncd '" + udir + "' || exit 1\n(\n" + body +
                         "\n) || { : > failed.txt; exit 1; }\n[ -f result.tmp ] && mv result.tmp result.txt || : > failed.txt\n";
    std::string result = dir + "\\result.txt", failed = dir + "\\failed.txt";
    DeleteFileA(result.c_str());
    DeleteFileA(failed.c_str());
    DeleteFileA((dir + "\\result.tmp").c_str());
    if (!WriteAll(dir + "\\run.sh", script)) return "";
    std::string cmd = "start.exe /unix /bin/sh " + udir + "/run.sh";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return "";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string text;
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (ReadAll(result, &text)) return text;
        if (GetFileAttributesA(failed.c_str()) != INVALID_FILE_ATTRIBUTES) return "";
        Sleep(20);
    }
    return "";
}

// One line for the head of a benchmark's output: Linux runs a 32-bit x86
// program under an emulator when binfmt_misc has an enabled entry for it.
static inline const char *ExecutionNote()
{
    switch (RunsUnderEmulator()) {
    case 1: return "32-bit code runs under the i386 emulator registered with binfmt_misc";
    case 0: return "32-bit code runs natively (no enabled i386 emulator entry in binfmt_misc)";
    default: return "32-bit code: cannot tell whether it runs natively or emulated";
    }
}

// The data folder of a benchmark on ODBC data sources: sub beside the data
// source list that tools/wine-run names (ODBCINI), made when missing, as
// Linux and Windows see it; *ini gets the list's Unix path. false (with the
// reason printed) when ODBCINI is not set.
static inline bool OdbcBenchFolder(const char *sub, std::string *unixDir, std::string *winDir, std::string *ini)
{
    char text[MAX_PATH] = "";
    GetEnvironmentVariableA("ODBCINI", text, sizeof text);
    std::string u = text;
    if (u.empty() || u[0] != '/' || u.rfind('/') == std::string::npos) {
        fprintf(stderr, "ODBCINI is not set: run this program through tools/wine-run\n");
        return false;
    }
    *ini = u;
    *unixDir = u.substr(0, u.rfind('/')) + "/" + sub;
    *winDir = "Z:" + *unixDir;
    std::replace(winDir->begin(), winDir->end(), '/', '\\');
    CreateDirectoryA(winDir->c_str(), nullptr);
    return true;
}
