// Where a suite of the server test program leaves files for an outside
// check, which runs once the whole program has run.
#pragma once
#include "testutil.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

// The folder <check>\<suite>\ beside the test program (check may hold a
// sub-folder, "outside\out"), with its trailing backslash. It is emptied
// the first time the running process asks for it: each suite runs as a
// process of its own, so the check judges only what this run wrote.
inline std::string OutsideFolder(const std::string &check)
{
    static std::set<std::string> emptied;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = ProgramFolder();
    for (size_t from = 0;;) {
        size_t sep = check.find('\\', from);
        dir += check.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
        CreateDirectoryA(dir.c_str(), nullptr);
        if (sep == std::string::npos) break;
        dir += "\\";
        from = sep + 1;
    }
    dir += "\\";
    dir += test ? test->test_suite_name() : "other";
    if (emptied.insert(dir).second) RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}
