#!/usr/bin/env python3
"""tools/setup against what the build asks of the machine: the build program
of the generator that the machine's CMake takes when none is named, as
tools/build and the tools' own test projects configure, comes from a package
that tools/setup installs, and is among the tools it checks for at its end.
(setup installs with --no-install-recommends, and CMake only recommends its
build program.)"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import toolstest

SETUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup")
CMAKE = os.environ.get("SUITE_HOST_CMAKE") or shutil.which("cmake")


def setup_lists():
    """The packages tools/setup installs and the tools it checks for."""
    with open(SETUP) as f:
        text = f.read()
    packages = re.search(r"^PKGS=\(\n(.*?)^\)", text, re.M | re.S)
    tools = re.search(r"^for tool in ([^;\n]*); do", text, re.M)
    if not packages or not tools:
        raise AssertionError("tools/setup holds no PKGS=( ... ) list or no 'for tool in ...' check")
    names = re.sub(r"#[^\n]*", "", packages.group(1)).split()
    return {name.split(":")[0] for name in names}, tools.group(1).split()


class Setup(unittest.TestCase):
    def test_the_generators_build_program_is_installed_and_checked(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
                f.write("cmake_minimum_required(VERSION 3.20)\nproject(generator NONE)\n")
            build = os.path.join(folder, "build")
            p = subprocess.run([CMAKE, "-S", folder, "-B", build], capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            with open(os.path.join(build, "CMakeCache.txt")) as f:
                cache = f.read()
        found = re.search(r"^CMAKE_MAKE_PROGRAM:[A-Z]+=(.+)$", cache, re.M)
        self.assertTrue(found, "the configured project names no build program")
        program = found.group(1)
        owner = subprocess.run(["dpkg", "-S", program], capture_output=True, text=True)
        self.assertEqual(owner.returncode, 0, owner.stderr)
        package = owner.stdout.split(":")[0]
        packages, tools = setup_lists()
        self.assertIn(package, packages, f"{program} comes from {package}, which tools/setup does not install")
        checked = [t for t in tools if shutil.which(t) and
                   os.path.realpath(shutil.which(t)) == os.path.realpath(program)]
        self.assertTrue(checked, f"tools/setup checks none of {tools} that is {program}")


if __name__ == "__main__":
    toolstest.main()
