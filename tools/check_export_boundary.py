#!/usr/bin/env python3
"""Holds every library of the suite to the one boundary form of
include/exportboundary.h, library by library:

- each name of the library's export list (its .def, made from its .exports
  fragments) is defined in the sources the build compiles for that library,
  and that definition is one function-try-block whose last handler is
  catch (...); an alias line (Foo@4=Bar@4) holds the function it names, Bar;
- every handler of it ends in a return of ExportFailed(...) (in a function
  that answers nothing, ExportFailed() may stand alone), or of the
  library's named form of it: a noexcept function whose own body ends so;
  no other way out leaves the handler, nothing in it throws, and it calls
  only functions that cannot throw: those declared noexcept, the exports of
  the suite's libraries (held to this same form) that the library does not
  define itself, and functions that no source of the suite declares (the
  system's and the C runtime's, which are C); noexcept on a condition is
  not taken for noexcept, and a call through a variable (a pointer to a
  function, a std::function), an object made for the call (Text(...),
  Text{...}), a function of a namespace that the library does not declare,
  a macro of the tree that is not expanded there, and any use of std:: but
  std::nothrow are named;
- the procedures the system calls in the library are held to the same
  form: every function of its sources declared with the system's calling
  convention (CALLBACK, WINAPI, APIENTRY, NTAPI, __stdcall: window, dialog,
  hook and timer procedures) that its own list does not name, however its
  name is qualified, and every function it starts a thread on
  (CreateThread, _beginthread(ex), std::thread, std::jthread, std::async),
  but the loader's entry point DllMain. A thread started on anything else
  (a lambda, a variable's value), or on a function that the library's
  sources do not define, is named.

The macros of the library's sources and of the headers they include are
expanded first: a definition that a macro makes, or a body that a macro
word opens, passes when what the macro makes has the form; a word that no
source of the library defines cannot be read, and a body it opens is named.

    check_export_boundary.py LIBRARIES

LIBRARIES is the list the build writes of its libraries (suite-libraries.txt
in the build folder), a block for each:

    library NAME
    def PATH            its export list
    source PATH         a source compiled into it (one line each)
    include DIR[;DIR]   where its sources' quoted includes are found
    root PATH           the top of the source tree (once, anywhere)

Relative paths are taken from the list's folder. Each fault is named with
its file and line (or its library, for a name with no definition, a missing
export list or a listed source that is not there); the exit
code is 1 then, 0 when every export and procedure has the form. The count of
exports (a library's list entries) and of procedures read is printed either
way."""
import collections
import os
import re
import sys

from deflist import def_names

HEADERS = (".h", ".hpp")
SOURCES = (".c", ".cpp", ".cc", ".cxx") + HEADERS
# Folders of the tree whose sources no library is built from.
LEFT_OUT = {"tests", "bench", "examples", ".git"}
# Words that may stand between a function's parameters and its body.
AFTER_PARAMETERS = {"noexcept", "const", "override", "final"}
# The system's calling conventions: a function declared with one that the
# library does not export is a procedure the system calls.
CONVENTIONS = {"CALLBACK", "WINAPI", "APIENTRY", "NTAPI", "__stdcall", "PASCAL"}
# Calls that start a thread on a function: the argument that names it.
THREAD_STARTS = {"CreateThread": 2, "_beginthreadex": 2, "_beginthread": 0}
# The standard library's threads, made on their first argument (std::async's
# second after a launch policy): std::thread(f, ...), std::thread t{f, ...}.
STD_THREADS = re.compile(r"\bstd\s*::\s*(thread|jthread|async)\b\s*(?:[A-Za-z_]\w*\s*)?(?=[({])")
# The loader's entry point is no procedure of the system's dispatch.
NOT_PROCEDURES = {"DllMain"}
# Words followed by a parenthesis that are no calls.
NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_cast",
             "reinterpret_cast", "const_cast", "noexcept", "catch", "defined", "__typeof__", "typeof",
             "__builtin_expect", "static_assert", "_Static_assert", "__declspec", "__attribute__"}
# Types of which a handler may make a local: no constructor runs.
PLAIN_TYPES = {"int", "unsigned", "signed", "char", "short", "long", "bool", "float", "double", "size_t",
               "const", "volatile", "struct", "enum"}
# Words after which a name with parameters is a call, not a declaration.
NOT_LEADS = {"return", "else", "do", "case", "throw", "new", "delete", "goto"}
# Words after which a name is no variable declared.
NOT_TYPES = NOT_LEADS | {"co_return", "co_yield", "co_await", "sizeof", "namespace", "using", "class", "struct",
                         "union", "enum", "public", "private", "protected", "operator", "template", "typename",
                         "break", "continue", "default"}
IDENT = re.compile(r"\b[A-Za-z_]\w*")
# What a declaration of a function says: whether it is noexcept, whether it
# is the definition (a body follows), whether the system's convention is
# named before it.
Declared = collections.namedtuple("Declared", "noexcept body convention")


# ---- reading sources ----

SPECIAL = re.compile(r"//|/\*|[\"']")


def blank_comments_and_literals(text):
    """(code, plain): the text with comments, strings and character literals
    turned into spaces in code, comments alone in plain (new lines kept in
    both, so that positions and line numbers stay). A // comment goes on
    over a line that ends in a backslash, as the compiler splices it."""
    code, plain = [], []
    i, n = 0, len(text)
    while i < n:
        m = SPECIAL.search(text, i)
        if not m:
            code.append(text[i:])
            plain.append(text[i:])
            break
        code.append(text[i:m.start()])
        plain.append(text[i:m.start()])
        i, c = m.start(), m.group(0)
        kept = False
        if c == "//":
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0:
                    j = n
                    break
                k = j - 1
                if k >= 0 and text[k] == "\r":
                    k -= 1
                if k >= i + 2 and text[k] == "\\":
                    j += 1
                    continue
                break
        elif c == "/*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        else:
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            kept = True
        blank = re.sub(r"[^\n]", " ", text[i:j])
        code.append(blank)
        plain.append(text[i:j] if kept else blank)
        i = j
    return "".join(code), "".join(plain)


class Source:
    """One file read: its code (comments, literals and preprocessor lines
    blanked), its macros and the headers it includes."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8", errors="replace") as f:
            code, plain = blank_comments_and_literals(f.read())
        self.macros = {}
        self.includes = []
        chars = list(code)
        pos = 0
        for line in code.split("\n"):
            start, pos = pos, pos + len(line) + 1
            if not line.lstrip().startswith("#"):
                continue
            # The directive with its continued lines.
            end = start + len(line)
            while end < len(code) and plain[start:end].rstrip().endswith("\\"):
                nl = code.find("\n", end + 1)
                end = len(code) if nl < 0 else nl
            directive = re.sub(r"\\\s*\n", " ", plain[start:end]).strip()
            self.read_directive(directive[1:].strip())
            for k in range(start, end):
                if chars[k] != "\n":
                    chars[k] = " "
        self.code = "".join(chars)
        self.words = set(IDENT.findall(self.code))

    def read_directive(self, d):
        m = re.match(r'include\s*"([^"]+)"', d)
        if m:
            self.includes.append(m.group(1))
            return
        m = re.match(r"define\s+([A-Za-z_]\w*)(\(([^)]*)\))?\s*(.*)$", d, re.S)
        if m:
            params = None
            if m.group(2) is not None:
                params = [p.strip() for p in m.group(3).split(",") if p.strip()]
            body = blank_comments_and_literals(m.group(4))[0].strip()
            self.macros[m.group(1)] = (params, body)


class Reader:
    """Every file read once, and its code expanded once for each set of
    the macros it names."""

    def __init__(self):
        self.files = {}
        self.expansions = {}

    def source(self, path):
        path = os.path.normpath(path)
        if path not in self.files:
            self.files[path] = Source(path)
        return self.files[path]

    def expanded(self, src, macros):
        """(text, spans, declarations) of src's code expanded with those of
        macros that it names."""
        used = tuple(sorted((k, repr(macros[k])) for k in src.words if k in macros))
        key = (src.path, used)
        if key not in self.expansions:
            text, spans = expand(src.code, macros) if used else (src.code, [])
            self.expansions[key] = (text, spans, declarations(text))
        return self.expansions[key]


# ---- brackets and words ----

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
    m = IDENT.match(text, i)
    return (m.group(0), m.end()) if m else ("", i)


def split_arguments(text):
    """The arguments of a parenthesised list (without its parentheses),
    split at the commas outside inner brackets."""
    args, depth, start = [], 0, 0
    for k, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:k])
            start = k + 1
    args.append(text[start:])
    return [a.strip() for a in args] if text.strip() else []


# ---- macros ----

def substitute(params, body, args):
    """A function-like macro's body with its arguments put in."""
    values = dict(zip(params, args))
    if params and params[-1] == "...":
        values["__VA_ARGS__"] = ", ".join(args[len(params) - 1:])
    body = re.sub(r"\s*##\s*", "\x01", body)
    body = re.sub(r"#\s*([A-Za-z_]\w*)", lambda m: " " if m.group(1) in values else m.group(0), body)
    body = IDENT.sub(lambda m: values.get(m.group(0), m.group(0)), body)
    return body.replace("\x01", "")


def expand(code, macros, active=frozenset(), depth=0):
    """(text, spans): code with every macro of macros replaced by what it
    makes, the new lines of each replaced use kept after it, and the span
    and name of each top-level replacement."""
    out, spans = [], []
    i, n, length = 0, len(code), 0
    for m in IDENT.finditer(code):
        name = m.group(0)
        if m.start() < i or name not in macros or name in active:
            continue
        params, body = macros[name]
        end = m.end()
        if params is not None:
            p = skip_space(code, end)
            if p >= n or code[p] != "(":
                continue
            q = matching(code, p)
            if q < 0:
                continue
            made = substitute(params, body, split_arguments(code[p + 1:q - 1]))
            end = q
        else:
            made = body
        if depth < 16:
            made = expand(made, macros, active | {name}, depth + 1)[0]
        piece = code[i:m.start()]
        out.append(piece)
        length += len(piece)
        made = " " + made + " " + "\n" * code.count("\n", m.start(), end)
        spans.append((length, length + len(made), name))
        out.append(made)
        length += len(made)
        i = end
    out.append(code[i:])
    return "".join(out), spans


# ---- definitions ----

def before_name(text, start):
    """The words and signs of the declaration that ends at start (from the
    previous statement's end)."""
    k = start
    while k > 0 and text[k - 1] not in ";{}":
        k -= 1
    return text[k:start]


def definition_kind(text, end):
    """What follows the parameters that end at end: ("body", i) for a body
    at i ({ or try), ("word", word) for a body opened by a word the check
    cannot read, or (None, None) for a declaration or a call."""
    i = skip_space(text, end)
    word, j = word_at(text, i)
    while word in AFTER_PARAMETERS:
        i = skip_space(text, j)
        if word == "noexcept" and i < len(text) and text[i] == "(":
            i = skip_space(text, matching(text, i))
        word, j = word_at(text, i)
    if (i < len(text) and text[i] == "{") or word == "try":
        return "body", i
    if word:
        # A word, with arguments perhaps, and then a body.
        k = skip_space(text, j)
        if k < len(text) and text[k] == "(":
            k = matching(text, k)
            k = skip_space(text, k) if k > 0 else len(text)
        after, _ = word_at(text, k)
        if (k < len(text) and text[k] == "{") or after == "try":
            return "word", word
    return None, None


def last_sign(text, start):
    """The text's last sign before start that is not a space, and its index
    (-1 at the start)."""
    k = start - 1
    while k >= 0 and text[k].isspace():
        k -= 1
    return k


def definitions(text, take):
    """(name, start, end, kind, at) for each definition in text of a
    function that take(name, start) accepts: the name followed by its
    parameters and then a body, not a declaration or a call; end is just
    past the parameter list (definition_kind gives kind and at)."""
    for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", text):
        name = m.group(1)
        if name in NOT_CALLS or not take(name, m.start()):
            continue
        # A call as an operand ends in ')' before a brace of its statement;
        # a definition stands at the start of a declaration (after the
        # classes of a qualified name, Grid::CellProc).
        k = before_qualifiers(text, m.start())
        if k >= 0 and text[k] in "=(,!&|?:+-/<>%^~[.":
            continue
        lead = re.search(r"[A-Za-z_]\w*$", text[max(0, k - 15):k + 1])
        if lead and lead.group(0) in NOT_LEADS:
            continue
        start = m.end() - 1
        end = matching(text, start)
        if end < 0:
            continue
        kind, at = definition_kind(text, end)
        if kind:
            yield name, m.start(), end, kind, at


def before_qualifiers(text, start):
    """The index of the last sign before the name at start and the classes
    or namespaces that qualify it (Grid:: of Grid::CellProc, or a leading
    ::), -1 at the start."""
    k = last_sign(text, start)
    while k >= 1 and text[k - 1:k + 1] == "::":
        q = re.search(r"[A-Za-z_]\w*\s*::$", text[max(0, k - 80):k + 1])
        k = last_sign(text, k + 1 - (len(q.group(0)) if q else 2))
    return k


def thread_starts(text):
    """(started, unread): {name: where} of the functions text starts threads
    on, and the places where a thread is started on something else (a
    lambda, a variable's value) that no definition can be held for."""
    started, unread = {}, []
    starts = [(m.end() - 1, THREAD_STARTS[m.group(1)], m.start())
              for m in re.finditer(r"\b(%s)\s*\(" % "|".join(THREAD_STARTS), text)]
    starts += [(m.end(), 0, m.start()) for m in STD_THREADS.finditer(text)]
    for p, k, at in starts:
        q = matching(text, p)
        if q < 0:
            continue
        args = split_arguments(text[p + 1:q - 1])
        if text[at:p].rstrip().endswith("async") and args and re.search(r"\blaunch\b", args[0]):
            k += 1
        if k >= len(args):
            continue
        # A function's name, perhaps qualified, its address taken or cast.
        named = re.fullmatch(r"(?:\([^()]*\)|(?:static|reinterpret)_cast\s*<[^<>]*>\s*\(|&|\s)*"
                             r"((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*)\s*\)?\s*", args[k])
        if named:
            started.setdefault(IDENT.findall(named.group(1))[-1], at)
        else:
            unread.append(at)
    return started, unread


def procedure_definitions(text, exports, procedures):
    """The definitions in text of the procedures the system calls: the
    functions of procedures (those declared with the system's calling
    convention, those threads are started on) and those defined with the
    convention, that are not exports."""
    def take(name, start):
        if name in exports or name in NOT_PROCEDURES:
            return False
        return name in procedures or bool(set(IDENT.findall(before_name(text, start))) & CONVENTIONS)
    return definitions(text, take)


def declarations(text):
    """{name: [Declared, ...]} of the functions text declares or defines:
    a name after a type (a word, *, & or >, a qualified name's class
    between) with its parameters, followed by a body or the end of a
    declaration."""
    found = {}
    for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", text):
        name = m.group(1)
        if name in NOT_CALLS:
            continue
        # Back over the classes of a qualified name and a destructor's ~.
        b = last_sign(text, m.start())
        while b >= 1 and text[b - 1:b + 1] == "::":
            q = re.search(r"[A-Za-z_]\w*\s*::$", text[max(0, b - 80):b + 1])
            if not q:
                break
            b = last_sign(text, b + 1 - len(q.group(0)))
        if b >= 0 and text[b] == "~":
            b = last_sign(text, b)
        if b < 0:
            continue
        if text[b] not in "*&>":
            lead = re.search(r"[A-Za-z_]\w*$", text[max(0, b - 40):b + 1])
            if not lead or lead.group(0) in NOT_LEADS:
                continue
        start = m.end() - 1
        end = matching(text, start)
        if end < 0:
            continue
        i = skip_space(text, end)
        word, j = word_at(text, i)
        noexcept = False
        while word in AFTER_PARAMETERS:
            if word == "noexcept":
                # noexcept alone or noexcept(true); a condition may be false.
                k = skip_space(text, j)
                noexcept = k >= len(text) or text[k] != "(" or re.match(r"\(\s*true\s*\)", text[k:k + 16]) is not None
            i = skip_space(text, j)
            if word == "noexcept" and i < len(text) and text[i] == "(":
                i = skip_space(text, matching(text, i))
            word, j = word_at(text, i)
        if i < len(text) and (text[i] in ";{=:" or word == "try"):
            convention = bool(set(IDENT.findall(before_name(text, m.start()))) & CONVENTIONS)
            found.setdefault(name, []).append(Declared(noexcept, text[i] == "{" or word == "try", convention))
    return found


# ---- the form ----

class Library:
    def __init__(self, name):
        self.name = name
        self.deffile = None
        self.sources = []
        self.includes = []


class Texts:
    """The sources of one library and the headers they include, expanded
    with the library's macros."""

    def __init__(self, reader, library):
        self.files = []
        seen = set()
        queue = [os.path.normpath(p) for p in library.sources]
        while queue:
            path = queue.pop(0)
            if path in seen or not os.path.isfile(path):
                continue
            seen.add(path)
            src = reader.source(path)
            self.files.append(src)
            for inc in src.includes:
                for folder in [os.path.dirname(path)] + library.includes:
                    candidate = os.path.normpath(os.path.join(folder, inc))
                    if os.path.isfile(candidate):
                        queue.append(candidate)
                        break
        self.macros = {}
        for src in self.files:
            self.macros.update(src.macros)
        self.expanded = {}
        # {name: [noexcept?, ...]} of every declaration of a function, the
        # functions the library defines, and the procedures: the functions
        # declared with the system's convention and those threads are
        # started on ({name: (source, where)}), with the places where a
        # thread is started on something else.
        self.declared = {}
        self.defined = set()
        self.conventional = set()
        self.started = {}
        self.unread_starts = []
        # The names its sources declare as types and as variables, and
        # those of its own list (check sets them).
        self.types, self.variables = set(), set()
        self.own = set()
        for src in self.files:
            text, spans, declared = reader.expanded(src, self.macros)
            self.expanded[src.path] = (text, spans)
            types, variables = other_declarations(text)
            self.types |= types
            self.variables |= variables
            for name, found in declared.items():
                self.declared.setdefault(name, []).extend(d.noexcept for d in found)
                if any(d.body for d in found):
                    self.defined.add(name)
                if any(d.convention for d in found):
                    self.conventional.add(name)
            started, unread = thread_starts(text)
            for name, at in started.items():
                self.started.setdefault(name, (src, at))
            self.unread_starts += [(src, at) for at in unread]


class Checker:
    """Judges definitions against the form."""

    def __init__(self, reader, root, export_names):
        self.reader = reader
        # Every name of every library's list: their definitions are held
        # to the form, so a handler may call any of them that its own
        # library does not define otherwise.
        self.export_names = export_names
        self.tree = None
        self.root = root

    def names_of_tree(self):
        """What the sources of the tree (outside tests and builds) declare:
        {"function": names, "type": names, "variable": names, "macro":
        names}. A name called in a handler that none of them is the
        system's."""
        if self.tree is None:
            self.tree = {"function": set(), "type": set(), "variable": set(), "macro": set()}
            if self.root:
                for folder, dirs, files in os.walk(self.root):
                    dirs[:] = sorted(d for d in dirs if d not in LEFT_OUT and not d.startswith("build"))
                    for f in sorted(files):
                        if f.endswith(SOURCES):
                            src = self.reader.source(os.path.join(folder, f))
                            self.tree["function"].update(declarations(src.code))
                            types, variables = other_declarations(src.code)
                            self.tree["type"] |= types
                            self.tree["variable"] |= variables
                            self.tree["macro"].update(src.macros)
        return self.tree

    def cannot_throw(self, texts, name, lead, qualifier):
        """None when a call of name cannot throw, else why it can. lead is
        what stands before the name (., -> or ::), qualifier the classes
        or namespaces before a ::."""
        if name == "ExportFailed" or name in texts.own:
            return None
        if name in self.export_names and name not in texts.defined and not qualifier:
            return None
        flags = texts.declared.get(name)
        if flags:
            return None if all(flags) else "%s, which is not declared noexcept" % name
        if lead in (".", "->"):
            return "%s, a member the library does not declare noexcept" % name
        if qualifier:
            return "%s::%s, which the library's sources do not declare" % (qualifier, name)
        tree = self.names_of_tree()
        if name in tree["function"]:
            return "%s, which the library's sources do not declare" % name
        if name in tree["macro"] or name in texts.macros:
            return "%s, a macro that the library's sources do not define where it is called" % name
        if name in tree["type"] or name in texts.types:
            return None if plain_type(name) else "an object of class %s" % name
        if name in tree["variable"] or name in texts.variables:
            return "%s, a variable, which may hold a function that throws" % name
        return None

    def named_form(self, texts, name, depth):
        """Whether name is the library's named form of ExportFailed: a
        noexcept function whose body answers through ExportFailed."""
        flags = texts.declared.get(name)
        if not flags or not all(flags) or depth > 4:
            return False
        for text, _ in texts.expanded.values():
            for _, start, end, kind, at in definitions(text, lambda n, _: n == name):
                if kind != "body" or text[at] != "{":
                    continue
                close = matching(text, at)
                void = returns_nothing(before_name(text, start))
                if close > 0 and self.handler_fault(texts, text[at + 1:close - 1], void, depth + 1) is None:
                    return True
        return False

    def handler_fault(self, texts, body, void, depth=0):
        """None when a handler's body (between its braces) has the form,
        else what it has instead."""
        if re.search(r"\bthrow\b", body):
            return "throws"
        stripped = body.rstrip()
        if not stripped.endswith(";"):
            return "does not answer through ExportFailed at its end"
        # The last statement, from the end back to the previous one.
        k, paren = len(stripped) - 1, 0
        while k > 0:
            c = stripped[k - 1]
            if c in ")]":
                paren += 1
            elif c in "([":
                paren -= 1
            elif paren == 0 and c in ";{}":
                break
            k -= 1
        last, rest = stripped[k:-1].strip(), stripped[:k]
        m = re.match(r"(return\s+)?([A-Za-z_]\w*)\s*(<[^;]*?>)?\s*\(", last)
        answered = False
        if m and (m.group(1) or void):
            p = last.index("(", m.end() - 1)
            if matching(last, p) == len(last):
                answered = m.group(2) == "ExportFailed" or self.named_form(texts, m.group(2), depth)
        if not answered:
            return "does not answer through ExportFailed at its end"
        if re.search(r"\b(return|goto|co_return)\b", rest):
            return "has a way out that does not answer through ExportFailed"
        new = re.search(r"\bnew\b(?!\s*\(\s*(std\s*::\s*)?nothrow\s*\))", body)
        if new:
            return "allocates (new)"
        for m in re.finditer(r"(?:^|[;{}])\s*((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*)(\s*<[^;]*?>\s*|\s+|(?=\s*[*&]))"
                             r"\s*([*&]*)\s*[A-Za-z_]\w*\s*[=({;\[]", body):
            kind, pointer = re.sub(r"\s", "", m.group(1)), m.group(3)
            if kind in ("return", "else", "do", "case", "goto", "delete") or pointer:
                continue
            if plain_type(kind):
                continue
            return "makes an object of class %s, whose making can throw" % kind
        # An object made with braces, Text{"..."}.
        for m in re.finditer(r"((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*)\s*(<[^;{}]*>)?\s*\{", body):
            kind = re.sub(r"\s", "", m.group(1))
            if kind in ("else", "do", "try", "return", "mutable", "noexcept") or plain_type(kind):
                continue
            return "makes an object of class %s, whose making can throw" % kind
        for lead, qualifier, name in calls(body):
            if name in NOT_CALLS:
                continue
            if re.match(r"std\b", qualifier):
                return "calls %s::%s, which can throw" % (qualifier, name)
            why = self.cannot_throw(texts, name, lead, qualifier)
            if why and why.startswith("an object"):
                return "makes %s, whose making can throw" % why
            if why:
                return "calls %s" % why
        used = re.search(r"\bstd\s*::\s*(?!nothrow\b)([A-Za-z_]\w*)", body)
        if used:
            return "uses std::%s, which can throw" % used.group(1)
        return None

    def fault(self, texts, text, start, end, kind, at):
        """None when the definition whose parameters end at end has the
        boundary form, else what it has instead."""
        if kind == "word":
            return "a body opened by a macro word that no source of the library defines (%s)" % at
        i = at
        if text[i] == "{":
            return "a body outside the boundary (no function-try-block)"
        _, j = word_at(text, i)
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
            close = matching(text, b)
            if close < 0:
                return "a handler that does not end"
            handlers.append((" ".join(text[p + 1:q - 1].split()), text[b + 1:close - 1]))
            i = close
        if not handlers:
            return "a try with no handler"
        if handlers[-1][0] != "...":
            return "a last handler that is not catch (...)"
        void = returns_nothing(before_name(text, start))
        for what, body in handlers:
            why = self.handler_fault(texts, body, void)
            if why:
                return "a handler catch (%s) that %s" % (what, why)
        return None


def plain_type(kind):
    """Whether an object of type kind is made without a constructor that
    can throw: a built-in type, a type of the system's (upper case) or a
    C type (..._t)."""
    return kind in PLAIN_TYPES or re.fullmatch(r"[A-Z][A-Z0-9_]*", kind) is not None or kind.endswith("_t")


def template_end(text, i):
    """The index just past the > that closes the < at i when what they hold
    can be a template's arguments (no statement's end, no condition), or -1."""
    depth = 0
    for k in range(i, len(text)):
        c = text[k]
        if c in "<([":
            depth += 1
        elif c in ">)]":
            depth -= 1
            if depth == 0:
                return k + 1 if c == ">" else -1
            if depth < 0:
                return -1
        elif c in ";{}?" or text.startswith(("&&", "||"), k):
            return -1
    return -1


def calls(body):
    """(lead, qualifier, name) of every call in body: lead is ., -> or ::
    before the name (or ""), qualifier the classes or namespaces before
    a :: (std, lib::detail; "" for a name of the global namespace)."""
    for m in IDENT.finditer(body):
        j = skip_space(body, m.end())
        if j < len(body) and body[j] == "<":
            j = template_end(body, j)
            if j < 0:
                continue
            j = skip_space(body, j)
        if j >= len(body) or body[j] != "(":
            continue
        before = body[:m.start()].rstrip()
        lead = next((s for s in (".", "->", "::") if before.endswith(s)), "")
        qualifier = ""
        if lead == "::":
            q = re.search(r"((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*)\s*::$", before)
            qualifier = re.sub(r"\s", "", q.group(1)) if q else ""
        yield lead, qualifier, m.group(0)


def other_declarations(text):
    """(types, variables): the names text declares as types (classes,
    structures, enumerations, typedef and using names) and as variables
    (objects, pointers to functions, parameters), which a call of that
    name does not call a function by it."""
    types, variables = set(), set()
    for m in re.finditer(r"\b(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:[A-Za-z_]\w*\s+)*?"
                         r"([A-Za-z_]\w*)\s*(?:final\s*)?[:{;]", text):
        types.add(m.group(1))
    for m in re.finditer(r"\btypedef\b[^;{}]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*;"
                         r"|\busing\s+([A-Za-z_]\w*)\s*="
                         r"|\}\s*\*?\s*([A-Za-z_]\w*)\s*(?=[,;])", text):
        types.add(m.group(m.lastindex))
    # A pointer to a function: (*name)(, (CALLBACK *name)(, (Cls::*name)(.
    for m in re.finditer(r"\(\s*(?:[A-Za-z_]\w*\b\s*(?:::\s*)?)*\*\s*(?:const\s+)?([A-Za-z_]\w*)\s*\)\s*\(", text):
        variables.add(m.group(1))
    # An object or a parameter: a name after a type, before =, ;, {, [, ,
    # or ).
    for m in re.finditer(r"(?:\b([A-Za-z_]\w*)|[>*&])\s*[*&]*\s*\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*"
                         r"(?:=(?!=)|[;{,)])", text):
        if m.group(1) not in NOT_TYPES:
            variables.add(m.group(2))
    return types, variables


def returns_nothing(signature):
    """Whether a function whose declaration before its name is signature
    returns void."""
    return re.search(r"\bvoid\b(?![\s\w]*\*)", signature) is not None


def through_macro(spans, start):
    for a, b, name in spans:
        if a <= start < b:
            return " (made by the macro %s)" % name
    return ""


def read_libraries(path):
    """([Library, ...], root) from the build's list."""
    here = os.path.dirname(os.path.abspath(path))
    libraries, root = [], None

    def at(p):
        return os.path.normpath(os.path.join(here, p))

    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition(" ")
            value = value.strip()
            if key == "root":
                root = at(value)
            elif key == "library":
                libraries.append(Library(value))
            elif not libraries:
                raise ValueError("%s: %s before the first library" % (path, key))
            elif key == "def":
                libraries[-1].deffile = at(value)
            elif key == "source":
                libraries[-1].sources.append(at(value))
            elif key == "include":
                libraries[-1].includes.extend(at(v) for v in value.split(";") if v)
    return libraries, root


def check(path):
    """(faults, exports read, procedures read)."""
    libraries, root = read_libraries(path)
    reader = Reader()
    faults = []
    lists = {}
    for lib in libraries:
        if not lib.deffile or not os.path.isfile(lib.deffile):
            faults.append("%s: its export list is not there (%s)" % (lib.name, lib.deffile))
            lists[lib.name] = []
        else:
            lists[lib.name] = def_names(lib.deffile)
    checker = Checker(reader, root, {d for names in lists.values() for _, d in names})
    told = set()
    exports = 0
    procedures = set()

    def tell(src, text, spans, start, name, why):
        line = text.count("\n", 0, start) + 1
        where = os.path.relpath(src.path, root) if root else src.path
        fault = "%s:%d: %s: %s%s" % (where, line, name, why, through_macro(spans, start))
        if fault not in told:
            told.add(fault)
            faults.append(fault)

    for lib in libraries:
        for path in lib.sources:
            if not os.path.isfile(path):
                where = os.path.relpath(path, root) if root else path
                faults.append("%s: its source %s is not there" % (lib.name, where))
        texts = Texts(reader, lib)
        wanted = {}
        for exported, defined in lists[lib.name]:
            wanted.setdefault(defined, exported)
        texts.own = set(wanted)
        exports += len(lists[lib.name])
        found = set()
        # Another library's export of the same name is held there; a
        # function of this library that is not in its own list is one of
        # its procedures when it is one.
        called = texts.conventional | set(texts.started)
        for src in texts.files:
            text, spans = texts.expanded[src.path]
            for name, start, end, kind, at in definitions(text, lambda n, _: n in wanted):
                found.add(name)
                why = checker.fault(texts, text, start, end, kind, at)
                if why:
                    tell(src, text, spans, start, name, why)
            for name, start, end, kind, at in procedure_definitions(text, wanted, called):
                found.add(name)
                procedures.add((src.path, name))
                why = checker.fault(texts, text, start, end, kind, at)
                if why:
                    tell(src, text, spans, start, name, why)
        for defined in sorted(set(wanted) - found):
            exported = wanted[defined]
            shown = exported if exported == defined else "%s (%s)" % (exported, defined)
            faults.append("%s: %s: no definition in the library's sources" % (lib.name, shown))
        for name, (src, at) in sorted(texts.started.items()):
            if name not in found:
                text, spans = texts.expanded[src.path]
                tell(src, text, spans, at, name,
                     "a thread started on a function that the library's sources do not define")
        for src, at in texts.unread_starts:
            text, spans = texts.expanded[src.path]
            line = text.count("\n", 0, at) + 1
            where = os.path.relpath(src.path, root) if root else src.path
            fault = "%s:%d: a thread started on something other than a function of the library" % (where, line)
            if fault not in told:
                told.add(fault)
                faults.append(fault)
    return faults, exports, len(procedures)


def main():
    if len(sys.argv) != 2:
        print("usage: check_export_boundary.py LIBRARIES", file=sys.stderr)
        return 2
    faults, exports, procedures = check(sys.argv[1])
    for f in faults:
        print(f)
    print("read %d exports and %d procedures" % (exports, procedures))
    if faults:
        print("%d of them are not held to the boundary form (include/exportboundary.h)" % len(faults))
        return 1
    print("every one has the boundary form")
    return 0


if __name__ == "__main__":
    sys.exit(main())
