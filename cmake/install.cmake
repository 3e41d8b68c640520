# Install rules and the Debian package (`cpack -G DEB` in the build directory).
include(GNUInstallDirs)

# Debian ships man pages gzip-compressed; -n keeps the archive free of time stamps.
find_program(TWINCATCH_GZIP gzip REQUIRED)
set(TWINCATCH_MAN_PAGE ${CMAKE_BINARY_DIR}/man/twincatch.1.gz)
add_custom_command(
  OUTPUT ${TWINCATCH_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/twincatch.1
    ${CMAKE_BINARY_DIR}/man/twincatch.1
  COMMAND ${TWINCATCH_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/twincatch.1
  DEPENDS ${PROJECT_SOURCE_DIR}/man/twincatch.1
  VERBATIM)
set(TWINCATCH_CHECK_MAN_PAGE ${CMAKE_BINARY_DIR}/man/twincatch-check.1.gz)
add_custom_command(
  OUTPUT ${TWINCATCH_CHECK_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/twincatch-check.1
    ${CMAKE_BINARY_DIR}/man/twincatch-check.1
  COMMAND ${TWINCATCH_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/twincatch-check.1
  DEPENDS ${PROJECT_SOURCE_DIR}/man/twincatch-check.1
  VERBATIM)
set(TWINCATCH_IMPORT_MAN_PAGE ${CMAKE_BINARY_DIR}/man/twincatch-import.1.gz)
add_custom_command(
  OUTPUT ${TWINCATCH_IMPORT_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/twincatch-import.1
    ${CMAKE_BINARY_DIR}/man/twincatch-import.1
  COMMAND ${TWINCATCH_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/twincatch-import.1
  DEPENDS ${PROJECT_SOURCE_DIR}/man/twincatch-import.1
  VERBATIM)
add_custom_target(twincatch_man ALL
  DEPENDS ${TWINCATCH_MAN_PAGE} ${TWINCATCH_CHECK_MAN_PAGE} ${TWINCATCH_IMPORT_MAN_PAGE})

# A failure report's address is only worth something if addr2line can map it on the board that
# printed it. So the door keeps its debug information in every build type and is installed and
# packaged unstripped: the mapping needs no second package that must match the build, and the
# debug sections are never loaded when the door runs (about 4 MB on disk).
foreach(target ${TWINCATCH_DOOR_LAYERS} twincatch)
  target_compile_options(${target} PRIVATE -g)
endforeach()

install(TARGETS twincatch twincatch-check twincatch-lockout-copy twincatch-import
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/twincatch-logon DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TWINCATCH_MAN_PAGE} ${TWINCATCH_CHECK_MAN_PAGE} ${TWINCATCH_IMPORT_MAN_PAGE}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The hosts' logon scripts stay executable.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  USE_SOURCE_PERMISSIONS)

set(TWINCATCH_PACKAGE_MAINTAINER "twincatch maintainers <twincatch@localhost>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME twincatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TWINCATCH_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that catches callers opening a second account")
set(CPACK_PACKAGE_DESCRIPTION
  "twincatch is a door for bulletin-board systems: the host runs it once per new account\n\
with the path of its configuration file. It reads the caller's DOOR.SYS drop file, looks the\n\
caller's home phone up in its register and either records a new user or catches a second\n\
account: it logs the attempt, rewrites a notice for the host to show and, in lockout mode,\n\
appends the caller to a lockout list. twincatch-logon converts the LF-only DOOR.SYS that\n\
some hosts write on Linux; twincatch-check finds what would make the door stop or miss a\n\
caller on a board; twincatch-lockout-copy copies the lockout list's plain names into a host's\n\
name filter; twincatch-import puts the accounts of a running Synchronet or WWIV board in the\n\
register and shows those that already share a phone. Recipes for Synchronet, WWIV and Mystic are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TWINCATCH_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# twincatch-logon needs awk; the binary's libraries come from dpkg-shlibdeps when it is there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "mawk | awk")
find_program(TWINCATCH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TWINCATCH_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, mawk | awk")
endif()
include(CPack)
