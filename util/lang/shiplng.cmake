# Turns a language file as kept in the sources (UTF-8, LF) into the form the
# server build reads (the ANSI code page of the file's Locale, CR LF).
#   cmake -DIN=<source .lng> -DOUT=<shipped .lng> -P shiplng.cmake
file(READ "${IN}" text)
string(REGEX MATCH "\nLocale=([0-9]+)" found "${text}")
set(locale "${CMAKE_MATCH_1}")
# Code pages of the user-interface languages the suite knows.
set(cp_1033 CP1252)
set(cp_1041 CP932)
set(cp_1042 CP949)
set(cp_1054 CP874)
set(cp_2052 CP936)
set(cp_1028 CP950)
if(NOT DEFINED cp_${locale})
    message(FATAL_ERROR "${IN}: no code page known for Locale=${locale}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.utf8" "${text}")
execute_process(COMMAND iconv -f UTF-8 -t ${cp_${locale}} "${OUT}.utf8"
                OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE "${OUT}.utf8")
if(NOT rc EQUAL 0)
    file(REMOVE "${OUT}.tmp")
    message(FATAL_ERROR "${IN}: text not representable in ${cp_${locale}}: ${err}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
