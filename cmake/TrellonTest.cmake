# trellon_add_test(<source_test.cc> LIBS <libs...>): one test program per test file, its cases
# registered with CTest one by one. Tests reach their pictures through trellon_testing; the scene
# sets are rendered by the trellon_scenes fixture before any test starts.
function(trellon_add_test source)
  if(NOT TRELLON_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;ENV" ${ARGN})
  get_filename_component(name "${source}" NAME_WE)
  add_executable(${name} "${source}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} trellon_testing GTest::gtest GTest::gtest_main
                        GTest::gmock Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
                                  FIXTURES_REQUIRED trellon_scenes)
endfunction()

# trellon_add_tests_in_folder(LIBS <libs...>): every *_test.cc beside the calling CMakeLists.txt.
function(trellon_add_tests_in_folder)
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc")
  foreach(test ${tests})
    trellon_add_test("${test}" ${ARGN})
  endforeach()
endfunction()
