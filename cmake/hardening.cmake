# The optimised builds (Release, RelWithDebInfo) are hardened the way a distribution
# builds its packages: checked string and memory calls, stack canaries and stack-clash
# probes, a position-independent executable, and relocations made read-only before
# main runs. The sanitizer and fuzz builds keep their own instrumentation instead.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(KELPO_HARDEN "Harden the Release and RelWithDebInfo builds" ON)

if(KELPO_HARDEN AND NOT KELPO_SANITIZE AND NOT KELPO_FUZZ)
  set(optimised $<CONFIG:Release,RelWithDebInfo>)

  # Level 3 also checks sizes known only at run time; GCC 12 and clang 16 have it.
  set(fortify_level 2)
  if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
     OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16))
    set(fortify_level 3)
  endif()
  add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=${fortify_level}>)

  foreach(flag -fstack-protector-strong -fstack-clash-protection)
    string(MAKE_C_IDENTIFIER "KELPO_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
      add_compile_options($<${optimised}:${flag}>)
    endif()
  endforeach()

  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options($<${optimised}:LINKER:-z,relro,-z,now>)
endif()
