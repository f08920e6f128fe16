# Installation of the manual page and the Debian package (`cpack -G DEB` in the build
# directory). The executable's own install rule sits beside its target.

install(FILES ${PROJECT_SOURCE_DIR}/docs/kelpocfg.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(KELPO_PACKAGE_MAINTAINER "kelpocfg maintainers <maintainers@kelpocfg.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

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
