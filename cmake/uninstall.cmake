# `cmake --build build --target uninstall` takes back what `cmake --install build` did:
# it removes each file of build/install_manifest.txt and then each directory that the
# install had to make and that is empty again, such as bin/ and share/man/man1/ under a
# prefix of one's own. Directories that were there before the install stay.
#
# Included before the first install rule: the rule below runs first at install time and
# records the directories that are not there yet. Under DESTDIR (a staged install) both
# take DESTDIR as the install does: give the uninstall the same DESTDIR.
set(kelpo_install_destinations ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DOCDIR} ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(CODE "set(kelpo_install_destinations \"${kelpo_install_destinations}\")
set(kelpo_made_directories \"${PROJECT_BINARY_DIR}/install_directories.txt\")")
install(CODE [[
set(made)
if(EXISTS "${kelpo_made_directories}")
  file(STRINGS "${kelpo_made_directories}" made)
endif()
foreach(dir IN LISTS kelpo_install_destinations)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  # Under DESTDIR, as the install puts the files there.
  set(dir "$ENV{DESTDIR}${dir}")
  while(NOT EXISTS "${dir}")
    list(APPEND made "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" made)
file(WRITE "${kelpo_made_directories}" "${made}\n")
]])

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DKELPO_BUILD_DIR=${PROJECT_BINARY_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/remove_installed.cmake
  VERBATIM)
