# The Kestrune game of `main` on a real terminal (tmux, 67 x 240): the fighter, a shot, an
# invader, leaving and coming back, the halt lines; and a minute of play under
# ThreadSanitizer in the ThreadSanitizer tree. Uses PELORA_MAIN_PROGRAM (see main.cmake).
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario play tsan)
  add_test(NAME e2e.game_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game_test.sh ${scenario} ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.game_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
# Under ThreadSanitizer `main` computes all along: a slot of the resource "cores".
set_tests_properties(e2e.game_tsan PROPERTIES LABELS "e2e;tsan" RESOURCE_GROUPS cores:1)
