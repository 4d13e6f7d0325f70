# trellon_add_test(<source_test.cc> LIBS <libs...>): one test program per test file, its cases
# registered with CTest one by one. Tests find the shared pictures through TRELLON_DATA_DIR.
function(trellon_add_test source)
  if(NOT TRELLON_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;ENV" ${ARGN})
  get_filename_component(name "${source}" NAME_WE)
  add_executable(${name} "${source}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                        Threads::Threads)
  target_compile_definitions(${name} PRIVATE TRELLON_DATA_DIR="${TRELLON_DATA_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
endfunction()

# trellon_add_tests_in_folder(LIBS <libs...>): every *_test.cc beside the calling CMakeLists.txt.
function(trellon_add_tests_in_folder)
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc")
  foreach(test ${tests})
    trellon_add_test("${test}" ${ARGN})
  endforeach()
endfunction()
