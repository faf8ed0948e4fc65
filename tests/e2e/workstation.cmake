# The WORKSTATION agent in `main` on a real terminal (tmux, TERM=linux): Shift+F5 shows it,
# with and without data sets and on a terminal too small for its windows; the quit halts its
# threads and the path search in order.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario data no_data small)
  add_test(NAME e2e.workstation_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/workstation_test.sh ${scenario}
                   ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.workstation_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
