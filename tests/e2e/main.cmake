# The program `main` on a real terminal (tmux, 67 x 240). The program tested is
# PELORA_MAIN_PROGRAM, the tree's own `main` unless set, so the same tests run in the
# ThreadSanitizer tree against its build.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario linux no_catalog fvwm tsan home_end_xterm home_end_screen stray_keys esc_keys)
  add_test(NAME e2e.main_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/main_test.sh ${scenario} ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.main_${scenario} PROPERTIES LABELS e2e TIMEOUT 600)
endforeach()
# Ports 1970 and 1988 will be bound once the servers are in.
set_tests_properties(e2e.main_linux e2e.main_fvwm e2e.main_tsan e2e.main_home_end_xterm
                     e2e.main_home_end_screen e2e.main_stray_keys e2e.main_esc_keys PROPERTIES RESOURCE_LOCK ports)
# Under ThreadSanitizer `main` computes all along: a slot of the resource "cores".
set_tests_properties(e2e.main_tsan PROPERTIES LABELS "e2e;tsan" RESOURCE_GROUPS cores:1)
