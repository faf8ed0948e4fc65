# Main's order server under idle and trickling connections, its products server under clients
# that do not read, its transaction numbers across a restart, and validations whose program
# names must not reach the projects list; the figures of orders and payments as the order form
# shows them and the books hold them, and the last transaction number: a real `main` in tmux, a
# small client of its ports 1970 and 1988 and the qodweb program.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
add_executable(web_servers_client ${CMAKE_CURRENT_SOURCE_DIR}/web_servers_client.cpp)
target_link_libraries(web_servers_client PRIVATE qodweb_core platform)
foreach(scenario idle trickle products restart names figures last_number)
  add_test(NAME e2e.web_servers_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/web_servers_test.sh ${scenario}
                   ${PELORA_MAIN_PROGRAM} $<TARGET_FILE:web_servers_client>
                   $<TARGET_FILE:qodweb>)
  set_tests_properties(e2e.web_servers_${scenario} PROPERTIES LABELS e2e TIMEOUT 1200
                       RESOURCE_LOCK ports)
endforeach()
