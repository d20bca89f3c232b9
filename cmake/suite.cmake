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
# import library that still maps the decorated references of C callers.
function(suite_add_dll target output_name def)
    add_library(${target} SHARED ${ARGN})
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

# One GoogleTest program of a module. Each program gets a folder of its own:
# the suite's libraries look for their settings file beside the host program,
# and test programs that run side by side must not share one.
function(suite_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LOCKS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport gtest)
    add_test(NAME ${name} COMMAND ${name}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
    if(T_LOCKS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
endfunction()
