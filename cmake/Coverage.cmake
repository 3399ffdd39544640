# Coverage build (preset linux-x64-coverage): ZELK_COVERAGE compiles every
# unit with gcc's execution counters (--coverage) at the build type's own
# optimisation, so the engine has the same functions and template instances
# as the release build. The coverage gate (tests/coverage.cmake) checks that
# the tests ran each of them. Without early inlining every function gets its
# own counters before any inlining: a small function inlined early into its
# callers would leave no record of its own, and one with external linkage
# would keep an out-of-line copy that never runs and reads as never run,
# however often its callers run its code.
option(ZELK_COVERAGE "Build with gcc execution counters and run the coverage gate" OFF)
if(NOT ZELK_COVERAGE)
  return()
endif()
if(WIN32 OR CMAKE_CROSSCOMPILING OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "ZELK_COVERAGE needs a native gcc build")
endif()
if(ZELK_SANITIZE)
  message(FATAL_ERROR "ZELK_COVERAGE and ZELK_SANITIZE are separate builds")
endif()
add_compile_options(--coverage -fno-early-inlining)
add_link_options(--coverage)
