# Per-file instruction-set flags. A source whose name ends in a tier suffix
# (_generic, _sse2, _ssse3, _ssse3movbe, _sse41, _avx, _avx2) is compiled
# with exactly that tier's instruction set and gets ZELK_TIER (namespace)
# and ZELK_TIER_LEVEL (CpuTier) defined; every other source gets the
# build's baseline, which for 32-bit builds is i686 with x87 only.

set(ZELK_TIER_NAMES generic sse2 ssse3 ssse3movbe sse41 avx avx2)
# The MOVBE tier runs the same instruction set as the SSSE3 tier.
set(ZELK_TIER_FLAGS_generic "")
set(ZELK_TIER_FLAGS_sse2 -msse2 -mfpmath=sse)
set(ZELK_TIER_FLAGS_ssse3 -mssse3 -mfpmath=sse)
set(ZELK_TIER_FLAGS_ssse3movbe -mssse3 -mfpmath=sse)
set(ZELK_TIER_FLAGS_sse41 -msse4.1 -mfpmath=sse)
set(ZELK_TIER_FLAGS_avx -mavx -mfpmath=sse)
set(ZELK_TIER_FLAGS_avx2 -mavx2 -mfma -mbmi -mbmi2 -mfpmath=sse)

function(zelk_apply_tier_flags)
  foreach(src IN LISTS ARGN)
    get_filename_component(stem "${src}" NAME_WE)
    set(level 0)
    foreach(tier IN LISTS ZELK_TIER_NAMES)
      if(stem MATCHES "_${tier}$")
        set_source_files_properties("${src}" PROPERTIES
          COMPILE_OPTIONS "${ZELK_TIER_FLAGS_${tier}}"
          COMPILE_DEFINITIONS "ZELK_TIER=${tier};ZELK_TIER_LEVEL=${level}")
      endif()
      math(EXPR level "${level} + 1")
    endforeach()
  endforeach()
endfunction()
