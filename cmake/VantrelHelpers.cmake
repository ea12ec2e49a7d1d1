# Shared helpers for the project's libraries.

# add_probe_addin_library(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# Builds an add-in library the way the host loads it: the add-in's sources, the module entry and
# class factory, the framework, and on Windows the .def exports (undecorated COM entry points).
function(add_probe_addin_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE probe-addin-module probe-addin ${ARG_LIBRARIES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/probe-addin/module/exports.def)
    elseif(WIN32)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/probe-addin/module/exports-x64.def)
    else()
        set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden)
    endif()
endfunction()

# add_pe_check(<target> [EXPORTS <names...>])
#
# A test (label "static", run without Wine) that checks the built Windows binary: its format, its
# imports (Windows system DLLs only) and, when given, exactly its exports.
function(add_pe_check target)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "EXPORTS" ${ARGN})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(format pei-i386)
    else()
        set(format pei-x86-64)
    endif()
    add_test(NAME ${target}_pe
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/tools/check_pe.sh ${CMAKE_OBJDUMP}
                $<TARGET_FILE:${target}> ${format} ${ARG_EXPORTS})
    set_tests_properties(${target}_pe PROPERTIES LABELS static)
endfunction()
