# `make package`: CPack over the install components (cmake/InstallDirs.cmake).
#   Linux    Debian packages, one per component: libzelkimageutils1 (runtime,
#            named after the SONAME), libzelkimageutils-dev (dev) and, where
#            the build has it, zelkimg (tool). Version, release, source
#            package and maintainer come from packaging/debian/changelog,
#            whose first entry must carry the project's version.
#   Windows  ZelkImageUtils-<version>-win32.zip or -win64.zip: the whole
#            installation, every component, so whatever the tool's build
#            adds to it is in the zip too.
set(CPACK_PACKAGE_NAME ZelkImageUtils)
set(CPACK_PACKAGE_VENDOR "The ZelkImageUtils authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# Where the tests have CPack write (make package collects into build/packages).
set(ZELK_PACKAGES_DIR ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  if(ZELK_32BIT)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(ZELK_WINDOWS_ZIP ${ZELK_PACKAGES_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
  include(CPack)
  return()
endif()

# ---- Debian

set(ZELK_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(ZELK_DEBIAN_BUILD_DIR ${CMAKE_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${ZELK_DEBIAN_DIR}/changelog ${PROJECT_SOURCE_DIR}/LICENSE)

file(READ ${ZELK_DEBIAN_DIR}/changelog ZELK_CHANGELOG)
if(NOT ZELK_CHANGELOG MATCHES "^([a-z0-9.+-]+) \\(([0-9.]+)-([0-9]+)\\)")
  message(FATAL_ERROR "${ZELK_DEBIAN_DIR}/changelog: no 'source (version-release)' at the top")
endif()
set(ZELK_DEBIAN_SOURCE ${CMAKE_MATCH_1})
set(ZELK_DEBIAN_UPSTREAM_VERSION ${CMAKE_MATCH_2})
set(ZELK_DEBIAN_RELEASE ${CMAKE_MATCH_3})
if(NOT ZELK_DEBIAN_UPSTREAM_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${ZELK_DEBIAN_DIR}/changelog starts with version "
    "${ZELK_DEBIAN_UPSTREAM_VERSION}, the project is ${PROJECT_VERSION}: add an entry")
endif()
string(REGEX MATCH "\n -- ([^\n]+>)  " _ "${ZELK_CHANGELOG}")
set(ZELK_DEBIAN_MAINTAINER "${CMAKE_MATCH_1}")
set(ZELK_DEBIAN_VERSION ${PROJECT_VERSION}-${ZELK_DEBIAN_RELEASE})

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZELK_DEBIAN_ARCHITECTURE i386)
else()
  set(ZELK_DEBIAN_ARCHITECTURE amd64)
endif()
set(CPACK_SYSTEM_NAME linux-${ZELK_DEBIAN_ARCHITECTURE})

# The copyright file in Debian's machine-readable format: the holder and
# licence text of the LICENSE file, the years those of the releases in the
# changelog.
string(REGEX MATCHALL "\n -- [^\n]+ ([0-9][0-9][0-9][0-9]) [0-9:]+ [+-][0-9]+" ZELK_RELEASE_LINES
  "${ZELK_CHANGELOG}")
set(ZELK_RELEASE_YEARS "")
foreach(line IN LISTS ZELK_RELEASE_LINES)
  string(REGEX REPLACE ".* ([0-9][0-9][0-9][0-9]) [0-9:]+ [+-][0-9]+$" "\\1" year "${line}")
  list(APPEND ZELK_RELEASE_YEARS ${year})
endforeach()
list(SORT ZELK_RELEASE_YEARS)
list(GET ZELK_RELEASE_YEARS 0 ZELK_FIRST_YEAR)
list(GET ZELK_RELEASE_YEARS -1 ZELK_LAST_YEAR)
if(ZELK_FIRST_YEAR STREQUAL ZELK_LAST_YEAR)
  set(ZELK_COPYRIGHT_YEARS ${ZELK_FIRST_YEAR})
else()
  set(ZELK_COPYRIGHT_YEARS ${ZELK_FIRST_YEAR}-${ZELK_LAST_YEAR})
endif()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ZELK_LICENSE_TEXT)
if(NOT ZELK_LICENSE_TEXT MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(ZELK_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" ZELK_LICENSE_BODY)
string(REPLACE "\n\n" "\n.\n" ZELK_LICENSE_BODY "${ZELK_LICENSE_BODY}")
string(REPLACE "\n" "\n " ZELK_LICENSE_BODY "${ZELK_LICENSE_BODY}")
file(WRITE ${ZELK_DEBIAN_BUILD_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "Upstream-Contact: ${ZELK_DEBIAN_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${ZELK_COPYRIGHT_YEARS} ${ZELK_COPYRIGHT_HOLDER}\n"
  "License: Expat\n"
  " ${ZELK_LICENSE_BODY}\n")
# Compressed without a name or time stamp: the runtime and -dev packages of
# both architectures must hold the same bytes at the same paths.
execute_process(COMMAND gzip -9nc ${ZELK_DEBIAN_DIR}/changelog
  OUTPUT_FILE ${ZELK_DEBIAN_BUILD_DIR}/changelog.Debian.gz RESULT_VARIABLE ZELK_GZIP_STATUS)
if(NOT ZELK_GZIP_STATUS EQUAL 0)
  message(FATAL_ERROR "gzip of the Debian changelog failed")
endif()
file(WRITE ${ZELK_DEBIAN_BUILD_DIR}/triggers "activate-noawait ldconfig\n")

set(ZELK_DEBIAN_COMPONENTS runtime dev)
if(ZELK_HAS_ZELKIMG)
  list(APPEND ZELK_DEBIAN_COMPONENTS tool)
endif()
# The runtime package is named after the SONAME, libZelkImageUtils.so.<SOVERSION>.
get_target_property(ZELK_SOVERSION ZelkImageUtils SOVERSION)
set(ZELK_DEBIAN_runtime_NAME libzelkimageutils${ZELK_SOVERSION})
set(ZELK_DEBIAN_dev_NAME libzelkimageutils-dev)
set(ZELK_DEBIAN_tool_NAME zelkimg)
# Each package's own /usr/share/doc folder: its copyright file, the Debian
# changelog and, in -dev, the API reference. Only component installs (the
# packages) take these; a plain `cmake --install` does not.
foreach(component IN LISTS ZELK_DEBIAN_COMPONENTS)
  install(FILES ${ZELK_DEBIAN_BUILD_DIR}/copyright ${ZELK_DEBIAN_BUILD_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZELK_DEBIAN_${component}_NAME}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
# zelkimg finds the library in the loader's own path there, so the Debian
# package drops the run path a plain installation gives it (relative to
# the program, for prefixes anywhere).
if(ZELK_HAS_ZELKIMG)
  install(CODE "file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zelkimg\")"
    COMPONENT tool EXCLUDE_FROM_ALL)
endif()
if(TARGET zelk_docs)
  install(DIRECTORY ${ZELK_DOCS_HTML_DIR}/
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZELK_DEBIAN_dev_NAME}/html
    COMPONENT dev EXCLUDE_FROM_ALL)
endif()

# What `cpack -B ${ZELK_PACKAGES_DIR}` writes, for the tests.
set(ZELK_DEBIAN_PACKAGE_FILES "")
foreach(component IN LISTS ZELK_DEBIAN_COMPONENTS)
  list(APPEND ZELK_DEBIAN_PACKAGE_FILES ${ZELK_PACKAGES_DIR}/${ZELK_DEBIAN_${component}_NAME}_${ZELK_DEBIAN_VERSION}_${ZELK_DEBIAN_ARCHITECTURE}.deb)
endforeach()
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ZELK_DEBIAN_COMPONENTS})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZELK_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZELK_DEBIAN_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${ZELK_DEBIAN_SOURCE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELK_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZELK_DEBIAN_runtime_NAME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${ZELK_DEBIAN_BUILD_DIR}/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(ZELK_DEBIAN_ABOUT
"ZelkImageUtils resizes interleaved 24-bit RGB or BGR images by nearest
neighbour or bilinear interpolation and converts planar YUV 4:2:0 frames
to packed BGR or RGB. Every routine exists in seven processor tiers, from
x87 code to AVX2; the library picks one by CPUID when it is loaded, and the
output bytes of each tier are exactly defined.
.")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"fast x86 image resizing and YUV 4:2:0 conversion (shared library)
${ZELK_DEBIAN_ABOUT}
This package contains the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${ZELK_DEBIAN_dev_NAME})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${ZELK_DEBIAN_runtime_NAME} (= ${ZELK_DEBIAN_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
"fast x86 image resizing and YUV 4:2:0 conversion (development files)
${ZELK_DEBIAN_ABOUT}
This package contains the header, the link to the shared library, the
pkg-config file, the CMake package (find_package(ZelkImageUtils)) and the
API reference in HTML.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${ZELK_DEBIAN_tool_NAME})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS ON)
# zelkimg reads the library's tier rules as this build has them.
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${ZELK_DEBIAN_runtime_NAME} (= ${ZELK_DEBIAN_VERSION})")
set(CPACK_DEBIAN_TOOL_DESCRIPTION
"resize PNG and JPEG images and convert YUV video frames with ZelkImageUtils
zelkimg runs the ZelkImageUtils library on files: it resizes PNG and JPEG
images by bilinear or nearest-neighbour interpolation, converts y4m or raw
I420 video to PNG, JPEG or raw RGB frames, in batches on every core, and
reports the processor tier the library selects and its speed.")

# dpkg-shlibdeps finds this build's own library for zelkimg here, and
# takes the dependency on it from the line above.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
# Debian's library layout, after CPack: the runtime package triggers
# ldconfig instead of calling it from maintainer scripts, and the library
# packages of both architectures install side by side (Multi-Arch: same).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianFinish.cmake)
set(CPACK_ZELK_MULTIARCH_SAME ${ZELK_DEBIAN_runtime_NAME} ${ZELK_DEBIAN_dev_NAME})
set(CPACK_ZELK_LDCONFIG_TRIGGERED ${ZELK_DEBIAN_runtime_NAME})
include(CPack)
