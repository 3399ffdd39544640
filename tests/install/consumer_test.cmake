# Run as a script (cmake -P) by the install_consumer test.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/../script_run.cmake)

function(expect_output label)
  if(NOT RUN_OUTPUT MATCHES "^ZelkImageUtils 1\\.1\\.0 linked")
    message(FATAL_ERROR "${label}: unexpected output: ${RUN_OUTPUT}")
  endif()
  message(STATUS "${label}: ${RUN_OUTPUT}")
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
get_filename_component(libdir ${soname} DIRECTORY)
if(NOT EXISTS ${prefix}/include/ZelkImageUtils.h)
  message(FATAL_ERROR "header not installed")
endif()
if(EXPECT_TOOL)
  # Runs from the prefix without any library path set.
  run(${prefix}/bin/zelkimg info)
  if(NOT RUN_OUTPUT MATCHES "ZelkImageUtils 1\\.1\\.0" OR NOT RUN_OUTPUT MATCHES "${prefix}")
    message(FATAL_ERROR "installed zelkimg did not load the installed library:\n${RUN_OUTPUT}")
  endif()
endif()

# 1. find_package, from this prefix only.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/find -G ${GENERATOR}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
file(STRINGS ${WORK_DIR}/find/CMakeCache.txt found REGEX "^ZelkImageUtils_DIR:")
if(NOT found MATCHES "=${prefix}/")
  message(FATAL_ERROR "find_package found another installation: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/find)
run(${WORK_DIR}/find/consumer)
expect_output("find_package")

# 2. pkg-config, as a Makefile would use it.
get_filename_component(pcdir ${pcfile} DIRECTORY)
run(${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${pcdir} PKG_CONFIG_PATH=
  ${PKG_CONFIG} --cflags --libs zelkimageutils)
string(STRIP "${RUN_OUTPUT}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${C_COMPILER} -std=c99 -Wall -Werror ${CONSUMER_DIR}/consumer.c ${flags}
  -o ${WORK_DIR}/consumer_pc)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK_DIR}/consumer_pc)
expect_output("pkg-config")
