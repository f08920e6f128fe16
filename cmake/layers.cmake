# Each layer's headers are reachable only through its own library's include root: a
# directory in the build tree that holds one link, named after the layer, to the layer's
# source folder. A library that links only the layers below it therefore cannot name a
# header of a layer above it, and such an include fails to compile.
#
#   kelpo_layer_headers(target layer [folder])   folder: the layer's source folder when it
#                                                is not the project's folder named `layer`
function(kelpo_layer_headers target layer)
  set(folder ${PROJECT_SOURCE_DIR}/${layer})
  if(ARGC GREATER 2)
    set(folder ${ARGV2})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
