#!/usr/bin/env python3
"""The check of cmake/suite.cmake that fails the configuration when a test
of a program runs in no ctest entry: a disabled test that nothing starts
(read from the program's files and the headers they include, as the build
compiles them), a row of a suite that runs only apart that no APART filter
takes, and a macro that makes tests in a way the check cannot read. Each
case configures a small project of its own with the machine's CMake."""
import os
import subprocess
import tempfile
import textwrap
import unittest

import toolstest

SUITE_CMAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "suite.cmake")
CMAKE = os.environ.get("SUITE_HOST_CMAKE") or "cmake"
CTEST = os.environ.get("SUITE_HOST_CTEST") or "ctest"

PLAIN = """\
#include "tests.h"
TEST(Plain, Works) {}
TEST(Kids, DISABLED_Child) {}
// A quote as a character, and filters that hold /* and */ or //, open and
// close nothing before the child's name.
const char kQuote = '"', *kFilters = "*/Servers.*:Kids/*", *kPage = "http://127.0.0.1/";
TEST(Kids, StartsItsChild) { RunChild("Kids.DISABLED_Child"); }
TEST(Peer, DISABLED_StartedByAScript) {}
"""

# The program's own command line for its children, in a header listed
# among its sources.
CHILD = """\
inline int RunChild(const std::string &test)
{
    return Run("prog.exe --gtest_also_run_disabled_tests --gtest_filter=" + test);
}
"""

PEER = 'run(["prog.exe", "--gtest_also_run_disabled_tests", "--gtest_filter=Peer.*"])\n'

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

# A header that plain.cpp includes, which SOURCES does not list.
HEADER = "// The tests and macros of a header.\n"

# Every test the project above starts or gives an entry.
STARTED = ("Kids.DISABLED_Child", "Peer.DISABLED_StartedByAScript", "/Lite", "/Pg")


APART = "Lite=*/Servers.*/Lite Pg=Rows/Servers.*/Pg"


def write_project(folder, plain_extra="", rows_extra="", rows=None, child=CHILD, peer=PEER, header=HEADER,
                  files=None, apart=APART):
    def put(name, text):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    for name, text in (files or {}).items():
        put(name, text)
    put("plain.cpp", PLAIN + plain_extra)
    put("rows.cpp", rows if rows is not None else ROWS % rows_extra)
    put("child.h", child)
    put("peer.py", peer)
    put("tests.h", header)
    put("CMakeLists.txt", textwrap.dedent("""\
        cmake_minimum_required(VERSION 3.20)
        project(unrun CXX)
        include(%s)
        enable_testing()
        set(here ${CMAKE_CURRENT_SOURCE_DIR})
        suite_add_gtest(prog SOURCES ${here}/plain.cpp ${here}/rows.cpp ${here}/child.h
                        APART %s
                        APART_SUITES Servers
                        STARTERS ${here}/peer.py
                        DEFINES OTHER_BUILD=0)
        # A target that builds nothing: building it only checks the build
        # system, which configures again when a file it reads changed.
        add_custom_target(nothing)
        """ % (os.path.abspath(SUITE_CMAKE), apart)))


def configure(**change):
    """Configures the project; returns (exit code, output, entries listed)."""
    with tempfile.TemporaryDirectory() as folder:
        write_project(folder, **change)
        build = os.path.join(folder, "build")
        p = subprocess.run([CMAKE, "-S", folder, "-B", build], capture_output=True, text=True)
        entries = ""
        if p.returncode == 0:
            entries = subprocess.run([CTEST, "-N"], cwd=build, capture_output=True, text=True).stdout
        return p.returncode, p.stdout + p.stderr, entries


class UnrunTests(unittest.TestCase):
    def test_every_test_runs_somewhere(self):
        # (what the sources add, entries listed, entries not listed)
        rows = [
            ({}, [], []),
            # A comment on one line that holds // (an address) or a quote
            # hides nothing after it.
            ({"plain_extra": "/* as http://127.0.0.1/children tells */\n"
                             "TEST(More, DISABLED_Child) {}\n"
                             "TEST(More, Starts) { RunChild(\"More.DISABLED_Child\"); }\n"}, ["prog.More"], []),
            ({"plain_extra": "TEST(More, DISABLED_Child) {}\n"
                             "TEST(More, Starts) { /* \"the child */ RunChild(\"More.DISABLED_Child\"); }\n"},
             ["prog.More"], []),
            # A test's name on the line after its suite's: a running one has
            # its suite's entry, a suite of children none.
            ({"plain_extra": "TEST(Wrapped,\n     Works) {}\n"
                             "TEST_F(Lone,\n       DISABLED_Child) {}\n"
                             "TEST(Plain, StartsLone) { RunChild(\"Lone.DISABLED_Child\"); }\n"},
             ["prog.Wrapped"], ["prog.Lone"]),
            # A test's suite on the line after its macro's parenthesis.
            ({"plain_extra": "TEST(\n    Wrapped, Works) {}\nTEST_F(\n    Lone,\n    DISABLED_Child) {}\n"
                             "TEST(Plain, StartsLone) { RunChild(\"Lone.DISABLED_Child\"); }\n"},
             ["prog.Wrapped"], ["prog.Lone", "prog.Others"]),
            # Tests in a header that a source includes, one of them starting
            # a child in the part of its filter that runs tests, after
            # another pattern.
            ({"header": "TEST(Header, Works) {}\n"
                        "TEST(More, DISABLED_Child) {}\n"
                        "TEST(Header, StartsMore) { RunChild(\"Plain.*:More.DISABLED_Child-Plain.Works\"); }\n"},
             ["prog.Header"], ["prog.More"]),
            # Tests through a macro of a header that hands its suite and name
            # on to GoogleTest's, or to another such macro, over lines.
            ({"header": "#define SWEEP_TEST(suite, name) TEST(suite, name)\n"
                        "#define SLOW_SWEEP_TEST(suite, name, rounds) \\\n    SWEEP_TEST(suite, name)\n",
              "plain_extra": "SWEEP_TEST(Swept, Works) {}\n"
                             "SLOW_SWEEP_TEST(Slow, Works, 100) {}\n"}, ["prog.Swept", "prog.Slow"], []),
            # A macro of the files that makes no test, used in a test's form,
            # and calls and conditions on a line of their own.
            ({"header": "#define CASE_FN(suite, name) static void suite##name()\n",
              "plain_extra": "CASE_FN(Lib, Works) {}\nTEST(Plain, Calls) {\n    if (Ready(a, b)) {\n"
                             "    }\n    while (Next(a, b)) {}\n    Call(a, b);\n}\n"}, [], []),
            # Filters that leave some tests out (after their -) take those
            # before it.
            ({"apart": "Lite=*/Servers.*/Lite Pg=Rows/Servers.*-Rows/Servers.*/Lite"}, [], []),
            ({"apart": "Lite=-Rows/Servers.*/Pg:Plain.*:Kids.*:Kids/*:*/Kids.* Pg=Rows/Servers.*/Pg"}, [], []),
            # GoogleTest's own other names of TEST and TEST_F, and a macro
            # that stands for one of GoogleTest's.
            ({"plain_extra": "GTEST_TEST(Gt, Works) {}\nGTEST_TEST_F(GtFixture, Works) {}\n"},
             ["prog.Gt", "prog.GtFixture"], []),
            ({"header": "#define CASE_TEST TEST_F\n", "plain_extra": "CASE_TEST(Aliased, Works) {}\n"},
             ["prog.Aliased"], []),
            # A header included by its name in angle brackets, found beside a
            # source as the build's include folders find it.
            ({"plain_extra": "#include <more.h>\n", "files": {"more.h": "TEST(Header, Works) {}\n"}},
             ["prog.Header"], []),
        ]
        for change, listed, not_listed in rows:
            with self.subTest(change=change):
                code, out, entries = configure(**change)
                self.assertEqual(code, 0, out)
                self.assertNotIn("no ctest entry runs", out)
                for entry in ["prog.Plain", "prog.Kids", "prog.Lite", "prog.Pg"] + listed:
                    self.assertIn(entry + "\n", entries)
                for entry in ["prog.Servers", "prog.Peer"] + not_listed:
                    self.assertNotIn(entry + "\n", entries)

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
            # A test's name on the line after its suite's.
            ({"plain_extra": "TEST(Plain,\n     DISABLED_Forgotten) {}\n"}, ["Plain.DISABLED_Forgotten"]),
            ({"plain_extra": "TEST(\n    Wrapped, Works) {}\nTEST(\n    Wrapped, DISABLED_Forgotten) {}\n"},
             ["Wrapped.DISABLED_Forgotten"]),
            # Without the flag that runs disabled tests, a command line that
            # names a child starts nothing: the program's sources hold it in
            # no string, a script not itself.
            ({"child": CHILD.replace("--gtest_also_run_disabled_tests ", "")}, ["Kids.DISABLED_Child"]),
            ({"child": "// Runs the test with --gtest_also_run_disabled_tests.\n"
                       "inline int RunChild(const std::string &test) { return Run(\"prog.exe --gtest_filter=\" + test); }\n"},
             ["Kids.DISABLED_Child"]),
            ({"peer": 'run(["prog.exe", "--gtest_filter=Peer.*"])\n'}, ["Peer.DISABLED_StartedByAScript"]),
            ({"rows_extra": '\n    {"New", "CREATE TABLE n(a);"},'},
             ["Rows/Servers.Works/New", "Rows/Servers.AlsoWorks/New"]),
            # A row that a filter names after its -, which leaves it out.
            ({"apart": "Lite=*/Servers.*/Lite Pg=Rows/Servers.*-Other.*:Rows/Servers.*/Pg"},
             ["Rows/Servers.Works/Pg", "Rows/Servers.AlsoWorks/Pg"]),
            # A comment on one line that holds // hides no row after it.
            ({"rows_extra": '\n    /* as http://127.0.0.1/rows tells */\n    {"New", "CREATE TABLE n(a);"},'},
             ["Rows/Servers.Works/New", "Rows/Servers.AlsoWorks/New"]),
            ({"rows": "class Servers : public testing::TestWithParam<int> {};\nTEST_P(Servers, Works) {}\n"
                      "INSTANTIATE_TEST_SUITE_P(Rows, Servers, testing::Values(1, 2));\n"},
             ["Servers: a suite of APART_SUITES whose rows cannot be read"]),
            # Rows that are not written in braces: none read is no proof that
            # there are none.
            ({"rows": ROWS.replace('{"Lite", "CREATE TABLE t(a); -- {"}', 'ROW("Lite", "CREATE TABLE t(a);")')
                      .replace('{"Pg",\n     "CREATE TABLE \\"t\\"(a);"}', 'ROW("Pg", "")') % ""},
             ["Servers: a suite of APART_SUITES whose rows cannot be read"]),
            # Some rows in braces, one made by a macro.
            ({"rows_extra": '\n    ROW("New", "CREATE TABLE n(a);"),'},
             ["Servers: a suite of APART_SUITES whose rows cannot be read"]),
            ({"rows": "const int kRows[] = {1, 2};\n"
                      "class Servers : public testing::TestWithParam<int> {};\nTEST_P(Servers, Works) {}\n"
                      "INSTANTIATE_TEST_SUITE_P(Rows, Servers, testing::ValuesIn(kRows));\n"},
             ["Servers: a suite of APART_SUITES whose rows cannot be read"]),
            # Names that the build does not compile, or that a filter leaves
            # out, start nothing.
            ({"plain_extra": "TEST(Plain, DISABLED_Forgotten) {}\n"
                             "#if 0\nTEST(Plain, Starts) { RunChild(\"Plain.DISABLED_Forgotten\"); }\n#endif\n"},
             ["Plain.DISABLED_Forgotten"]),
            ({"plain_extra": "TEST(Plain, DISABLED_Forgotten) {}\n"
                             "#if OTHER_BUILD\nconst char *kStarts = \"Plain.DISABLED_Forgotten\";\n#endif\n"},
             ["Plain.DISABLED_Forgotten"]),
            # The last branch of a block that an earlier one, read or not,
            # leaves out either way.
            ({"plain_extra": "TEST(Plain, DISABLED_Forgotten) {}\n"
                             "#if defined(_WIN32)\n#elif !OTHER_BUILD\n#else\n"
                             "const char *kStarts = \"Plain.DISABLED_Forgotten\";\n#endif\n"},
             ["Plain.DISABLED_Forgotten"]),
            # A condition that goes on over lines.
            ({"plain_extra": "TEST(Plain, DISABLED_Forgotten) {}\n"
                             "#if !OTHER_BUILD && \\\n    OTHER_BUILD\n"
                             "const char *kStarts = \"Plain.DISABLED_Forgotten\";\n#endif\n"},
             ["Plain.DISABLED_Forgotten"]),
            ({"plain_extra": "TEST(Plain, DISABLED_Forgotten) {}\n"
                             "TEST(Plain, RunsOthers) { RunChild(\"Kids.*-Plain.Works:Plain.DISABLED_Forgotten\"); }\n"},
             ["Plain.DISABLED_Forgotten"]),
            ({"child": "#if 0\n" + CHILD + "#else\n" + CHILD.replace("--gtest_also_run_disabled_tests ", "") +
                       "#endif\n"}, ["Kids.DISABLED_Child"]),
            # Tests in a header that a source includes, plain or through a
            # macro that hands its suite and name on.
            ({"header": "TEST(Header, DISABLED_Forgotten) {}\n"}, ["Header.DISABLED_Forgotten"]),
            ({"header": "#define SWEEP_TEST(suite, name) TEST(suite, name)\n",
              "plain_extra": "SWEEP_TEST(Swept, DISABLED_Forgotten) {}\n"}, ["Swept.DISABLED_Forgotten"]),
        ]
        for change, named in rows:
            with self.subTest(change=change):
                code, out, _ = configure(**change)
                self.assertNotEqual(code, 0, out)
                self.assertIn("suite_add_gtest(prog): no ctest entry runs these tests", out)
                for name in named:
                    self.assertIn(name, out)
                for started in STARTED:
                    if not any(started in name for name in named):
                        self.assertNotIn(started, out)

    def test_macros_that_make_tests_the_check_cannot_read_are_named(self):
        # (the header's macros, what the sources add, the macros named)
        rows = [
            ("#define LIB_TEST(name) TEST(Lib, name)\n", "LIB_TEST(Works) {}\n", ["LIB_TEST"]),
            ("#define PAIR_TEST(suite, name) TEST(suite, name##Twice)\n", "PAIR_TEST(Lib, Works) {}\n",
             ["PAIR_TEST"]),
            # One that goes through a macro the check cannot read.
            ("#define LIB_TEST(name) TEST(Lib, name)\n#define SLOW_TEST(suite, name) LIB_TEST(suite)\n", "",
             ["LIB_TEST", "SLOW_TEST"]),
            # One that hands its suite and name on, and makes another test
            # besides.
            ("#define SWEEP_TEST(suite, name) \\\n    TEST(suite, DISABLED_##name##InChild) {} \\\n"
             "    TEST(suite, name)\n", "SWEEP_TEST(Lib, Works) {}\n", ["SWEEP_TEST"]),
            # One that stands for a test, not for a macro.
            ("#define LIB_TESTS TEST(Lib, Works) {}\n", "LIB_TESTS\n", ["LIB_TESTS"]),
            # One used as a test is, with a body after its suite and name,
            # that no file read defines (a header of a folder the check does
            # not read), its name on the line of the suite's or the next.
            ("", "#include <elsewhere/sweep.h>\nSWEEP_TEST(Swept, Works) {}\n", ["SWEEP_TEST"]),
            ("", "SLOW_TEST(Swept,\n          Works, 100)\n{\n}\n", ["SLOW_TEST"]),
        ]
        for header, extra, named in rows:
            with self.subTest(header=header, extra=extra):
                code, out, _ = configure(header=header, plain_extra=extra)
                self.assertNotEqual(code, 0, out)
                self.assertIn("suite_add_gtest(prog): these macros make tests that the check cannot read", out)
                for name in named:
                    self.assertIn(name + " (", out)

    def test_an_edit_of_a_file_read_configures_again(self):
        # (file edited, its new text, the test then named)
        rows = [
            ("child.h", CHILD.replace("--gtest_also_run_disabled_tests ", ""), "Kids.DISABLED_Child"),
            ("peer.py", 'run(["prog.exe", "--gtest_filter=Other.*"])\n', "Peer.DISABLED_StartedByAScript"),
            ("plain.cpp", PLAIN + "TEST(Plain, DISABLED_Forgotten) {}\n", "Plain.DISABLED_Forgotten"),
            ("tests.h", "TEST(Header, DISABLED_Forgotten) {}\n", "Header.DISABLED_Forgotten"),
        ]
        for name, text, named in rows:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as folder:
                write_project(folder)
                build = os.path.join(folder, "build")
                p = subprocess.run([CMAKE, "-S", folder, "-B", build], capture_output=True, text=True)
                self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
                p = subprocess.run([CMAKE, "--build", build, "--target", "nothing"], capture_output=True, text=True)
                self.assertNotEqual(p.returncode, 0, p.stdout + p.stderr)
                self.assertIn(named, p.stdout + p.stderr)


if __name__ == "__main__":
    toolstest.main()
