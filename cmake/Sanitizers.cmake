# Sanitizer builds (presets linux-x64-asan, linux-x64-tsan): ZELK_SANITIZE
# lists the sanitizers, e.g. "address;undefined" or "thread". Every unit is
# instrumented, tier units keep their own instruction-set flags, and any
# report stops the program with a failure (no recovery), so a test that
# triggers one fails.
set(ZELK_SANITIZE "" CACHE STRING "Sanitizers to build with (address, undefined, thread)")
if(NOT ZELK_SANITIZE)
  return()
endif()
if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZELK_SANITIZE needs a native clang build")
endif()
list(JOIN ZELK_SANITIZE "," ZELK_SANITIZE_LIST)
add_compile_options(-fsanitize=${ZELK_SANITIZE_LIST} -fno-sanitize-recover=all
  -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=${ZELK_SANITIZE_LIST})
# The sanitizer runtimes come with the executable, so a shared library has
# undefined references to them until it is loaded.
set(ZELK_SHARED_NO_UNDEFINED OFF)

# libFuzzer targets (tests/fuzz) in the AddressSanitizer build, with the
# coverage the fuzzer steers by compiled into every unit.
if("address" IN_LIST ZELK_SANITIZE)
  set(ZELK_FUZZ ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
