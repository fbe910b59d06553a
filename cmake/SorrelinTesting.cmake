# sorrelin_add_gtest(<target> SOURCES <files...> LIBS <libs...> [SECRET_SERVICE] [WIDGETS])
#
# Builds a GoogleTest binary with the shared test main (WIDGETS: its variant with a QApplication).
# Plain tests are discovered one by one; a SECRET_SERVICE binary runs as one CTest test inside a
# private D-Bus session with an unlocked keyring (tests/scripts/with-secret-service), since CTest
# cannot wrap discovered tests here.
function(sorrelin_add_gtest target)
  cmake_parse_arguments(ARG "SECRET_SERVICE;WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set(support sorrelin_testsupport)
  if(ARG_WIDGETS)
    set(support sorrelin_testsupport_widgets)
  endif()
  target_link_libraries(${target} PRIVATE ${support} ${ARG_LIBS})
  if(ARG_SECRET_SERVICE)
    add_test(NAME ${target}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/with-secret-service $<TARGET_FILE:${target}>)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
