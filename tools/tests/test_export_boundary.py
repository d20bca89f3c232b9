#!/usr/bin/env python3
"""tools/check_export_boundary.py on small trees of its own, each with the
list of its libraries as the build writes it, then on the suite's own list
(SUITE_LIBRARIES, set by ctest): which definitions of exports and of the
procedures the system calls it takes for the boundary form and which it
names."""
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

import toolstest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_export_boundary.py")
# What the suite gives: each library's own list, and its procedures (every
# function declared with the system's convention that the library does not
# list, and its threads' functions). A tree that gives fewer has lost some
# from the check.
SUITE_EXPORTS_AT_LEAST = 1025
SUITE_PROCEDURES_AT_LEAST = 49

GUARDED = """
    LIB_API short WINAPI Fn(int a)
    try {
        return (short)a;
    } catch (...) {
        return ExportFailed<short>(-1);
    }
    """
PLAIN = """
    LIB_API short WINAPI Fn(int a)
    {
        return (short)a;
    }
    """


def run(libraries):
    p = subprocess.run([sys.executable, SCRIPT, libraries], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def check(files, libraries=(("lib", "Fn@4", ["lib/lib.cpp"], []),)):
    """Runs the check on a tree of files ({path: text}) whose libraries are
    (name, export list lines, sources, include folders)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(textwrap.dedent(text))
        record = ["root ."]
        for name, exports, sources, includes in libraries:
            with open(os.path.join(root, name + ".def"), "w") as f:
                f.write("LIBRARY %s.dll\nEXPORTS\n" % name)
                f.write("".join("    %s\n" % e for e in exports.split()))
            record += ["library " + name, "def %s.def" % name]
            record += ["source " + s for s in sources]
            record += ["include " + ";".join(includes)] if includes else []
        with open(os.path.join(root, "suite-libraries.txt"), "w") as f:
            f.write("\n".join(record) + "\n")
        return run(os.path.join(root, "suite-libraries.txt"))


class Fixtures(unittest.TestCase):
    def table(self, cases):
        for what, files, code, said, *rest in cases:
            files = files if isinstance(files, dict) else {"lib/lib.cpp": files}
            got, out = check(files, *rest)
            self.assertEqual(got, code, "%s:\n%s" % (what, out))
            for text in [said] if isinstance(said, str) else said:
                self.assertIn(text, out, what)

    def test_forms(self):
        self.table([
            ("guarded", GUARDED, 0, "read 1 exports and 0 procedures"),
            ("void, told first", """
                LIB_API void WINAPI Fn(int)
                try {
                    Work();
                } catch (const std::bad_alloc &) {
                    Tell(NO_MEMORY);
                    ExportFailed();
                } catch (...) {
                    ExportFailed();
                }
                """, 0, ""),
            ("declared, called and defined", """
                LIB_API short WINAPI Fn(int a);
                static int Caller(int a) { if (Fn(a)) { return 1; } return Fn(a) + 1; }
                """ + GUARDED, 0, ""),
            ("a plain body", PLAIN, 1, "lib/lib.cpp:2: Fn: a body outside the boundary"),
            ("a handler of its own answer", """
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (...) {
                    return -1;
                }
                """, 1, "does not answer through ExportFailed at its end"),
            ("no handler of everything", """
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (const std::bad_alloc &) {
                    return ExportFailed<short>(-1);
                }
                """, 1, "a last handler that is not catch (...)"),
            ("a handler that throws on", """
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (...) {
                    ExportFailed<short>(-1);
                    throw;
                }
                """, 1, "a handler catch (...) that throws"),
            ("braces and words in comments and texts", """
                // LIB_API short WINAPI Fn(int a) { unguarded in a comment }
                LIB_API short WINAPI Fn(int a)
                try {
                    const char *s = "} catch (...) { ExportFailed(0); }";
                    return s[a];
                } catch (...) {
                    /* { */ return ExportFailed<short>('}');
                }
                """, 0, ""),
            # The compiler splices the line after a backslash into the
            # comment: this body is plain and its handler is no code.
            ("a // comment continued with a backslash", """
                LIB_API short WINAPI Fn(int a) // guarded once the form is settled \\
                try
                {
                    return (short)a;
                }
                // the handler, for then: \\
                catch (...) { return ExportFailed<short>(-1); }
                """, 1, "lib/lib.cpp:2: Fn: a body outside the boundary"),
            ("a name listed but defined nowhere", "int Other(int);\n", 1,
             "lib: Fn: no definition in the library's sources"),
        ])

    def test_handlers_end_in_the_answer_on_every_way_out(self):
        def handler(body, head="LIB_API short WINAPI Fn(int a)", before=""):
            return before + head + "\ntry {\n    return (short)a;\n} catch (...) {\n" + body + "\n}\n"
        self.table([
            ("a way out before the answer", handler("if (a) return -1;\nreturn ExportFailed<short>(-1);"), 1,
             "a handler catch (...) that has a way out that does not answer through ExportFailed"),
            ("the answer made, then another", handler("ExportFailed<short>(-1);\nreturn -1;"), 1,
             "does not answer through ExportFailed at its end"),
            ("the answer made and not returned", handler("ExportFailed<short>(-1);"), 1,
             "does not answer through ExportFailed at its end"),
            ("a loop of system calls, then the answer",
             handler("for (int i = 0; i < 3; i++) {\n    if (!CloseHandle(h[i])) break;\n}\n"
                     "return ExportFailed<short>(-1);"), 0, ""),
            ("the library's named form", handler("return FailedForWantOfMemory();", before="""
                static short FailedForWantOfMemory() noexcept
                {
                    SetLibError(LIB_NO_MEMORY);
                    return ExportFailed<short>(-1);
                }
                """), 0, ""),
            ("the named form of a function that answers nothing", """
                static void Failed(void) noexcept
                {
                    SetLibError(LIB_NO_MEMORY);
                    ExportFailed();
                }

                LIB_API void WINAPI Fn(int a)
                try {
                    Work(a);
                } catch (...) {
                    Failed();
                }
                """, 0, ""),
            ("a named form that may throw", handler("return FailedForWantOfMemory();", before="""
                static short FailedForWantOfMemory()
                {
                    return ExportFailed<short>(-1);
                }
                """), 1, "does not answer through ExportFailed at its end"),
            ("a named form that answers otherwise", handler("return FailedForWantOfMemory();", before="""
                static short FailedForWantOfMemory() noexcept
                {
                    return -1;
                }
                """), 1, "does not answer through ExportFailed at its end"),
        ])

    def test_handlers_call_nothing_that_can_throw(self):
        def handler(body, before=""):
            return (before + "LIB_API short WINAPI Fn(int a)\ntry {\n    return (short)a;\n} catch (...) {\n"
                    + body + "\n    return ExportFailed<short>(-1);\n}\n")
        self.table([
            ("the system's functions", handler("SetLastError(0);\nDefWindowProcA(w, 0, 0, 0);"), 0, ""),
            ("functions declared noexcept", handler("Tidy();\ng_state.Reset();\nlib::Forget();", """
                void Tidy() noexcept;
                struct StateSt { void Reset() noexcept; };
                namespace lib { void Forget() noexcept; }
                """), 0, ""),
            ("the suite's exports", {"lib/lib.cpp": handler("Other(a);"), "lib/other.cpp": GUARDED.replace("Fn(", "Other(")},
             0, "read 2 exports", (("lib", "Fn@4 Other@4", ["lib/lib.cpp", "lib/other.cpp"], []),)),
            ("a function that may throw", handler("Tidy();", "void Tidy();\n"), 1,
             "a handler catch (...) that calls Tidy, which is not declared noexcept"),
            ("one of its declarations without noexcept", handler("Tidy();", "void Tidy() noexcept;\nvoid Tidy();\n"), 1,
             "calls Tidy, which is not declared noexcept"),
            ("a member that may throw", handler("g_names.clear();"), 1,
             "calls clear, a member the library does not declare noexcept"),
            ("the standard library", handler("Tell(std::to_string(a).c_str());"), 1,
             "calls std::to_string, which can throw"),
            ("an object made", handler('std::string text = "no memory";\nTell(text.c_str());'), 1,
             "makes an object of class std::string"),
            ("an allocation", handler("Tell(new char[16]);"), 1, "allocates (new)"),
            ("an allocation that cannot throw", handler("Keep(new (std::nothrow) char[16]);"), 0, ""),
            ("noexcept on a condition", handler("Tidy();", "void Tidy() noexcept(sizeof(void *) == 8);\n"), 1,
             "calls Tidy, which is not declared noexcept"),
            # The name of another library's export is that export only where
            # the library does not define a function of its own so named.
            ("a function of its own named as another library's export", {
                "one/lib.cpp": handler("Tidy();", "static void Tidy()\n{\n    Forget();\n}\n\n"),
                "two/lib.cpp": GUARDED.replace("Fn(", "Tidy(")}, 1,
             "one/lib.cpp:6: Fn: a handler catch (...) that calls Tidy, which is not declared noexcept",
             (("one", "Fn@4", ["one/lib.cpp"], []), ("two", "Tidy@4", ["two/lib.cpp"], []))),
            # What is called is not always a function by that name.
            ("a call through a pointer to a function", handler("s_report(a);", "static void (*s_report)(int);\n"), 1,
             "calls s_report, a variable, which may hold a function that throws"),
            # A call through what an expression gives: a pointer written
            # with its *, an element of an array, what a call answers.
            ("a call through a pointer to a function with its *", handler(
                "(*s_report)(a);", "static void (*s_report)(int);\n"), 1,
             "calls through (*s_report), which may hold a function that throws"),
            ("a call through an element of an array", handler(
                "s_reports[a](a);", "static void (*s_reports[2])(int);\n"), 1,
             "calls through s_reports[a], which may hold a function that throws"),
            ("a call of what a call answers", handler(
                "Finder(a)(a);", "typedef void (*ReportFn)(int);\nReportFn Finder(int) noexcept;\n"), 1,
             "calls through Finder(a), which may hold a function that throws"),
            ("casts and conditions before parentheses", handler(
                "if (a) (void)SetLastError((DWORD)(a));\nTell((const char *)(g_text), (int)(a));",
                "void Tell(const char *, int) noexcept;\n"), 0, ""),
            ("a call through a std::function", handler(
                "g_tell(a);", "#include <functional>\nstatic std::function<void(int)> g_tell;\n"), 1,
             "calls g_tell, a variable, which may hold a function that throws"),
            ("an object of a class of the tree made for the call", handler(
                'Tell(Text("no memory"));', "struct Text { Text(const char *); };\nvoid Tell(const Text &) noexcept;\n"),
             1, "makes an object of class Text, whose making can throw"),
            ("an object made with braces", handler(
                'Tell(Text{"no memory"});', "struct Text { Text(const char *); };\nvoid Tell(const Text &) noexcept;\n"),
             1, "makes an object of class Text, whose making can throw"),
            ("an object of the standard library made with braces", handler(
                'Tell(std::string{"no memory"});', "void Tell(const std::string &) noexcept;\n"), 1,
             "makes an object of class std::string, whose making can throw"),
            ("a type of the standard library in a cast", handler(
                'Tell(static_cast<std::string>("no memory"));', "void Tell(const std::string &) noexcept;\n"), 1,
             "uses std::string, which can throw"),
            ("a function of a namespace the library does not declare", handler("fs::remove(g_path);"), 1,
             "calls fs::remove, which the library's sources do not declare"),
            ("a call with parentheses among its template's arguments", handler(
                "Tidy<sizeof(int)>(a);", "template <int N> void Tidy(int);\n"), 1,
             "calls Tidy, which is not declared noexcept"),
        ])
        # A function of the tree that the library's sources do not declare
        # (declared in a header no source of it includes) is not known
        # never to throw.
        got, out = check({"lib/lib.cpp": handler("Tidy();"), "other/tidy.h": "void Tidy();\n"})
        self.assertEqual(got, 1, out)
        self.assertIn("calls Tidy, which the library's sources do not declare", out)
        got, out = check({"lib/lib.cpp": '#include "tidy.h"\n' + handler("Tidy();"),
                          "other/tidy.h": "void Tidy() noexcept;\n"},
                         (("lib", "Fn@4", ["lib/lib.cpp"], ["other"]),))
        self.assertEqual(got, 0, out)
        # Nor is a macro of the tree that the check does not expand there,
        # whatever it stands for.
        got, out = check({"lib/lib.cpp": handler("TELL(a);"), "other/tell.h": "#define TELL(a) throw a\n"})
        self.assertEqual(got, 1, out)
        self.assertIn("calls TELL, a macro that the library's sources do not define where it is called", out)

    def test_aliases_and_macros(self):
        boundary_h = """
            #define GUARDED_EXPORT(type, name, params, failed, body) \\
                LIB_API type WINAPI name params try body catch (...) { return ExportFailed<type>(failed); }
            """
        self.table([
            ("an alias holds the function it names", """
                LIB_API short WINAPI FnImpl(int a)
                {
                    return (short)a;
                }
                """ + GUARDED, 1, "lib/lib.cpp:2: FnImpl: a body outside the boundary",
             (("lib", "Fn@4=FnImpl@4", ["lib/lib.cpp"], []),)),
            ("an alias of a guarded function", GUARDED.replace("Fn(", "FnImpl("), 0, "",
             (("lib", "Fn@4=FnImpl@4", ["lib/lib.cpp"], []),)),
            ("an alias of nothing", GUARDED, 1, "lib: Fn (FnImpl): no definition in the library's sources",
             (("lib", "Fn@4=FnImpl@4", ["lib/lib.cpp"], []),)),
            ("a macro that is the form, from an included header", {
                "lib/lib.cpp": '#include "boundary.h"\n\nGUARDED_EXPORT(short, Fn, (int a), -1, { return (short)a; })\n',
                "lib/boundary.h": boundary_h}, 0, ""),
            ("a macro that makes a plain definition", """
                #define PLAIN_EXPORT(name) LIB_API short WINAPI name(int a) { return (short)a; }

                PLAIN_EXPORT(Fn)
                """, 1, "lib/lib.cpp:4: Fn: a body outside the boundary (no function-try-block) "
                        "(made by the macro PLAIN_EXPORT)"),
            ("a body opened by a macro", """
                #define EXPORT_BODY(expr) { return expr; }
                LIB_API short WINAPI Fn(int a) EXPORT_BODY((short)a)
                """, 1, "lib/lib.cpp:3: Fn: a body outside the boundary (no function-try-block)"),
            ("a handler that throws through a macro", """
                #define GIVE_UP throw
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (...) {
                    ExportFailed<short>(-1);
                    GIVE_UP;
                }
                """, 1, "a handler catch (...) that throws"),
            # A word no source of the library defines can make anything.
            ("a body opened by a word the check cannot read", """
                #if LIB_OLD_FORM
                LIB_API short WINAPI Fn(int a)
                try {
                    return (short)a;
                } catch (...) {
                    return ExportFailed<short>(-1);
                }
                #else
                LIB_API short WINAPI Fn(int a) LIB_FAST_BODY
                {
                    return (short)a;
                }
                #endif
                """, 1, "lib/lib.cpp:10: Fn: a body opened by a macro word that no source of the library "
                        "defines (LIB_FAST_BODY)"),
        ])

    def test_each_library_holds_its_own_definitions(self):
        two = (("one", "Fn@4", ["one/draw.cpp"], []), ("two", "Fn@4", ["two/draw.cpp"], []))
        self.table([
            # Two renderers list the same name: each definition is held.
            ("one guarded, one plain", {"one/draw.cpp": GUARDED, "two/draw.cpp": PLAIN}, 1,
             ["two/draw.cpp:2: Fn: a body outside the boundary"], two),
            ("both guarded", {"one/draw.cpp": GUARDED, "two/draw.cpp": GUARDED}, 0,
             "read 2 exports and 0 procedures", two),
            # A definition of the name in another library is not this one's.
            ("defined in another library only", {"one/draw.cpp": GUARDED, "two/draw.cpp": "int Other(int);\n"}, 1,
             "two: Fn: no definition in the library's sources", two),
            # A source the build does not compile into the library (a test's
            # stand-in, a file left over) is not read.
            ("a plain stand-in beside it", {"lib/lib.cpp": GUARDED, "lib/tests/stub.cpp": PLAIN,
                                            "lib/old.cpp": PLAIN}, 0, ""),
            # A source the build lists that is not there is not read as one
            # with nothing to hold.
            ("a listed source that is not there", {"lib/lib.cpp": GUARDED}, 1,
             "lib: its source lib/gone.cpp is not there", (("lib", "Fn@4", ["lib/lib.cpp", "lib/gone.cpp"], []),)),
            # A header its sources include is read with them.
            ("a header it includes", {"lib/lib.cpp": '#include "draw.h"\n', "lib/draw.h": PLAIN}, 1,
             "lib/draw.h:2: Fn: a body outside the boundary"),
        ])

    def test_procedures(self):
        window = """
            static LRESULT CALLBACK ListProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
            {
                return msg == WM_PAINT ? Paint(wnd) : DefWindowProcA(wnd, msg, wp, lp);
            }
            """
        guarded_window = """
            static LRESULT CALLBACK ListProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
            try {
                return msg == WM_PAINT ? Paint(wnd) : DefWindowProcA(wnd, msg, wp, lp);
            } catch (...) {
                return ExportFailed<LRESULT>(DefWindowProcA(wnd, msg, wp, lp));
            }
            """
        worker = """
            static unsigned Worker(void *param)
            {
                return Work(param);
            }

            LIB_API HANDLE WINAPI Fn(void *param)
            try {
                return (HANDLE)_beginthreadex(nullptr, 0, Worker, param, 0, nullptr);
            } catch (...) {
                return ExportFailed<HANDLE>(nullptr);
            }
            """
        self.table([
            ("a plain window procedure", GUARDED + window, 1,
             ["lib/lib.cpp:9: ListProc: a body outside the boundary", "read 1 exports and 1 procedures"]),
            ("a guarded window procedure", GUARDED + guarded_window, 0, "read 1 exports and 1 procedures"),
            ("a procedure whose handler may throw", "void Repaint(HWND wnd);\n" + GUARDED + guarded_window.replace(
                "return ExportFailed", "Repaint(wnd);\n    return ExportFailed"), 1,
             "ListProc: a handler catch (...) that calls Repaint"),
            ("a thread started on a plain function", worker, 1,
             ["lib/lib.cpp:2: Worker: a body outside the boundary", "read 1 exports and 1 procedures"]),
            ("a guarded thread function", worker.replace("{\n                return Work(param);\n            }",
                                                         "try {\n                return Work(param);\n"
                                                         "            } catch (...) {\n"
                                                         "                return ExportFailed<unsigned>(1);\n"
                                                         "            }"), 0, ""),
            # The loader's entry point, and an export of the system's
            # convention held as an export.
            ("DllMain and a procedure exported", GUARDED.replace("Fn(int a)", "Fn(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)")
             .replace("short WINAPI", "short CALLBACK").replace("(short)a", "(short)msg") + """
                BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
                {
                    return TRUE;
                }
                """, 0, "read 1 exports and 0 procedures", (("lib", "Fn@16", ["lib/lib.cpp"], []),)),
            # Another library's export of the same name is held in that
            # library; this one's procedure is not exported and is held here.
            ("a procedure named as another library's export",
             {"one/lib.cpp": GUARDED + window, "two/lib.cpp": GUARDED + guarded_window},
             1, ["one/lib.cpp:9: ListProc: a body outside the boundary", "read 3 exports and 1 procedures"],
             (("one", "Fn@4", ["one/lib.cpp"], []), ("two", "Fn@4 ListProc@16", ["two/lib.cpp"], []))),
            # The convention of a function's first declaration holds for its
            # definition too.
            ("declared with the convention, defined without it", GUARDED + """
                static LRESULT CALLBACK EditProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

                static LRESULT EditProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
                {
                    return DefWindowProcA(wnd, msg, wp, lp);
                }
                """, 1, ["lib/lib.cpp:11: EditProc: a body outside the boundary", "read 1 exports and 1 procedures"]),
            ("a procedure of a class, defined outside it", GUARDED + window.replace(
                "static LRESULT CALLBACK ListProc", "LRESULT CALLBACK Grid::ListProc"), 1,
             ["lib/lib.cpp:9: ListProc: a body outside the boundary", "read 1 exports and 1 procedures"]),
            ("a timer-queue callback of the system's NTAPI", GUARDED + """
                static VOID NTAPI OnTimer(PVOID param, BOOLEAN fired)
                {
                    Tick(param);
                }
                """, 1, ["lib/lib.cpp:9: OnTimer: a body outside the boundary", "read 1 exports and 1 procedures"]),
            ("a thread started through std::thread", worker.replace(
                "(HANDLE)_beginthreadex(nullptr, 0, Worker, param, 0, nullptr)",
                "(std::thread(Worker, param).detach(), nullptr)"), 1,
             ["lib/lib.cpp:2: Worker: a body outside the boundary", "read 1 exports and 1 procedures"]),
            ("a thread started through a named std::thread", worker.replace(
                "return (HANDLE)_beginthreadex(nullptr, 0, Worker, param, 0, nullptr);",
                "std::thread worker{&Worker, param};\n    worker.detach();\n    return nullptr;"), 1,
             ["lib/lib.cpp:2: Worker: a body outside the boundary", "read 1 exports and 1 procedures"]),
            ("a thread started on a function of another source", {
                "lib/lib.cpp": "unsigned Worker(void *param);\n" + GUARDED.replace(
                    "return (short)a;", "return (short)_beginthreadex(nullptr, 0, Worker, nullptr, 0, nullptr);"),
                "lib/worker.cpp": "unsigned Worker(void *param)\n{\n    return Work(param);\n}\n"}, 1,
             ["lib/worker.cpp:1: Worker: a body outside the boundary", "read 1 exports and 1 procedures"],
             (("lib", "Fn@4", ["lib/lib.cpp", "lib/worker.cpp"], []),)),
            # A thread started on what no definition of the library names
            # cannot be held.
            ("a thread started on a lambda", GUARDED.replace("return (short)a;",
                                                             "std::thread([a] { Work(a); }).detach();\n    return 0;"),
             1, "lib/lib.cpp:4: a thread started on something other than a function of the library"),
            ("a thread started on a function the library does not define", GUARDED.replace(
                "return (short)a;", "return (short)(INT_PTR)CreateThread(nullptr, 0, start, nullptr, 0, nullptr);"),
             1, "lib/lib.cpp:4: start: a thread started on a function that the library's sources do not define"),
        ])


class Suite(unittest.TestCase):
    def test_every_export_and_procedure_of_the_suite_has_the_form(self):
        libraries = os.environ.get("SUITE_LIBRARIES")
        self.assertTrue(libraries, "ctest names the build's list of its libraries (SUITE_LIBRARIES)")
        got, out = run(libraries)
        self.assertEqual(got, 0, out)
        read = re.search(r"read (\d+) exports and (\d+) procedures", out)
        self.assertTrue(read, out)
        self.assertGreaterEqual(int(read.group(1)), SUITE_EXPORTS_AT_LEAST, out)
        self.assertGreaterEqual(int(read.group(2)), SUITE_PROCEDURES_AT_LEAST, out)


if __name__ == "__main__":
    toolstest.main()
