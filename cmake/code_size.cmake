# Nearly all of the program's code is resident once it runs: the kernel maps a file's
# cached pages in 64 KiB around each fault, so a scattering of calls pages in the whole
# text. Code size is therefore memory. Release builds at -O2, as RelWithDebInfo does,
# since -O3's inlining and unrolling add a third to the code for nothing a terminal
# program can show; and the layers that run once per start or only without the menu
# (the game files, the commands) are built for size in both optimised builds.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

if(NOT KELPO_SANITIZE AND NOT KELPO_FUZZ)
  set(KELPO_FOR_SIZE $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
endif()

# Builds a layer's own code for size.
function(kelpo_build_for_size target)
  target_compile_options(${target} PRIVATE ${KELPO_FOR_SIZE})
endfunction()
