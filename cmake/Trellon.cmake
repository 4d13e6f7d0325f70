# trellon_library(<name> [FOLDERS <sub-folders...>] [LINK <libraries...>]): a static library of
# every .cc file beside the calling CMakeLists.txt (and in the given sub-folders) except tests
# (*_test.cc), a program's main (main.cc) and code only tests link (*_oracle.cc). Its headers are
# included as "folder/name.h" from the project's root, the one include root every target uses.
function(trellon_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINK" ${ARGN})
  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cc")
  foreach(folder ${ARG_FOLDERS})
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cc")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "(_test|_oracle|/main)\\.cc$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} ${ARG_LINK})
endfunction()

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
