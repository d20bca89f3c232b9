// Entry point of every test program: GoogleTest with the output a terminal
// under Wine can show.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    // Errors of the system (missing disk and the like) must not stop a test
    // behind a box nobody sees.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // A run in which a test did not do its work did not check all it was
    // asked to: it ends with the code that the ctest entries report as
    // skipped, whatever else passed beside it (a child run that was to run
    // a test fails its parent's check of a clean end).
    const testing::UnitTest &run = *testing::UnitTest::GetInstance();
    if (result == 0 && !GTEST_FLAG_GET(list_tests)) {
        if (run.test_to_run_count() == 0) {
            printf("No test matched the filter: nothing ran.\n");
            fflush(stdout);
            return SUITE_SKIPPED_CODE;
        }
        if (run.skipped_test_count() > 0) {
            printf("Skipped tests: %d of %d; the run did not check all it was asked to.\n",
                   run.skipped_test_count(), run.test_to_run_count());
            fflush(stdout);
            return SUITE_SKIPPED_CODE;
        }
    }
    return result;
}
