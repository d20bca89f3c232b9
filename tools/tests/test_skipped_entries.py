#!/usr/bin/env python3
"""tools/skipped-entries.py against JUnit reports as ctest writes them: which
entries it names as not run, and what it shows of each."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

import toolstest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skipped-entries.py")

# What a GoogleTest entry prints when every test of it skipped: the reason
# comes with each test, far from the end.
GTEST_SKIPPED = """Note: Google Test filter = */OdbcServers.*/PostgreSQL
[==========] Running 2 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 2 tests from Both/OdbcServers
[ RUN      ] Both/OdbcServers.TableImport/PostgreSQL
../../../odbc/tests/test_servers.cpp:43: Skipped
PostgreSQL skipped: no PostgreSQL server is installed (tools/setup installs it)
[  SKIPPED ] Both/OdbcServers.TableImport/PostgreSQL (0 ms)
[ RUN      ] Both/OdbcServers.Listings/PostgreSQL
../../../odbc/tests/test_servers.cpp:43: Skipped
PostgreSQL skipped: no PostgreSQL server is installed (tools/setup installs it)
[  SKIPPED ] Both/OdbcServers.Listings/PostgreSQL (0 ms)
[----------] 2 tests from Both/OdbcServers (1 ms total)

[----------] Global test environment tear-down
[==========] 2 tests from 1 test suite ran. (2 ms total)
[  PASSED  ] 0 tests.
[  SKIPPED ] 2 tests, listed below:
[  SKIPPED ] Both/OdbcServers.TableImport/PostgreSQL
[  SKIPPED ] Both/OdbcServers.Listings/PostgreSQL
Skipped tests: 2 of 2; the run did not check all it was asked to.
"""


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def case(name, status, inner, out):
    return (f'\t<testcase name="{name}" classname="{name}" time="0" status="{status}">\n'
            f"\t\t{inner}\n\t\t<system-out>{escape(out)}</system-out>\n\t</testcase>\n")


def report(*cases):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="build" tests="%d">\n%s</testsuite>\n'
            % (len(cases), "".join(cases)))


def run(xml):
    with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
        f.write(xml)
    try:
        p = subprocess.run([sys.executable, SCRIPT, f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    return p.returncode, p.stdout


class SkippedEntries(unittest.TestCase):
    def test_entries_named_by_what_ctest_reports(self):
        # (status and element ctest writes, named as not run)
        rows = [
            ("run", "", False),
            ("fail", '<failure message=""/>', False),
            ("notrun", '<skipped message="SKIP_RETURN_CODE=77"/>', True),
            ("notrun", '<skipped message="Fixture dependency failed"/>', True),
            ("disabled", "", True),
        ]
        for status, inner, named in rows:
            with self.subTest(status=status, inner=inner):
                code, out = run(report(case("prog.Passing", "run", "", "ok\n"),
                                       case("prog.Entry", status, inner, "Skipped here\nmore\n")))
                self.assertEqual(code, 1 if named else 0, out)
                self.assertEqual("prog.Entry" in out, named, out)
                self.assertNotIn("prog.Passing", out)

    def test_a_skipped_entry_says_why(self):
        code, out = run(report(case("odbc_tests.OdbcServersPostgreSQL", "notrun",
                                    '<skipped message="SKIP_RETURN_CODE=77"/>', GTEST_SKIPPED)))
        self.assertEqual(code, 1)
        self.assertIn("odbc_tests.OdbcServersPostgreSQL", out)
        self.assertIn("no PostgreSQL server is installed", out)

    def test_a_report_that_ctest_wrote(self):
        # A project of its own, run by the machine's own ctest: an entry
        # skipped by its return code, one disabled, one whose fixture's
        # set-up fails, beside one that passes.
        cmake = os.environ.get("SUITE_HOST_CMAKE") or shutil.which("cmake")
        ctest = os.environ.get("SUITE_HOST_CTEST") or shutil.which("ctest")
        self.assertTrue(cmake and ctest, "no cmake and ctest on the machine")
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
                f.write(textwrap.dedent("""\
                    cmake_minimum_required(VERSION 3.20)
                    project(entries NONE)
                    enable_testing()
                    add_test(NAME prog.Passing COMMAND sh -c "echo ok")
                    add_test(NAME prog.Skipped COMMAND sh -c "echo 'x.cpp:3: Skipped'; echo 'no server here'; exit 77")
                    set_tests_properties(prog.Skipped PROPERTIES SKIP_RETURN_CODE 77)
                    add_test(NAME prog.Disabled COMMAND sh -c "echo never")
                    set_tests_properties(prog.Disabled PROPERTIES DISABLED TRUE)
                    add_test(NAME prog.start COMMAND sh -c "echo 'the server did not start'; exit 1")
                    set_tests_properties(prog.start PROPERTIES FIXTURES_SETUP server)
                    add_test(NAME prog.NeedsServer COMMAND sh -c "echo never")
                    set_tests_properties(prog.NeedsServer PROPERTIES FIXTURES_REQUIRED server)
                    """))
            build = os.path.join(folder, "build")
            subprocess.run([cmake, "-S", folder, "-B", build], check=True, capture_output=True)
            xml = os.path.join(build, "report.xml")
            subprocess.run([ctest, "--output-junit", xml], cwd=build, capture_output=True)
            with open(xml) as f:
                code, out = run(f.read())
        self.assertEqual(code, 1, out)
        # The failed set-up is no skip: ctest fails the run on it.
        named = [line.strip() for line in out.splitlines() if line.startswith("  ") and not line.startswith("   ")]
        self.assertEqual(named, ["prog.Skipped", "prog.Disabled", "prog.NeedsServer"], out)
        self.assertIn("no server here", out)

    def test_an_entry_that_printed_nothing_is_named(self):
        code, out = run(report(case("prog.Quiet", "notrun", '<skipped message="SKIP_RETURN_CODE=77"/>', "")))
        self.assertEqual(code, 1)
        self.assertIn("prog.Quiet", out)


if __name__ == "__main__":
    toolstest.main()
