# The MONEYBOX agent (F5) in the real program on a real terminal (tmux, 67 x 240): a typed
# line's row and totals, a refused purchase, the set-up validation and its files, paging a long
# voice, and the previous agent redrawn in the right half after a validated invoice; the
# ACTIVITY, STOCKS (with the README's example) and BANK agents.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario row refused setup paging previous activity stocks stocks_readme stocks_paging bank)
  add_test(NAME e2e.money_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/money_test.sh ${scenario} ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.money_${scenario} PROPERTIES LABELS e2e TIMEOUT 900
                       RESOURCE_LOCK ports)
endforeach()
