#!/usr/bin/env python3
"""Holds every export of the suite's libraries to the one boundary form of
include/exportboundary.h: the definition of each name listed in a .exports
file is a function-try-block whose last handler is catch (...) and whose
every handler answers through ExportFailed and throws nothing on.

    check_export_boundary.py ROOT

reads every .exports list under ROOT and every C and C++ source, leaving out
the folders of tests, benchmarks, examples and builds (their stand-in
libraries are no deliverables). A name with no definition, or a definition
of another shape, is named with its file and line; the exit code is 1 then,
0 when every export has the form."""
import os
import re
import sys

LEFT_OUT = {"tests", "bench", "examples", ".git"}
SOURCES = (".cpp", ".c", ".h")


def walk(root, suffixes):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in LEFT_OUT and not d.startswith("build"))
        for f in sorted(files):
            if f.endswith(suffixes):
                yield os.path.join(folder, f)


def export_names(root):
    """{name: [list file, ...]} of every .exports list under root."""
    names = {}
    for path in walk(root, (".exports",)):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = re.sub(r"[#;].*$", "", line).strip()
                if line:
                    names.setdefault(line.split()[0].split("@")[0], []).append(path)
    return names


def blank_comments_and_literals(text):
    """The text with comments, strings and character literals turned into
    spaces (new lines kept), so that positions and line numbers stay."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
        else:
            out.append(c)
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", text[i:j]))
        i = j
    return "".join(out)


def skip_space(text, i):
    while i < len(text) and text[i].isspace():
        i += 1
    return i


def matching(text, i):
    """The index just past the bracket that closes the one at i, or -1."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    stack = [pairs[text[i]]]
    i += 1
    while i < len(text) and stack:
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ")}]":
            if c != stack.pop():
                return -1
        i += 1
    return i if not stack else -1


def word_at(text, i):
    m = re.compile(r"[A-Za-z_]\w*").match(text, i)
    return (m.group(0), m.end()) if m else ("", i)


def boundary_fault(text, i):
    """None when the function body that starts at i (just past its
    parameters) has the boundary form, else what it has instead."""
    i = skip_space(text, i)
    word, j = word_at(text, i)
    while word in ("noexcept", "const"):
        i = skip_space(text, j)
        word, j = word_at(text, i)
    if word != "try":
        return "a body outside the boundary (no function-try-block)"
    i = skip_space(text, j)
    if i >= len(text) or text[i] != "{":
        return "a try with no block"
    i = matching(text, i)
    handlers = []
    while i > 0:
        k = skip_space(text, i)
        word, j = word_at(text, k)
        if word != "catch":
            break
        p = skip_space(text, j)
        if p >= len(text) or text[p] != "(":
            return "a catch with no parameter"
        q = matching(text, p)
        b = skip_space(text, q)
        if q < 0 or b >= len(text) or text[b] != "{":
            return "a catch with no block"
        end = matching(text, b)
        if end < 0:
            return "a handler that does not end"
        handlers.append((text[p + 1:q - 1].strip(), text[b:end]))
        i = end
    if not handlers:
        return "a try with no handler"
    if handlers[-1][0] != "...":
        return "a last handler that is not catch (...)"
    for what, body in handlers:
        if not re.search(r"\bExportFailed\b", body):
            return "a handler catch (%s) that does not answer through ExportFailed" % what
        if re.search(r"\bthrow\b", body):
            return "a handler catch (%s) that throws" % what
    return None


def definitions(text, names):
    """(name, start, end) for each definition in text (blanked) of a name
    of names: the name followed by its parameters and then a body (a brace,
    try, noexcept or const), not a declaration or a call; end is just past
    the parameter list."""
    for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", text):
        name = m.group(1)
        if name not in names:
            continue
        start = m.end() - 1
        end = matching(text, start)
        if end < 0:
            continue
        k = skip_space(text, end)
        word, _ = word_at(text, k)
        if (k < len(text) and text[k] == "{") or word in ("try", "noexcept", "const"):
            # A call as an operand of an if or a while ends in ')' before
            # its brace; a definition stands at the start of a statement.
            before = text[:m.start()].rstrip()
            if before and before[-1] in "=(,!&|?:+-/<>%^~[":
                continue
            yield name, m.start(), end


def check(root):
    names = export_names(root)
    texts = {}
    for path in walk(root, SOURCES):
        with open(path, encoding="utf-8", errors="replace") as f:
            texts[path] = blank_comments_and_literals(f.read())
    faults = []
    found = set()
    for path, text in sorted(texts.items()):
        for name, start, end in definitions(text, names):
            found.add(name)
            fault = boundary_fault(text, end)
            if fault:
                line = text.count("\n", 0, start) + 1
                faults.append("%s:%d: %s: %s" % (os.path.relpath(path, root), line, name, fault))
    for name in sorted(set(names) - found):
        lists = ", ".join(os.path.relpath(p, root) for p in names[name])
        faults.append("%s: %s: no definition found" % (lists, name))
    return faults, len(names)


def main():
    if len(sys.argv) != 2:
        print("usage: check_export_boundary.py ROOT", file=sys.stderr)
        return 2
    faults, count = check(sys.argv[1])
    for f in faults:
        print(f)
    if faults:
        print("%d of the exports are not held to the boundary form (include/exportboundary.h)" % len(faults))
        return 1
    print("every one of the %d exports has the boundary form" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
