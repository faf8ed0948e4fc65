# Damaged start-up files: every refusal of `main` names its file, in time, and changes nothing
# (tmux, 67 x 240).
add_test(NAME e2e.startup_damaged_files
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/startup_test.sh $<TARGET_FILE:main>)
# Each start-up reads files of up to 64 MB: a slot of the resource "cores".
set_tests_properties(e2e.startup_damaged_files
                     PROPERTIES LABELS e2e TIMEOUT 1500 RESOURCE_LOCK ports RESOURCE_GROUPS cores:1)
