# The MENU agent in the real program on a real terminal (tmux, 67 x 240): the main menu, the
# hand-over to an agent, and a project's program run from the projects menu.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario agents project)
  add_test(NAME e2e.menu_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/menu_test.sh ${scenario} ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.menu_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
