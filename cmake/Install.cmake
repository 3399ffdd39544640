# What `cmake --install` puts in place: the public header, the library (on
# Linux with its SONAME links, on Windows the DLL, its two import libraries
# and its module-definition file), a
# CMake package giving the imported target ZelkImageUtils::ZelkImageUtils, a
# pkg-config file, and zelkimg where it was built.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZELK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZelkImageUtils)

# ARCHIVE is the import library on Windows: the file dlltool writes after
# the link, the one TARGET_LINKER_FILE names.
install(TARGETS ZelkImageUtils EXPORT ZelkImageUtilsTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ZelkImageUtils.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  # Beside the mingw-w64 import library: the one for MSVC-ABI linkers, and
  # the export list for hosts that make their own import library.
  install(FILES ${ZELK_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${ZELK_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RENAME ZelkImageUtils.def)
endif()

install(EXPORT ZelkImageUtilsTargets NAMESPACE ZelkImageUtils::
  FILE ZelkImageUtilsTargets.cmake DESTINATION ${ZELK_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZelkImageUtilsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfig.cmake INSTALL_DESTINATION ${ZELK_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ZelkImageUtilsConfigVersion.cmake DESTINATION ${ZELK_PACKAGE_DIR})

# pkg-config: the prefix is only known at install time (cmake --install
# --prefix may override it), so the file is finished then. The first pass
# keeps @ZELK_PC_PREFIX@ for the second.
set(ZELK_PC_PREFIX "@ZELK_PC_PREFIX@")
foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(ZELK_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(ZELK_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
set(ZELK_PC_STAGE ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zelkimageutils.pc.stage)
set(ZELK_PC_FILE ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zelkimageutils.pc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelkimageutils.pc.in ${ZELK_PC_STAGE} @ONLY)
install(CODE "
  set(ZELK_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${ZELK_PC_STAGE}\" \"${ZELK_PC_FILE}\" @ONLY)
")
install(FILES ${ZELK_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET zelkimg)
  install(TARGETS zelkimg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
