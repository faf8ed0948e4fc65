# The WOPR agent of `main` on a real terminal (tmux, 67 x 240, with its servers): the menu
# and the server labels, stopping and restarting the products port, the Del product list, a
# web search against a loopback HTTP server with the matching line in RED, the browser stub,
# a page that cannot be fetched (nothing listens) with the reason on the screen, and the halt
# lines. Uses PELORA_MAIN_PROGRAM (see main.cmake).
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
add_test(NAME e2e.wopr_admin
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wopr_test.sh ${PELORA_MAIN_PROGRAM})
set_tests_properties(e2e.wopr_admin PROPERTIES LABELS e2e TIMEOUT 600 RESOURCE_LOCK ports)
# Product items across restarts: published, listed by name after a restart, a second published
# and deleted, the source, count, catalogue and stock after each step; a damaged line 5 and an
# 8-byte item count refused by file.
add_test(NAME e2e.wopr_items
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wopr_items_test.sh ${PELORA_MAIN_PROGRAM})
set_tests_properties(e2e.wopr_items PROPERTIES LABELS e2e TIMEOUT 600 RESOURCE_LOCK ports)
