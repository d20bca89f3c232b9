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


    def test_every_program_it_calls_is_installed_by_it_or_on_every_system(self):
        """A program tools/setup calls (a word in a command's place) comes
        from a package it installs or from one every Debian system has
        (essential, or of required priority): a minimal machine lacks the
        rest, and a call of one that is missing fails unseen where its
        answer is a condition."""
        with open(SETUP) as f:
            text = re.sub(r"(?m)(^|\s)#.*$", r"\1", f.read())
        words = set(re.findall(r"(?m)(?:^|[|;&(!]|\$\(|\b(?:then|do|if|else|elif|while|until)\b)\s*([a-z][\w.+-]*)",
                               text))
        packages, _ = setup_lists()
        missing = []
        for word in sorted(words):
            kind = subprocess.run(["bash", "-c", "type -t " + word], capture_output=True, text=True).stdout.strip()
            path = shutil.which(word)
            if kind != "file" or not path:
                continue
            # A file no package owns (an alternative, one of a merged /usr)
            # is passed over.
            owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
            if owner.returncode != 0:
                continue
            package = owner.stdout.split(":")[0]
            fields = subprocess.run(["dpkg-query", "-W", "-f=${Essential} ${Priority}", package],
                                    capture_output=True, text=True).stdout.split()
            if package in packages or fields[:1] == ["yes"] or fields[1:2] == ["required"]:
                continue
            missing.append(f"{word} ({package})")
        self.assertEqual(missing, [], "tools/setup calls programs of packages a minimal machine lacks")

if __name__ == "__main__":
    toolstest.main()
