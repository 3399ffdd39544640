# The coverage gate of the coverage build (ZELK_COVERAGE, cmake/Coverage.cmake):
# every function and template instance that the engine and the exports
# compile from src/ must run at least once in the engine, export and
# robustness tests. The per-tier engine suites call every tier's namespace
# directly; the export tests run at the host's tier and again at each lower
# one (ZELK_TEST_TIER). Fixtures order the run: the counters are cleared
# first, the gate reads them after the last test program ends.
if(NOT ZELK_COVERAGE)
  return()
endif()
# The gcov of the compiler that wrote the counters.
string(REGEX MATCH "^[0-9]+" ZELK_GCC_MAJOR "${CMAKE_CXX_COMPILER_VERSION}")
find_program(ZELK_GCOV NAMES gcov-${ZELK_GCC_MAJOR} gcov REQUIRED)

add_executable(zelk_coverage_host_tier coverage/host_tier.cpp)
target_link_libraries(zelk_coverage_host_tier PRIVATE zelk_engine)

set(ZELK_COVERAGE_CHECK ${ZELK_PYTHON} ${ZELK_TOOLS_DIR}/check_coverage.py
  --build-dir ${CMAKE_BINARY_DIR} --source-dir ${PROJECT_SOURCE_DIR}/src)
add_test(NAME coverage_reset COMMAND ${ZELK_COVERAGE_CHECK} --reset)
set_tests_properties(coverage_reset PROPERTIES FIXTURES_SETUP coverage)

set(ZELK_COVERAGE_RUNS unit exports_static exports_shared robustness)
list(LENGTH ZELK_TIERS tier_count)
math(EXPR below_top "${tier_count} - 2")
foreach(tier RANGE 0 ${below_top})
  add_test(NAME coverage_exports_tier${tier} COMMAND zelk_export_tests_static)
  set_tests_properties(coverage_exports_tier${tier} PROPERTIES ENVIRONMENT "ZELK_TEST_TIER=${tier}")
  list(APPEND ZELK_COVERAGE_RUNS coverage_exports_tier${tier})
endforeach()
set_tests_properties(${ZELK_COVERAGE_RUNS} PROPERTIES FIXTURES_REQUIRED coverage)

add_test(NAME coverage_gate COMMAND ${ZELK_COVERAGE_CHECK} --gcov ${ZELK_GCOV}
  --tiers ${ZELK_TIERS_FILE} --host-tier-program $<TARGET_FILE:zelk_coverage_host_tier>
  --allowed ${CMAKE_CURRENT_SOURCE_DIR}/coverage/allowed.txt)
set_tests_properties(coverage_gate PROPERTIES FIXTURES_CLEANUP coverage)

set_property(TEST coverage_reset ${ZELK_COVERAGE_RUNS} coverage_gate APPEND PROPERTY LABELS coverage)
