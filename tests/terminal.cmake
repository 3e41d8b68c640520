# The door on a real terminal (tmux); skipped where tmux is not installed.
add_test(NAME console_on_a_terminal
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.sh $<TARGET_FILE:twincatch>
    ${PROJECT_SOURCE_DIR} $<TARGET_FILE:twincatch-notice>)
set_tests_properties(console_on_a_terminal PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
