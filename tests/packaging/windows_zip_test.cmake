# Run as a script (cmake -P) by the package_zip_hosts test: the Windows zip
# as a user gets it. Unpacked into an empty folder, it must hold every file
# README-windows.txt names and no path of the build machine; in a fresh
# Wine prefix, examples/windows built against it with find_package runs,
# once with clang-cl and lld-link (ZelkImageUtils.lib, /SAFESEH on x86) and
# once with mingw-w64 (libZelkImageUtils.dll.a); where the zip carries
# zelkimg.exe, it converts and resizes the samples to the bytes the Linux
# build's zelkimg gives.
#   ZIP WORK_DIR SOURCE_DIR VERSION MACHINE (x86 | x64) BUILD_DIR
#   MINGW_TOOLCHAIN  the project's toolchain file for this architecture
#   CLANG_CL LLD_LINK LLVM_LIB LLVM_RC LLVM_MT LLVM_DLLTOOL WINE GENERATOR
#   SYSTEM_LIB_DIR  mingw-w64's import libraries of the system DLLs
#   EXPECT_TOOL     ON when this build has zelkimg
#   REFERENCE_ZELKIMG  the Linux build's zelkimg
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../script_run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK_DIR}/unpacked
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()
file(GLOB entries RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
get_filename_component(expected_top ${ZIP} NAME)
string(REGEX REPLACE "\\.zip$" "" expected_top "${expected_top}")
if(NOT entries STREQUAL expected_top)
  message(FATAL_ERROR "the zip should hold one folder ${expected_top}, holds: ${entries}")
endif()
set(root ${WORK_DIR}/unpacked/${expected_top})

# ---- contents
set(required bin/ZelkImageUtils.dll lib/ZelkImageUtils.lib lib/libZelkImageUtils.dll.a
  lib/ZelkImageUtils.def include/ZelkImageUtils.h lib/cmake/ZelkImageUtils/ZelkImageUtilsConfig.cmake
  lib/cmake/ZelkImageUtils/ZelkImageUtilsConfigVersion.cmake LICENSE README-windows.txt
  doc/html/index.html)
if(EXPECT_TOOL)
  list(APPEND required bin/zelkimg.exe)
endif()
foreach(file IN LISTS required)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "${file} missing from ${ZIP}")
  endif()
endforeach()
if(EXISTS ${root}/bin/zelkimg.exe)
  # zlib, libpng and libjpeg-turbo (its own licence and the IJG's).
  foreach(file IN ITEMS zlib.txt libpng.txt libjpeg-turbo.md libjpeg-turbo-README.ijg.txt)
    if(NOT EXISTS ${root}/licenses/${file})
      message(FATAL_ERROR "${ZIP} carries zelkimg.exe without licenses/${file}, the licence of "
        "a library it links in")
    endif()
  endforeach()
endif()
file(READ ${SOURCE_DIR}/LICENSE source_license)
file(READ ${root}/LICENSE zip_license)
if(NOT zip_license STREQUAL source_license)
  message(FATAL_ERROR "LICENSE in the zip is not the project's")
endif()
# (file(READ) drops carriage returns, so the bytes are counted in hex.)
file(READ ${root}/README-windows.txt readme_bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " readme_bytes "${readme_bytes}")
string(REGEX MATCHALL "0d 0a " crlf "${readme_bytes}")
string(REGEX MATCHALL "0a " lf "${readme_bytes}")
list(LENGTH crlf crlf)
list(LENGTH lf lf)
if(crlf EQUAL 0 OR NOT crlf EQUAL lf)
  message(FATAL_ERROR "README-windows.txt: ${lf} lines, ${crlf} of them end in CRLF")
endif()
file(READ ${root}/README-windows.txt readme)
foreach(named IN ITEMS ZelkImageUtils.lib libZelkImageUtils.dll.a ZelkImageUtils.def
    "find_package(ZelkImageUtils" "MAKEINTRESOURCEA(2)" "cross-built on Linux")
  string(FIND "${readme}" "${named}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README-windows.txt does not mention ${named}")
  endif()
endforeach()
# Relocatable: no file names the build machine's folders.
file(GLOB_RECURSE text_files ${root}/lib/cmake/*.cmake ${root}/lib/pkgconfig/*.pc)
foreach(file IN LISTS text_files)
  file(READ ${file} text)
  foreach(path IN ITEMS ${BUILD_DIR} ${SOURCE_DIR} /usr/)
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${path}")
    endif()
  endforeach()
endforeach()

# ---- a fresh Wine prefix, nothing in it but what wineboot makes
set(ENV{WINEPREFIX} ${WORK_DIR}/wine-prefix)
include(${SOURCE_DIR}/tests/windows/wine_boot.cmake)
zelk_wine_boot(${WINE})

function(run_host label exe expected)
  get_filename_component(dir ${exe} DIRECTORY)
  execute_process(COMMAND ${WINE} ${exe} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${label}: status ${status}, output:\n${out}\n${err}\nexpected:\n${expected}")
  endif()
  message(STATUS "${label}: ${out}")
endfunction()

# Configures and builds examples/windows against the unpacked zip; checks
# that find_package took the zip's package and that the link line names
# `import_library` (and every word of `link_words`).
function(build_host label import_library link_words)
  set(dir ${WORK_DIR}/${label})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/windows -B ${dir} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${root}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF ${ARGN})
  file(STRINGS ${dir}/CMakeCache.txt found REGEX "^ZelkImageUtils_DIR:")
  if(NOT found MATCHES "=${root}/lib/cmake/ZelkImageUtils$")
    message(FATAL_ERROR "${label}: find_package found another package: ${found}")
  endif()
  run(${CMAKE_COMMAND} --build ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} -- -t commands windows_host
    OUTPUT_VARIABLE commands)
  string(REGEX MATCH "[^\n]*windows_host\\.exe[^\n]*" link "${commands}")
  foreach(word IN ITEMS ${root}/lib/${import_library} ${link_words})
    string(FIND "${link}" "${word}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${label}: the link does not use ${word}:\n${link}")
    endif()
  endforeach()
endfunction()

set(expected_output "ZelkImageUtils ${VERSION}\nimport library: nearest 4x3 -> 8x6 ok\n"
  "LoadLibraryA: the 7 exports by name and by ordinal ok\n")
string(CONCAT expected_output ${expected_output})

# ---- clang-cl and lld-link: no Windows SDK or C runtime here, so the test
# brings the entry point (crt_start.c) and a kernel32 import library.
set(runtime_dir ${WORK_DIR}/msvc-runtime)
file(MAKE_DIRECTORY ${runtime_dir})
if(MACHINE STREQUAL "x86")
  set(clang_target i686-pc-windows-msvc)
  # mingw-w64's kernel32 import library is not /SAFESEH-clean; a short
  # import library from the export list is.
  run(${LLVM_DLLTOOL} -m i386 -k -d ${SOURCE_DIR}/tests/windows/msvc_host/kernel32.def
    -l ${runtime_dir}/kernel32.lib)
  set(kernel32 ${runtime_dir}/kernel32.lib)
  set(msvc_link_words /SAFESEH)
else()
  set(clang_target x86_64-pc-windows-msvc)
  set(kernel32 ${SYSTEM_LIB_DIR}/libkernel32.a)
  set(msvc_link_words)
endif()
run(${CLANG_CL} --target=${clang_target} /nologo /c /O2 /W4 /WX /GS- /Zl
  /Fo${runtime_dir}/crt_start.obj -- ${CMAKE_CURRENT_LIST_DIR}/crt_start.c)
build_host(clang-cl ZelkImageUtils.lib "${msvc_link_words}"
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/toolchain-clang-cl.cmake
  -DZELK_CLANG_CL_MACHINE=${MACHINE} -DZELK_CLANG_CL=${CLANG_CL} -DZELK_LLD_LINK=${LLD_LINK}
  -DZELK_LLVM_LIB=${LLVM_LIB} -DZELK_LLVM_RC=${LLVM_RC} -DZELK_LLVM_MT=${LLVM_MT}
  "-DCMAKE_C_STANDARD_LIBRARIES=${runtime_dir}/crt_start.obj ${kernel32}")
run_host("clang-cl + lld-link (${MACHINE} ${msvc_link_words})" ${WORK_DIR}/clang-cl/windows_host.exe
  "${expected_output}")

# ---- mingw-w64, with the project's own toolchain file
build_host(mingw libZelkImageUtils.dll.a "" -DCMAKE_TOOLCHAIN_FILE=${MINGW_TOOLCHAIN}
  "-DCMAKE_C_FLAGS=-Wall -Wextra -Werror")
run_host("mingw-w64" ${WORK_DIR}/mingw/windows_host.exe "${expected_output}")

# ---- zelkimg.exe, where the zip has it: the Linux build's bytes
if(EXISTS ${root}/bin/zelkimg.exe)
  if(NOT EXISTS ${REFERENCE_ZELKIMG})
    message(FATAL_ERROR "${REFERENCE_ZELKIMG} not found: build the linux-x64 preset first")
  endif()
  set(out ${WORK_DIR}/zelkimg)
  file(MAKE_DIRECTORY ${out})
  foreach(job IN ITEMS "resize;testpattern.png;pattern.rgb;--size;160x"
      "resize;testpattern.png;pattern_nearest.rgb;--size;x720;--nearest"
      "convert;clip.y4m;clip.rgb")
    list(POP_FRONT job command input output)
    run(${REFERENCE_ZELKIMG} ${command} ${SOURCE_DIR}/samples/${input} ${out}/linux_${output}
      ${job} --quiet)
    execute_process(COMMAND ${WINE} ${root}/bin/zelkimg.exe ${command}
      ${SOURCE_DIR}/samples/${input} ${out}/windows_${output} ${job} --quiet
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "zelkimg.exe ${command} ${input}: status ${status}\n${err}")
    endif()
    file(SHA256 ${out}/linux_${output} linux_hash)
    file(SHA256 ${out}/windows_${output} windows_hash)
    if(NOT linux_hash STREQUAL windows_hash)
      message(FATAL_ERROR "zelkimg.exe ${command} ${input}: other bytes than on Linux")
    endif()
  endforeach()
  message(STATUS "zelkimg.exe: resize and convert of the samples give the Linux bytes")
endif()

# The prefix is large; wineserver first lets go of it.
execute_process(COMMAND wineserver -k)
file(REMOVE_RECURSE ${WORK_DIR}/wine-prefix)
