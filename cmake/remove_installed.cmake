# Run by the uninstall target (cmake/uninstall.cmake): removes the files an install from
# KELPO_BUILD_DIR wrote, then the directories it made, deepest first, where empty.
set(manifest ${KELPO_BUILD_DIR}/install_manifest.txt)
set(made_directories ${KELPO_BUILD_DIR}/install_directories.txt)
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to remove: ${manifest} is missing (no install from this build)")
endif()

# The manifest names the files without DESTDIR, which the install put in front of them.
file(STRINGS "${manifest}" files)
list(TRANSFORM files PREPEND "$ENV{DESTDIR}")
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

if(EXISTS "${made_directories}")
  file(STRINGS "${made_directories}" directories)
  # A directory sorts before the ones inside it, so the reversed order is deepest first.
  list(SORT directories)
  list(REVERSE directories)
  foreach(directory IN LISTS directories)
    if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
      file(GLOB entries LIST_DIRECTORIES true "${directory}/*" "${directory}/.*")
      if(NOT entries)
        message(STATUS "Removing ${directory}/")
        file(REMOVE_RECURSE "${directory}")
      endif()
    endif()
  endforeach()
  file(REMOVE "${made_directories}")
endif()
