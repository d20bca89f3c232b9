# Empties a test program's folder of everything but the programs the build
# put there: run by ctest before the program's first suite, so that the
# outside checks judge only what this run wrote.
#   cmake -DFOLDER=<folder> -P clean-folder.cmake
if(NOT FOLDER OR NOT IS_DIRECTORY "${FOLDER}")
    return()
endif()
file(GLOB entries LIST_DIRECTORIES true "${FOLDER}/*" "${FOLDER}/.*")
foreach(entry ${entries})
    get_filename_component(name "${entry}" NAME)
    if(name STREQUAL "." OR name STREQUAL ".." OR name MATCHES "\\.(exe|dll)$")
        continue()
    endif()
    file(REMOVE_RECURSE "${entry}")
endforeach()
