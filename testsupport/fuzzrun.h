// The fuzz tests of the labeller side: how many rounds a run makes and from
// which seed (the test's own small count, or what the benchmark folder's
// tool asks for through the environment: LBFUZZ_ROUNDS, LBFUZZ_SEED), what
// a run found, and the report it prints for that tool.
#pragma once
#include <windows.h>
#include "emulation.h"
#include <stdio.h>
#include <stdlib.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct FuzzReport {
    long calls = 0;
    // Calls of each kind and how many of them succeeded.
    std::map<std::string, std::pair<long, long>> perKind;
    // What went wrong: the input, its mutation, the fault.
    std::vector<std::string> findings;

    void Count(const std::string &kind, bool succeeded)
    {
        calls++;
        perKind[kind].first++;
        if (succeeded) perKind[kind].second++;
    }
    void Find(const std::string &what)
    {
        if (findings.size() < 500) findings.push_back(what);
    }
};

inline long FuzzEnvironmentNumber(const char *name, long fallback)
{
    char text[32];
    DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    return n > 0 && n < sizeof text ? strtol(text, nullptr, 10) : fallback;
}
inline long FuzzRounds(long fallback) { return FuzzEnvironmentNumber("LBFUZZ_ROUNDS", fallback); }
inline unsigned FuzzSeed(unsigned fallback) { return (unsigned)FuzzEnvironmentNumber("LBFUZZ_SEED", (long)fallback); }

// The names of the files in folder (which ends in a backslash), to find
// a temporary file a run left behind.
inline std::set<std::string> FuzzFilesOf(const std::string &folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// Milliseconds since start, for the answer every call owes within a second
// of native time: FuzzAnswerLimitMs, one second, or five where the 32-bit
// code runs under an emulator (which runs it five to ten times slower).
inline DWORD FuzzElapsed(DWORD start) { return GetTickCount() - start; }
inline DWORD FuzzAnswerLimitMs() { return RunsUnderEmulator() == 1 ? 5000 : 1000; }

// The report as the tool reads it back: "fuzz <part> <kind> <calls> <ok>"
// a kind, "finding <part> <text>" a finding, and a last line
// "fuzz <part> done <calls> <findings>".
inline void PrintFuzzReport(const char *part, const FuzzReport &r)
{
    printf("fuzz %s limit %lu ms\n", part, (unsigned long)FuzzAnswerLimitMs());
    for (const auto &k : r.perKind) printf("fuzz %s %s %ld %ld\n", part, k.first.c_str(), k.second.first, k.second.second);
    for (const std::string &f : r.findings) printf("finding %s %s\n", part, f.c_str());
    printf("fuzz %s done %ld %ld\n", part, r.calls, (long)r.findings.size());
    fflush(stdout);
}
