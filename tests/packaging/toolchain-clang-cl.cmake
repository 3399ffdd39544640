# clang-cl and lld-link building Windows programs of the MSVC ABI on Linux,
# for the tests of the Windows packages. ZELK_CLANG_CL_MACHINE is x86 or
# x64; the compiler and linker names come from ZELK_CLANG_CL, ZELK_LLD_LINK,
# ZELK_LLVM_LIB, ZELK_LLVM_RC, ZELK_LLVM_MT. There is no Windows SDK or C
# runtime here: the test passes the objects that stand in for them
# (CMAKE_C_STANDARD_LIBRARIES), and CMake's compiler check builds a static
# library instead of a program.
set(CMAKE_SYSTEM_NAME Windows)
if(ZELK_CLANG_CL_MACHINE STREQUAL "x86")
  set(CMAKE_SYSTEM_PROCESSOR X86)
  set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
endif()
set(CMAKE_C_COMPILER ${ZELK_CLANG_CL})
set(CMAKE_LINKER ${ZELK_LLD_LINK})
set(CMAKE_AR ${ZELK_LLVM_LIB})
set(CMAKE_RC_COMPILER ${ZELK_LLVM_RC})
set(CMAKE_MT ${ZELK_LLVM_MT})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELK_CLANG_CL_MACHINE ZELK_CLANG_CL ZELK_LLD_LINK
  ZELK_LLVM_LIB ZELK_LLVM_RC ZELK_LLVM_MT)
# No runtime: no default libraries, no security cookie. Warnings are errors.
set(CMAKE_C_FLAGS_INIT "/Zl /GS- /W4 /WX")
set(CMAKE_EXE_LINKER_FLAGS_INIT "/nodefaultlib")
