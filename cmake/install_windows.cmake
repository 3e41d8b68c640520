# The Windows release: `cpack -G ZIP` in the Windows build gives one folder with both programs
# and the README and manual pages as text with CR LF line ends, for Notepad and the like.

# Debug information kept, as on Linux: the mingw addr2line maps a failure report's address.
foreach(target textio door twincatch)
  target_compile_options(${target} PRIVATE -g)
endforeach()

find_program(TWINCATCH_GROFF groff REQUIRED)
set(TWINCATCH_TEXT_DIR ${CMAKE_BINARY_DIR}/text)
set(TWINCATCH_TEXT_FILES)
foreach(page twincatch twincatch-check)
  set(out ${TWINCATCH_TEXT_DIR}/${page}.txt)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TWINCATCH_TEXT_DIR}
    COMMAND sh -c "'${TWINCATCH_GROFF}' -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' >\"$2\""
      sh ${PROJECT_SOURCE_DIR}/man/${page}.1 ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND TWINCATCH_TEXT_FILES ${out})
endforeach()
set(out ${TWINCATCH_TEXT_DIR}/README.txt)
add_custom_command(
  OUTPUT ${out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TWINCATCH_TEXT_DIR}
  COMMAND sh -c "sed 's/$/\\r/' \"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/README.md ${out}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
  VERBATIM)
list(APPEND TWINCATCH_TEXT_FILES ${out})
add_custom_target(twincatch_text ALL DEPENDS ${TWINCATCH_TEXT_FILES})

install(TARGETS twincatch twincatch-check RUNTIME DESTINATION .)
install(FILES ${TWINCATCH_TEXT_FILES} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME twincatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME twincatch-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES OFF)
include(CPack)
