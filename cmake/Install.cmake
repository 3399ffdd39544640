# What `cmake --install` puts in place, by component (cmake/InstallDirs.cmake):
# the library (on Linux with its SONAME link, on Windows the DLL), the
# header, the import libraries and module-definition file of the DLL, a
# CMake package giving the imported target ZelkImageUtils::ZelkImageUtils,
# a pkg-config file, the API reference where Doxygen built it, zelkimg
# where it was built, and the licence. Every path the installed files name
# is relative to where they lie, so a prefix can be moved or unpacked
# anywhere.
include(CMakePackageConfigHelpers)

set(ZELK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZelkImageUtils)

if(WIN32)
  set(ZELK_LIBRARY_PERMISSIONS)
else()
  # A shared library is not a program: read-only bits, as Debian has them.
  set(ZELK_LIBRARY_PERMISSIONS PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# ARCHIVE is the import library on Windows: the file dlltool writes after
# the link, the one TARGET_LINKER_FILE names.
install(TARGETS ZelkImageUtils EXPORT ZelkImageUtilsTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ${ZELK_LIBRARY_PERMISSIONS}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ZelkImageUtils.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(WIN32)
  # Beside the mingw-w64 import library: the one for MSVC-ABI linkers, and
  # the export list for hosts that make their own import library.
  install(FILES ${ZELK_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(FILES ${ZELK_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RENAME ZelkImageUtils.def COMPONENT dev)
endif()

install(EXPORT ZelkImageUtilsTargets NAMESPACE ZelkImageUtils::
  FILE ZelkImageUtilsTargets.cmake DESTINATION ${ZELK_PACKAGE_DIR} COMPONENT dev)
set(ZELK_MSVC_IMPORT_LIBRARY_NAME ZelkImageUtils.lib)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZelkImageUtilsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfig.cmake INSTALL_DESTINATION ${ZELK_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfigVersion.cmake DESTINATION ${ZELK_PACKAGE_DIR}
  COMPONENT dev)

# pkg-config: the prefix is the .pc file's own folder, climbed back up, so
# the file stays true wherever the prefix is moved (pkg-config and pkgconf
# both set ${pcfiledir}). Absolute install folders are written as they are.
set(ZELK_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${ZELK_PC_DIR}")
  set(ZELK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH ZELK_PC_UP /prefix/${ZELK_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" ZELK_PC_UP "${ZELK_PC_UP}")
  set(ZELK_PC_PREFIX "\${pcfiledir}/${ZELK_PC_UP}")
endif()
foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(ZELK_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(ZELK_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelkimageutils.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zelkimageutils.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zelkimageutils.pc
  DESTINATION ${ZELK_PC_DIR} COMPONENT dev)

if(TARGET zelk_docs)
  install(DIRECTORY ${ZELK_DOCS_HTML_DIR}/ DESTINATION ${ZELK_INSTALL_DOCDIR}/html
    COMPONENT docs)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ZELK_INSTALL_LICENSEDIR}
  COMPONENT docs)
if(WIN32)
  # Which file serves which toolchain, in the zip's own words; CRLF, as
  # Windows editors expect.
  if(ZELK_32BIT)
    set(ZELK_WINDOWS_BITS 32)
    string(CONCAT ZELK_DEF_NOTE "; the names\n"
      "                                carry the stdcall argument sizes (@32)")
  else()
    set(ZELK_WINDOWS_BITS 64)
    set(ZELK_DEF_NOTE "")
  endif()
  set(ZELK_README_TITLE "ZelkImageUtils ${PROJECT_VERSION} for ${ZELK_WINDOWS_BITS}-bit Windows")
  string(LENGTH "${ZELK_README_TITLE}" ZELK_README_RULE)
  string(REPEAT "=" ${ZELK_README_RULE} ZELK_README_RULE)
  set(ZELK_README_TOOL "")
  if(TARGET zelkimg)
    string(CONCAT ZELK_README_TOOL
      "  bin\\zelkimg.exe               the command-line tool (zelkimg --help)\n"
      "  licenses\\                     the licences of what zelkimg.exe links in\n")
  endif()
  # (Two passes: the second turns the line breaks inside the values into CRLF too.)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt.in
    ${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt.lf @ONLY)
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt.lf
    ${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README-windows.txt DESTINATION .
    COMPONENT docs)
endif()

# Whether this build has zelkimg, for the packages and their tests.
if(TARGET zelkimg)
  set(ZELK_HAS_ZELKIMG ON)
else()
  set(ZELK_HAS_ZELKIMG OFF)
endif()

# zelkimg and its manual page. On Windows, what zelkimg.exe needs beside it
# (DLLs, the licence texts of the libraries it links in) joins COMPONENT tool
# from the tool's build, the licences in ZELK_INSTALL_THIRD_PARTY_LICENSEDIR.
if(ZELK_HAS_ZELKIMG)
  install(TARGETS zelkimg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  if(NOT WIN32)
    # Compressed without a name or time stamp, so every build gives the same bytes.
    set(ZELK_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/zelkimg.1.gz)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
    add_custom_command(OUTPUT ${ZELK_MANUAL_PAGE}
      COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/zelkimg.1 > ${ZELK_MANUAL_PAGE}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/zelkimg.1)
    add_custom_target(zelk_manual_page ALL DEPENDS ${ZELK_MANUAL_PAGE})
    install(FILES ${ZELK_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  endif()
endif()
