# cmake -DTOOL=<xmltool> -DFIXTURES=<dir> -DWORK=<dir> -P xmltool_encodings.cmake
# xmltool on files in encodings it reads and in ones it does not. Each row: the arguments (F:name
# is a fixture, W:name a file written below), the exit status, and the warning expected on stderr
# after "<file>: warning: " for the row's first file ("" for an empty stderr).
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/windows-1252.xml" "<?xml version='1.0' encoding='windows-1252'?><r>café</r>")
file(WRITE "${WORK}/utf-7.xml" "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r>+AOk-</r>")
file(WRITE "${WORK}/utf8-spelling.xml" "<?xml version='1.0' encoding='utf8'?><r>café</r>")

set(utf16be "encoded as UTF-16BE, which xmltool does not read, so the text comes out garbled")
set(sjis "declared encoding 'Shift_JIS' is read as UTF-8, so non-ASCII characters may come out wrong")
set(rows
    "check F:encoding-utf16be.xml" 1 "${utf16be}"
    "check F:encoding-utf32le.xml" 1
    "encoded as UTF-32LE, which xmltool does not read, so the text comes out garbled"
    "check F:encoding-shift_jis.xml" 1 "${sjis}"
    "check --assume-utf8 F:encoding-shift_jis.xml" 0 "${sjis}"
    "count F:encoding-shift_jis.xml" 0 "${sjis}"
    "recode F:encoding-utf16be.xml W:out.xml utf-8" 0 "${utf16be}"
    "check W:windows-1252.xml" 1
    "declared encoding 'windows-1252' is read as UTF-8, so non-ASCII characters may come out wrong"
    "check W:utf-7.xml" 1
    "declared encoding 'UTF-7' is read as UTF-8, so non-ASCII characters may come out wrong"
    "check F:encoding-latin1-ascii.xml" 0 ""
    "check W:utf8-spelling.xml" 0 ""
    "check F:catalog.xml F:catalog-bom.xml F:catalog-utf16.xml" 0 ""
    "find F:catalog-utf16.xml //title" 0 "")

set(failures 0)
list(LENGTH rows n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
    list(SUBLIST rows ${i} 3 row)
    list(POP_FRONT row arguments status warning)
    separate_arguments(arguments UNIX_COMMAND "${arguments}")
    list(TRANSFORM arguments REPLACE "^F:" "${FIXTURES}/")
    list(TRANSFORM arguments REPLACE "^W:" "${WORK}/")
    set(files ${arguments})
    list(FILTER files INCLUDE REGEX "\\.xml$")
    execute_process(COMMAND "${TOOL}" ${arguments} RESULT_VARIABLE got OUTPUT_QUIET ERROR_VARIABLE err)
    set(expected "")
    if(warning)
        list(GET files 0 file)
        set(expected "${file}: warning: ${warning}\n")
    endif()
    if(NOT got STREQUAL status OR NOT err STREQUAL expected)
        message("xmltool ${arguments}: exit status ${got}, expected ${status}; stderr:\n${err}"
                "expected:\n${expected}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures} of the rows failed")
endif()
