// Entry point of every test program: GoogleTest with the output a terminal
// under Wine can show.
#include <gtest/gtest.h>
#include <windows.h>

int main(int argc, char **argv)
{
    // Errors of the system (missing disk and the like) must not stop a test
    // behind a box nobody sees.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
