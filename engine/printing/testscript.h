// Test print scripts: a small command file from the front end that names a
// labeller and one command for its stop and print positions, a test label
// or a feed; run through the driver, then disposed of.
#pragma once

// "stopini" 0, "stopset" 1, "prtini" 2, "prtset" 3, "print" 4, "feed" 5
// (exactly, case included); -1 for anything else.
enum TestCommand {
    TEST_CMD_STOP_INIT = 0, TEST_CMD_STOP_SET, TEST_CMD_PRINT_INIT, TEST_CMD_PRINT_SET, TEST_CMD_PRINT,
    TEST_CMD_FEED, TEST_CMD_NONE = -1
};
int GetTestCommandCodeFnI(const char *word);
void RunTestPrtScriptFnV(const char *path, int deleteFlag);
