# Installation of the manual page and the documentation files, and the Debian package
# (`cpack -G DEB` in the build directory). The executable's own install rule sits beside
# its target.

set(KELPO_PACKAGE_MAINTAINER "kelpocfg maintainers <maintainers@kelpocfg.org>"
    CACHE STRING "Maintainer field of the Debian package")

# Manual pages are installed compressed, reproducibly: gzip -n leaves out the name and
# the time stamp.
find_program(KELPO_GZIP gzip REQUIRED)
set(kelpo_manpage ${PROJECT_BINARY_DIR}/kelpocfg.1.gz)
add_custom_command(OUTPUT ${kelpo_manpage}
  COMMAND ${KELPO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/kelpocfg.1 > ${kelpo_manpage}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/kelpocfg.1
  VERBATIM)

# The copyright file in Debian's machine-readable format, its licence text taken from
# LICENSE: the paragraphs after the copyright line, each line indented by one blank and
# the blank lines written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kelpo_license)
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" kelpo_license "${kelpo_license}")
string(STRIP "${kelpo_license}" kelpo_license)
string(REPLACE "\n\n" "\n.\n" kelpo_license "${kelpo_license}")
string(REPLACE "\n" "\n " kelpo_license "${kelpo_license}")
set(KELPO_LICENSE_BODY " ${kelpo_license}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)

configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
set(kelpo_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${kelpo_changelog}
  COMMAND ${KELPO_GZIP} -9n -c ${PROJECT_BINARY_DIR}/changelog > ${kelpo_changelog}
  DEPENDS ${PROJECT_BINARY_DIR}/changelog
  VERBATIM)

add_custom_target(kelpo_documents ALL DEPENDS ${kelpo_manpage} ${kelpo_changelog})
# The shell completions, where bash-completion and Debian's zsh look for them. zsh reads
# share/zsh/vendor-completions under /usr, a package's place, but under /usr/local only
# share/zsh/site-functions: the directory follows the prefix the install is made under
# (cpack's /usr included), so it is chosen when the install runs.
set(kelpo_bash_completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${kelpo_completions_dir}/kelpocfg.bash DESTINATION ${kelpo_bash_completions}
        RENAME kelpocfg)
install(CODE "set(kelpo_zsh_completion \"${kelpo_completions_dir}/_kelpocfg\")
set(kelpo_data_directory \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
set(zsh_directory vendor-completions)
if(CMAKE_INSTALL_PREFIX MATCHES "/usr/local/?$")
  set(zsh_directory site-functions)
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${kelpo_data_directory}/zsh/${zsh_directory}"
     TYPE FILE FILES "${kelpo_zsh_completion}")
]])
install(FILES ${kelpo_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${kelpo_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelpocfg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility of the Kelpo door game")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen terminal program a sysop runs in the game's directory. It edits
the game's settings file KELPO.CFG and its lock-out list SECURITY.NOT, and can
also be driven non-interactively with redirected standard input and output.")
set(CPACK_PACKAGE_CONTACT ${KELPO_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KELPO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works the dependencies out from the linked libraries (libtinfo6,
# libstdc++6, libc6, ...); without it, name the one library a stock system may lack.
find_program(KELPO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KELPO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6, libstdc++6, libc6")
endif()

include(CPack)
