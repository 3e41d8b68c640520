# GoogleTest built from Debian's sources for the target (googletest package, /usr/src).
find_path(TWINCATCH_GOOGLETEST_SOURCE_DIR CMakeLists.txt googletest/CMakeLists.txt
  PATHS /usr/src/googletest /usr/src/gtest NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TWINCATCH_GOOGLETEST_SOURCE_DIR)
  message(FATAL_ERROR "GoogleTest sources not found (Debian package googletest, /usr/src/googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${TWINCATCH_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own warnings are not the door's. (Its targets come with their GTest:: names.)
foreach(target gtest gtest_main gmock gmock_main)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
endforeach()

# wine runs the tests: wine64 itself (the `wine` launcher warns on every start when the 32-bit
# half is missing), with the build's own prefix and libfaketime (tests/windows/wine-run.sh).
find_program(TWINCATCH_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine
  NO_CMAKE_FIND_ROOT_PATH)
file(GLOB TWINCATCH_FAKETIME_CANDIDATES LIST_DIRECTORIES false
  /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1
  /usr/lib64/faketime/libfaketime.so.1)
list(SORT TWINCATCH_FAKETIME_CANDIDATES)
if(TWINCATCH_FAKETIME_CANDIDATES)
  list(GET TWINCATCH_FAKETIME_CANDIDATES 0 TWINCATCH_FAKETIME_DEFAULT)
endif()
set(TWINCATCH_FAKETIME_LIBRARY "${TWINCATCH_FAKETIME_DEFAULT}" CACHE FILEPATH
  "libfaketime preloaded into wine for the tests")
if(NOT TWINCATCH_WINE OR NOT TWINCATCH_FAKETIME_LIBRARY)
  message(FATAL_ERROR "The Windows tests need wine64 and libfaketime (Debian packages wine64, "
    "libfaketime), or -DTWINCATCH_TESTS=OFF")
endif()
set(TWINCATCH_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(TWINCATCH_WINE_RUN sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${TWINCATCH_WINE}
  ${TWINCATCH_WINE_PREFIX} ${TWINCATCH_FAKETIME_LIBRARY})
set(CMAKE_CROSSCOMPILING_EMULATOR ${TWINCATCH_WINE_RUN})
set_property(TARGET twincatch PROPERTY CROSSCOMPILING_EMULATOR ${TWINCATCH_WINE_RUN})
# Paths the tests hand to Windows programs: the host's root is wine's drive Z:.
set(TWINCATCH_TEST_PATH_PREFIX "Z:")
