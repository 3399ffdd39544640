# Run by CPack after it has written the Debian packages
# (CPACK_POST_BUILD_SCRIPTS, cmake/Packaging.cmake). CPack has no setting
# for two things Debian's library packages have, so each package is opened
# and packed again with dpkg-deb:
# - CPACK_ZELK_LDCONFIG_TRIGGERED: the package activates the ldconfig
#   trigger (its triggers file); the maintainer scripts CPack wrote, which
#   only call ldconfig, go.
# - CPACK_ZELK_MULTIARCH_SAME: "Multi-Arch: same", so the amd64 and i386
#   builds install side by side.
# Owner and group of every file are root; the files keep their modes.
cmake_minimum_required(VERSION 3.20)

function(zelk_dpkg_deb)
  execute_process(COMMAND dpkg-deb ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb ${ARGN} failed: ${err}")
  endif()
  set(DPKG_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  zelk_dpkg_deb(--field ${deb} Package)
  string(STRIP "${DPKG_OUTPUT}" package)
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  zelk_dpkg_deb(--raw-extract ${deb} ${tree})

  if(package IN_LIST CPACK_ZELK_LDCONFIG_TRIGGERED)
    foreach(script IN ITEMS postinst postrm)
      file(READ ${tree}/DEBIAN/${script} text)
      string(REGEX REPLACE "#![^\n]*\n|set -e\n|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then\n|\tldconfig\n|fi\n|\n"
        "" rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${package}: ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE ${tree}/DEBIAN/${script})
    endforeach()
  endif()
  if(package IN_LIST CPACK_ZELK_MULTIARCH_SAME)
    file(READ ${tree}/DEBIAN/control control)
    string(STRIP "${control}" control)
    file(WRITE ${tree}/DEBIAN/control "${control}\nMulti-Arch: same\n")
  endif()

  zelk_dpkg_deb(--root-owner-group -Zxz --build ${tree} ${deb})
  file(REMOVE_RECURSE ${tree})
endforeach()
