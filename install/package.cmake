# The Debian package (cpack -G DEB in the build folder, or scripts/package):
# the installed tree under /usr, its dependencies found by dpkg-shlibdeps in
# the programs themselves, and the files Debian asks of every package in
# /usr/share/doc/wumple: the copyright (the tree's own, in Debian's
# machine-readable form, with the MIT licence's text) and the change log.

# The copyright: the tree's licence file of record, then the licence's text.
file(READ ${PROJECT_SOURCE_DIR}/.reuse/dep5 WUMPLE_DEP5)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt WUMPLE_MIT_LINES)
set(WUMPLE_COPYRIGHT "${WUMPLE_DEP5}\nLicense: MIT\n")
foreach(line IN LISTS WUMPLE_MIT_LINES)
  if(line STREQUAL "")
    string(APPEND WUMPLE_COPYRIGHT " .\n")
  else()
    string(APPEND WUMPLE_COPYRIGHT " ${line}\n")
  endif()
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/package/copyright CONTENT "${WUMPLE_COPYRIGHT}")

# Debian's change log of the package: one entry for this version, of its
# release date. Whoever ships the package names themselves here
# (-DWUMPLE_MAINTAINER="Name <address>").
set(WUMPLE_MAINTAINER "The Wumple developers <developers@wumple.net>" CACHE STRING
  "The Debian package's maintainer, as Name <address>")
execute_process(COMMAND date -R -u -d "${WUMPLE_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE WUMPLE_RELEASE_STAMP OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package/changelog
  "wumple (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}: see CHANGELOG.md beside this file.\n\n"
  " -- ${WUMPLE_MAINTAINER}  ${WUMPLE_RELEASE_STAMP}\n")
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/package/changelog > ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/package/changelog)
add_custom_target(wumple_package_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/copyright ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wumple)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Wumple developers")
set(CPACK_PACKAGE_CONTACT "${WUMPLE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "action puzzle game: steer a round worm to the purple pellet")
# The long description: cpack puts the summary above it and indents each
# line by one space ("." is an empty line in Debian's control files).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Wumple is a small action puzzle game. You steer a round light cyan worm
over a board of slanted floor tiles to the purple pellet on each of
sixteen levels: grass, path and gravel are safe, water slides you on,
lava and the gaps in the floor are the end of you, and on the last three
a band across the board turns from deadly red to safe green and back.
.
The package holds the game in a window (wumple), the same game without a
window on a virtual clock for scripts and recordings (wumple-headless),
and the level makers' kit (wumple-level).")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake)
include(CPack)
