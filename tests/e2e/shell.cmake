# The command shell on a real terminal, through the agency harness (see agency.cmake): the
# script types lines in tmux and reads the screen back.
foreach(scenario commands escape)
  add_test(NAME e2e.shell_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell_test.sh ${scenario}
                   $<TARGET_FILE:agency_harness>)
  set_tests_properties(e2e.shell_${scenario} PROPERTIES LABELS e2e TIMEOUT 300)
endforeach()
