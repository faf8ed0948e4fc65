# The ENGINE and MASTER editors in `main` on a real terminal (tmux, 67 x 240, TERM=linux).
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
add_test(NAME e2e.editors
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/editors_test.sh ${PELORA_MAIN_PROGRAM})
set_tests_properties(e2e.editors PROPERTIES LABELS e2e TIMEOUT 600 RESOURCE_LOCK ports)
