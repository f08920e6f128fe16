# Each layer's headers are reachable only through its own library's include roots, which
# live in the build tree. A library that links only the layers below it therefore cannot
# name a header of a layer above it, and such an include fails to compile.
#
# A layer's interface is its folder's top level; what it keeps to itself lies in its
# `internal/` folder. The public root holds a link to each top-level header only, so the
# layers above cannot name an internal header. The whole root links the whole folder:
# the layer's own sources see it, and so do the tests, fuzz targets and benchmarks that
# link `<target>_internals`.
#
#   kelpo_layer_headers(target layer [folder])   folder: the layer's source folder when it
#                                                is not the project's folder named `layer`
function(kelpo_layer_headers target layer)
  set(folder ${PROJECT_SOURCE_DIR}/${layer})
  if(ARGC GREATER 2)
    set(folder ${ARGV2})
  endif()

  # Built afresh at each configure so that a header moved into internal/ leaves no link
  # behind; the glob reruns the configure when a header comes or goes.
  set(public ${PROJECT_BINARY_DIR}/include/public/${layer})
  file(REMOVE_RECURSE ${public})
  file(MAKE_DIRECTORY ${public}/${layer})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  foreach(header IN LISTS headers)
    file(CREATE_LINK ${folder}/${header} ${public}/${layer}/${header} SYMBOLIC)
  endforeach()

  set(whole ${PROJECT_BINARY_DIR}/include/whole/${layer})
  file(MAKE_DIRECTORY ${whole})
  file(CREATE_LINK ${folder} ${whole}/${layer} SYMBOLIC)

  target_include_directories(${target} PRIVATE $<BUILD_INTERFACE:${whole}>)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${public}>)
  add_library(${target}_internals INTERFACE)
  target_include_directories(${target}_internals INTERFACE $<BUILD_INTERFACE:${whole}>)
  target_link_libraries(${target}_internals INTERFACE ${target})
endfunction()
