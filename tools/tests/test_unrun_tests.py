#!/usr/bin/env python3
"""The check of cmake/suite.cmake that fails the configuration when a test
of a program runs in no ctest entry: a disabled test that nothing starts,
and a row of a suite that runs only apart that no APART filter takes. Each
case configures a small project of its own with the machine's CMake."""
import os
import subprocess
import tempfile
import textwrap
import unittest

SUITE_CMAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "suite.cmake")
CMAKE = os.environ.get("SUITE_HOST_CMAKE") or "cmake"
CTEST = os.environ.get("SUITE_HOST_CTEST") or "ctest"

PLAIN = """\
TEST(Plain, Works) {}
TEST(Kids, DISABLED_Child) {}
// A quote as a character, and filters that hold /* and */, open and close
// nothing before the child's name.
const char kQuote = '"', *kFilters = "*/Servers.*:Kids/*";
TEST(Kids, StartsItsChild) { RunChild("Kids.DISABLED_Child"); }
TEST(Peer, DISABLED_StartedByAScript) {}
"""

ROWS = """\
struct RowSt {
    const char *name;
    const char *script;
};
const RowSt kRows[] = {
    {"Lite", "CREATE TABLE t(a); -- {"},
    // {"Commented", ""},
    {"Pg",
     "CREATE TABLE \\"t\\"(a);"},%s
};
class Servers : public testing::TestWithParam<RowSt> {};
TEST_P(Servers, Works) {}
TEST_P(Servers, AlsoWorks) {}
INSTANTIATE_TEST_SUITE_P(Rows, Servers, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<RowSt> &info) { return std::string(info.param.name); });
"""


def configure(plain_extra="", rows_extra="", rows=None):
    """Configures the project; returns (exit code, output, entries listed)."""
    with tempfile.TemporaryDirectory() as folder:
        def put(name, text):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        put("plain.cpp", PLAIN + plain_extra)
        put("rows.cpp", rows if rows is not None else ROWS % rows_extra)
        put("peer.py", 'run(["prog.exe", "--gtest_also_run_disabled_tests", "--gtest_filter=Peer.*"])\n')
        put("CMakeLists.txt", textwrap.dedent("""\
            cmake_minimum_required(VERSION 3.20)
            project(unrun CXX)
            include(%s)
            enable_testing()
            suite_add_gtest(prog SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plain.cpp ${CMAKE_CURRENT_SOURCE_DIR}/rows.cpp
                            APART Lite=*/Servers.*/Lite Pg=Rows/Servers.*/Pg
                            APART_SUITES Servers
                            STARTERS ${CMAKE_CURRENT_SOURCE_DIR}/peer.py)
            """ % os.path.abspath(SUITE_CMAKE)))
        build = os.path.join(folder, "build")
        p = subprocess.run([CMAKE, "-S", folder, "-B", build], capture_output=True, text=True)
        entries = ""
        if p.returncode == 0:
            entries = subprocess.run([CTEST, "-N"], cwd=build, capture_output=True, text=True).stdout
        return p.returncode, p.stdout + p.stderr, entries


class UnrunTests(unittest.TestCase):
    def test_every_test_runs_somewhere(self):
        code, out, entries = configure()
        self.assertEqual(code, 0, out)
        self.assertNotIn("no ctest entry runs", out)
        for entry in ("prog.Plain", "prog.Kids", "prog.Lite", "prog.Pg"):
            self.assertIn(entry, entries)
        self.assertNotIn("prog.Servers", entries)
        self.assertNotIn("prog.Peer", entries)

    def test_tests_that_run_nowhere_are_named(self):
        # (what the sources add, the tests named)
        rows = [
            ({"plain_extra": "TEST(Plain, DISABLED_Forgotten) {}\n"}, ["Plain.DISABLED_Forgotten"]),
            # A mention in a comment starts nothing, even as a filter or a
            # string would give it.
            ({"plain_extra": "// Plain.DISABLED_Forgotten is (Plain.DISABLED_Forgotten)\n"
                             "// run by --gtest_filter=Plain.DISABLED_Forgotten, once \"Plain.DISABLED_Forgotten\"\n"
                             "/* RunChild(\"Plain.DISABLED_Forgotten\");\n   or Plain:Plain.DISABLED_Forgotten */\n"
                             "TEST(Plain, DISABLED_Forgotten) {}\n"}, ["Plain.DISABLED_Forgotten"]),
            ({"plain_extra": "TEST(DISABLED_Whole, Test) {}\n"}, ["DISABLED_Whole.Test"]),
            ({"rows_extra": '\n    {"New", "CREATE TABLE n(a);"},'},
             ["Rows/Servers.Works/New", "Rows/Servers.AlsoWorks/New"]),
            ({"rows": "class Servers : public testing::TestWithParam<int> {};\nTEST_P(Servers, Works) {}\n"
                      "INSTANTIATE_TEST_SUITE_P(Rows, Servers, testing::Values(1, 2));\n"},
             ["Servers: a suite of APART_SUITES whose rows cannot be read"]),
        ]
        for change, named in rows:
            with self.subTest(change=change):
                code, out, _ = configure(**change)
                self.assertNotEqual(code, 0, out)
                self.assertIn("suite_add_gtest(prog): no ctest entry runs these tests", out)
                for name in named:
                    self.assertIn(name, out)
                for started in ("Kids.DISABLED_Child", "Peer.DISABLED_StartedByAScript", "/Lite", "/Pg"):
                    self.assertNotIn(started, out)


if __name__ == "__main__":
    unittest.main()
