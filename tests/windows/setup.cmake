# GoogleTest built from Debian's sources for the target (googletest package, /usr/src).
find_path(TWINCATCH_GOOGLETEST_SOURCE_DIR CMakeLists.txt googletest/CMakeLists.txt
  PATHS /usr/src/googletest /usr/src/gtest NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TWINCATCH_GOOGLETEST_SOURCE_DIR)
  message(FATAL_ERROR "GoogleTest sources not found (Debian package googletest, /usr/src/googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Its targets come with their GTest:: names.
add_subdirectory(${TWINCATCH_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# wine runs the tests: wine64 itself (the `wine` launcher warns on every start when the 32-bit
# half is missing), with the build's own prefix and libfaketime (tests/windows/wine-run.sh).
find_program(TWINCATCH_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT TWINCATCH_WINE)
  message(FATAL_ERROR "The Windows tests need wine64 (Debian package wine64), or "
    "-DTWINCATCH_TESTS=OFF")
endif()
set(TWINCATCH_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(TWINCATCH_WINE_RUN sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${TWINCATCH_WINE}
  ${TWINCATCH_WINE_PREFIX} ${TWINCATCH_FAKETIME_LIBRARY})
set(CMAKE_CROSSCOMPILING_EMULATOR ${TWINCATCH_WINE_RUN})
set_property(TARGET twincatch PROPERTY CROSSCOMPILING_EMULATOR ${TWINCATCH_WINE_RUN})
# Paths the tests hand to Windows programs: the host's root is wine's drive Z:.
set(TWINCATCH_TEST_PATH_PREFIX "Z:")
