# The sysop manuals. Each program's manual has one source, man/<program>.1, in groff's man
# macros; where the systems differ it says so once per system, under the number register W (0:
# POSIX, 1: Windows). The build renders it with the facts it knows, the strings tc-* (see
# manual_facts.roff.in): a man page for POSIX, a plain CR LF text for the Windows zip. groff is
# what man itself renders with, so the man page needs nothing more on a sysop's machine.

# The programs with a manual; those shipped in the Windows zip also get its text.
set(TWINCATCH_MANUALS twincatch twincatch-check twincatch-import twincatch-logon
  twincatch-lockout-copy)
set(TWINCATCH_WINDOWS_MANUALS twincatch-check twincatch-import twincatch-lockout-copy)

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
