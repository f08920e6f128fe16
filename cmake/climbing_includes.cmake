# Fails when a source of the program names a header through "..": from a layer's folder
# such a path ("../storage/internal/x.h", or "screens/../storage/..." through the
# layer's own include root) reaches any header of any layer, past the include roots
# that keep each layer to the interfaces of the layers below it.
#
#   cmake -DROOT=<source dir> -P climbing_includes.cmake
cmake_policy(SET CMP0009 NEW)  # a link in a layer folder is not followed
set(found)
file(GLOB_RECURSE sources
     ${ROOT}/console/*.cpp ${ROOT}/console/*.h ${ROOT}/terminal/*.cpp ${ROOT}/terminal/*.h
     ${ROOT}/storage/*.cpp ${ROOT}/storage/*.h ${ROOT}/rules/*.cpp ${ROOT}/rules/*.h
     ${ROOT}/screens/*.cpp ${ROOT}/screens/*.h ${ROOT}/commands/*.cpp ${ROOT}/commands/*.h
     ${ROOT}/entry/*.cpp ${ROOT}/entry/*.h ${ROOT}/completions/*.cpp ${ROOT}/KELPOCFG.cpp)
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?\\.\\./")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${ROOT} ${source})
    list(APPEND found "${name}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "an include climbs out of the include roots:\n${found}")
endif()
