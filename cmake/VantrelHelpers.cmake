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
    if(WIN32)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/probe-addin/module/exports.def)
    else()
        set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden)
    endif()
endfunction()
