# Install rules and the Debian package (`cpack -G DEB` in the build directory).
include(GNUInstallDirs)

# The man pages, rendered from man/ (cmake/manuals.cmake); Debian ships them gzip-compressed,
# and -n keeps the archive free of time stamps.
find_program(TWINCATCH_GZIP gzip REQUIRED)
find_program(TWINCATCH_GROFF groff)
include(${PROJECT_SOURCE_DIR}/cmake/manuals.cmake)
set(TWINCATCH_MAN_PAGES)
foreach(program ${TWINCATCH_MANUALS})
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  twincatch_manual(${program} posix ${page})
  list(APPEND TWINCATCH_MAN_PAGES ${page})
endforeach()
add_custom_target(twincatch_man ALL DEPENDS ${TWINCATCH_MAN_PAGES})

# A failure report's address is only worth something if addr2line can map it on the board that
# printed it. So the door keeps its debug information in every build type and is installed and
# packaged unstripped: the mapping needs no second package that must match the build, and the
# debug sections are never loaded when the door runs (about 4 MB on disk).
foreach(target ${TWINCATCH_DOOR_LAYERS} twincatch)
  target_compile_options(${target} PRIVATE -g)
endforeach()

install(TARGETS twincatch twincatch-check twincatch-lockout-copy twincatch-import twincatch-notice
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/twincatch-logon DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TWINCATCH_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The hosts' logon scripts stay executable.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  USE_SOURCE_PERMISSIONS)

# What Debian asks of a package beside the programs: the licence as a machine-readable
# copyright file, the changelog and the override that keeps the programs unstripped.
set(TWINCATCH_DEBIAN ${PROJECT_SOURCE_DIR}/packaging/debian)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "^Copyright \\(c\\) ([^\n]*)\n\n" notice "${licence}")
set(holder ${CMAKE_MATCH_1})
string(LENGTH "${notice}" skip)
string(SUBSTRING "${licence}" ${skip} -1 licence)
# The licence text as a field's continuation lines: each line indented, an empty one as " .".
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: twincatch\n\n"
  "Files: *\nCopyright: ${holder}\nLicense: Expat\n\n"
  "License: Expat\n${licence}\n")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND sh -c "'${TWINCATCH_GZIP}' -9nc \"$1\" >\"$2\"" sh ${TWINCATCH_DEBIAN}/changelog
    ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${TWINCATCH_DEBIAN}/changelog
  VERBATIM)
add_custom_target(twincatch_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${TWINCATCH_DEBIAN}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME twincatch)

# The maintainer is the one who signs the changelog's latest entry.
file(STRINGS ${TWINCATCH_DEBIAN}/changelog signed REGEX "^ -- ")
list(GET signed 0 signed)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" signed "${signed}")
set(TWINCATCH_PACKAGE_MAINTAINER "${signed}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME twincatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TWINCATCH_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that catches callers opening a second account")
# Debian shows at most 80 characters a line, the leading blank included.
set(CPACK_PACKAGE_DESCRIPTION
  "twincatch is a door for bulletin-board systems: the host runs it once per new
\
account with the path of its configuration file. It reads the caller's DOOR.SYS
\
drop file, looks the caller's home phone up in its register and either records
\
a new user or catches a second account: it logs the attempt, rewrites a notice
\
for the host to show and, in lockout mode, appends the caller to a lockout
\
list.
\
twincatch-logon converts the LF-only DOOR.SYS that some hosts write on Linux;
\
twincatch-check finds what would make the door stop or miss a caller on a
\
board; twincatch-lockout-copy copies the lockout list's plain names into a
\
host's name filter; twincatch-import puts the accounts of a running Synchronet
\
or WWIV board in the register and shows those that already share a phone;
\
twincatch-notice shows the notice with its @-codes on hosts that cannot.
\
Recipes for Synchronet, WWIV, Mystic and ENiGMA are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TWINCATCH_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs' libraries, from dpkg-shlibdeps when it is there; twincatch-logon's awk, sh,
# logger and mv are in every Debian system (essential or priority required), so not named.
find_program(TWINCATCH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TWINCATCH_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TWINCATCH_STATIC_CXX_RUNTIME)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
