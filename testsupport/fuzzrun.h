// The fuzz tests of the labeller side: how many rounds a run makes and from
// which seed (the test's own small count, or what the benchmark folder's
// tool asks for through the environment: LBFUZZ_ROUNDS, LBFUZZ_SEED), what
// a run found, and the report it prints for that tool.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <map>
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

// The report as the tool reads it back: "fuzz <part> <kind> <calls> <ok>"
// a kind, "finding <part> <text>" a finding, and a last line
// "fuzz <part> done <calls> <findings>".
inline void PrintFuzzReport(const char *part, const FuzzReport &r)
{
    for (const auto &k : r.perKind) printf("fuzz %s %s %ld %ld\n", part, k.first.c_str(), k.second.first, k.second.second);
    for (const std::string &f : r.findings) printf("finding %s %s\n", part, f.c_str());
    printf("fuzz %s done %ld %ld\n", part, r.calls, (long)r.findings.size());
    fflush(stdout);
}

// Milliseconds since start, for the one-second answer every call owes.
inline DWORD FuzzElapsed(DWORD start) { return GetTickCount() - start; }
