# Helpers shared by every module of the suite.

# Export lists are kept as fragments, one per family of functions, so that a
# family and its export names live side by side. A fragment line is
#     Name@N [TAG ...]        stdcall export taking N bytes of arguments
#     Name   [TAG ...]        cdecl export
# and a line with tags goes only into the builds whose tag it lists.
function(suite_write_def out_def library tag)
    set(text "LIBRARY ${library}\nEXPORTS\n")
    foreach(fragment ${ARGN})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fragment})
        file(STRINGS ${fragment} lines)
        foreach(line ${lines})
            string(REGEX REPLACE "[#;].*$" "" line "${line}")
            string(STRIP "${line}" line)
            if(line STREQUAL "")
                continue()
            endif()
            string(REGEX REPLACE "[ \t]+" ";" words "${line}")
            list(POP_FRONT words name)
            list(LENGTH words ntags)
            if(ntags EQUAL 0 OR tag IN_LIST words)
                string(APPEND text "    ${name}\n")
            endif()
        endforeach()
    endforeach()
    file(GENERATE OUTPUT ${out_def} CONTENT "${text}")
endfunction()

# A DLL whose exports are undecorated (stdcall names without @N), with an
# import library that still maps the decorated references of C callers. The
# build keeps every DLL it makes, with its export list, for the checks of
# cmake/libraries.cmake.
function(suite_add_dll target output_name def)
    add_library(${target} SHARED ${ARGN})
    set_property(GLOBAL APPEND PROPERTY SUITE_DLL_TARGETS ${target})
    set_target_properties(${target} PROPERTIES SUITE_EXPORT_LIST ${def})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name})
    target_link_options(${target} PRIVATE -Wl,--kill-at ${def})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${output_name}.dll
                --output-lib $<TARGET_LINKER_FILE:${target}> --kill-at
        VERBATIM)
endfunction()

# A resource-only DLL (dialogs, menus, strings, icons) with a few exports.
function(suite_add_res_dll target output_name def)
    suite_add_dll(${target} ${output_name} ${def} ${ARGN})
endfunction()

# A resource library: the code part of util/res (who it is, its default
# language), the utility library's resource ids, plus the .rc fragments
# given. TAG (TQ, ZS) names the library build whose ids it uses.
function(suite_add_res_library target name tag)
    set(common ${CMAKE_SOURCE_DIR}/util/res)
    set(fragments ${ARGN})
    set(dirs)
    foreach(f ${fragments})
        get_filename_component(d ${f} DIRECTORY)
        list(APPEND dirs ${d})
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    set(rc "#pragma code_page(65001)\n#include <windows.h>\n#include <commctrl.h>\n")
    string(APPEND rc "#include \"${common}/resids.h\"\n")
    foreach(f ${fragments})
        string(APPEND rc "#include \"${f}\"\n")
    endforeach()
    set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_all.rc)
    file(GENERATE OUTPUT ${rc_file} CONTENT "${rc}")
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    suite_write_def(${def} ${name}.dll ${tag} ${common}/resdll.exports)
    suite_add_res_dll(${target} ${name} ${def} ${common}/resdll.cpp ${rc_file})
    set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${fragments}")
    target_compile_definitions(${target} PRIVATE UTIL_BUILD_${tag}LIB)
    target_include_directories(${target} PRIVATE ${common} ${dirs} ${CMAKE_SOURCE_DIR}/include)
endfunction()

# The labeller side's resource library QvRes is made of the utility
# library's scripts and the fragments every labeller module (render-lb/,
# engine/, driver/, histlist/) adds here, from its own CMakeLists.txt:
#     suite_add_qvres_fragments(${CMAKE_CURRENT_SOURCE_DIR}/res/engine.rc)
# The top level builds QvRes after every module has been added.
function(suite_add_qvres_fragments)
    foreach(f ${ARGN})
        get_filename_component(f ${f} ABSOLUTE)
        set_property(GLOBAL APPEND PROPERTY SUITE_QVRES_FRAGMENTS ${f})
    endforeach()
endfunction()

# One GoogleTest program of a module. Each program gets a folder of its own:
# the suite's libraries look for their settings file beside the host program,
# and test programs that run side by side must not share one.
#
# Every test suite of the program (the first name of TEST, TEST_F, TEST_P and
# TYPED_TEST, read from the program's files when CMake configures) is a ctest
# entry of its own, named program.Suite, that runs only that suite: a hang
# fails that entry at its time-out and names it. A suite whose every test is
# DISABLED_ (run only as a child by another test) has no entry. TIMEOUT
# (seconds, default 300) is each entry's limit; SUITE_TIMEOUTS lists
# Suite=seconds for suites that need another. APART lists Name=filter for
# tests that need something the run may not have (a database server): they
# run in an entry of their own, program.Name, and no other entry runs them,
# so that their skip is not hidden among the passes of their suite; a suite
# whose every test runs apart (one row a server) is named in APART_SUITES and
# gets no entry of its own, which would run nothing. When the
# files use a test macro in a form the scan cannot read (a test whose suite
# and name do not follow its macro's parenthesis), the tests of no entry run
# in one more, program.Others. The entries of one program never run side by
# side; LOCKS are further RESOURCE_LOCKs that they hold; SERIAL runs each
# entry with no other test beside it.
#
# The program's files are its sources of C and C++ (headers listed among
# them too) and the headers they include that stand beside a source of the
# program or in testsupport/, or (by a quoted name) beside the file that
# includes them; other headers, the libraries' and the system's, are not
# read. They are read as the build compiles them: DEFINES lists NAME=value
# for the switches the files test in #if lines (IS_QVLIB=1), and what a
# switch leaves out of the program (a test, a string, an #include) is not
# read. An #if on anything else, #ifdef and #ifndef count as taken either
# way. A test is written with GoogleTest's macros, or with a macro the
# files define (#define SWEEP_TEST(suite, name) TEST(suite, name)) that
# hands its first two parameters on to one of them, or to another such
# macro, as the suite and the name, and makes no other test; or that
# stands for one of them by its name (#define CASE_TEST TEST_F): the check
# reads its tests as those of the macro it hands them to. A macro the
# files define that makes tests in any other way (a suite of its own, a
# name put together, a test besides) fails the configuration, which names
# it, and so does a macro used as a test is (at the start of a line, a
# suite and a name, then a body) that no file of the program defines.
#
# A test that no entry runs is an error when CMake configures, which names
# it: a DISABLED_ test that is no child, and a row of a suite in
# APART_SUITES that no APART filter takes (the patterns after a filter's
# - leave tests out, as GoogleTest reads them). The rows are read from the array
# that the suite's INSTANTIATE_TEST_SUITE_P hands to testing::ValuesIn, one
# a pair of braces, each named by the first text of its braces, as a
# generator returning info.param.name does, or by its index without a
# generator; an array with a row not written so (made by a macro or a
# function, a value without braces), or with none, is one whose rows cannot
# be read, which fails the configuration too. A child is one whose full name,
# Suite.DISABLED_Name, or whose suite's pattern, Suite.*, stands in the
# part of a filter that runs tests, where --gtest_also_run_disabled_tests
# goes with it: after a quote or = and the filter's earlier patterns, before
# any - (what follows a - is left out). It counts in a string of the
# program's files, outside their comments and what the build leaves out,
# when a string of the files holds the flag (testsupport/childtest.h, which
# starts a program's children, holds it); or in a file of STARTERS, such as
# a script that runs the program, that holds the flag itself. A filter put
# together of strings is read string by string. A change to a file read or
# a starter configures again.
#
# An entry in which any test skipped, or that found no test to run, ends
# with SUITE_SKIPPED_CODE (testsupport/main.cpp), and ctest reports it
# skipped, not passed.
set(SUITE_SKIPPED_CODE 77)

# The value that a list of NAME=value pairs gives name (the last pair of
# that name), or nothing.
function(suite_value_of pairs name out)
    set(value "")
    foreach(pair ${pairs})
        if(pair MATCHES "^${name}=(.*)$")
            set(value "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The value of a preprocessor condition made of the switches in DEFINES
# (NAME=value), numbers, !, &&, || and parentheses: 1 or 0, or ? for any
# other condition.
function(suite_condition_value condition defines out)
    string(REGEX REPLACE "/[/*].*$" "" condition "${condition}")
    if(NOT condition MATCHES "^[A-Za-z0-9_ \t!&|()]+$")
        set(${out} "?" PARENT_SCOPE)
        return()
    endif()
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*|[0-9]+|&&|\\|\\||!|\\(|\\)" tokens "${condition}")
    set(words)
    foreach(t ${tokens})
        if(t STREQUAL "&&")
            list(APPEND words AND)
        elseif(t STREQUAL "||")
            list(APPEND words OR)
        elseif(t STREQUAL "!")
            list(APPEND words NOT)
        elseif(t STREQUAL "(" OR t STREQUAL ")")
            list(APPEND words ${t})
        else()
            # A number as it stands, a switch by its value in DEFINES.
            set(value ${t})
            if(NOT t MATCHES "^[0-9]+$")
                suite_value_of("${defines}" ${t} value)
                if(NOT value MATCHES "^[0-9]+$")
                    set(${out} "?" PARENT_SCOPE)
                    return()
                endif()
            endif()
            if(value EQUAL 0)
                list(APPEND words 0)
            else()
                list(APPEND words 1)
            endif()
        endif()
    endforeach()
    if(${words})
        set(${out} 1 PARENT_SCOPE)
    else()
        set(${out} 0 PARENT_SCOPE)
    endif()
endfunction()

# The text of a source without escaped backslashes and quotes, which open
# or close no string.
function(suite_plain_text path out)
    file(READ ${path} text)
    string(REPLACE "\\\\" "" text "${text}")
    string(REPLACE "\\\"" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The tokens of C or C++ text that stand outside its comments: its string
# literals, each in its quotes (semicolons and brackets in them made commas
# and parentheses, which would cut the list), and the matches of the
# regular expression extra, if one is given.
function(suite_code_tokens text extra out)
    # A quote as a character opens no string.
    string(REPLACE "'\"'" "" text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    # Each token is matched whole from where it starts, the first to start
    # winning: a string, a line's comment, a block comment to its */ (what
    # stands in it, // or a quote, opens nothing), or a /* that none closes,
    # which ends the code.
    set(re "\"[^\"\n]*\"|//[^\n]*|/\\*[^*]*\\*+([^*/][^*]*\\*+)*/|/\\*")
    if(extra)
        string(APPEND re "|${extra}")
    endif()
    string(REGEX MATCHALL "${re}" tokens "${text}")
    set(kept)
    foreach(t IN LISTS tokens)
        if(t STREQUAL "/*")
            break()
        elseif(NOT t MATCHES "^/[/*]")
            list(APPEND kept "${t}")
        endif()
    endforeach()
    set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# The string literals of C or C++ text that stand outside its comments,
# each in its quotes, one a line.
function(suite_text_strings text out)
    suite_code_tokens("${text}" "" tokens)
    set(strings "")
    foreach(t IN LISTS tokens)
        string(APPEND strings "${t}\n")
    endforeach()
    set(${out} "${strings}" PARENT_SCOPE)
endfunction()

# The characters that would cut a CMake list (a backslash before a
# semicolon, a semicolon, brackets), each with a stand-in (the control
# character of its number) while a text is taken line by line.
set(SUITE_LIST_CUTTER_1 "\\")
set(SUITE_LIST_CUTTER_2 ";")
set(SUITE_LIST_CUTTER_3 "[")
set(SUITE_LIST_CUTTER_4 "]")

# The text with the stand-ins in place of the characters, or (back) the
# characters in place of the stand-ins.
function(suite_stand_ins text back out)
    foreach(i 1 2 3 4)
        string(ASCII ${i} stand_in)
        if(back)
            string(REPLACE "${stand_in}" "${SUITE_LIST_CUTTER_${i}}" text "${text}")
        else()
            string(REPLACE "${SUITE_LIST_CUTTER_${i}}" "${stand_in}" text "${text}")
        endif()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The lines of a text as a list, each whole (see above).
function(suite_text_lines text out)
    suite_stand_ins("${text}" FALSE text)
    string(REPLACE "\n" ";" lines "${text}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The text of lines that suite_text_lines gave.
function(suite_lines_text lines out)
    list(JOIN lines "\n" text)
    suite_stand_ins("${text}" TRUE text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The text of a C or C++ file (suite_plain_text) as the build compiles it
# with the switches of DEFINES (NAME=value): the lines of the #if blocks
# that leave the file out made empty, and the lines of the directives that
# open and close blocks too. A block on a condition of anything else
# (suite_condition_value), #ifdef and #ifndef count as taken, and so do the
# branches that follow them. Each file is read once a configuration.
function(suite_compiled_text path defines out)
    string(MD5 key "${path};${defines}")
    get_property(kept GLOBAL PROPERTY SUITE_COMPILED_${key} SET)
    if(kept)
        get_property(text GLOBAL PROPERTY SUITE_COMPILED_${key})
        set(${out} "${text}" PARENT_SCOPE)
        return()
    endif()
    suite_plain_text(${path} text)
    set(directive "^[ \t]*#[ \t]*(ifdef|ifndef|if|elif|else|endif)([^A-Za-z0-9_].*)?$")
    if("\n${text}" MATCHES "\n[ \t]*#[ \t]*if")
        suite_text_lines("${text}" lines)
        # The open blocks, innermost last, each as branch:taken, either
        # being 1, 0 or ? (unknown); a line counts unless a block's branch
        # is 0.
        set(blocks)
        set(out_of_build FALSE)
        set(compiled)
        # A directive that goes on over lines (a backslash at the end of
        # each but its last, its stand-in here) is read whole at its last.
        string(ASCII 1 backslash)
        set(goes_on "${backslash}[ \t]*$")
        set(directive_so_far "")
        foreach(line IN LISTS lines)
            if(NOT directive_so_far STREQUAL "")
                list(APPEND compiled "")
                string(REGEX REPLACE "${goes_on}" " " directive_so_far "${directive_so_far}")
                string(APPEND directive_so_far "${line}")
                if(line MATCHES "${goes_on}")
                    continue()
                endif()
                set(line "${directive_so_far}")
                set(directive_so_far "")
            elseif(NOT line MATCHES "${directive}")
                if(out_of_build)
                    list(APPEND compiled "")
                else()
                    list(APPEND compiled "${line}")
                endif()
                continue()
            else()
                list(APPEND compiled "")
                if(line MATCHES "${goes_on}")
                    set(directive_so_far "${line}")
                    continue()
                endif()
            endif()
            # (Matched again for its parts.)
            string(REGEX MATCH "${directive}" matched "${line}")
            set(kind ${CMAKE_MATCH_1})
            set(condition "${CMAKE_MATCH_2}")
            if(kind STREQUAL "if")
                suite_condition_value("${condition}" "${defines}" v)
                list(APPEND blocks "${v}:${v}")
            elseif(kind STREQUAL "ifdef" OR kind STREQUAL "ifndef")
                list(APPEND blocks "?:?")
            elseif(blocks)
                list(POP_BACK blocks top)
                string(REPLACE ":" ";" top "${top}")
                list(GET top 1 taken)
                if(kind STREQUAL "elif")
                    if(taken STREQUAL "1")
                        list(APPEND blocks "0:1")
                    else()
                        suite_condition_value("${condition}" "${defines}" v)
                        if(taken STREQUAL "0")
                            list(APPEND blocks "${v}:${v}")
                        elseif(v STREQUAL "0")
                            list(APPEND blocks "0:?")
                        elseif(v STREQUAL "1")
                            # Taken when no earlier branch was: some branch
                            # is, and those after it are left out.
                            list(APPEND blocks "?:1")
                        else()
                            list(APPEND blocks "?:?")
                        endif()
                    endif()
                elseif(kind STREQUAL "else")
                    if(taken STREQUAL "1")
                        list(APPEND blocks "0:1")
                    elseif(taken STREQUAL "0")
                        list(APPEND blocks "1:1")
                    else()
                        list(APPEND blocks "?:?")
                    endif()
                endif()
            endif()
            set(out_of_build FALSE)
            if("${blocks}" MATCHES "(^|;)0:")
                set(out_of_build TRUE)
            endif()
        endforeach()
        suite_lines_text("${compiled}" text)
    endif()
    set_property(GLOBAL PROPERTY SUITE_COMPILED_${key} "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The files a test program is read from (see suite_add_gtest): the C and
# C++ files of sources and, in turn, the headers they include where the
# build compiles the #include, found beside a source or in testsupport/, or
# (a name in quotes) beside the file that includes it.
function(suite_test_files sources defines out)
    set(files)
    set(folders)
    foreach(f ${sources})
        if(f MATCHES "\\.(c|cc|cpp|cxx|h|hpp)$")
            get_filename_component(f ${f} ABSOLUTE)
            list(APPEND files ${f})
            get_filename_component(folder ${f} DIRECTORY)
            list(APPEND folders ${folder})
        endif()
    endforeach()
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/testsupport)
        list(APPEND folders ${CMAKE_SOURCE_DIR}/testsupport)
    endif()
    list(REMOVE_DUPLICATES files)
    list(REMOVE_DUPLICATES folders)
    set(i 0)
    list(LENGTH files n)
    while(i LESS n)
        list(GET files ${i} f)
        math(EXPR i "${i} + 1")
        suite_compiled_text(${f} "${defines}" text)
        string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*(\"[^\"\n]+\"|<[^>\n]+>)" includes "\n${text}")
        get_filename_component(here ${f} DIRECTORY)
        foreach(include ${includes})
            # A name in quotes is looked for beside the file that includes
            # it first, as the compiler does; one in angle brackets is not.
            set(where ${folders})
            if(include MATCHES "\"$")
                set(where ${here} ${folders})
            endif()
            string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]+)[\">]$" "\\1" name "${include}")
            foreach(folder ${where})
                if(EXISTS ${folder}/${name} AND NOT IS_DIRECTORY ${folder}/${name})
                    get_filename_component(header ${folder}/${name} ABSOLUTE)
                    if(NOT header IN_LIST files)
                        list(APPEND files ${header})
                        math(EXPR n "${n} + 1")
                    endif()
                    break()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# GoogleTest's macros that make tests (GTEST_TEST and GTEST_TEST_F being its
# other names of TEST and TEST_F).
set(SUITE_GTEST_MACROS TEST TEST_F TEST_P TYPED_TEST TYPED_TEST_P GTEST_TEST GTEST_TEST_F)

# The test macros that files define (see suite_add_gtest): into macros the
# names of those the check reads, each as NAME=MACRO, MACRO being the
# GoogleTest macro it comes to (GoogleTest's own among them); into unread
# each other one with the file that defines it.
function(suite_test_macros files defines macros unread)
    # Every macro of the files, its name, parameters (- for a macro without
    # any, which stands for its body as a name does), body (its lines
    # joined, semicolons and brackets made commas and parentheses) and
    # file, apart.
    string(ASCII 5 apart)
    set(defined)
    foreach(f ${files})
        suite_compiled_text(${f} "${defines}" text)
        if(NOT text MATCHES "#[ \t]*define")
            continue()
        endif()
        string(REPLACE ";" "," text "${text}")
        string(REPLACE "[" "(" text "${text}")
        string(REPLACE "]" ")" text "${text}")
        string(REGEX MATCHALL "\n[ \t]*#[ \t]*define[ \t]+[A-Za-z_][A-Za-z0-9_]*([^\n]*\\\\\n)*[^\n]*"
               found "\n${text}")
        foreach(d ${found})
            if(d MATCHES "define[ \t]+([A-Za-z_][A-Za-z0-9_]*)\\(([^)\n]*)\\)(.*)$")
                set(name ${CMAKE_MATCH_1})
                set(parameters "${CMAKE_MATCH_2}")
                set(body "${CMAKE_MATCH_3}")
                string(REGEX REPLACE "[ \t]+" "" parameters "${parameters}")
            else()
                string(REGEX MATCH "define[ \t]+([A-Za-z_][A-Za-z0-9_]*)(.*)$" m "${d}")
                set(name ${CMAKE_MATCH_1})
                set(parameters "-")
                set(body "${CMAKE_MATCH_2}")
            endif()
            string(REGEX REPLACE "[\\\\\n]" " " body "${body}")
            list(APPEND defined "${name}${apart}${parameters}${apart}${body}${apart}${f}")
        endforeach()
    endforeach()
    # A macro whose body uses a test macro is one. It is read when it hands
    # its first two parameters on, as the first two, to a macro that is
    # read, and uses no test macro otherwise; or, without parameters, when
    # its body is the name of a macro that is read. One that uses one of
    # those it cannot read is not read either.
    set(known)
    foreach(m ${SUITE_GTEST_MACROS})
        list(APPEND known "${m}=${m}")
    endforeach()
    set(read ${SUITE_GTEST_MACROS})
    set(test_macros ${SUITE_GTEST_MACROS})
    set(unknown)
    set(ws "[ \t]*")
    set(changed TRUE)
    while(changed)
        set(changed FALSE)
        list(JOIN test_macros "|" any)
        list(JOIN read "|" readable)
        set(left)
        foreach(d ${defined})
            string(REPLACE "${apart}" ";" parts "${d}")
            list(GET parts 0 name)
            list(GET parts 1 parameters)
            list(GET parts 2 body)
            list(GET parts 3 file)
            set(uses "(^|[^A-Za-z0-9_])(${any})${ws}\\(")
            if(parameters STREQUAL "-")
                set(uses "(^|[^A-Za-z0-9_])(${any})([^A-Za-z0-9_]|$)")
            endif()
            if(name IN_LIST test_macros OR NOT body MATCHES "${uses}")
                list(APPEND left "${d}")
                continue()
            endif()
            set(changed TRUE)
            list(APPEND test_macros ${name})
            set(kind)
            set(target)
            if(parameters STREQUAL "-")
                if(body MATCHES "^${ws}(${readable})${ws}$")
                    set(target ${CMAKE_MATCH_1})
                endif()
            elseif(parameters MATCHES "^([A-Za-z_][A-Za-z0-9_]*),([A-Za-z_][A-Za-z0-9_]*)(,|$)")
                set(handed "${ws}\\(${ws}${CMAKE_MATCH_1}${ws},${ws}${CMAKE_MATCH_2}${ws}[,)]")
                if(body MATCHES "(^|[^A-Za-z0-9_])(${readable})${handed}")
                    set(target ${CMAKE_MATCH_2})
                    # What the body makes besides, with any test macro.
                    string(REGEX REPLACE "(^|[^A-Za-z0-9_])(${readable})${handed}" "\\1" besides "${body}")
                    if(besides MATCHES "${uses}")
                        set(target)
                    endif()
                endif()
            endif()
            if(target)
                suite_value_of("${known}" ${target} kind)
            endif()
            if(kind)
                list(APPEND known "${name}=${kind}")
                list(APPEND read ${name})
            else()
                list(APPEND unknown "${name} (${file})")
            endif()
        endforeach()
        set(defined ${left})
    endwhile()
    set(${macros} ${known} PARENT_SCOPE)
    set(${unread} ${unknown} PARENT_SCOPE)
endfunction()

# The macros used in the files as a test is (at the start of a line, a
# suite and a name in parentheses, a body after them) that no file of them
# defines, such as one of a header the check does not read: what such a
# macro makes cannot be told, so each, with the file that uses it first,
# goes into out, to be named. GoogleTest's own and the macros of the files
# are read by suite_test_macros.
function(suite_foreign_test_macros files defines out)
    set(id "[A-Za-z_][A-Za-z0-9_]*")
    set(ws "[ \t\r\n]*")
    set(known ${SUITE_GTEST_MACROS} if while for switch catch)
    foreach(f ${files})
        suite_compiled_text(${f} "${defines}" text)
        string(REGEX MATCHALL "#[ \t]*define[ \t]+${id}" found "${text}")
        foreach(d ${found})
            string(REGEX REPLACE "^#[ \t]*define[ \t]+" "" d "${d}")
            list(APPEND known ${d})
        endforeach()
    endforeach()
    set(foreign)
    foreach(f ${files})
        suite_compiled_text(${f} "${defines}" text)
        string(REGEX MATCHALL "\n[ \t]*${id}[ \t]*\\(${ws}${id}${ws},${ws}${id}${ws}(,[^];[{}()]*)?\\)${ws}{"
               uses "\n${text}")
        foreach(u ${uses})
            string(REGEX MATCH "^\n[ \t]*(${id})" m "${u}")
            if(NOT CMAKE_MATCH_1 IN_LIST known)
                list(APPEND known ${CMAKE_MATCH_1})
                list(APPEND foreign "${CMAKE_MATCH_1} (${f}: used as a test is, and no file the check reads defines it)")
            endif()
        endforeach()
    endforeach()
    set(${out} ${foreign} PARENT_SCOPE)
endfunction()

# The row names of value-parameterised suite in the program's files as the
# build compiles them with the switches of defines, each as
# Prefix/Suite.%/Row (% standing for the test's name), into out; or an
# explanation of why they cannot be read into why.
function(suite_rows suite files defines out why)
    set(rows)
    set(found FALSE)
    foreach(src ${files})
        suite_compiled_text(${src} "${defines}" text)
        set(ws "[ \t\r\n]*")
        string(REGEX MATCHALL "INSTANTIATE_TEST_SUITE_P${ws}\\(${ws}[A-Za-z0-9_]*${ws},${ws}${suite}${ws}," calls "${text}")
        foreach(call ${calls})
            set(found TRUE)
            string(REGEX MATCH "^INSTANTIATE_TEST_SUITE_P${ws}\\(${ws}([A-Za-z0-9_]*)" m "${call}")
            set(prefix ${CMAKE_MATCH_1})
            string(FIND "${text}" "${call}" at)
            string(LENGTH "${call}" n)
            math(EXPR at "${at} + ${n}")
            string(SUBSTRING "${text}" ${at} -1 rest)
            string(REGEX MATCH "^${ws}(::)?(testing::)?ValuesIn${ws}\\(${ws}([A-Za-z_][A-Za-z0-9_]*)${ws}\\)${ws}([,)])" m "${rest}")
            if(NOT m)
                set(${why} "its rows are not handed over as testing::ValuesIn(array)" PARENT_SCOPE)
                return()
            endif()
            set(array ${CMAKE_MATCH_3})
            set(named FALSE)
            if(CMAKE_MATCH_4 STREQUAL ",")
                # A name generator: only one that returns the row's name
                # field is read.
                string(LENGTH "${m}" n)
                string(SUBSTRING "${rest}" ${n} -1 rest)
                string(REGEX MATCH "^[^;]*" generator "${rest}")
                if(NOT generator MATCHES "param\\.name")
                    set(${why} "its name generator returns no param.name" PARENT_SCOPE)
                    return()
                endif()
                set(named TRUE)
            endif()
            # The array's body, brace by brace: each element's first text
            # names its row.
            string(REGEX MATCH "[^A-Za-z0-9_]${array}[ \t]*\\[[ \t]*\\][ \t\r\n]*=[ \t\r\n]*{" head "${text}")
            if(NOT head)
                set(${why} "its array ${array} is not in the same source" PARENT_SCOPE)
                return()
            endif()
            string(FIND "${text}" "${head}" at)
            string(LENGTH "${head}" n)
            math(EXPR at "${at} + ${n}")
            string(SUBSTRING "${text}" ${at} -1 body)
            suite_code_tokens("${body}" "[{}]|[A-Za-z0-9_]+" tokens)
            set(depth 1)
            set(want FALSE)
            set(index 0)
            list(LENGTH rows before)
            foreach(t ${tokens})
                if(depth EQUAL 1 AND NOT t MATCHES "^[{}]$")
                    # A row not written in braces (made by a macro or a
                    # function, a value of its own) among those that are.
                    set(${why} "its array ${array} holds a row outside braces: rows are read one a pair of braces" PARENT_SCOPE)
                    return()
                elseif(t STREQUAL "{")
                    math(EXPR depth "${depth} + 1")
                    if(depth EQUAL 2)
                        set(want TRUE)
                        if(NOT named)
                            list(APPEND rows "${prefix}/${suite}.%/${index}")
                        endif()
                        math(EXPR index "${index} + 1")
                    endif()
                elseif(t STREQUAL "}")
                    math(EXPR depth "${depth} - 1")
                    set(want FALSE)
                    if(depth EQUAL 0)
                        break()
                    endif()
                elseif(want AND t MATCHES "^\"(.*)\"$")
                    if(named)
                        list(APPEND rows "${prefix}/${suite}.%/${CMAKE_MATCH_1}")
                    endif()
                    set(want FALSE)
                endif()
            endforeach()
            # Rows that are not written one a pair of braces (made by a
            # macro or a function, values of their own) are not read: none
            # read is no proof that there are none.
            list(LENGTH rows after)
            if(after EQUAL before)
                set(${why} "no row of its array ${array} was read: rows are read one a pair of braces" PARENT_SCOPE)
                return()
            endif()
        endforeach()
    endforeach()
    if(NOT found)
        set(${why} "no INSTANTIATE_TEST_SUITE_P of it was found" PARENT_SCOPE)
        return()
    endif()
    set(${out} ${rows} PARENT_SCOPE)
endfunction()

# Whether a test's full name matches one of the patterns of a filter's
# part (* any text, ? one character; patterns apart by colons).
function(suite_patterns_take patterns test out)
    string(REPLACE ":" ";" patterns "${patterns}")
    foreach(p ${patterns})
        string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" re "${p}")
        string(REPLACE "*" ".*" re "${re}")
        string(REPLACE "?" "." re "${re}")
        if(test MATCHES "^${re}$")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# Whether a GoogleTest filter runs the test of a full name: one of the
# patterns before its first - (all tests when there are none) takes it,
# and none of those after it does.
function(suite_filter_takes filter test out)
    set(positive "${filter}")
    set(negative "")
    string(FIND "${filter}" "-" dash)
    if(dash GREATER -1)
        string(SUBSTRING "${filter}" 0 ${dash} positive)
        math(EXPR dash "${dash} + 1")
        string(SUBSTRING "${filter}" ${dash} -1 negative)
    endif()
    if(positive STREQUAL "")
        set(positive "*")
    endif()
    suite_patterns_take("${positive}" "${test}" taken)
    if(taken AND NOT negative STREQUAL "")
        suite_patterns_take("${negative}" "${test}" left_out)
        if(left_out)
            set(taken FALSE)
        endif()
    endif()
    set(${out} ${taken} PARENT_SCOPE)
endfunction()

# Names the tests of a program that no entry of suite_add_gtest runs (see
# there), and fails the configuration when there are any: code is the
# program's files (suite_test_files), read as the build compiles them with
# the switches of defines. The starters configure the build again when they
# change.
function(suite_check_unrun program code defines starters tests apart_suites apart)
    set(scripts)
    foreach(f ${starters})
        get_filename_component(f ${f} ABSOLUTE)
        list(APPEND scripts ${f})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scripts})
    set(unrun)
    # DISABLED_ tests that nothing starts as a child. A command line starts
    # one when it carries the flag that runs disabled tests and names the
    # child in the part of its filter that runs tests. The program starts
    # its own children through a helper (testsupport/childtest.h), which
    # builds that command line in one file for names that stand in others:
    # a name in a string of a file counts when a string of any of its files
    # holds the flag. A starter runs the program with a command line of its
    # own: a name in it counts when the flag stands in the same starter.
    # Texts that name children where no flag goes with them are kept apart,
    # to say so.
    set(flag "--gtest_also_run_disabled_tests([^A-Za-z0-9_]|$)")
    set(read FALSE)
    set(texts)
    set(flagless)
    foreach(t ${tests})
        string(REPLACE ":" ";" t "${t}")
        list(GET t 1 suite)
        list(GET t 2 test)
        if(NOT suite MATCHES "^DISABLED_" AND NOT test MATCHES "^DISABLED_")
            continue()
        endif()
        if(NOT read)
            set(read TRUE)
            # A file's comments, and what the build leaves out of it, start
            # nothing; a script is taken whole.
            set(strings "")
            foreach(f ${code})
                suite_compiled_text(${f} "${defines}" text)
                suite_text_strings("${text}" text)
                string(APPEND strings "${text}")
            endforeach()
            if(strings MATCHES "${flag}")
                set(texts "${strings}")
            else()
                set(flagless "${strings}")
            endif()
            foreach(f ${scripts})
                suite_plain_text(${f} text)
                if(text MATCHES "${flag}")
                    string(APPEND texts "${text}\n")
                else()
                    string(APPEND flagless "${text}\n")
                endif()
            endforeach()
        endif()
        # After a quote or = and the patterns before it in the filter, none
        # of them a - (which starts the patterns left out).
        set(named "[\"'=]([A-Za-z0-9_.*?/]*:)*${suite}\\.(${test}|\\*)([^A-Za-z0-9_]|$)")
        if(texts MATCHES "${named}")
            continue()
        elseif(flagless MATCHES "${named}")
            list(APPEND unrun "${suite}.${test}: disabled by its name, and named to run only where --gtest_also_run_disabled_tests does not go with it (in no string of the program's files, or not in the same file of its STARTERS)")
        else()
            list(APPEND unrun "${suite}.${test}: disabled by its name, and no file of the program nor of its STARTERS starts it")
        endif()
    endforeach()
    # Rows of the suites that run apart that no APART filter takes.
    set(filters)
    foreach(entry ${apart})
        if(entry MATCHES "^[A-Za-z_][A-Za-z0-9_]*=(.+)$")
            list(APPEND filters "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    foreach(suite ${apart_suites})
        set(rows)
        set(why)
        set(params FALSE)
        foreach(t ${tests})
            if(t MATCHES "^TEST_P:${suite}:")
                set(params TRUE)
            endif()
        endforeach()
        if(params)
            suite_rows(${suite} "${code}" "${defines}" rows why)
        endif()
        if(why)
            list(APPEND unrun "${suite}: a suite of APART_SUITES whose rows cannot be read (${why}), so that none can be told to run")
            continue()
        endif()
        foreach(t ${tests})
            string(REPLACE ":" ";" t "${t}")
            list(GET t 0 macro)
            list(GET t 1 s)
            list(GET t 2 test)
            if(NOT s STREQUAL suite)
                continue()
            endif()
            set(names "${suite}.${test}")
            if(macro STREQUAL "TEST_P")
                string(REPLACE "%" "${test}" names "${rows}")
            endif()
            foreach(full ${names})
                set(taken FALSE)
                foreach(filter ${filters})
                    suite_filter_takes("${filter}" "${full}" taken)
                    if(taken)
                        break()
                    endif()
                endforeach()
                if(NOT taken)
                    list(APPEND unrun "${full}: its suite runs only in APART entries, and no APART filter takes it")
                endif()
            endforeach()
        endforeach()
    endforeach()
    if(unrun)
        list(JOIN unrun "\n  " lines)
        message(SEND_ERROR "suite_add_gtest(${program}): no ctest entry runs these tests:\n  ${lines}\n"
                "Give each an entry (APART), name what starts it (a source or header of the program, a script in STARTERS), or enable it.")
    endif()
endfunction()

function(suite_add_gtest name)
    cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LOCKS;SUITE_TIMEOUTS;APART;APART_SUITES;DEFINES;STARTERS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport gtest)

    # The program's files, which configure the build again when they change.
    suite_test_files("${T_SOURCES}" "${T_DEFINES}" files)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
    # The test macros, each NAME=MACRO (see suite_test_macros); one that
    # cannot be read fails the configuration.
    suite_test_macros("${files}" "${T_DEFINES}" macros unknown)
    suite_foreign_test_macros("${files}" "${T_DEFINES}" foreign)
    list(APPEND unknown ${foreign})
    if(unknown)
        list(JOIN unknown "\n  " lines)
        message(SEND_ERROR "suite_add_gtest(${name}): these macros make tests that the check cannot read:\n  ${lines}\n"
                "Write the tests with TEST, TEST_F, TEST_P or TYPED_TEST, or with a macro that hands its first two "
                "parameters on to one of them as the suite and the name.")
    endif()
    set(names)
    foreach(m ${macros})
        string(REGEX REPLACE "=.*$" "" m "${m}")
        list(APPEND names ${m})
    endforeach()
    list(JOIN names "|" names)

    set(suites)        # every suite named in the files
    set(running)       # those with a test that is not DISABLED_
    set(tests)         # every test read, as MACRO:Suite:Name (MACRO GoogleTest's)
    set(unread FALSE)  # a test macro used in a form the scan cannot read
    # A test's head up to the comma after its suite.
    set(heads "(${names})[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*,")
    foreach(src ${files})
        suite_compiled_text(${src} "${T_DEFINES}" text)
        # The definitions of macros, with the lines that continue them, make
        # no test (the macros are read above).
        string(REGEX REPLACE "\n[ \t]*#[ \t]*define([^\n]*\\\\\n)*[^\n]*" "\n" text "\n${text}")
        suite_text_lines("${text}" all)
        string(REPLACE ";" "\n" text "${all}")
        # The lines that use a test macro; and the heads of tests whose
        # suite is on a line after the macro's parenthesis, or whose name is
        # on a line after the suite's, in the order of their lines, each
        # read in place of its first line.
        string(REGEX MATCHALL "\n([^\n]*[^A-Za-z0-9_\n])?(${names})[ \t]*\\([^\n]*" lines "${text}")
        string(REGEX MATCHALL "\n[ \t]*(${names})[ \t]*\\(([ \t\r]*\n[ \t\r\n]*[A-Za-z0-9_]*[ \t\r\n]*,?|[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*,[ \t\r]*\n)[ \t\r\n]*[A-Za-z0-9_]*"
               wrapped "${text}")
        foreach(line ${lines})
            string(SUBSTRING "${line}" 1 -1 line)
            if(line MATCHES "^[ \t]*${heads}[ \t\r]*$" OR line MATCHES "^[ \t]*(${names})[ \t]*\\([ \t\r]*$")
                list(POP_FRONT wrapped line)
                string(REGEX REPLACE "[ \t\r\n]+" " " line "${line}")
            endif()
            if(line MATCHES "^[ \t]*${heads}[ \t]*([A-Za-z0-9_]+)")
                set(used ${CMAKE_MATCH_1})
                set(suite ${CMAKE_MATCH_2})
                set(test ${CMAKE_MATCH_3})
                suite_value_of("${macros}" ${used} kind)
                list(APPEND suites ${suite})
                list(APPEND tests "${kind}:${suite}:${test}")
                if(NOT test MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_")
                    list(APPEND running ${suite})
                endif()
            else()
                set(unread TRUE)
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    list(REMOVE_DUPLICATES running)
    if(T_APART_SUITES)
        list(REMOVE_ITEM running ${T_APART_SUITES})
    endif()
    list(SORT running)
    suite_check_unrun(${name} "${files}" "${T_DEFINES}" "${T_STARTERS}" "${tests}" "${T_APART_SUITES}" "${T_APART}")

    set(apart)
    foreach(entry ${T_APART})
        if(NOT entry MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.+)$")
            message(FATAL_ERROR "suite_add_gtest(${name}): APART ${entry} is not Name=filter")
        endif()
        string(APPEND apart ":${CMAKE_MATCH_2}")
        suite_gtest_entry(${name} ${name}.${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${T_TIMEOUT})
    endforeach()
    set(without "")
    if(apart)
        string(SUBSTRING "${apart}" 1 -1 apart)
        set(without "-${apart}")
    endif()

    foreach(suite ${running})
        # Plain and typed suites, and the instantiations of a value-
        # parameterised one (Prefix/Suite.Test/N).
        set(filter "${suite}.*:${suite}/*:*/${suite}.*")
        set(timeout ${T_TIMEOUT})
        foreach(st ${T_SUITE_TIMEOUTS})
            if(st MATCHES "^${suite}=([0-9]+)$")
                set(timeout ${CMAKE_MATCH_1})
            endif()
        endforeach()
        suite_gtest_entry(${name} ${name}.${suite} "${filter}${without}" ${timeout})
    endforeach()
    if(NOT suites)
        suite_gtest_entry(${name} ${name} "*${without}" ${T_TIMEOUT})
    elseif(unread)
        set(others)
        foreach(suite ${suites})
            string(APPEND others ":${suite}.*:${suite}/*:*/${suite}.*")
        endforeach()
        if(apart)
            string(APPEND others ":${apart}")
        endif()
        string(SUBSTRING "${others}" 1 -1 others)
        suite_gtest_entry(${name} ${name}.Others "-${others}" ${T_TIMEOUT})
    endif()
endfunction()

# A test property for every ctest entry of a GoogleTest program, one
# property a call, its values as they follow, e.g.
#     suite_gtest_property(server_tests FIXTURES_SETUP files_written checks_due)
# (set_tests_properties with the program's name finds no entry: there is one
# entry a suite). Call it in the folder that added the program. Locks go
# through suite_add_gtest's LOCKS, which keeps the program's own lock.
function(suite_gtest_property program name)
    get_property(entries GLOBAL PROPERTY SUITE_GTEST_ENTRIES_${program})
    if(NOT entries)
        message(FATAL_ERROR "suite_gtest_property: ${program} is no GoogleTest program of the suite")
    endif()
    set_property(TEST ${entries} PROPERTY ${name} ${ARGN})
endfunction()

# A ctest entry, program.clean, that empties the program's folder of all but
# its programs before the first of its suites runs (any run of one of them
# brings it in), so that the outside checks after the program never judge a
# file that an earlier build left. Call it after the program's own
# suite_gtest_property calls of FIXTURES_REQUIRED, which would replace it.
function(suite_clean_folder program)
    get_property(entries GLOBAL PROPERTY SUITE_GTEST_ENTRIES_${program})
    if(NOT entries)
        message(FATAL_ERROR "suite_clean_folder: ${program} is no GoogleTest program of the suite")
    endif()
    add_test(NAME ${program}.clean
             COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_BINARY_DIR}/tests/${program}
                     -P ${PROJECT_SOURCE_DIR}/cmake/clean-folder.cmake)
    set_tests_properties(${program}.clean PROPERTIES FIXTURES_SETUP ${program}_clean
                         RESOURCE_LOCK ${program})
    set_property(TEST ${entries} APPEND PROPERTY FIXTURES_REQUIRED ${program}_clean)
endfunction()

# One ctest entry of a GoogleTest program (called by suite_add_gtest, whose
# LOCKS and SERIAL it applies).
function(suite_gtest_entry program test filter timeout)
    add_test(NAME ${test} COMMAND ${program} --gtest_filter=${filter}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${program})
    set_property(GLOBAL APPEND PROPERTY SUITE_GTEST_ENTRIES_${program} ${test})
    # The entries of one program share its folder (settings file, scratch
    # files), so they take turns, as the program's tests would in one run.
    set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout} LABELS ${program}
                         RESOURCE_LOCK "${program};${T_LOCKS}" SKIP_RETURN_CODE ${SUITE_SKIPPED_CODE})
    if(T_SERIAL)
        set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()
