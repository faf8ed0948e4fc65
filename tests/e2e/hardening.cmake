# `main` against signals (also while a program it runs never ends), a hanging measuring
# program, a failing save and damaged organizer files, on a real terminal (tmux, 67 x 240).
foreach(scenario ctrl_c hang_up terminate crash cpu_hangs failing_save organizer screens programs)
  add_test(NAME e2e.hardening_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hardening_test.sh ${scenario}
                   $<TARGET_FILE:main>)
  set_tests_properties(e2e.hardening_${scenario}
                       PROPERTIES LABELS e2e TIMEOUT 600 RESOURCE_LOCK ports)
endforeach()
