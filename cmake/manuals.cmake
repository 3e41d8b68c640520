# The sysop manuals. Each program's manual has one source, man/<program>.1, in groff's man
# macros; where the systems differ it says so once per system, under the number register W (0:
# POSIX, 1: Windows). The build renders it with the facts it knows, the strings tc-* (see
# manual_facts.roff.in): a man page for POSIX, a plain CR LF text for the Windows zip. groff is
# what man itself renders with, so the man page needs nothing more on a sysop's machine.

# The programs with a manual; those shipped in the Windows zip also get its text.
set(TWINCATCH_MANUALS twincatch twincatch-check twincatch-import twincatch-logon
  twincatch-lockout-copy twincatch-notice)
set(TWINCATCH_WINDOWS_MANUALS twincatch twincatch-check twincatch-import twincatch-lockout-copy
  twincatch-notice)

# The facts the manuals state, each read from where the code has it, so that no manual can
# disagree with the program it describes.
# twincatch_fact(VARIABLE FILE REGEX): the first group of REGEX in the source FILE.
function(twincatch_fact variable file regex)
  set(path ${PROJECT_SOURCE_DIR}/${file})
  file(STRINGS ${path} lines REGEX "${regex}")
  if(NOT lines MATCHES "${regex}")
    message(FATAL_ERROR "${file} no longer says '${regex}', which the manuals take from it")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
endfunction()
# The longest path DOS takes, and what of it the door's own folder may use: the path of
# numbers.dat in it ("\NUMBERS.DAT", 12 characters) must fit, POSIX counting the drive "C:" the
# door puts in front of "/", Windows the drive of the path itself.
twincatch_fact(TWINCATCH_MAX_PATH textio/name_resolution.h "kMaxResolvedPath = ([0-9]+)")
twincatch_fact(TWINCATCH_REGISTER_NAME door/facts.h "kRegisterName = \"([^\"]+)\"")
string(LENGTH "\\${TWINCATCH_REGISTER_NAME}" register_length)
math(EXPR TWINCATCH_FOLDER_LIMIT_WINDOWS "${TWINCATCH_MAX_PATH} - ${register_length}")
math(EXPR TWINCATCH_FOLDER_LIMIT_POSIX "${TWINCATCH_FOLDER_LIMIT_WINDOWS} - 2")
# How long an open waits for another machine's door on a folder shared over the network.
twincatch_fact(TWINCATCH_SHARE_WAIT_MS textio/wait_times.h "kShareWaitMilliseconds = ([0-9]+)")
math(EXPR TWINCATCH_SHARE_WAIT "${TWINCATCH_SHARE_WAIT_MS} / 1000")
# The event ID of the door's messages in Windows' event log.
twincatch_fact(TWINCATCH_EVENT_ID textio/host/host_windows_process.cc "kEventId = ([0-9]+)")
# What twincatch-check took on a register of 10 million lines, as bench/check-scale --record
# wrote it: its line lengths, seconds, times as long as wc -l, and memory.
set(check_summary "^summary at 10,000,000 lines of ")
twincatch_fact(TWINCATCH_CHECK_LENGTHS bench/check-scale.out "${check_summary}([0-9]+ to [0-9]+) bytes")
twincatch_fact(TWINCATCH_CHECK_SECONDS bench/check-scale.out "${check_summary}.*: ([0-9.]+ to [0-9.]+) seconds")
twincatch_fact(TWINCATCH_CHECK_TIMES bench/check-scale.out "${check_summary}.*, ([0-9]+ to [0-9]+) times wc -l")
twincatch_fact(TWINCATCH_CHECK_MIB bench/check-scale.out "${check_summary}.*, about ([0-9]+) MiB")

set(TWINCATCH_MANUAL_FACTS ${CMAKE_BINARY_DIR}/manual_facts.roff)
configure_file(${PROJECT_SOURCE_DIR}/cmake/manual_facts.roff.in ${TWINCATCH_MANUAL_FACTS} @ONLY)

# twincatch_manual(PROGRAM SYSTEM OUTPUT): man/PROGRAM.1 rendered for SYSTEM (posix: the man
# page's source with the facts, gzip-compressed when OUTPUT ends in .gz; windows: CR LF text).
function(twincatch_manual program system output)
  set(source ${PROJECT_SOURCE_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DFACTS=${TWINCATCH_MANUAL_FACTS}
      -DSYSTEM=${system} -DOUTPUT=${output} -DGROFF=${TWINCATCH_GROFF} -DGZIP=${TWINCATCH_GZIP}
      -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
    DEPENDS ${source} ${TWINCATCH_MANUAL_FACTS} ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
    VERBATIM)
endfunction()
