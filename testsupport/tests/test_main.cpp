// How a test program's run ends (testsupport/main.cpp): the code that each
// ctest entry reads, for child runs of this program whose tests pass, skip
// or fail, or that find no test to run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include "childtest.h"
#include "testutil.h"

namespace {

// On the command line of the child runs only.
const char kChildFlag[] = "--run-end-child";

bool InChild() { return strstr(GetCommandLineA(), kChildFlag) != nullptr; }

}  // namespace

TEST(RunEndChild, DISABLED_Passes) { EXPECT_TRUE(InChild()); }

TEST(RunEndChild, DISABLED_Skips) { GTEST_SKIP() << "skips in every run"; }

TEST(RunEndChild, DISABLED_Fails)
{
    if (!InChild()) GTEST_SKIP() << "run by RunEnd.CodeSaysWhetherEveryTestOfTheRunDidItsWork";
    ADD_FAILURE() << "fails in the child run";
}

// Prints a line and then hangs with its output open, as a child that
// deadlocks does.
TEST(RunEndChild, DISABLED_Hangs)
{
    if (!InChild()) GTEST_SKIP() << "run by RunEnd.AChildThatHangsEndsAtItsTimeOut";
    printf("hanging now\n");
    fflush(stdout);
    Sleep(INFINITE);
}

TEST(RunEnd, CodeSaysWhetherEveryTestOfTheRunDidItsWork)
{
    struct CaseSt {
        const char *filter;
        int code;
        const char *says;  // a line the run ends with
    };
    const CaseSt cases[] = {
        {"RunEndChild.DISABLED_Passes", 0, "[  PASSED  ] 1 test."},
        // One skip beside a pass: the entry is reported skipped, not passed.
        {"RunEndChild.DISABLED_Passes:RunEndChild.DISABLED_Skips", SUITE_SKIPPED_CODE,
         "Skipped tests: 1 of 2;"},
        {"RunEndChild.DISABLED_Skips", SUITE_SKIPPED_CODE, "Skipped tests: 1 of 1;"},
        {"RunEndChild.DISABLED_NoSuchTest", SUITE_SKIPPED_CODE, "No test matched the filter: nothing ran."},
        // A failure stays a failure, whatever skipped beside it.
        {"RunEndChild.DISABLED_Fails:RunEndChild.DISABLED_Skips", 1, "[  FAILED  ] 1 test"},
    };
    for (const CaseSt &c : cases) {
        std::string out;
        int code = RunChildTest(c.filter, &out, 120000, kChildFlag);
        EXPECT_EQ(code, c.code) << c.filter << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.filter << "\n" << out;
    }
}

// A child that hangs is ended at the time-out its starter gives, its output
// so far kept, even when its output is read.
TEST(RunEnd, AChildThatHangsEndsAtItsTimeOut)
{
    std::string out;
    DWORD start = GetTickCount();
    int code = RunChildTest("RunEndChild.DISABLED_Hangs", &out, 3000, kChildFlag);
    DWORD took = GetTickCount() - start;
    EXPECT_NE(code, 0);
    EXPECT_LT(took, 60000u) << "the time-out held nobody";
    EXPECT_NE(out.find("hanging now"), std::string::npos) << out;
}
