# tumblora_add_gtest(<target> SOURCES <files...> LIBS <libraries...> [OFFSCREEN] [ENVIRONMENT <var=value>])
# Builds one GoogleTest program and registers each of its tests with CTest.
# OFFSCREEN runs it on Qt's offscreen platform, so real widgets work without an X server.
# The tests are listed when CTest runs them, not at build time, so that building never starts a
# test program and never depends on the environment it is started from.
# ENVIRONMENT sets variables of its own for the tests (an offscreen platform with options, say).
if(TUMBLORA_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  include(GoogleTest)
endif()

function(tumblora_add_gtest target)
  cmake_parse_arguments(T "OFFSCREEN" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_LIBS MATCHES "tumblora_test_main")
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  set(env "${T_ENVIRONMENT}")
  if(T_OFFSCREEN)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120)
endfunction()
