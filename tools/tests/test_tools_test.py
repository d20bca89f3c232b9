#!/usr/bin/env python3
"""tools/test itself, in a tree of its own whose set-up, build and Wine
session are stand-ins, on a small project of the machine's own CMake: a run
in which no entry ran, an entry skipped, or of which ctest wrote no report,
fails; GoogleTest's variables of the caller (its shards, its repeat
count) reach no entry; Wine
processes that an earlier run left on the build's prefix are named before
ctest starts, whichever way the build folder is spelled."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

import toolstest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CMAKE = os.environ.get("SUITE_HOST_CMAKE") or shutil.which("cmake")
CTEST = os.environ.get("SUITE_HOST_CTEST") or shutil.which("ctest")

# A stand-in for a process of an earlier run: this Python under another
# file name, its process name set as Wine sets a program's, then idle.
IDLE = textwrap.dedent("""\
    import ctypes, sys, time
    if sys.argv[1]:
        ctypes.CDLL(None).prctl(15, sys.argv[1].encode(), 0, 0, 0)
    time.sleep(300)
    """)


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


class ToolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tools_test_")
        root = os.path.join(cls.folder, "root")
        tools = os.path.join(root, "tools")
        os.makedirs(tools)
        for name in ("test", "skipped-entries.py"):
            shutil.copy2(os.path.join(TOOLS, name), tools)
        write(os.path.join(tools, "setup"), "#!/bin/sh\nexit 0\n", 0o755)
        write(os.path.join(tools, "build"), "#!/bin/sh\nexit 0\n", 0o755)
        # The command alone: no X server, prefix or Wine server.
        write(os.path.join(tools, "wine-session"), '#!/bin/sh\nshift\nexec "$@"\n', 0o755)
        cls.script = os.path.join(tools, "test")
        project = os.path.join(cls.folder, "project")
        os.makedirs(project)
        write(os.path.join(project, "CMakeLists.txt"), textwrap.dedent("""\
            cmake_minimum_required(VERSION 3.20)
            project(entries NONE)
            enable_testing()
            add_test(NAME passes COMMAND sh -c "echo ok")
            # An entry that reports itself skipped, as a test program that
            # found no server does.
            add_test(NAME skips COMMAND sh -c "echo 'no server here'; exit 77")
            set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
            # A GoogleTest program given a shard runs that part of its tests
            # and passes, and one given GTEST_REPEAT=0 runs none and passes:
            # this entry fails where any of GoogleTest's variables reaches it.
            add_test(NAME unsplit COMMAND sh -c "if env | grep '^GTEST_'; then echo 'given GoogleTest settings'; exit 1; fi")
            """))
        cls.build = os.path.join(cls.folder, "build")
        subprocess.run([CMAKE, "-S", project, "-B", cls.build], check=True, capture_output=True)
        os.symlink(cls.build, os.path.join(cls.folder, "link"))
        cls.bin = os.path.join(cls.folder, "bin")
        os.makedirs(cls.bin)
        cls.idle = os.path.join(cls.folder, "idle.py")
        write(cls.idle, IDLE)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.started = []

    def tearDown(self):
        for p in self.started:
            p.kill()
            p.wait()

    def run_script(self, *args, build_dir=None, path_first=None, extra_env=None):
        env = dict(os.environ, **(extra_env or {}))
        env.pop("WINEPREFIX", None)
        env["BUILD_DIR"] = build_dir or self.build
        env["TEST_JOBS"] = "1"
        env["PATH"] = os.pathsep.join(([path_first] if path_first else []) +
                                      [os.path.dirname(CTEST), env.get("PATH", "")])
        p = subprocess.run([self.script, *args], env=env, capture_output=True, text=True, timeout=300)
        return p.returncode, p.stdout + p.stderr

    def leftover(self, program, name, prefix):
        """A process of the file name program with WINEPREFIX=prefix, whose
        process name becomes name (when given); its pid."""
        exe = os.path.join(self.bin, program)
        if not os.path.exists(exe):
            shutil.copy2(os.path.realpath(sys.executable), exe)
        env = dict(os.environ, WINEPREFIX=prefix, PYTHONHOME=sys.base_prefix)
        p = subprocess.Popen([exe, self.idle, name], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(p)
        want = name or program[:15]
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                with open(f"/proc/{p.pid}/comm") as f:
                    if f.read().strip() == want:
                        return p.pid
            except OSError:
                pass
            self.assertIsNone(p.poll(), f"{program} ended")
            time.sleep(0.01)
        self.fail(f"{program} never took the name {want}")

    def test_runs(self):
        # (arguments, a stand-in ctest that writes nothing, the caller's
        # environment, exit code 0 or not, a text of the output)
        shards = {"GTEST_TOTAL_SHARDS": "3", "GTEST_SHARD_INDEX": "1"}
        rows = [
            (["-R", "^passes$"], False, {}, True, "100% tests passed"),
            (["-R", "^no_such_entry$"], False, {}, False, "No tests were found"),
            (["-R", "^passes$"], True, {}, False, "ctest wrote no report"),
            (["-R", "^skips$"], False, {}, False, "1 entry did not run"),
            (["-R", "^unsplit$"], False, shards, True, "100% tests passed"),
            (["-R", "^unsplit$"], False, {"GTEST_REPEAT": "0", "GTEST_ALSO_RUN_DISABLED_TESTS": "1"}, True,
             "100% tests passed"),
        ]
        stand_in = os.path.join(self.folder, "standin")
        os.makedirs(stand_in, exist_ok=True)
        write(os.path.join(stand_in, "ctest"), "#!/bin/sh\necho 'a ctest that writes no report'\n", 0o755)
        for args, no_report, env, passes, says in rows:
            with self.subTest(args=args, no_report=no_report, env=env):
                code, out = self.run_script(*args, path_first=stand_in if no_report else None, extra_env=env)
                self.assertEqual(code == 0, passes, out)
                self.assertIn(says, out)
                self.assertNotIn("warning", out)

    def test_processes_left_on_the_prefix_are_named(self):
        prefix = os.path.join(self.build, "wineprefix")
        other = os.path.join(self.folder, "other", "wineprefix")
        # (file name of the program, the process name it takes, its
        # prefix, named). A process is known by its name or by its
        # executable: the rows of the loader, an executable of no Wine
        # program, hold to the name alone (as when another user's process
        # hides its executable), those named render_lb_tests to the
        # executable alone.
        rows = [
            ("wineserver64", "", prefix, True),
            # Windows programs under Wine's loader, their names cut to 15
            # characters.
            ("wine", "server_tests.ex", prefix, True),
            ("wine", "render_lb_tests", prefix, True),
            # One whose 32-bit code runs under the emulator.
            ("qemu-i386-static", "render_lb_tests", prefix, True),
            ("loader", "wineserver", prefix, True),
            ("loader", "server_tests.ex", prefix, True),
            ("loader", "prtest.exe", prefix, True),
            # No Wine process; another prefix.
            ("loader", "server_tests", prefix, False),
            ("Xvfb", "", prefix, False),
            ("wineserver64", "", other, False),
        ]
        pids = {self.leftover(program, name, on): (program, name, on, is_named)
                for program, name, on, is_named in rows}
        count = sum(1 for row in rows if row[3])
        for build_dir in (self.build, self.build + "/", os.path.join(self.folder, "link")):
            with self.subTest(build_dir=build_dir):
                code, out = self.run_script("-R", "^passes$", build_dir=build_dir)
                self.assertEqual(code, 0, out)
                warned = re.findall(r"^    ([0-9]+) ", out, re.M)
                for pid, row in pids.items():
                    self.assertEqual(str(pid) in warned, row[3], f"{row}\n{out}")
                self.assertIn(f"warning: {count} Wine process(es)", out)


if __name__ == "__main__":
    toolstest.main()
