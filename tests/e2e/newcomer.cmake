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
  set_tests_properties(e2e.newcomer_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
# The run set of packages that scripts/run.sh installs holds no test-only package.
add_test(NAME e2e.install_sets
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_sets_test.sh
                 ${PROJECT_SOURCE_DIR}/scripts/install-deps.sh)
set_tests_properties(e2e.install_sets PROPERTIES LABELS e2e TIMEOUT 300)
# The shop from a fresh ~/pelora: publishing, the installed site under a private apache2, an
# order paid; and the README's commands for the site, run as written with stand-in tools.
foreach(scenario shop site_readme)
  add_test(NAME e2e.newcomer_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/newcomer_shop_test.sh ${scenario}
                   ${PROJECT_SOURCE_DIR} ${PELORA_MAIN_PROGRAM} $<TARGET_FILE:dialog-weights>
                   $<TARGET_FILE:porteval> $<TARGET_FILE:qodweb> $<TARGET_FILE:lumerin>)
  set_tests_properties(e2e.newcomer_${scenario} PROPERTIES LABELS e2e TIMEOUT 900
                       SKIP_RETURN_CODE 77)
endforeach()
# The shop scenario starts `main` (ports 1970 and 1988).
set_tests_properties(e2e.newcomer_shop PROPERTIES RESOURCE_LOCK ports)
