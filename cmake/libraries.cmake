# The checks of the suite's libraries, each over every library the build
# makes. suite_add_dll (suite.cmake) keeps each DLL target with its export
# list; the libraries are those of them whose file lands in the build's
# program folder beside the programs, as an installation has them. A test's
# stand-in of a library, or a test build of one, is put in a folder of its
# own, and no check holds it.

get_filename_component(SUITE_CHECK_TOOLS ${CMAKE_CURRENT_LIST_DIR}/../tools ABSOLUTE)

# The sources the build compiles into target: its own, those of the object
# libraries it takes the objects of, and those of the static libraries it
# links, and theirs in turn; and those targets (the target first).
function(suite_library_sources target out out_targets)
    set(result)
    set(seen)
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue t)
        get_target_property(aliased ${t} ALIASED_TARGET)
        if(aliased)
            set(t ${aliased})
        endif()
        if(t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(dir ${t} SOURCE_DIR)
        get_target_property(sources ${t} SOURCES)
        foreach(s ${sources})
            if(s MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
                list(APPEND queue ${CMAKE_MATCH_1})
            elseif(NOT s MATCHES "\\$<" AND s MATCHES "\\.(c|cc|cpp|cxx|h|hpp)$")
                get_filename_component(s ${s} ABSOLUTE BASE_DIR ${dir})
                list(APPEND result ${s})
            endif()
        endforeach()
        get_target_property(links ${t} LINK_LIBRARIES)
        foreach(l ${links})
            if(l MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
                set(l ${CMAKE_MATCH_1})
            endif()
            if(TARGET ${l})
                get_target_property(type ${l} TYPE)
                if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
                    list(APPEND queue ${l})
                endif()
            endif()
        endforeach()
    endwhile()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
    set(${out_targets} ${seen} PARENT_SCOPE)
endfunction()

# Called once every module has been added. Writes the list of the libraries
# (suite-libraries.txt in the build folder: for each its export list, its
# sources and its include folders) and adds the checks that read them:
# - NAME_exports: the library's export table is its export list, every name
#   undecorated (tools/check_dll_exports.py);
# - guarded_statics: no library carries the C++ runtime's once-guard,
#   variables of each thread of its own or the runtime's scanf, which take
#   memory on first use and end the host when they cannot have it
#   (tools/check_guarded_statics.py, with the build's nm).
# The boundary check (tools/check_export_boundary.py) reads the list through
# its test, tools_export_boundary.
function(suite_add_library_checks)
    get_property(targets GLOBAL PROPERTY SUITE_DLL_TARGETS)
    set(files)
    set(record "root ${CMAKE_SOURCE_DIR}\n")
    foreach(t ${targets})
        get_target_property(dir ${t} RUNTIME_OUTPUT_DIRECTORY)
        if(NOT dir STREQUAL CMAKE_RUNTIME_OUTPUT_DIRECTORY)
            continue()
        endif()
        get_target_property(def ${t} SUITE_EXPORT_LIST)
        list(APPEND files $<TARGET_FILE:${t}>)
        add_test(NAME ${t}_exports
                 COMMAND /usr/bin/python3 ${SUITE_CHECK_TOOLS}/check_dll_exports.py $<TARGET_FILE:${t}> ${def})
        suite_library_sources(${t} sources parts)
        string(APPEND record "library ${t}\ndef ${def}\n")
        foreach(s ${sources})
            string(APPEND record "source ${s}\n")
        endforeach()
        foreach(part ${parts})
            string(APPEND record "include $<TARGET_PROPERTY:${part},INCLUDE_DIRECTORIES>\n")
        endforeach()
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/suite-libraries.txt CONTENT "${record}")
    add_test(NAME guarded_statics
             COMMAND /usr/bin/python3 ${SUITE_CHECK_TOOLS}/check_guarded_statics.py --nm ${CMAKE_NM} ${files})
endfunction()
