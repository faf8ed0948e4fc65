# The site's CGI programs under a private apache2 on a free loopback port, driven with curl
# and one headless Chromium; the order scenarios talk to a real `main`'s servers.
if(NOT DEFINED PELORA_MAIN_PROGRAM)
  set(PELORA_MAIN_PROGRAM $<TARGET_FILE:main>)
endif()
foreach(scenario porteval order chromium chromium_login members shop_long keep slots)
  add_test(NAME e2e.web_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/web_test.sh ${scenario}
                   $<TARGET_FILE_DIR:porteval>/.. ${PELORA_MAIN_PROGRAM}
                   $<TARGET_FILE:web_fake_products>)
  set_tests_properties(e2e.web_${scenario} PROPERTIES LABELS e2e TIMEOUT 900)
endforeach()
# The order, shop_long, keep and slots scenarios start `main` (ports 1970 and 1988); the
# others bind free ports only.
set_tests_properties(e2e.web_order e2e.web_shop_long e2e.web_keep e2e.web_slots
                     PROPERTIES RESOURCE_LOCK ports)
# The members scenario needs root (the accounts nobody and www-data).
set_tests_properties(e2e.web_members PROPERTIES SKIP_RETURN_CODE 77)
# Chromium computes: a slot of the resource "cores".
set_tests_properties(e2e.web_chromium e2e.web_chromium_login PROPERTIES RESOURCE_GROUPS cores:1)
