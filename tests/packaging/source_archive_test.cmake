# Run as a script (cmake -P) by the source_archive test: the source archive
# `make package` writes (tools/package.sh source) holds every file of HEAD
# and nothing else, and the unpacked tree, which has no .git, configures
# with the linux-x64 preset, so its `make demo` and `make test` start as in
# a checkout (nothing in the build asks git).
#   SOURCE_DIR  the checkout     WORK_DIR  scratch     VERSION  the project's
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../script_run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
run(bash ${SOURCE_DIR}/tools/package.sh source ${WORK_DIR})
set(name ZelkImageUtils-${VERSION})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${WORK_DIR}/${name}.tar.gz
  WORKING_DIRECTORY ${WORK_DIR}/unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${WORK_DIR}/${name}.tar.gz")
endif()
set(tree ${WORK_DIR}/unpacked/${name})

execute_process(COMMAND git -C ${SOURCE_DIR} ls-tree -r --name-only HEAD
  OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-tree failed")
endif()
string(REGEX MATCHALL "[^\n]+" tracked "${tracked}")
file(GLOB_RECURSE unpacked RELATIVE ${tree} LIST_DIRECTORIES false ${tree}/*)
list(SORT tracked)
list(SORT unpacked)
if(NOT tracked STREQUAL unpacked)
  set(missing ${tracked})
  list(REMOVE_ITEM missing ${unpacked})
  set(extra ${unpacked})
  list(REMOVE_ITEM extra ${tracked})
  message(FATAL_ERROR "the archive is not HEAD's tree: missing ${missing}; extra ${extra}")
endif()
list(LENGTH tracked count)
if(EXISTS ${tree}/.git)
  message(FATAL_ERROR "the archive holds .git")
endif()

# Configure as `make demo` and `make test` do, in the unpacked tree.
run(${CMAKE_COMMAND} -S ${tree} --preset linux-x64)
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${name}.tar.gz: the ${count} files of HEAD; the unpacked tree configures without git")
