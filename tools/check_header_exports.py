#!/usr/bin/env python3
"""Compares a DLL's public header with the export lists the DLL is linked
from: every name of the lists is declared in the header with the DLL's API
macro, and every function the header declares with that macro is in the
lists. A declaration must be stdcall (WINAPI), and its arguments must take
the bytes that the list's Name@N says.

usage: check_header_exports.py <api-macro> <header> <tag> <fragment>...

The fragments are the export lists as cmake/suite.cmake reads them: a line
"Name@N [TAG ...]" (stdcall, N bytes of arguments) or "Name [TAG ...]",
comments after '#' or ';'; a line with tags counts only when it lists tag."""
import re
import sys


def list_names(fragments, tag):
    names = {}
    for path in fragments:
        with open(path, encoding="ascii") as f:
            for line in f:
                line = re.sub(r"[#;].*$", "", line).strip()
                if not line:
                    continue
                words = line.split()
                if len(words) > 1 and tag not in words[1:]:
                    continue
                name, _, size = words[0].partition("@")
                names[name] = int(size) if size else None
    return names


def argument_bytes(params):
    params = params.strip()
    if params in ("", "void"):
        return 0
    total = 0
    for p in params.split(","):
        p = p.strip()
        if "*" in p:
            total += 4
        elif re.match(r"(const\s+)?(double|INT64|UINT64|LONGLONG|ULONGLONG|int64_t|uint64_t)\b", p):
            total += 8
        else:
            total += 4
    return total


def header_declarations(header, macro):
    with open(header, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r"^\s*#(?:[^\n]*\\\n)*[^\n]*", " ", text, flags=re.M)
    decls = {}
    problems = []
    for m in re.finditer(r"\b" + re.escape(macro) + r"\b([^;(]*?)\b(\w+)\s*\(([^)]*)\)\s*;", text):
        before, name, params = m.group(1), m.group(2), m.group(3)
        if not re.search(r"\bWINAPI$", before.strip()):
            problems.append(f"{name} is not declared WINAPI")
        if name in decls:
            problems.append(f"{name} is declared twice")
        decls[name] = argument_bytes(params)
    return decls, problems


def main():
    if len(sys.argv) < 5:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    macro, header, tag = sys.argv[1:4]
    listed = list_names(sys.argv[4:], tag)
    declared, failures = header_declarations(header, macro)
    missing = sorted(set(listed) - set(declared))
    if missing:
        failures.append("exported but not declared: " + ", ".join(missing))
    extra = sorted(set(declared) - set(listed))
    if extra:
        failures.append("declared but not exported: " + ", ".join(extra))
    for name in sorted(set(listed) & set(declared)):
        if listed[name] is not None and listed[name] != declared[name]:
            failures.append(f"{name}: the list says {listed[name]} bytes of arguments, "
                            f"the header's declaration takes {declared[name]}")
    for f in failures:
        print(f"{header}: {f}")
    if not failures:
        print(f"{header}: {len(declared)} functions, each declared and exported as listed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
