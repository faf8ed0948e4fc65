# The way port tests run (tests/own_network.sh): a network namespace of its own, the ports lock,
# and no namespace to be had.
add_test(NAME e2e.own_network
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/own_network_test.sh
                 ${PROJECT_SOURCE_DIR}/tests/own_network.sh)
set_tests_properties(e2e.own_network PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
