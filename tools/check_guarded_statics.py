#!/usr/bin/env python3
"""Holds the suite's libraries to tables that need no set-up on first use:
no DLL may carry the C++ runtime's once-guard (___cxa_guard_acquire). Each
library links its runtime statically, and a function-local static with a
dynamic initialiser is set up under that guard the first time it is
reached; the guard takes memory with calloc and writes through it unchecked,
so a failed allocation there ends the host where no handler can catch it.
The guard is linked into a DLL exactly when some object of it sets up such
a static. A variable of each thread (thread_local) is alike: the runtime
takes its memory the first time a thread reaches it and ends the process
when it cannot have it; each such variable of the library's own code is a
symbol ___emutls_v.NAME. The runtime keeps one of its own, for the
exceptions a thread throws, which is no variable of the library's code.
The runtime's scanf is alike as well: it takes memory with malloc for every
number it reads and writes through it unchecked; it is linked into a DLL
exactly when its reader (___mingw_sformat, ___mingw_swformat for the wide
forms) is.

    check_guarded_statics.py [--nm TOOL] DLL...

reads the symbol table of each DLL with TOOL, an nm or an objdump (default
i686-w64-mingw32-nm, else i686-w64-mingw32-objdump) and names every DLL
that has the guard, variables of each thread of its own or the runtime's
scanf.
It fails as well, naming the cause, when no tool can be run, when a DLL is
not there, or when a DLL has no symbol table to tell by. Exit code 0 when
every DLL is free of all three, 1 otherwise, 2 for a wrong command line."""
import argparse
import os
import re
import shutil
import subprocess
import sys

GUARD = "___cxa_guard_acquire"
THREAD_VARIABLE = "___emutls_v."
# The runtime's own variable of each thread (its exceptions under way).
RUNTIME_THREAD_VARIABLES = {THREAD_VARIABLE + "_ZZN12_GLOBAL__N_110get_globalEvE6global"}
# The runtime's scanf readers (narrow and wide).
SCANF_READERS = ("___mingw_sformat", "___mingw_swformat")
DEFAULT_NM = "i686-w64-mingw32-nm"
DEFAULT_OBJDUMP = "i686-w64-mingw32-objdump"


def symbol_lister(tool):
    """The command that prints a DLL's symbols, one a line with the name
    last, or None when no tool is there."""
    for t in [tool] if tool else [DEFAULT_NM, DEFAULT_OBJDUMP]:
        path = shutil.which(t)
        if path:
            return [path, "-t"] if "objdump" in os.path.basename(t) else [path]
    return None


def symbols(lister, dll):
    """The symbol names of dll, or an error text."""
    p = subprocess.run(lister + [dll], capture_output=True, text=True, errors="replace")
    if p.returncode != 0:
        said = p.stderr.strip().splitlines()
        return "the symbol table cannot be read: " + (said[0] if said else "exit code %d" % p.returncode)
    names = set()
    for line in p.stdout.splitlines():
        fields = line.split()
        if fields:
            names.add(fields[-1])
    if not names - {"SYMBOL", "TABLE:"} or re.search(r"no symbols", p.stderr + p.stdout):
        return "no symbol table to tell by"
    return names


def check(lister, dlls):
    faults = []
    for dll in dlls:
        name = os.path.basename(dll)
        if not os.path.isfile(dll):
            faults.append("%s: not there (%s)" % (name, dll))
            continue
        found = symbols(lister, dll)
        if isinstance(found, str):
            faults.append("%s: %s" % (name, found))
        else:
            if GUARD in found:
                faults.append("%s: sets up function-local statics under the runtime's once-guard (%s)" % (name, GUARD))
            readers = [r for r in SCANF_READERS if r in found]
            if readers:
                faults.append("%s: reads numbers with the runtime's scanf, which writes through memory it did "
                              "not get (%s)" % (name, ", ".join(readers)))
            own = sorted(n for n in found if n.startswith(THREAD_VARIABLE) and n not in RUNTIME_THREAD_VARIABLES)
            if own:
                faults.append("%s: keeps variables of each thread, set up on a thread's first use (%s)"
                              % (name, ", ".join(n[len(THREAD_VARIABLE):] for n in own)))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nm", help="the tool that lists a DLL's symbols: an nm, or an objdump (run with -t)")
    parser.add_argument("dlls", nargs="+", metavar="DLL")
    args = parser.parse_args()
    lister = symbol_lister(args.nm)
    if lister is None:
        print("no tool to read symbol tables: %s" % (args.nm or DEFAULT_NM + " or " + DEFAULT_OBJDUMP))
        return 1
    faults = check(lister, args.dlls)
    for f in faults:
        print(f)
    if faults:
        named = len({f.split(":", 1)[0] for f in faults})
        print("%d of the %d libraries cannot be held free of set-up on first use" % (named, len(args.dlls)))
        return 1
    print("none of the %d libraries carries the once-guard, variables of each thread or the runtime's scanf"
          % len(args.dlls))
    return 0


if __name__ == "__main__":
    sys.exit(main())
