# cmake -DSOURCE=man/x.1 -DFACTS=manual_facts.roff -DSYSTEM=posix|windows -DOUTPUT=... \
#   [-DGROFF=groff] [-DGZIP=gzip] -P render_manual.cmake
#
# A manual's source with the system chosen and the build's facts in front: for POSIX the man
# page itself (gzip -9n when OUTPUT ends in .gz, no time stamp in it), for Windows groff's plain
# ASCII rendering with CR LF line ends.
file(READ ${FACTS} facts)
file(READ ${SOURCE} source)
if(SYSTEM STREQUAL "windows")
  set(system_register 1)
elseif(SYSTEM STREQUAL "posix")
  set(system_register 0)
else()
  message(FATAL_ERROR "SYSTEM is posix or windows, not '${SYSTEM}'")
endif()
# A preprocessor line ('\" t) must stay the first line.
set(first "")
if(source MATCHES "^'\\\\\" [^\n]*\n")
  set(first "${CMAKE_MATCH_0}")
  string(LENGTH "${first}" skip)
  string(SUBSTRING "${source}" ${skip} -1 source)
endif()
# A plain text breaks no word: a command split at its hyphen would read as two.
if(SYSTEM STREQUAL "windows")
  string(APPEND first ".nr HY 0\n")
endif()
set(page "${first}.nr W ${system_register}\n${facts}.ds tc-folder-limit \\*[tc-folder-limit-${SYSTEM}]\n${source}")

get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
if(SYSTEM STREQUAL "posix")
  if(OUTPUT MATCHES "\\.gz$")
    string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
    file(WRITE ${plain} "${page}")
    execute_process(COMMAND ${GZIP} -9nc ${plain} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${plain}")
    endif()
  else()
    file(WRITE ${OUTPUT} "${page}")
  endif()
  return()
endif()

file(WRITE ${OUTPUT}.roff "${page}")
execute_process(COMMAND ${GROFF} -man -ww -Tascii -P-cbou ${OUTPUT}.roff
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
file(REMOVE ${OUTPUT}.roff)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${SOURCE} for ${SYSTEM}: ${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
