#!/usr/bin/env python3
"""How the tests of the tools end (toolstest.py): every one of them fails
when it runs no test, saying so, and a test file whose tests all skip fails
too, while one whose test passes passes."""
import glob
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

import toolstest

HERE = os.path.dirname(os.path.abspath(__file__))


def run(path, *args):
    p = subprocess.run([sys.executable, path, *args], capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout + p.stderr


class ToolsTestEnd(unittest.TestCase):
    def test_every_tools_test_fails_when_it_runs_nothing(self):
        files = sorted(glob.glob(os.path.join(HERE, "test_*.py")))
        self.assertIn(os.path.abspath(__file__), files)
        for path in files:
            with self.subTest(test=os.path.basename(path)):
                code, out = run(path, "-k", "no_test_is_named_so")
                self.assertNotEqual(code, 0, out)
                self.assertIn("ran no test", out)

    def test_a_file_whose_tests_all_skip_fails(self):
        # (the body of the file's one test, passes)
        rows = [
            ("pass", True),
            ("self.skipTest('no server here')", False),
            # Every case of its table skipped.
            ("for server in ('pg', 'maria'):\n"
             "            with self.subTest(server=server):\n"
             "                self.skipTest('no server here')", False),
        ]
        for body, passes in rows:
            with self.subTest(body=body), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "test_small.py")
                with open(path, "w") as f:
                    f.write(textwrap.dedent("""\
                        import sys
                        import unittest
                        sys.path.insert(0, %r)
                        import toolstest

                        class Small(unittest.TestCase):
                            def test_it(self):
                                %s

                        if __name__ == "__main__":
                            toolstest.main()
                        """) % (HERE, body))
                code, out = run(path)
                self.assertEqual(code == 0, passes, out)
                self.assertEqual("ran no test" in out, not passes, out)


if __name__ == "__main__":
    toolstest.main()
