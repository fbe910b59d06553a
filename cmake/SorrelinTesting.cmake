# sorrelin_add_gtest(<target> SOURCES <files...> LIBS <libs...> [SECRET_SERVICE])
#
# Builds a GoogleTest binary with the shared test main. Plain tests are discovered one by one;
# a SECRET_SERVICE binary runs as one CTest test inside a private D-Bus session with an unlocked
# keyring (tests/scripts/with-secret-service), since CTest cannot wrap discovered tests here.
function(sorrelin_add_gtest target)
  cmake_parse_arguments(ARG "SECRET_SERVICE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE sorrelin_testsupport ${ARG_LIBS})
  if(ARG_SECRET_SERVICE)
    add_test(NAME ${target}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/with-secret-service $<TARGET_FILE:${target}>)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
