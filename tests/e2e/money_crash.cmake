# `main` killed with SIGKILL while it keeps the books, and started again: a MONEYBOX invoice, a
# BANK line and a STOCKS change survive; 32 paying order clients over port 1970 with `main`
# killed among them, ten times, leave books that agree and every answered payment on file;
# clients paying through a start-up with a large organizer and a counter behind its voices
# leave the same. The order clients are a small program.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
add_executable(money_clients ${CMAKE_CURRENT_SOURCE_DIR}/money_clients.cpp)
target_link_libraries(money_clients PRIVATE platform)
target_include_directories(money_clients PRIVATE ${PROJECT_SOURCE_DIR}/tests)
foreach(scenario kill payments startup)
  add_test(NAME e2e.money_crash_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/money_crash_test.sh ${scenario}
                   ${PELORA_MAIN_PROGRAM} $<TARGET_FILE:money_clients>)
  # 32 clients paying all along, and large books read at each start: a slot of "cores".
  set_tests_properties(e2e.money_crash_${scenario} PROPERTIES LABELS e2e TIMEOUT 1500
                       RESOURCE_LOCK ports RESOURCE_GROUPS cores:1)
endforeach()
