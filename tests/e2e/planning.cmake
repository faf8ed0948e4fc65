# The PLANNING (F3), CONTACTS (F11) and LIBRARY (F12) agents and the PERSON voice list in the
# real program on a real terminal (tmux, TERM=linux).
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario planning contacts library library_empty person)
  add_test(NAME e2e.planning_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/planning_test.sh ${scenario}
                   ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.planning_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
