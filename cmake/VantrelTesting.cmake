# GoogleTest for both builds: Debian's packaged libraries natively, built from Debian's sources for
# the cross build.
if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Its own CMake files already define the GTest:: aliases.
else()
    find_package(GTest REQUIRED)
endif()

# vantrel_add_test(<name> SOURCES <files...> LIBRARIES <targets...>)
#
# One executable, one CTest entry: under Wine a prefix start costs seconds, so the executable runs
# once with all its cases rather than once per case.
function(vantrel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
endfunction()

# vantrel_add_output_test(<name> STATUS <n> PATTERN <regex> [ONE_LINE] [UNREADABLE <file>]
#                         COMMAND <program> <arguments...>)
#
# A command-line tool on bad input: its exit status and what it prints
# (tests/tools/expect_output.cmake). Arguments may hold blanks; PATTERN holds no semicolon.
function(vantrel_add_output_test name)
    cmake_parse_arguments(ARG "ONE_LINE" "STATUS;PATTERN;UNREADABLE" "COMMAND" ${ARGN})
    string(REPLACE ";" "|" command "${ARG_COMMAND}")
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${command}" -DSTATUS=${ARG_STATUS}
                "-DPATTERN=${ARG_PATTERN}" -DONE_LINE=${ARG_ONE_LINE}
                "-DUNREADABLE=${ARG_UNREADABLE}" -P ${PROJECT_SOURCE_DIR}/tests/tools/expect_output.cmake)
endfunction()
