# Run as a script (cmake -P) by the install_consumer test: cmake --install
# into a prefix inside the build folder, then the hosts of examples/linux
# built against it through find_package and through pkg-config (the
# example's Makefile), and run; then the prefix moved elsewhere, and both
# ways again against the moved tree (its .pc and CMake package name no
# absolute path).
#   BUILD_DIR WORK_DIR EXAMPLES_DIR GENERATOR C_COMPILER CXX_COMPILER PKG_CONFIG
#   VERSION EXPECT_TOOL
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/../script_run.cmake)

string(REPLACE "." "\\." version_pattern "${VERSION}")
function(expect_hosts label dir libdir)
  foreach(host IN ITEMS c_host cpp_host)
    run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${dir}/${host})
    if(NOT RUN_OUTPUT MATCHES "^ZelkImageUtils ${version_pattern}\n" OR RUN_OUTPUT MATCHES "FAILED"
        OR NOT RUN_OUTPUT MATCHES ": ok\n$")
      message(FATAL_ERROR "${label} ${host}: unexpected output: ${RUN_OUTPUT}")
    endif()
  endforeach()
  message(STATUS "${label}: c_host and cpp_host ok")
endfunction()

# Both ways of building the hosts against the prefix, which must be the
# only installation they find.
function(build_hosts label prefix)
  file(GLOB pcfile ${prefix}/lib/*/pkgconfig/zelkimageutils.pc ${prefix}/lib/pkgconfig/zelkimageutils.pc)
  get_filename_component(pcdir ${pcfile} DIRECTORY)
  get_filename_component(libdir ${pcdir} DIRECTORY)

  set(dir ${WORK_DIR}/${label}-find)
  run(${CMAKE_COMMAND} -S ${EXAMPLES_DIR} -B ${dir} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
  file(STRINGS ${dir}/CMakeCache.txt found REGEX "^ZelkImageUtils_DIR:")
  if(NOT found MATCHES "=${prefix}/")
    message(FATAL_ERROR "find_package found another installation: ${found}")
  endif()
  run(${CMAKE_COMMAND} --build ${dir})
  expect_hosts("${label}, find_package" ${dir} ${libdir})

  # pkg-config, as the example's Makefile uses it; the flags name the prefix.
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${pcdir} PKG_CONFIG_PATH=
    ${PKG_CONFIG} --cflags --libs zelkimageutils)
  string(FIND "${RUN_OUTPUT}" "${prefix}/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${label}: pkg-config's flags do not lead into ${prefix}: ${RUN_OUTPUT}")
  endif()
  set(dir ${WORK_DIR}/${label}-pkg-config)
  file(MAKE_DIRECTORY ${dir})
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${pcdir} PKG_CONFIG_PATH= PKG_CONFIG=${PKG_CONFIG}
    make -s -C ${dir} -f ${EXAMPLES_DIR}/Makefile VPATH=${EXAMPLES_DIR} CC=${C_COMPILER}
    CXX=${CXX_COMPILER} "CFLAGS=-O2 -Wall -Wextra -Werror" "CXXFLAGS=-O2 -Wall -Wextra -Werror")
  expect_hosts("${label}, pkg-config" ${dir} ${libdir})
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The library answers to its SONAME; the development link points at it.
file(GLOB libdirs LIST_DIRECTORIES true ${prefix}/lib ${prefix}/lib/*-linux-gnu)
find_file(soname libZelkImageUtils.so.1 PATHS ${libdirs} NO_DEFAULT_PATH)
find_file(devlink libZelkImageUtils.so PATHS ${libdirs} NO_DEFAULT_PATH)
find_file(pcfile pkgconfig/zelkimageutils.pc PATHS ${libdirs} NO_DEFAULT_PATH)
foreach(installed IN ITEMS soname devlink pcfile)
  if(NOT ${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
foreach(link IN ITEMS ${soname} ${devlink})
  if(NOT IS_SYMLINK ${link})
    message(FATAL_ERROR "${link} should be a symbolic link")
  endif()
endforeach()
foreach(file IN ITEMS include/ZelkImageUtils.h share/doc/ZelkImageUtils/LICENSE)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB leftovers ${prefix}/share/doc/libzelkimageutils*)
if(leftovers)
  message(FATAL_ERROR "a plain installation got the Debian packages' files: ${leftovers}")
endif()
if(EXPECT_TOOL)
  # Runs from the prefix without any library path set.
  run(${prefix}/bin/zelkimg info)
  if(NOT RUN_OUTPUT MATCHES "ZelkImageUtils ${version_pattern}" OR NOT RUN_OUTPUT MATCHES "${prefix}")
    message(FATAL_ERROR "installed zelkimg did not load the installed library:\n${RUN_OUTPUT}")
  endif()
endif()

build_hosts(installed ${prefix})

# The same prefix moved: nothing in it may name where it was installed.
set(moved ${WORK_DIR}/moved/elsewhere)
file(MAKE_DIRECTORY ${WORK_DIR}/moved)
file(RENAME ${prefix} ${moved})
build_hosts(moved ${moved})
if(EXPECT_TOOL)
  run(${moved}/bin/zelkimg info)
  if(NOT RUN_OUTPUT MATCHES "${moved}")
    message(FATAL_ERROR "zelkimg of the moved prefix did not load the moved library:\n${RUN_OUTPUT}")
  endif()
endif()
