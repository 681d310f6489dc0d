# guesttools_test(NAME SOURCES... LIBS ... [PREFIX p]): one GoogleTest binary,
# registered with CTest (each test's name preceded by PREFIX when given).
function(guesttools_test name)
  if(NOT GUESTTOOLS_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  # Under wine the first listing also makes the wine prefix: give it time.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${T_PREFIX}"
                       PROPERTIES LABELS unit)
endfunction()

# guesttools_fuzzer(NAME SOURCE LIBS ...): a libFuzzer target, only with GUESTTOOLS_FUZZ.
function(guesttools_fuzzer name)
  if(NOT GUESTTOOLS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY GUESTTOOLS_FUZZERS ${name})
endfunction()
