# tamvero_add_test_suite(<name> SOURCES ... LIBRARIES ... [GUI])
# One GoogleTest program per layer. Each test runs in a process of its own
# (discovered at test time, so building never runs test code). GUI suites get
# a QApplication on the offscreen platform.
#
# A test may take 300 s; under the sanitizers, which run the corpus-wide
# tests several times slower, 900 s (the limit CI's sanitizer run gives).
if(TAMVERO_SANITIZE)
  set(TAMVERO_TEST_TIMEOUT 900)
else()
  set(TAMVERO_TEST_TIMEOUT 300)
endif()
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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${TAMVERO_TEST_TIMEOUT} LABELS ${name})
endfunction()
