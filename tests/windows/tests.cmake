# The Windows round: everything runs under wine (tests/windows/wine-run.sh).

# The build's wine prefix, made once before any test, and its server for the whole round.
add_test(NAME windows.wine_prefix COMMAND ${TWINCATCH_WINE_RUN} --init)
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME windows.wine_server_stop COMMAND ${TWINCATCH_WINE_RUN} --stop)
set_tests_properties(windows.wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

# Discovered when CTest starts, not at build time, so that building needs no wine.
# CellConsole needs a console: windows.console_cells below runs it on a terminal.
gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
  TEST_FILTER -CellConsole.*
  PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
add_test(NAME windows.console_cells
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console_cells_test.sh ${TWINCATCH_WINE_RUN}
    $<TARGET_FILE:unit_tests>)
set_tests_properties(windows.console_cells PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
  SKIP_RETURN_CODE 77)

# Tests of the Linux round that have no meaning here, each with the reason; CTest lists them as
# not run (disabled).
set(TWINCATCH_NOT_ON_WINDOWS
  "channels_test.posix|the POSIX part of channels_test.cc (flock holders, RLIMIT_FSIZE, /dev/full, a terminal device, fork, names that differ only in case): host_windows_test.cc has the Windows host's sharing, and the end-to-end rows hold files with another Windows program"
  "check_test|twincatch-check's findings through POSIX modes and another user (setpriv)"
  "host_posix_access_test|POSIX file modes judged for the process and for another user (setuid): tests/host_windows_test.cc judges a read-only file"
  "host_posix_errors_test|the POSIX host's errno mapping, while Windows passes its own numbers through"
  "failure_context_end_to_end|FailureContext/ and SystemLog/ of failure_context_test.cc: the built door under flock holds and file-size limits, and syslog on a datagram socket at /dev/log, while here the same rows run in process (FailureContextInMemory/), and tests/windows/failure_report_test.sh reads the Windows event log entry"
  "lock_wait_test.record_lock|LockWaitTest.ARecordLockIsWaitedForLikeAFlock: an NFS server's record lock (fcntl), which has no counterpart here"
  "run_exit_test|the key wait and standard streams through termios and fork"
  "hosts|Linux host recipes, the logon wrapper, the man page, install and the Debian package"
  "console_on_a_terminal|the door on a tmux terminal: wine's console on a terminal wraps lines on its own, so only the cell route is tested there (windows.console_cells)")
foreach(entry ${TWINCATCH_NOT_ON_WINDOWS})
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${entry}" ${after} -1 reason)
  add_test(NAME not_on_windows.${name} COMMAND ${CMAKE_COMMAND} -E echo "${reason}")
  set_tests_properties(not_on_windows.${name} PROPERTIES DISABLED TRUE)
endforeach()

# A Windows program that holds a file without sharing, as another node's program would.
add_executable(hold_file ${CMAKE_CURRENT_LIST_DIR}/hold_file.cc)
twincatch_warnings(hold_file)
# ... which the unit tests' HeldLock starts (tests/support/node.h).
add_dependencies(unit_tests hold_file)
target_compile_definitions(unit_tests PRIVATE
  TWINCATCH_HOLD_FILE="${TWINCATCH_TEST_PATH_PREFIX}$<TARGET_FILE:hold_file>")

# A Windows program that sends a console control event to a program it starts, as the system
# does; and the door's answer to the break, close and Ctrl-C events, held off while it writes.
add_executable(console_event ${CMAKE_CURRENT_LIST_DIR}/console_event.cc)
twincatch_warnings(console_event)
add_test(NAME windows.console_events
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console_events_test.sh $<TARGET_FILE:twincatch>
    $<TARGET_FILE:console_event> ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX}
    ${PROJECT_SOURCE_DIR}/testdata)
set_tests_properties(windows.console_events PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)

# Both builds on one table of nodes, compared byte for byte. The Linux door is the one named
# (scripts/test names its Linux build's), or else built by the test from these sources: never a
# binary guessed from a folder, which may be stale.
set(TWINCATCH_LINUX_DOOR "" CACHE FILEPATH
  "The Linux build's door, for the test that compares both builds (empty: built by the test)")
add_test(NAME windows.both_builds
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/both_builds_test.sh "${TWINCATCH_LINUX_DOOR}"
    $<TARGET_FILE:twincatch> $<TARGET_FILE:hold_file> ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX}
    ${TWINCATCH_FAKETIME_LIBRARY} ${PROJECT_SOURCE_DIR}/testdata)
set_tests_properties(windows.both_builds PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

# A failure's trace: the address mapped by the mingw addr2line, the event log entry.
find_program(TWINCATCH_MINGW_OBJDUMP NAMES ${TWINCATCH_MINGW_TARGET}-objdump REQUIRED)
# twincatch-check's advice for Windows, each command run with cmd.exe on its board.
add_test(NAME windows.check_advice
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_advice_test.sh $<TARGET_FILE:twincatch-check>
    ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX} ${PROJECT_SOURCE_DIR}/testdata)
set_tests_properties(windows.check_advice PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

add_test(NAME windows.failure_report
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/failure_report_test.sh $<TARGET_FILE:twincatch>
    ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX} ${TWINCATCH_ADDR2LINE} ${TWINCATCH_MINGW_OBJDUMP}
    ${PROJECT_SOURCE_DIR}/testdata)
set_tests_properties(windows.failure_report PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)

# The release zip (cpack -G ZIP).
add_test(NAME windows.release_zip
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/release_zip_test.sh ${CMAKE_BINARY_DIR}
    ${TWINCATCH_MINGW_OBJDUMP} ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX} twincatch twincatch-check twincatch-import
    $<$<TARGET_EXISTS:twincatch-lockout-copy>:twincatch-lockout-copy> twincatch-notice)
set_tests_properties(windows.release_zip PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180)

# The folder-path limit README.txt gives: that many characters work, one more does not.
add_test(NAME windows.path_limit
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/path_limit_test.sh ${PROJECT_SOURCE_DIR}/windows/README.txt
    $<TARGET_FILE:twincatch> ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX})
set_tests_properties(windows.path_limit PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
# ... and the door's manual in the zip, as the build renders it.
add_test(NAME windows.path_limit.manual
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/path_limit_test.sh ${CMAKE_BINARY_DIR}/text/twincatch.txt
    $<TARGET_FILE:twincatch> ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX})
set_tests_properties(windows.path_limit.manual PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)

# The key wait on a console (wine's, on a tmux terminal).
add_test(NAME windows.key_wait
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/key_wait_test.sh $<TARGET_FILE:twincatch>
    ${TWINCATCH_WINE} ${TWINCATCH_WINE_PREFIX} ${PROJECT_SOURCE_DIR}/testdata)
set_tests_properties(windows.key_wait PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
  SKIP_RETURN_CODE 77)

# The lockout copy's own test, its program the Windows build's, run under wine.
add_test(NAME windows.lockout_copy
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/hosts/lockout_copy_test.sh ${TWINCATCH_WINE_RUN})
set_tests_properties(windows.lockout_copy PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
  ENVIRONMENT "TWINCATCH_SOURCE_DIR=${PROJECT_SOURCE_DIR};TWINCATCH_LOCKOUT_COPY=$<TARGET_FILE:twincatch-lockout-copy>")

# twincatch-import's own test, its program and the door the Windows build's, run under wine.
add_test(NAME windows.import
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/hosts/import_test.sh ${TWINCATCH_WINE_RUN})
set_tests_properties(windows.import PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
  ENVIRONMENT "TWINCATCH_SOURCE_DIR=${PROJECT_SOURCE_DIR};TWINCATCH_IMPORT=$<TARGET_FILE:twincatch-import>;TWINCATCH_BINARY=$<TARGET_FILE:twincatch>;TWINCATCH_CHECK=$<TARGET_FILE:twincatch-check>")
