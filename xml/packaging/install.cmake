# Install rules and packages of the XML library (included from xml/CMakeLists.txt).
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VantrelXml)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantrel-xml)

install(TARGETS xml xmltool EXPORT VantrelXmlTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/vantrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VantrelXmlTargets NAMESPACE vantrel:: DESTINATION ${package_dir})

configure_package_config_file(packaging/VantrelXmlConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/VantrelXmlConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VantrelXmlConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VantrelXmlConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/VantrelXmlConfigVersion.cmake
        DESTINATION ${package_dir})

# pkg-config: paths relative to the .pc file, so that an install moved elsewhere (a staged root,
# `cmake --install --prefix`, `dpkg -x`) still finds its headers and library.
file(RELATIVE_PATH pc_prefix_from_pcdir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_prefix_from_pcdir "${pc_prefix_from_pcdir}")
set(pc_cflags "")
if(BUILD_SHARED_LIBS AND WIN32)
    set(pc_cflags " -DVANTREL_XML_SHARED")
endif()
configure_file(packaging/vantrel-xml.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vantrel-xml.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vantrel-xml.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The man page and the change log, compressed as Debian wants them (gzip -9n); the license as the
# copyright file.
function(install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output} COMMAND gzip -9 -n -c ${source} > ${output}
        DEPENDS ${source} VERBATIM)
    add_custom_target(gzip-${name} ALL DEPENDS ${output})
    install(FILES ${output} DESTINATION ${destination})
endfunction()
install_gzipped(${PROJECT_SOURCE_DIR}/docs/xmltool.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${doc_dir})
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" license_text "${license_text}")
string(STRIP "${license_text}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
configure_file(packaging/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${doc_dir})

# `cpack -G DEB` in the build folder: vantrel-xml_<version>_<arch>.deb for /usr (scripts/package-xml
# configures a library-only build for /usr, so that the library goes to the multiarch folder).
if(PROJECT_IS_TOP_LEVEL AND NOT WIN32)
    set(CPACK_PACKAGE_NAME vantrel-xml)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_CONTACT "Vantrel maintainers <maintainers@vantrel.invalid>")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast XML engine over UTF-16 text, with xmltool")
    set(CPACK_PACKAGE_DESCRIPTION [=[
CXmlDocument holds a document as one UTF-16 text and an index of its elements:
it parses with error recovery and exact messages, navigates by position and
path, and edits without re-parsing. CXmlAccess adds typed reads and writes.

This package holds the C++ library, its headers, its CMake and pkg-config
files, and the command-line tool xmltool.]=])
    set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_GENERATOR DEB)
    include(CPack)
endif()
