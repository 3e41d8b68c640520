# Host recipes, the logon wrapper, the man page, install and the Debian package: shell tests.
set(TWINCATCH_HOSTS_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/hosts)
set(TWINCATCH_HOSTS_ENV
  TWINCATCH_SOURCE_DIR=${PROJECT_SOURCE_DIR}
  TWINCATCH_BINARY=$<TARGET_FILE:twincatch>
  TWINCATCH_LOCKOUT_COPY=$<TARGET_FILE:twincatch-lockout-copy>
  TWINCATCH_CHECK=$<TARGET_FILE:twincatch-check>
  TWINCATCH_NOTICE_BINARY=$<TARGET_FILE:twincatch-notice>
  TWINCATCH_IMPORT=$<TARGET_FILE:twincatch-import>
  TWINCATCH_BUILD_DIR=${CMAKE_BINARY_DIR}
  TWINCATCH_FAKETIME_LIBRARY=${TWINCATCH_FAKETIME_LIBRARY})

function(twincatch_host_test name)
  add_test(NAME hosts.${name} COMMAND sh ${ARGN})
  set_tests_properties(hosts.${name} PROPERTIES ENVIRONMENT "${TWINCATCH_HOSTS_ENV}" TIMEOUT 120)
endfunction()

foreach(shell dash bash)
  twincatch_host_test(wrapper.${shell} ${TWINCATCH_HOSTS_TESTS}/wrapper_test.sh ${shell})
endforeach()
twincatch_host_test(lockout_copy ${TWINCATCH_HOSTS_TESTS}/lockout_copy_test.sh)
twincatch_host_test(import ${TWINCATCH_HOSTS_TESTS}/import_test.sh)
foreach(host synchronet wwiv mystic enigma)
  twincatch_host_test(recipe.${host} ${TWINCATCH_HOSTS_TESTS}/recipes_test.sh ${host})
endforeach()
# WWIV's logon with its output on the caller's screen (SPAWNOPT[NEWUSER] = STDIO).
twincatch_host_test(wwiv_logon ${TWINCATCH_HOSTS_TESTS}/wwiv_logon_test.sh)
twincatch_host_test(man_page ${TWINCATCH_HOSTS_TESTS}/man_page_test.sh)
# Both read the build's install rules and write its install manifest: one at a time.
twincatch_host_test(install ${TWINCATCH_HOSTS_TESTS}/install_test.sh)
twincatch_host_test(package ${TWINCATCH_HOSTS_TESTS}/package_test.sh)
set_tests_properties(hosts.install hosts.package PROPERTIES RESOURCE_LOCK twincatch_install)
# The README's sysop build on a machine without GoogleTest (a full build of its own).
twincatch_host_test(sysop_build ${TWINCATCH_HOSTS_TESTS}/sysop_build_test.sh)
set_tests_properties(hosts.sysop_build PROPERTIES TIMEOUT 600)
# The folder-path limit the README and the man page give: that many characters work, one more
# does not.
twincatch_host_test(path_limit ${CMAKE_CURRENT_SOURCE_DIR}/path_limit_test.sh
  ${PROJECT_SOURCE_DIR}/README.md $<TARGET_FILE:twincatch>)
twincatch_host_test(path_limit.man_page ${CMAKE_CURRENT_SOURCE_DIR}/path_limit_test.sh
  ${CMAKE_BINARY_DIR}/man/twincatch.1 $<TARGET_FILE:twincatch>)
# A board on a read-only mount, and the check's advice for it taken; skipped (77) without root.
twincatch_host_test(read_only_mount ${TWINCATCH_HOSTS_TESTS}/read_only_mount_test.sh)
set_tests_properties(hosts.read_only_mount PROPERTIES SKIP_RETURN_CODE 77)
# The commands the README and the man page give, run as given.
twincatch_host_test(docs ${TWINCATCH_HOSTS_TESTS}/docs_test.sh)
