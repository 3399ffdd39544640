# Run as a script (cmake -P) by the msvc_host test: builds host.c the way a
# Windows host is built (clang-cl for the MSVC ABI, lld-link, /SAFESEH on
# 32-bit x86) against the installed header and ZelkImageUtils.lib only,
# runs it under Wine beside the installed DLL, and compares its output with
# the same calls made against the Linux build (REFERENCE, a program).
#   PREFIX  the installed package      WORK_DIR  scratch directory
#   MACHINE x86 | x64                   SOURCE_DIR  this directory
#   CLANG_CL LLD_LINK LLVM_DLLTOOL WINE  the tools
#   SYSTEM_LIB_DIR  mingw-w64's import libraries of the system DLLs
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/../../script_run.cmake)

if(NOT EXISTS ${REFERENCE})
  message(FATAL_ERROR "${REFERENCE} not found: the expected output comes from the linux-x64 "
    "build; build that preset first (tools/run-tests.sh does)")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
if(MACHINE STREQUAL "x86")
  set(target i686-pc-windows-msvc)
  # mingw-w64's kernel32 import library is made of ordinary objects
  # without the safe-exception-handler mark, which /SAFESEH refuses; a
  # short-import kernel32.lib of the functions the hosts call takes
  # the place of the SDK's.
  run(${LLVM_DLLTOOL} -m i386 -k -d ${SOURCE_DIR}/kernel32.def -l ${WORK_DIR}/kernel32.lib)
  set(system_libs ${WORK_DIR}/kernel32.lib)
  set(link_flags /machine:x86 /safeseh)
else()
  set(target x86_64-pc-windows-msvc)
  set(system_libs ${SYSTEM_LIB_DIR}/libkernel32.a)
  set(link_flags /machine:x64)
endif()

# /X: no standard include directories, so nothing but the installed header
# and the compiler's own stdint.h is seen. No security cookie, no runtime.
run(${CLANG_CL} --target=${target} /nologo /c /O2 /W4 /WX /GS- /X -I${PREFIX}/include
  /Fo${WORK_DIR}/host.obj -- ${SOURCE_DIR}/host.c)
run(${LLD_LINK} /nologo ${link_flags} /subsystem:console /entry:HostMain /nodefaultlib
  ${WORK_DIR}/host.obj ${PREFIX}/lib/ZelkImageUtils.lib ${system_libs}
  /out:${WORK_DIR}/host.exe)
file(COPY ${PREFIX}/bin/ZelkImageUtils.dll DESTINATION ${WORK_DIR})

run(${REFERENCE})
set(expected "${RUN_OUTPUT}")
execute_process(COMMAND ${WINE} ${WORK_DIR}/host.exe WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE actual ERROR_VARIABLE err)

string(REGEX MATCHALL "[^\n]+" expected_lines "${expected}")
string(REGEX MATCHALL "[^\n]+" actual_lines "${actual}")
set(problems "")
foreach(line IN LISTS actual_lines)
  if(line MATCHES "^FAIL")
    string(APPEND problems "${line}\n")
  endif()
endforeach()
list(FILTER actual_lines EXCLUDE REGEX "^FAIL")
list(LENGTH expected_lines expected_count)
list(LENGTH actual_lines actual_count)
if(NOT expected_count EQUAL actual_count)
  string(APPEND problems "${actual_count} lines of output, expected ${expected_count}\n")
endif()
set(index 0)
foreach(line IN LISTS expected_lines)
  if(index LESS actual_count)
    list(GET actual_lines ${index} got)
    if(NOT got STREQUAL line)
      string(REGEX REPLACE " dst .*" "" label "${line}")
      string(APPEND problems "differs from the Linux build: ${label}\n  expected ${line}\n"
        "  got      ${got}\n")
    endif()
  endif()
  math(EXPR index "${index} + 1")
endforeach()
if(NOT status EQUAL 0 AND problems STREQUAL "")
  string(APPEND problems "host exit status ${status}\n${err}\n")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
if(MACHINE STREQUAL "x86")
  set(checked "; esp, ebx, esi, edi, ebp preserved")
endif()
message(STATUS "${MACHINE} host (clang-cl, lld-link ${link_flags}): ${actual_count} calls, "
  "output identical to the Linux build's${checked}")
