#!/usr/bin/env python3
"""tools/check_export_boundary.py on small trees of its own, then on the
suite: which definitions of exports it takes for the boundary form and which
it names."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

import toolstest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_export_boundary.py")
ROOT = os.path.join(HERE, "..", "..")


def run(root):
    p = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


class Fixtures(unittest.TestCase):
    def check(self, source, exports="Fn@4\n", files=None):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "lib", "exports"))
            with open(os.path.join(root, "lib", "exports", "lib.exports"), "w") as f:
                f.write("# the library's functions\n" + exports)
            with open(os.path.join(root, "lib", "lib.cpp"), "w") as f:
                f.write(textwrap.dedent(source))
            for path, text in (files or {}).items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(textwrap.dedent(text))
            return run(root)

    def test_forms(self):
        guarded = """
            LIB_API short WINAPI Fn(int a)
            try {
                return Other(a) ? 0 : -1;
            } catch (...) {
                return ExportFailed<short>(-1);
            }
            """
        cases = [
            ("guarded", guarded, 0, ""),
            ("void, told first", """
                LIB_API void WINAPI Fn(int)
                try {
                    Work();
                } catch (const std::bad_alloc &) {
                    Tell(NO_MEMORY);
                    ExportFailed();
                } catch (...) {
                    ExportFailed();
                }
                """, 0, ""),
            ("declared, called and defined", """
                LIB_API short WINAPI Fn(int a);
                static int Caller(int a) { if (Fn(a)) { return 1; } return Fn(a) + 1; }
                """ + guarded, 0, ""),
            ("a plain body", """
                LIB_API short WINAPI Fn(int a)
                {
                    return (short)a;
                }
                """, 1, "lib/lib.cpp:2: Fn: a body outside the boundary"),
            ("a handler of its own answer", """
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (...) {
                    return -1;
                }
                """, 1, "does not answer through ExportFailed"),
            ("no handler of everything", """
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (const std::bad_alloc &) {
                    return ExportFailed<short>(-1);
                }
                """, 1, "a last handler that is not catch (...)"),
            ("a handler that throws on", """
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (...) {
                    ExportFailed<short>(-1);
                    throw;
                }
                """, 1, "a handler catch (...) that throws"),
            ("braces and words in comments and texts", """
                // LIB_API short WINAPI Fn(int a) { unguarded in a comment }
                LIB_API short WINAPI Fn(int a)
                try {
                    const char *s = "} catch (...) { ExportFailed(0); }";
                    return s[a];
                } catch (...) {
                    /* { */ return ExportFailed<short>('}');
                }
                """, 0, ""),
            ("a name listed but defined nowhere", "int Other(int);\n", 1, "Fn: no definition found"),
        ]
        for what, source, code, text in cases:
            got, out = self.check(source)
            self.assertEqual(got, code, "%s:\n%s" % (what, out))
            self.assertIn(text, out, what)

    def test_every_definition_of_a_name_counts_and_tests_are_left_out(self):
        guarded = "LIB_API int WINAPI Fn(int)\ntry {\n    return 1;\n} catch (...) {\n    return ExportFailed(0);\n}\n"
        plain = "LIB_API int WINAPI Fn(int)\n{\n    return 1;\n}\n"
        # Two libraries of one name (two renderers): each definition must be guarded.
        got, out = self.check(guarded, files={"other/draw.cpp": plain})
        self.assertEqual(got, 1, out)
        self.assertIn("other/draw.cpp:1: Fn:", out)
        # A stand-in library of a test and its list are no deliverable.
        got, out = self.check(guarded, files={"lib/tests/stub.cpp": plain, "lib/tests/stub.exports": "Stub@0\n"})
        self.assertEqual(got, 0, out)


class Suite(unittest.TestCase):
    def test_every_export_of_the_suite_has_the_form(self):
        got, out = run(ROOT)
        self.assertEqual(got, 0, out)


if __name__ == "__main__":
    toolstest.main()
