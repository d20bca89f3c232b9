// A test of this program run in a child process of its own: a test that
// needs a process to itself (a setting read once a process, allocations
// made to fail, a host that leaves the process) is a DISABLED_ one, which
// GoogleTest runs only when asked by name with the flag below, and a test
// that runs it judges how it ended. The configuration reads this header's
// command line (cmake/suite.cmake): a child named in a string of a
// program that includes it counts as started.
#pragma once
#include "testutil.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

// Runs the tests that filter names (a DISABLED_ test by its full name,
// Suite.DISABLED_Name) in a child process of this program, started in the
// program's folder, for at most timeoutMs, with args after the filter on
// its command line: the child's exit code (-1 when it could not start),
// what it printed in *out.
inline int RunChildTest(const std::string &filter, std::string *out, DWORD timeoutMs = 300000,
                        const std::string &args = "")
{
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = std::string("\"") + self + "\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
    if (!args.empty()) line += " " + args;
    return RunProcess(line, timeoutMs, out, ProgramFolder().c_str());
}

// Whether the one test named passed in a child process
// (RunChildTest): it ran, passed, and the child ended with code 0. The
// child's output goes with a failure.
inline testing::AssertionResult ChildTestPasses(const std::string &test, DWORD timeoutMs = 300000,
                                                const std::string &args = "")
{
    std::string out;
    int code = RunChildTest(test, &out, timeoutMs, args);
    if (code == 0 && out.find("[  PASSED  ] 1 test.") != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << test << ": its child process ended with code " << code << " (0x"
                                       << std::hex << (unsigned)code << std::dec << ") and printed:\n" << out;
}
