# The Windows release: `cpack -G ZIP` in the Windows build gives a zip that unpacks into one
# folder, twincatch\, with the programs, the Windows README and manuals as CR LF text for
# Notepad and the like, and a sample logon.bat and node configuration.

# Debug information kept, as on Linux: the mingw addr2line maps a failure report's address.
foreach(target ${TWINCATCH_DOOR_LAYERS} twincatch)
  target_compile_options(${target} PRIVATE -g)
endforeach()

# The programs that sysops run, each with its version resource (Explorer: Properties, Details).
set(TWINCATCH_WINDOWS_PROGRAMS twincatch twincatch-check twincatch-import)
set(TWINCATCH_DESCRIPTION_twincatch "BBS door that catches callers opening a second account")
set(TWINCATCH_DESCRIPTION_twincatch-check "Checks a twincatch board the way the door reads it")
set(TWINCATCH_DESCRIPTION_twincatch-import
  "Puts a running board's accounts in the twincatch register")
set(TWINCATCH_DESCRIPTION_twincatch-lockout-copy
  "Copies the plain names of the lockout list into a host's name filter")
set(TWINCATCH_DESCRIPTION_twincatch-notice
  "Shows the door's notice to a caught caller as a terminal shows it")
if(TARGET twincatch-lockout-copy)
  list(APPEND TWINCATCH_WINDOWS_PROGRAMS twincatch-lockout-copy)
endif()
list(APPEND TWINCATCH_WINDOWS_PROGRAMS twincatch-notice)
enable_language(RC)
foreach(program ${TWINCATCH_WINDOWS_PROGRAMS})
  set(TWINCATCH_RC_NAME ${program})
  set(TWINCATCH_RC_DESCRIPTION "${TWINCATCH_DESCRIPTION_${program}}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
    ${CMAKE_BINARY_DIR}/version/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/version/${program}.rc)
endforeach()

# Text for Windows: CR LF line ends. The README is written for Windows (windows/); the
# programs' manuals are rendered from their one source (below).
find_program(TWINCATCH_GROFF groff REQUIRED)
set(TWINCATCH_TEXT_DIR ${CMAKE_BINARY_DIR}/text)
set(TWINCATCH_TEXT_FILES)
foreach(name README.txt logon.bat node1.cfg)
  set(out ${TWINCATCH_TEXT_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TWINCATCH_TEXT_DIR}
    COMMAND sh -c "sed 's/$/\\r/' \"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/windows/${name} ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/windows/${name}
    VERBATIM)
  list(APPEND TWINCATCH_TEXT_FILES ${out})
endforeach()
# Synchronet's notice hook, its folder and the paths in its comments the Windows board's.
foreach(name twincatch-notice.js modopts.ini)
  set(out ${TWINCATCH_TEXT_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TWINCATCH_TEXT_DIR}
    COMMAND sh -c "sed 's|/sbbs/|C:/sbbs/|g; s/$/\\r/' \"$1\" >\"$2\""
      sh ${PROJECT_SOURCE_DIR}/examples/hosts/synchronet/${name} ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/examples/hosts/synchronet/${name}
    VERBATIM)
  list(APPEND TWINCATCH_TEXT_FILES ${out})
endforeach()
# The programs' manuals, rendered for Windows from their one source (cmake/manuals.cmake).
find_program(TWINCATCH_GZIP gzip)
include(${PROJECT_SOURCE_DIR}/cmake/manuals.cmake)
foreach(program ${TWINCATCH_WINDOWS_MANUALS})
  if(TARGET ${program})
    set(out ${TWINCATCH_TEXT_DIR}/${program}.txt)
    twincatch_manual(${program} windows ${out})
    list(APPEND TWINCATCH_TEXT_FILES ${out})
  endif()
endforeach()
add_custom_target(twincatch_text ALL DEPENDS ${TWINCATCH_TEXT_FILES})

set(TWINCATCH_ZIP_FOLDER twincatch)
install(TARGETS ${TWINCATCH_WINDOWS_PROGRAMS} RUNTIME DESTINATION ${TWINCATCH_ZIP_FOLDER})
install(FILES ${TWINCATCH_TEXT_FILES} DESTINATION ${TWINCATCH_ZIP_FOLDER})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME twincatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME twincatch-${PROJECT_VERSION}-windows-x86_64)
# The zip's one folder is twincatch\ itself, not a folder named after the zip around it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)
include(CPack)
