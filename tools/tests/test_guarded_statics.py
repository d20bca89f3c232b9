#!/usr/bin/env python3
"""tools/check_guarded_statics.py on DLLs built here with the suite's cross
compiler and runtime linking: which it takes as free of the once-guard,
which it names, and what it does when it cannot tell. The compiler and the
tools that read and strip the DLLs are the build's own, as CMake found them
(ctest names them: SUITE_CROSS_CXX, SUITE_CROSS_NM, SUITE_CROSS_OBJDUMP,
SUITE_CROSS_STRIP), so that the check is tried with the nm that the
build's own check, guarded_statics, runs."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

import toolstest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_guarded_statics.py")
TOOLS = ("SUITE_CROSS_CXX", "SUITE_CROSS_NM", "SUITE_CROSS_OBJDUMP", "SUITE_CROSS_STRIP")
CXX, NM, OBJDUMP, STRIP = (os.environ.get(name) for name in TOOLS)

# A table set up the first time it is reached, as a function-local static
# with a dynamic initialiser is; and the same table computed at compile time.
GUARDED = """
    #include <vector>
    static int Square(int i) { return i * i; }
    extern "C" __declspec(dllexport) int Lookup(int i)
    {
        static const std::vector<int> table = {Square(1), Square(2), Square(3)};
        return table[(unsigned)i % table.size()];
    }
    """
# A variable of each thread, which the runtime sets up for a thread the first
# time it reaches it.
THREAD_LOCAL = """
    static thread_local int depth;
    extern "C" __declspec(dllexport) int Enter() { return ++depth; }
    """
# A number read with the runtime's scanf, and with strtol.
SCANNED = """
    #include <stdio.h>
    extern "C" __declspec(dllexport) int Read(const char *text)
    {
        int v = 0;
        sscanf(text, "%d", &v);
        return v;
    }
    """
WIDE_SCANNED = """
    #include <wchar.h>
    extern "C" __declspec(dllexport) int Read(const wchar_t *text)
    {
        int v = 0;
        swscanf(text, L"%d", &v);
        return v;
    }
    """
STRTOL = """
    #include <stdlib.h>
    extern "C" __declspec(dllexport) int Read(const char *text) { return (int)strtol(text, nullptr, 10); }
    """
COMPUTED = """
    struct Table {
        int v[3];
        constexpr Table() : v() { for (int i = 0; i < 3; i++) v[i] = (i + 1) * (i + 1); }
    };
    constexpr Table kTable;
    extern "C" __declspec(dllexport) int Lookup(int i) { return kTable.v[(unsigned)i % 3]; }
    """


def run(*args, nm=None):
    """The check with the build's nm, or with nm."""
    p = subprocess.run([sys.executable, SCRIPT, "--nm", nm or NM] + list(args), capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


class Dlls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [name for name in TOOLS if not os.environ.get(name)]
        if missing:
            raise AssertionError("ctest names the build's tools: %s not set" % ", ".join(missing))
        cls.dir = tempfile.mkdtemp()
        for name, source in (("guarded", GUARDED), ("threadlocal", THREAD_LOCAL), ("computed", COMPUTED),
                             ("scanned", SCANNED), ("widescanned", WIDE_SCANNED),
                             ("strtol", STRTOL)):
            src = os.path.join(cls.dir, name + ".cpp")
            with open(src, "w") as f:
                f.write(textwrap.dedent(source))
            subprocess.run([CXX, "-O2", "-shared", "-static", "-static-libgcc", "-static-libstdc++", "-o",
                            os.path.join(cls.dir, name + ".dll"), src], check=True)
        subprocess.run([STRIP, "-o", os.path.join(cls.dir, "stripped.dll"), os.path.join(cls.dir, "computed.dll")],
                       check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def dll(self, name):
        return os.path.join(self.dir, name + ".dll")

    def test_verdicts(self):
        cases = [
            ("a table computed at compile time", ["computed"], 0, ["none of the 1 libraries"], []),
            ("a table set up on first use", ["guarded"], 1, ["guarded.dll: sets up function-local statics"], []),
            ("each named apart", ["computed", "guarded"], 1, ["guarded.dll:", "1 of the 2"], ["computed.dll:"]),
            ("a variable of each thread", ["threadlocal", "guarded", "computed"], 1,
             ["threadlocal.dll: keeps variables of each thread", "(_ZL5depth)", "guarded.dll: sets up", "2 of the 3"],
             ["computed.dll:", "threadlocal.dll: sets up", "guarded.dll: keeps"]),
            ("numbers read with scanf", ["scanned", "strtol"], 1,
             ["scanned.dll: reads numbers with the runtime's scanf", "(___mingw_sformat)", "1 of the 2"],
             ["strtol.dll:", "scanned.dll: sets up", "scanned.dll: keeps"]),
            ("numbers read with the wide scanf", ["widescanned"], 1,
             ["widescanned.dll: reads numbers with the runtime's scanf", "(___mingw_swformat)"], []),
            ("a library not there", ["computed", "missing"], 1, ["missing.dll: not there"], []),
            ("no symbol table to tell by", ["stripped"], 1, ["stripped.dll: no symbol table"], []),
        ]
        for what, names, code, said, unsaid in cases:
            got, out = run(*[self.dll(n) for n in names])
            self.assertEqual(got, code, "%s:\n%s" % (what, out))
            for text in said:
                self.assertIn(text, out, what)
            for text in unsaid:
                self.assertNotIn(text, out, what)

    def test_the_tools(self):
        got, out = run(self.dll("guarded"), self.dll("computed"), nm=OBJDUMP)
        self.assertEqual(got, 1, out)
        self.assertIn("guarded.dll: sets up", out)
        self.assertNotIn("computed.dll:", out)
        got, out = run(self.dll("computed"), nm=os.path.join(self.dir, "no-such-nm"))
        self.assertEqual(got, 1, out)
        self.assertIn("no tool to read symbol tables", out)


if __name__ == "__main__":
    toolstest.main()
