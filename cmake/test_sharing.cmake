# How tests share the machine: the ports 1970 and 1988, and the processors.
#
# Ports. A test that binds them says so: a test program of pelora_tests with PORTS, a test run
# as `bash SCRIPT` with RESOURCE_LOCK ports. Where a network namespace can be made (as root, or
# through an unprivileged user namespace), each such test runs in one of its own, loopback up
# (tests/own_network.sh), and drops the lock: port tests then run side by side, and two whole
# runs on one machine never meet. Elsewhere, or with -DPELORA_TEST_NETNS=OFF, they keep the
# "ports" lock and run one after another. Either way the test's output says which way it ran.
#
# Processors. A test that computes takes one slot of the CTest resource "cores": every case of
# a test program, every fuzz target, and each end-to-end test that declares RESOURCE_GROUPS
# cores:1. The other end-to-end tests mostly wait (start-ups, pauses, kill loops) and take no
# slot. scripts/test.sh gives ctest as many slots as processors and runs up to four tests per
# processor, so waiting tests fill the idle time and computing ones never outnumber the
# processors. Without a resource file (a plain `ctest -j N`) the slots are not counted.
set(PELORA_TEST_NETNS AUTO CACHE STRING
    "Port tests in network namespaces of their own: AUTO (where one can be made) or OFF (under the ports lock)")
set_property(CACHE PELORA_TEST_NETNS PROPERTY STRINGS AUTO OFF)
set(PELORA_OWN_NETWORK ${PROJECT_SOURCE_DIR}/tests/own_network.sh)

set(pelora_ports_mode lock)
if(NOT PELORA_TEST_NETNS STREQUAL "OFF")
  execute_process(COMMAND bash ${PELORA_OWN_NETWORK} probe RESULT_VARIABLE probe_result
                  OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(pelora_ports_mode namespace)
  endif()
endif()
if(pelora_ports_mode STREQUAL "namespace")
  message(STATUS "Port tests: each in a network namespace of its own")
else()
  message(STATUS "Port tests: one after another under the ports lock")
endif()

# For a test program whose cases bind the ports: sets `target`'s launcher and puts in
# `properties_var` the properties its cases need.
function(pelora_port_program target properties_var)
  set(launcher bash ${PELORA_OWN_NETWORK} ${pelora_ports_mode})
  # gtest_discover_tests runs the cases through the emulator (CMake 3.25), or through the test
  # launcher in later versions, which use the emulator only when cross-compiling.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}"
                                             TEST_LAUNCHER "${launcher}")
  if(pelora_ports_mode STREQUAL "lock")
    set(${properties_var} RESOURCE_LOCK ports PARENT_SCOPE)
  else()
    set(${properties_var} "" PARENT_SCOPE)
  endif()
endfunction()

# At the end of a directory of script tests: each test of the directory that takes the "ports"
# lock runs through tests/own_network.sh, which bash reads first (BASH_ENV), and loses the lock
# where it runs in a namespace. The registrations themselves stay as they are written.
function(pelora_share_ports)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} RESOURCE_LOCK locks)
    if(NOT locks OR NOT "ports" IN_LIST locks)
      continue()
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "BASH_ENV=${PELORA_OWN_NETWORK}" "PELORA_PORTS=${pelora_ports_mode}")
    if(pelora_ports_mode STREQUAL "namespace")
      list(REMOVE_ITEM locks ports)
      set_property(TEST ${test} PROPERTY RESOURCE_LOCK ${locks})
    endif()
  endforeach()
endfunction()
