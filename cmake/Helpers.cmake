# Whether this build instruments for the sanitizers (the native preset).
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(GUESTTOOLS_SANITIZED ON)
else()
  set(GUESTTOOLS_SANITIZED OFF)
endif()

# guesttools_test_code(TARGET...): options for code that exists only for the
# tests (test programs, fixtures, GoogleTest). The code under test keeps the
# build's own; test code is cheaper to compile: at -O1 in optimised builds
# (two thirds of -O3's time), with line tables only in the sanitized build
# (enough for the sanitizers' reports).
function(guesttools_test_code)
  foreach(target IN LISTS ARGN)
    if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
      target_compile_options(${target} PRIVATE -O1)
    elseif(GUESTTOOLS_SANITIZED)
      target_compile_options(${target} PRIVATE -g1)
    endif()
  endforeach()
endfunction()

# guesttools_unsanitized(TARGET...): code that is not ours (GoogleTest, the
# generated message code) and the test doubles, compiled without the
# sanitizers' instrumentation in the sanitized build; the code under test
# keeps it. An executable is also linked without their runtime, so it starts
# as fast as a plain program.
function(guesttools_unsanitized)
  if(NOT GUESTTOOLS_SANITIZED)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -fno-sanitize=all)
    endif()
  endforeach()
endfunction()

# guesttools_unsanitized_copy(NEW OLD LIBS...): in the sanitized build, a
# static library with OLD's sources compiled without the sanitizers and
# linked to LIBS, for an unsanitized test double (a sanitized library cannot
# be linked into a program without the sanitizers' runtime).
function(guesttools_unsanitized_copy new old)
  get_target_property(sources ${old} SOURCES)
  get_target_property(dir ${old} SOURCE_DIR)
  set(absolute "")
  foreach(s IN LISTS sources)
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} OUTPUT_VARIABLE a)
    list(APPEND absolute ${a})
  endforeach()
  add_library(${new} STATIC ${absolute})
  get_target_property(includes ${old} INCLUDE_DIRECTORIES)
  target_include_directories(${new} PUBLIC ${includes})
  target_link_libraries(${new} PUBLIC ${ARGN})
  guesttools_unsanitized(${new})
endfunction()

# guesttools_test(NAME SOURCES... LIBS ... [SHARDS n]): one GoogleTest
# binary, registered with CTest as n runs (1 unless given) that split its
# tests by GoogleTest's own sharding. Not a run per test: each start of a
# test program costs a tenth of a second to a second under the sanitizers,
# qemu or wine, more than most tests; and nothing needs listing the tests
# before they run.
function(guesttools_test name)
  if(NOT GUESTTOOLS_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  guesttools_test_code(${name})
  math(EXPR last "${T_SHARDS} - 1")
  foreach(k RANGE ${last})
    if(T_SHARDS EQUAL 1)
      set(test ${name})
    else()
      set(test ${name}/${k})
    endif()
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES LABELS unit
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${k}")
  endforeach()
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
