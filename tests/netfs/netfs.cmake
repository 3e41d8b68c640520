# Nodes on different machines: the door in guest machines sharing a folder over NFS and CIFS.
# Not a CTest test: it needs the guests that scripts/netfs-test boots (root, /dev/net/tun,
# user-mode-linux), and that script runs it.
add_executable(netfs_caller ${CMAKE_CURRENT_LIST_DIR}/netfs_caller.cc)
add_executable(netfs_tests ${CMAKE_CURRENT_LIST_DIR}/netfs_test.cc support/door_case.cc
  support/node.cc)
target_link_libraries(netfs_tests PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(netfs_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(netfs_tests PRIVATE
  TWINCATCH_BINARY="$<TARGET_FILE:twincatch>"
  TWINCATCH_NETFS_CALLER="$<TARGET_FILE:netfs_caller>"
  TWINCATCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TWINCATCH_TESTDATA="${PROJECT_SOURCE_DIR}/testdata"
  TWINCATCH_FAKETIME_LIBRARY="${TWINCATCH_FAKETIME_PATH}")
add_dependencies(netfs_tests twincatch netfs_caller)
