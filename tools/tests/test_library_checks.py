#!/usr/bin/env python3
"""The checks of every library the build makes (cmake/libraries.cmake), on a
small project of their own built with the suite's cross compiler and its
CMake helpers: a library that suite_add_dll makes into the program folder is
checked (its export table against its list, no set-up on first use, its
own sources held to the boundary form), a test's stand-in in a folder of
its own is not, and the list of the libraries names the sources the build
compiles into each (its object libraries' and its static libraries')."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

import toolstest

HERE = os.path.dirname(os.path.abspath(__file__))
SUITE = os.path.abspath(os.path.join(HERE, "..", ".."))
CMAKE = os.environ.get("SUITE_HOST_CMAKE") or "cmake"
CTEST = os.environ.get("SUITE_HOST_CTEST") or "ctest"

# A table set up the first time it is reached (the once-guard), in a plain
# export, with a function exported that its list does not name.
LOOKUP = """
    #include <vector>
    #include "helper.h"
    extern "C" __declspec(dllexport) int Unlisted(void) { return 0; }
    extern "C" int __stdcall Lookup(int i)
    {
        static const std::vector<int> table = {Square(1), Square(2), Square(3)};
        return table[(unsigned)i % table.size()];
    }
    """
HELPER_H = "int Square(int i);\n"
HELPER = '#include "helper.h"\nint Square(int i) { return i * i; }\n'
# The library's procedure, in a source of its own.
PROCEDURE = """
    #include <windows.h>
    LRESULT CALLBACK ListProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        return DefWindowProcA(wnd, msg, wp, lp);
    }
    """

PROJECT = """
    cmake_minimum_required(VERSION 3.20)
    project(libraries CXX)
    include({suite}/cmake/suite.cmake)
    include({suite}/cmake/libraries.cmake)
    enable_testing()
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${{CMAKE_BINARY_DIR}}/bin)
    add_link_options(-static -static-libgcc -static-libstdc++)
    set(here ${{CMAKE_CURRENT_SOURCE_DIR}})

    add_library(helpers STATIC ${{here}}/helper.cpp)
    add_library(lookup_objects OBJECT ${{here}}/lookup.cpp)
    suite_write_def(${{CMAKE_BINARY_DIR}}/Lookup.def Lookup.dll X ${{here}}/lookup.exports)
    suite_add_dll(Lookup Lookup ${{CMAKE_BINARY_DIR}}/Lookup.def $<TARGET_OBJECTS:lookup_objects>
                  ${{here}}/procedure.cpp)
    target_link_libraries(Lookup PRIVATE helpers)

    # A test's stand-in of it, with the same faults, in a folder of its own.
    suite_write_def(${{CMAKE_BINARY_DIR}}/Standin.def Lookup.dll X ${{here}}/lookup.exports)
    suite_add_dll(Standin Lookup ${{CMAKE_BINARY_DIR}}/Standin.def ${{here}}/standin/lookup.cpp)
    target_link_libraries(Standin PRIVATE helpers)
    set_target_properties(Standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${{CMAKE_BINARY_DIR}}/standin
                                             ARCHIVE_OUTPUT_DIRECTORY ${{CMAKE_BINARY_DIR}}/standin)

    suite_add_library_checks()
    """


class Project(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        src = os.path.join(cls.dir, "src")
        files = {"lookup.cpp": LOOKUP, "standin/lookup.cpp": LOOKUP.replace('"helper.h"', '"../helper.h"'),
                 "helper.h": HELPER_H, "helper.cpp": HELPER, "procedure.cpp": PROCEDURE,
                 "lookup.exports": "Lookup@4\n", "CMakeLists.txt": PROJECT.format(suite=SUITE)}
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
            with open(os.path.join(src, name), "w") as f:
                f.write(textwrap.dedent(text))
        cls.build = os.path.join(cls.dir, "build")
        toolchain = os.path.join(SUITE, "cmake", "toolchain-i686-mingw32.cmake")
        for command in ([CMAKE, "-S", src, "-B", cls.build, "-DCMAKE_TOOLCHAIN_FILE=" + toolchain],
                        [CMAKE, "--build", cls.build]):
            p = subprocess.run(command, capture_output=True, text=True)
            if p.returncode != 0:
                shutil.rmtree(cls.dir)
                raise AssertionError("%s:\n%s%s" % (" ".join(command), p.stdout, p.stderr))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def ctest(self, regex):
        p = subprocess.run([CTEST, "--output-on-failure", "-R", regex], cwd=self.build, capture_output=True,
                           text=True)
        return p.returncode, p.stdout + p.stderr

    def test_the_library_is_checked_and_the_standin_is_not(self):
        entries = subprocess.run([CTEST, "-N"], cwd=self.build, capture_output=True, text=True).stdout
        self.assertIn("Lookup_exports", entries)
        self.assertNotIn("Standin", entries)
        got, out = self.ctest("^Lookup_exports$")
        self.assertNotEqual(got, 0, out)
        self.assertIn("exported but not listed: Unlisted", out)
        got, out = self.ctest("^guarded_statics$")
        self.assertNotEqual(got, 0, out)
        self.assertIn("Lookup.dll: sets up function-local statics", out)
        self.assertIn("1 of the 1 libraries", out)
        self.assertNotIn("standin", out)

    def test_the_list_of_the_libraries(self):
        with open(os.path.join(self.build, "suite-libraries.txt")) as f:
            record = f.read()
        self.assertEqual(re.findall(r"^library (.*)$", record, re.M), ["Lookup"], record)
        sources = {os.path.relpath(s, os.path.join(self.dir, "src"))
                   for s in re.findall(r"^source (.*)$", record, re.M)}
        self.assertEqual(sources, {"lookup.cpp", "procedure.cpp", "helper.cpp"}, record)
        # The boundary check reads it: the library's plain export and
        # procedure are named, the stand-in's copies are not.
        p = subprocess.run([sys.executable, os.path.join(SUITE, "tools", "check_export_boundary.py"),
                            os.path.join(self.build, "suite-libraries.txt")], capture_output=True, text=True)
        out = p.stdout + p.stderr
        self.assertEqual(p.returncode, 1, out)
        self.assertIn("lookup.cpp:5: Lookup: a body outside the boundary", out)
        self.assertIn("procedure.cpp:3: ListProc: a body outside the boundary", out)
        self.assertIn("read 1 exports and 1 procedures", out)
        self.assertNotIn("standin", out)


if __name__ == "__main__":
    toolstest.main()
