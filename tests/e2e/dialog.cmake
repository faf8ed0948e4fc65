# The DIALOG agent in the real program on a real terminal (tmux, 67 x 240): its screen, the
# editor's bells, turns written to the dialog page, training, the inner turn after 90 s of
# silence and the hand-over to PLANNING. Runs about three minutes: the silence is real.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
add_test(NAME e2e.dialog
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dialog_test.sh ${PELORA_MAIN_PROGRAM})
# The training computes: a slot of the resource "cores".
set_tests_properties(e2e.dialog PROPERTIES LABELS e2e TIMEOUT 1500 RESOURCE_LOCK ports
                     RESOURCE_GROUPS cores:1)
