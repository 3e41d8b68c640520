# The layers as the build enforces them: a file of one layer that includes a header of a layer
# above it (or beside it) does not compile, and one that includes a header of a layer below it
# does. Each row is one file with one include, compiled as a part of the layer (linked to it
# alone); its test builds it and reads the compiler's answer.
set(TWINCATCH_LAYER_CASES
  # layer        header                  builds
  "rules         textio/host/host.h      no"
  "rules         textio/channels.h       no"
  "host          textio/channels.h       no"
  "host          textio/cp437.h          yes"
  "textio        door/run.h              no"
  "textio        textio/host/host.h      yes"
  "door_rules    door/run.h              no"
  "door          check/check.h           no"
  "door          textio/channels.h       yes"
  "lockout_copy  door/run.h              no"
  "lockout_copy  door/name_patterns.h    yes"
  "lockout_copy  textio/host/host.h      yes"
  "lockout_copy  textio/channels.h       no"
  "door_check    door/run.h              yes")
foreach(row ${TWINCATCH_LAYER_CASES})
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 layer)
  list(GET row 1 header)
  list(GET row 2 builds)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/layers/${name}.cc)
  file(WRITE ${source} "#include \"${header}\"\n")
  add_library(layer_include_${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(layer_include_${name} PRIVATE ${layer})
  set(test layers.${layer}_includes_${header})
  add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
    --target layer_include_${name})
  # One build at a time in the build tree.
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK build_tree TIMEOUT 120)
  if(builds STREQUAL "no")
    # Refused for the one reason that counts: the header is not there for this layer.
    # (gcc and clang word it differently).
    set_tests_properties(${test} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header}'?:? (No such file or directory|file not found)")
  endif()
endforeach()
