# The MANAGER agent (F4) in the real program on a real terminal (tmux, 67 x 240): the project
# boxes, the header's greeting and language, the archive boxes, archive and restore, new
# projects from the shipped template and their upgrade.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario boxes greeting lang_c lang_unset archive console occupied new_project chosen template)
  add_test(NAME e2e.projects_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/projects_test.sh ${scenario} ${PELORA_MAIN_PROGRAM})
  set_tests_properties(e2e.projects_${scenario} PROPERTIES LABELS e2e TIMEOUT 600
                       RESOURCE_LOCK ports)
endforeach()
