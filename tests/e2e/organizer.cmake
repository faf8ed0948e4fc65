# The ORGANIZER and PERSON agents in the real program on a real terminal (tmux, TERM=linux).
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario organizer paging numbers person minimum)
  add_test(NAME e2e.organizer_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/organizer_test.sh ${scenario}
                   ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.organizer_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
