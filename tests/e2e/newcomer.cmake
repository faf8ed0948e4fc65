# What a newcomer meets first: the README's key table against the real program (Linux console
# and xterm keys), and scripts/run.sh in a fresh HOME.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario keys_linux keys_xterm run)
  add_test(NAME e2e.newcomer_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/newcomer_test.sh ${scenario}
                   ${PROJECT_SOURCE_DIR}/README.md ${PELORA_MAIN_PROGRAM}
                   $<TARGET_FILE:dialog-weights>)
  set_tests_properties(e2e.newcomer_${scenario} PROPERTIES LABELS e2e TIMEOUT 300
                       RESOURCE_LOCK ports)
endforeach()
# The run set of packages that scripts/run.sh installs holds no test-only package.
add_test(NAME e2e.install_sets
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_sets_test.sh
                 ${PROJECT_SOURCE_DIR}/scripts/install-deps.sh)
set_tests_properties(e2e.install_sets PROPERTIES LABELS e2e TIMEOUT 60)
