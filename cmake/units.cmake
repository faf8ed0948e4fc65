# One static library per source folder; every .cpp of the folder belongs to it.
function(pelora_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose units are not written yet: headers only, so dependants still link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN} Threads::Threads)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN} Threads::Threads)
endfunction()

# One test program per test folder, from every *_test.cpp in it. Extra arguments are libraries;
# TSAN among them marks the program as one that the ThreadSanitizer build runs too.
# Tests are discovered before they run, so each case is a CTest test of its own.
if(NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
endif()
function(pelora_tests name)
  set(labels ${name})
  set(libs ${ARGN})
  if("TSAN" IN_LIST libs)
    list(REMOVE_ITEM libs TSAN)
    set(labels tsan)  # one label: discovery flattens lists given as properties
  endif()
  # PORTS: the program binds ports 1970/1988 (see cmake/test_sharing.cmake).
  set(ports)
  if("PORTS" IN_LIST libs)
    list(REMOVE_ITEM libs PORTS)
    set(ports ON)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if("tsan" IN_LIST labels)
    add_dependencies(tsan_tests ${name})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock)
  set(port_properties)
  if(ports)
    pelora_port_program(${name} port_properties)
  endif()
  # Every case computes: it takes a slot of the resource "cores".
  # The listing of a program's cases runs when ctest starts it: on a loaded machine it can take
  # longer than the default 5 s.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "TZ=Europe/Paris" LABELS "${labels}"
                                  RESOURCE_GROUPS "cores:1" ${port_properties})
endfunction()
