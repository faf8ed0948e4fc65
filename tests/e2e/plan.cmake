# The plan display task on a real terminal: a small program loads the data sets of its working
# directory and has the plan task draw them; tmux (67 x 240, TERM=linux) shows the plan window.
add_executable(plan_demo ${CMAKE_CURRENT_SOURCE_DIR}/plan_demo.cpp)
target_link_libraries(plan_demo PRIVATE agency)
add_test(NAME e2e.plan_window
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/plan_test.sh $<TARGET_FILE:plan_demo>)
set_tests_properties(e2e.plan_window PROPERTIES LABELS e2e TIMEOUT 300)
