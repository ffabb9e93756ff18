# Installing the door for a node: `cmake --install` puts the door, the record tool, the
# drop-file launcher and the console client in bin/, their manual pages in share/man/man1/
# and the demo board in share/quendril/demo/; `cpack` makes the same tree into a Debian
# package.
include(GNUInstallDirs)

install(TARGETS quendril vaskor-dropfile quendril-launch quendril-console
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages go out compressed, as Debian keeps them, where gzip is at hand.
set(QUENDRIL_MAN_PAGES quendril.1 vaskor-dropfile.1 quendril-launch.1 quendril-console.1)
find_program(GZIP_PROGRAM gzip)
set(man_files "")
foreach(page ${QUENDRIL_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  if(GZIP_PROGRAM)
    set(packed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    # -n: no name or time stamp inside, so the same page always packs to the same bytes.
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${packed}
      DEPENDS ${source} VERBATIM)
    list(APPEND man_files ${packed})
  else()
    list(APPEND man_files ${source})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_files})
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The demo board with its record texts, for trying the door out and as a pattern for a real
# door directory.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quendril/demo)

# What Debian asks of every package beside its files: the copyright, and the changelog
# compressed as the manual pages are.
set(QUENDRIL_MAINTAINER "The Quendril developers <quendril@example.org>" CACHE STRING
  "The package's Maintainer: a name and a mail address")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quendril)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog
  @ONLY)
if(GZIP_PROGRAM)
  set(changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_BINARY_DIR}/debian/changelog > ${changelog}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${changelog})
else()
  set(changelog ${CMAKE_BINARY_DIR}/debian/changelog)
endif()
install(FILES ${changelog} ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${doc_dir})

# The node script and the systemd and inetd files of the README's recipes, copied from there
# by the sysop (each says where it goes).
install(PROGRAMS ${CMAKE_SOURCE_DIR}/examples/quendril-node DESTINATION ${doc_dir}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/examples/quendril.socket
  ${CMAKE_SOURCE_DIR}/examples/quendril@.service ${CMAKE_SOURCE_DIR}/examples/inetd.conf
  DESTINATION ${doc_dir}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quendril)
set(CPACK_PACKAGE_VENDOR "The Quendril developers")
set(CPACK_PACKAGE_CONTACT "${QUENDRIL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENDRIL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulletin-menu door for the PC-Express BBS")
# The long description in lines of Debian's width (CPack indents each one).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quendril shows a caller a menu of ten bulletins and the one picked, on the"
  "caller's line (a socket handed over by the BBS, a serial device, a"
  "pseudo-terminal) and on the sysop's terminal, with the sysop's status bar, hot"
  "keys, chat and shell."
  "vaskor-dropfile writes and prints the BBS files the door reads; quendril-launch"
  "runs the door for the DOOR32.SYS, DOOR.SYS or DORINFO1.DEF drop file of a BBS"
  "server of today; quendril-console attaches the sysop to the console of a door"
  "that runs without a terminal. A demo board is in /usr/share/quendril/demo.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build is packaged for its target (the toolchain file names it), not for this machine.
if(CMAKE_CROSSCOMPILING AND VASKOR_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VASKOR_DEBIAN_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link against, as dpkg-shlibdeps finds them (from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tmux passes every sysop key to the door, whatever terminal it runs in.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS tmux)
# The programs go out stripped, as Debian's are, their debugging symbols left out (13 MB of
# the door's 14): the build folder's own programs keep them, so a run-time error's address
# from a node turns into a source line with addr2line against the build it was packaged from.
set(CPACK_STRIP_FILES ON)
include(CPack)
