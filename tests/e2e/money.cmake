# The MONEYBOX agent (F5) in the real program on a real terminal (tmux, 67 x 240): a typed
# line's row and totals, typed amounts rounded alike and a refused field named, a booking on a
# full disk named, a refused purchase, the set-up validation and its files, paging a long
# voice, and the previous agent redrawn in the right half after a validated invoice; the
# ACTIVITY, STOCKS (with the README's example) and BANK agents.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario row amounts fulldisk refused setup paging previous activity stocks
                 stocks_readme stocks_paging bank)
  add_test(NAME e2e.money_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/money_test.sh ${scenario} ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.money_${scenario} PROPERTIES LABELS e2e TIMEOUT 900
                       RESOURCE_LOCK ports)
endforeach()
# The full disk is a small file system mounted in a mount namespace of the test's own: skipped
# where none can be made (not root).
set_tests_properties(e2e.money_fulldisk PROPERTIES SKIP_RETURN_CODE 77)
