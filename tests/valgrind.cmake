# Memcheck over the x86-64 build: the export tests and zelkimg on the
# bundled samples, no errors and no leaks. Valgrind 3.19 cannot decode the
# VEX form of vmovq in the AVX2 nearest setup, so the export tests run at
# each tier from 0 to 5 (lowered through ZELK_TEST_TIER, the test
# programs' own switch of the engine's tier variable), and zelkimg, which
# runs the shared library at the probed tier, runs the bilinear resize and
# the conversion only.
if(WIN32 OR ZELK_32BIT OR ZELK_SANITIZE)
  return()
endif()
find_program(ZELK_VALGRIND valgrind)
if(NOT ZELK_VALGRIND)
  message(STATUS "valgrind tests: skipped, no valgrind (tools/install-deps.sh test)")
  return()
endif()
set(ZELK_MEMCHECK ${ZELK_VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible)

foreach(tier RANGE 0 5)
  add_test(NAME valgrind_exports_tier${tier}
    COMMAND ${ZELK_MEMCHECK} $<TARGET_FILE:zelk_export_tests_static>)
  set_tests_properties(valgrind_exports_tier${tier} PROPERTIES LABELS valgrind
    ENVIRONMENT "ZELK_TEST_TIER=${tier}" TIMEOUT 600)
endforeach()

if(TARGET zelkimg)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/valgrind-out)
  file(MAKE_DIRECTORY ${out})
  add_test(NAME valgrind_zelkimg_resize
    COMMAND ${ZELK_MEMCHECK} $<TARGET_FILE:zelkimg> resize
      ${PROJECT_SOURCE_DIR}/samples/testpattern.png ${out}/small.png --size 160x)
  add_test(NAME valgrind_zelkimg_convert
    COMMAND ${ZELK_MEMCHECK} $<TARGET_FILE:zelkimg> convert
      ${PROJECT_SOURCE_DIR}/samples/clip.y4m ${out}/frame.png --frames 0-2)
  set_tests_properties(valgrind_zelkimg_resize valgrind_zelkimg_convert PROPERTIES
    LABELS valgrind TIMEOUT 600)
endif()
