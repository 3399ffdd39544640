# Run as a script (cmake -P) by the install_windows test: cmake --install of
# a Windows build puts the DLL in bin/, both import libraries and the
# module-definition file in lib/, the header in include/; a C program built
# with the mingw-w64 compiler against that prefix alone runs under Wine.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/../script_run.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file IN ITEMS bin/ZelkImageUtils.dll lib/libZelkImageUtils.dll.a lib/ZelkImageUtils.lib
    lib/ZelkImageUtils.def include/ZelkImageUtils.h)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(file IN ITEMS ZelkImageUtils.dll libZelkImageUtils.dll.a ZelkImageUtils.lib)
  file(GLOB_RECURSE found RELATIVE ${prefix} ${prefix}/*${file})
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${file} installed ${count} times: ${found}")
  endif()
endforeach()
file(READ ${DEF_FILE} source_def)
file(READ ${prefix}/lib/ZelkImageUtils.def installed_def)
if(NOT installed_def STREQUAL source_def)
  message(FATAL_ERROR "lib/ZelkImageUtils.def is not this architecture's export list ${DEF_FILE}")
endif()

# The mingw-w64 way, as README-windows.txt gives it: the header and
# libZelkImageUtils.dll.a, the DLL beside the program.
set(run_dir ${WORK_DIR}/consumer)
file(MAKE_DIRECTORY ${run_dir})
run(${C_COMPILER} -std=c99 -Wall -Wextra -Werror ${HOST_SOURCE} -I${prefix}/include
  -L${prefix}/lib -lZelkImageUtils -o ${run_dir}/host.exe)
file(COPY ${prefix}/bin/ZelkImageUtils.dll DESTINATION ${run_dir})
execute_process(COMMAND ${WINE} ${run_dir}/host.exe WORKING_DIRECTORY ${run_dir}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^ZelkImageUtils [0-9.]+\nimport library: [^\n]* ok\n"
    OR out MATCHES "FAILED")
  message(FATAL_ERROR "installed package: host failed (${status}): ${out}\n${err}")
endif()
message(STATUS "installed: DLL, libZelkImageUtils.dll.a, ZelkImageUtils.lib, "
  "ZelkImageUtils.def, header; mingw-w64 host: ${out}")
