# Where `cmake --install` and the packages put each file, set before any
# target so every install rule of the project, the tool's too, uses the
# same places.
#
# Linux: the library goes to the multiarch folder (lib/x86_64-linux-gnu,
# lib/i386-linux-gnu) under every prefix, not only /usr, so the 64- and
# 32-bit builds install side by side and the Debian packages get Debian's
# layout. The loader of a Debian system searches those folders under /usr
# and /usr/local. Set CMAKE_INSTALL_LIBDIR to choose another.
#
# Windows: the zip's layout. The licence and the notes sit at the root, the
# reference in doc/.
#
# The pieces of an installation are components, which the packages are
# made of (cmake/Packaging.cmake):
#   runtime  the shared library or DLL
#   dev      header, import libraries, .so link, pkg-config file, CMake
#            package, API reference
#   tool     zelkimg, its manual page, and on Windows the licence texts of
#            what zelkimg.exe links in: a rule of the tool's build installs
#            them into ZELK_INSTALL_THIRD_PARTY_LICENSEDIR with COMPONENT tool
#   docs     the licence and notes of a plain installation (the Debian
#            packages carry their own copyright files instead)
# (A build folder configured before this rule holds GNUInstallDirs' "lib":
# that is replaced once.)
if(NOT WIN32 AND CMAKE_LIBRARY_ARCHITECTURE AND NOT ZELK_MULTIARCH_LIBDIR_SET
    AND (NOT DEFINED CMAKE_INSTALL_LIBDIR OR CMAKE_INSTALL_LIBDIR STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
    "Object code libraries (lib)" FORCE)
endif()
set(ZELK_MULTIARCH_LIBDIR_SET ON CACHE INTERNAL "")
include(GNUInstallDirs)

if(WIN32)
  set(ZELK_INSTALL_DOCDIR doc)
  set(ZELK_INSTALL_LICENSEDIR .)
  set(ZELK_INSTALL_THIRD_PARTY_LICENSEDIR licenses)
else()
  set(ZELK_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  set(ZELK_INSTALL_LICENSEDIR ${CMAKE_INSTALL_DOCDIR})
  set(ZELK_INSTALL_THIRD_PARTY_LICENSEDIR ${CMAKE_INSTALL_DOCDIR}/licenses)
endif()
# Installed directories are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
