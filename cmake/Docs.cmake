# The API reference: Doxygen's HTML from the comments of the public header,
# built with every build where doxygen is installed (target zelk_docs, or
# `make docs`). Any warning, an undocumented export or parameter among
# them, fails the build.
find_program(ZELK_DOXYGEN NAMES doxygen)
if(NOT ZELK_DOXYGEN)
  message(STATUS "API reference: skipped, no doxygen (tools/install-deps.sh installs it)")
  return()
endif()
set(ZELK_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(ZELK_DOCS_HTML_DIR ${ZELK_DOCS_DIR}/html)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${ZELK_DOCS_DIR}/Doxyfile @ONLY)
add_custom_command(OUTPUT ${ZELK_DOCS_HTML_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZELK_DOCS_HTML_DIR}
  COMMAND ${ZELK_DOXYGEN} ${ZELK_DOCS_DIR}/Doxyfile
  DEPENDS ${PROJECT_SOURCE_DIR}/include/ZelkImageUtils.h ${ZELK_DOCS_DIR}/Doxyfile
  WORKING_DIRECTORY ${ZELK_DOCS_DIR}
  COMMENT "API reference (doxygen)"
  VERBATIM)
add_custom_target(zelk_docs ALL DEPENDS ${ZELK_DOCS_HTML_DIR}/index.html)
