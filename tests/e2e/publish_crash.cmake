# `main` killed with SIGKILL at each step of a product's publication (strace on entering each
# write, sync and rename of its files, the journal's cut, and after it), then started again:
# the product is in the catalogue and on port 1988 exactly when its invoice is on file. The
# program's own tree is named after its version, read from the version header. "delete" kills
# WOPR's "Del product" the same way: the item count and the source agree after the restart.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/src/lib/q/q-versions.hpp version_lines
     REGEX "inline constexpr .* Current_(Major|Minor|Revision|Release) = ")
set(program_version "")
foreach(part Major Minor Revision Release)
  foreach(line ${version_lines})
    if(line MATCHES "Current_${part} = '?([0-9a-z]+)'?;")
      set(value ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(part MATCHES "Major|Minor")
    string(APPEND program_version "${value}.")
  else()
    string(APPEND program_version "${value}")
  endif()
endforeach()
foreach(scenario write fsync rename after delete)
  add_test(NAME e2e.publish_crash_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/publish_crash_test.sh ${scenario}
                   ${PELORA_MAIN_PROGRAM} ${program_version})
  set_tests_properties(e2e.publish_crash_${scenario} PROPERTIES LABELS e2e TIMEOUT 1200
                       RESOURCE_LOCK ports)
endforeach()
