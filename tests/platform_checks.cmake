# Checks of the shipped library as a platform sees it: its binary interface,
# the instruction sets of its code, loading as a DLL under Wine, and the
# tier the real probe selects on emulated processors of every tier.
# Included by tests/CMakeLists.txt in both the Linux and the Windows build.

find_program(ZELK_PYTHON NAMES python3 REQUIRED)
set(ZELK_TOOLS_DIR ${PROJECT_SOURCE_DIR}/tools)

# Every function stays within its tier's instruction set.
add_test(NAME isa_audit
  COMMAND ${ZELK_PYTHON} ${ZELK_TOOLS_DIR}/audit_isa.py --objdump ${CMAKE_OBJDUMP}
    --tiers ${ZELK_TIERS_FILE} $<TARGET_FILE:ZelkImageUtils>)

if(NOT WIN32)
  add_test(NAME elf_exports
    COMMAND ${ZELK_PYTHON} ${ZELK_TOOLS_DIR}/check_exports.py elf --nm ${CMAKE_NM}
      --readelf ${CMAKE_READELF} $<TARGET_FILE:ZelkImageUtils>)

  # The export tests under processor models of every tier, each expected to
  # select exactly its tier. Models are qemu's own, with real processors'
  # flags: core2duo plus MOVBE is an Atom (Bonnell), pentium3 has SSE but no
  # SSE2, pentium2 neither.
  if(ZELK_32BIT)
    set(ZELK_QEMU_NAME qemu-i386)
    set(ZELK_CPU_MODELS "pentium2=0" "pentium3=0")
  else()
    set(ZELK_QEMU_NAME qemu-x86_64)
    set(ZELK_CPU_MODELS)
  endif()
  list(APPEND ZELK_CPU_MODELS "qemu64=1" "core2duo=2" "core2duo,+movbe=3" "Nehalem=4"
    "SandyBridge=5" "Haswell-noTSX,-bmi2=5" "Haswell-noTSX=6")
  if(ZELK_32BIT)
    list(TRANSFORM ZELK_CPU_MODELS REPLACE "^qemu64=" "qemu32=")
  endif()
  find_program(ZELK_QEMU NAMES ${ZELK_QEMU_NAME})
  foreach(entry IN LISTS ZELK_CPU_MODELS)
    string(REGEX MATCH "^(.*)=([0-6])$" _ "${entry}")
    set(model "${CMAKE_MATCH_1}")
    set(tier "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "[^A-Za-z0-9]+" "_" name "tier${tier}_${model}")
    if(ZELK_QEMU)
      add_test(NAME ${name} COMMAND ${ZELK_QEMU} -cpu ${model}
        $<TARGET_FILE:zelk_export_tests_static>)
    else()
      add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo
        "${ZELK_QEMU_NAME} not found: install qemu-user (tools/install-deps.sh test)")
      set_tests_properties(${name} PROPERTIES WILL_FAIL ON)
    endif()
    # ZELK_UNDER_EMULATION lets the export tests leave out their largest
    # cases, which take minutes under a translated processor.
    set_tests_properties(${name} PROPERTIES LABELS emulated
      ENVIRONMENT "ZELK_EXPECT_TIER=${tier};ZELK_UNDER_EMULATION=1")
  endforeach()
  return()
endif()

# ---- Windows: the DLL under Wine

# One Wine prefix inside the build tree, made once before any program
# runs: no display, no desktop integration, no prompts for add-ons. This is
# the one place the Wine environment is set: every test that runs Wine
# takes it.
set(ZELK_WINE_ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=" "DISPLAY=")
add_test(NAME wine_prefix
  COMMAND ${CMAKE_COMMAND} -E env ${ZELK_WINE_ENVIRONMENT}
    ${CMAKE_COMMAND} -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_boot.cmake)
add_test(NAME wine_server_stop
  COMMAND ${CMAKE_COMMAND} -E env ${ZELK_WINE_ENVIRONMENT} sh -c "wineserver -k || true")
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)

if(ZELK_32BIT)
  set(ZELK_PE_MACHINE i386)
else()
  set(ZELK_PE_MACHINE x86-64)
endif()
add_test(NAME pe_exports
  COMMAND ${ZELK_PYTHON} ${ZELK_TOOLS_DIR}/check_exports.py pe --objdump ${CMAKE_OBJDUMP}
    --machine ${ZELK_PE_MACHINE} $<TARGET_FILE:ZelkImageUtils>)

# The MSVC-format import library: the symbols the header makes callers
# refer to, each importing the plain export.
find_program(ZELK_LLVM_READOBJ NAMES llvm-readobj-14 llvm-readobj REQUIRED)
add_test(NAME msvc_import_library
  COMMAND ${ZELK_PYTHON} ${ZELK_TOOLS_DIR}/check_exports.py implib --readobj ${ZELK_LLVM_READOBJ}
    --machine ${ZELK_PE_MACHINE} ${ZELK_MSVC_IMPORT_LIBRARY})

# A host that loads the DLL by name, in a directory of its own: no import
# library, no link-time knowledge of the exports.
file(GLOB ZELK_WINDOWS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*_test.cpp)
zelk_gtest_program(zelk_dll_loading_tests ${ZELK_WINDOWS_TESTS})
set_target_properties(zelk_dll_loading_tests PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dll_host)
zelk_copy_dll_beside(zelk_dll_loading_tests ${CMAKE_CURRENT_BINARY_DIR}/dll_host)
add_test(NAME dll_loading COMMAND zelk_dll_loading_tests
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dll_host)

set_tests_properties(exports_dll dll_loading PROPERTIES FIXTURES_REQUIRED wine
  ENVIRONMENT "${ZELK_WINE_ENVIRONMENT}")

# A host built with the MSVC ABI (clang-cl, lld-link) against the installed
# header and ZelkImageUtils.lib, its output compared with the same calls
# made against the Linux build (its reference program is built by the
# linux-x64 preset, ZELK_REFERENCE_BUILD).
find_program(ZELK_CLANG_CL NAMES clang-cl-14 clang-cl REQUIRED)
find_program(ZELK_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)
if(ZELK_32BIT)
  set(ZELK_HOST_MACHINE x86)
else()
  set(ZELK_HOST_MACHINE x64)
endif()
add_test(NAME msvc_host
  COMMAND ${CMAKE_COMMAND}
    -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install/work/prefix
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/msvc_host
    -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/windows/msvc_host
    -DMACHINE=${ZELK_HOST_MACHINE}
    -DREFERENCE=${ZELK_REFERENCE_BUILD}/tests/zelk_msvc_host_reference
    -DCLANG_CL=${ZELK_CLANG_CL}
    -DLLD_LINK=${ZELK_LLD_LINK}
    -DLLVM_DLLTOOL=${ZELK_LLVM_DLLTOOL}
    -DSYSTEM_LIB_DIR=${CMAKE_FIND_ROOT_PATH}/lib
    -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/msvc_host/host_test.cmake)
set_tests_properties(msvc_host PROPERTIES FIXTURES_REQUIRED "wine;windows_install"
  ENVIRONMENT "${ZELK_WINE_ENVIRONMENT}")
