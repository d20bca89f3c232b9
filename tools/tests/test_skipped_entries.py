#!/usr/bin/env python3
"""tools/skipped-entries.py against JUnit reports as ctest writes them: which
entries it names as not run, and what it shows of each."""
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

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
Every test of the run skipped: nothing was checked.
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

    def test_an_entry_that_printed_nothing_is_named(self):
        code, out = run(report(case("prog.Quiet", "notrun", '<skipped message="SKIP_RETURN_CODE=77"/>', "")))
        self.assertEqual(code, 1)
        self.assertIn("prog.Quiet", out)


if __name__ == "__main__":
    unittest.main()
