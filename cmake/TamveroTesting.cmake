# tamvero_add_test_suite(<name> SOURCES ... LIBRARIES ... [GUI])
# One GoogleTest program per layer. Each test runs in a process of its own
# (discovered at test time, so building never runs test code), unless
# TAMVERO_TEST_SHARDS says otherwise. GUI suites get
# a QApplication on the offscreen platform.
#
# A test may take 300 s; under the sanitizers, which run the corpus-wide
# tests several times slower, 900 s (the limit CI's sanitizer run gives).
if(TAMVERO_SANITIZE)
  set(TAMVERO_TEST_TIMEOUT 900)
else()
  set(TAMVERO_TEST_TIMEOUT 300)
endif()
# TAMVERO_TEST_SHARDS=N (CI's sanitizer run) runs each program's tests in N
# processes instead of one a test, each taking every Nth test (GoogleTest's
# sharding): a sanitized program's start-up costs about half a second of
# processor time, several times most of its tests. A shard's failure
# names the tests that failed in its output. 0: one process a test.
set(TAMVERO_TEST_SHARDS 0 CACHE STRING "Processes to run each test program's tests in (0: one a test)")
function(tamvero_add_test_suite name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_SOURCES)
    return()  # a layer whose tests are not written yet
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tamvero_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE tamvero_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE tamvero_options tamvero_test_support
                                        ${ARG_LIBRARIES} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE TAMVERO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  tamvero_use_program_allocator(${name})
  if(TAMVERO_TEST_SHARDS GREATER 0)
    math(EXPR last "${TAMVERO_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.shard${shard} COMMAND ${name})
      # A shard runs a share of the program's tests one after another.
      math(EXPR shard_timeout "${TAMVERO_TEST_TIMEOUT} * 3")
      set_tests_properties(${name}.shard${shard} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${TAMVERO_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}"
        TIMEOUT ${shard_timeout} LABELS ${name})
    endforeach()
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${TAMVERO_TEST_TIMEOUT} LABELS ${name})
  endif()
endfunction()
