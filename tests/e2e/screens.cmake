# Every agent against the terminal's size: the real agents woken on terminals of several sizes
# (output read back, no terminal needed), and `main` at 40 x 100 in tmux.
add_executable(agent_sizes_test ${CMAKE_CURRENT_SOURCE_DIR}/agent_sizes_test.cpp)
target_include_directories(agent_sizes_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(agent_sizes_test PRIVATE main_procedure GTest::gtest_main)
# The README's table of sizes is read back and compared with the agents.
target_compile_definitions(agent_sizes_test PRIVATE PELORA_README="${CMAKE_SOURCE_DIR}/README.md")
add_test(NAME e2e.agent_sizes COMMAND agent_sizes_test)
set_tests_properties(e2e.agent_sizes PROPERTIES LABELS e2e TIMEOUT 600 RESOURCE_GROUPS cores:1)
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario small narrow launch trace)
  add_test(NAME e2e.screens_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/screens_test.sh ${scenario} ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.screens_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
