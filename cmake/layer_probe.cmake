# Compiles a source of one include line with a layer's include roots, as a test:
#
#   cmake -DCOMPILER=c++ -DROOTS="a|b" -DHEADER=storage/settings.h -DSEEN=NO
#         -DPROBE=probe.cpp -P layer_probe.cmake
#
# SEEN=NO passes when the compiler cannot find the header; SEEN=YES when the source
# compiles, which shows that the probe itself is sound.
string(REPLACE "|" ";" roots "${ROOTS}")
set(flags)
foreach(root IN LISTS roots)
  list(APPEND flags "-I${root}")
endforeach()
file(WRITE "${PROBE}" "#include \"${HEADER}\"\n")
execute_process(
  COMMAND "${COMPILER}" -std=c++20 -fsyntax-only ${flags} "${PROBE}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(SEEN)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not compile with ${ROOTS}:\n${output}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "${HEADER} is reachable from ${ROOTS}")
elseif(NOT output MATCHES "${HEADER}: No such file|'${HEADER}' file not found")
  message(FATAL_ERROR "${HEADER} failed to compile for another reason:\n${output}")
endif()
