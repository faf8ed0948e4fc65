# The agency on a real terminal: the harness runs in tmux (67 x 240, TERM=linux) and the
# script sends keys and reads the screen back.
add_executable(agency_harness ${CMAKE_CURRENT_SOURCE_DIR}/agency_harness.cpp)
target_link_libraries(agency_harness PRIVATE main_procedure)
foreach(scenario logs quit greeting)
  add_test(NAME e2e.agency_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/agency_test.sh ${scenario}
                   $<TARGET_FILE:agency_harness>)
  set_tests_properties(e2e.agency_${scenario} PROPERTIES LABELS e2e TIMEOUT 300)
endforeach()
