# The C++ library as others build on it: `cmake --install` puts the public headers and every
# header they include under include/trellon/, the static libraries under lib/, and a
# TrellonConfig.cmake with the exported target Trellon::trellon under lib/cmake/Trellon, so that
# a program outside this tree needs only
#
#   find_package(Trellon 0.9 REQUIRED)
#   target_link_libraries(my_program PRIVATE Trellon::trellon)
#
# and includes, for example, <trellon/estimation/still_run.h>.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# What a program built on Trellon includes; everything else under the rooms stays internal, but
# for the headers these include in turn, which are installed beside them.
set(TRELLON_PUBLIC_HEADERS
    estimation/method_estimator.h
    estimation/estimate_summary.h
    estimation/estimation_method.h
    estimation/still_run.h
    estimation/frame_run.h
    evaluation/batch_settings.h
    evaluation/picture_record.h
    evaluation/batch_runner.h
    evaluation/ground_truth.h
    io/picture_decoding.h)

# trellon_header_closure(<out> <headers...>): the headers given and every project header they
# include, directly or not (quoted includes from the project's root).
function(trellon_header_closure out)
  set(seen "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST seen OR NOT EXISTS "${PROJECT_SOURCE_DIR}/${header}")
      continue()
    endif()
    list(APPEND seen "${header}")
    file(STRINGS "${PROJECT_SOURCE_DIR}/${header}" lines REGEX "^#include \"[^\"]+\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending "${included}")
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# trellon_library_closure(<out> <target>): the target and every trellon_ library it links,
# directly or not (a static library's private links travel with it).
function(trellon_library_closure out target)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending library)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
    if(library IN_LIST seen OR NOT library MATCHES "^trellon_" OR NOT TARGET ${library})
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(links ${library} LINK_LIBRARIES)
    get_target_property(interface_links ${library} INTERFACE_LINK_LIBRARIES)
    foreach(list_name links interface_links)
      if(${list_name})
        list(APPEND pending ${${list_name}})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

trellon_library_closure(installed_libraries trellon_evaluation)
foreach(library ${installed_libraries})
  # In the build every library includes from the project's root; installed, from include/trellon
  # (the rooms' own "room/name.h" form) and include (the <trellon/room/name.h> form).
  set_target_properties(${library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>;$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/trellon>;$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
endforeach()

# The one target a program links: the whole library, the batch and the estimators with it. Named
# trellon_library here, since the desktop program is the target `trellon`.
add_library(trellon_library INTERFACE)
target_link_libraries(trellon_library INTERFACE trellon_evaluation)
set_target_properties(trellon_library PROPERTIES EXPORT_NAME trellon)
add_library(Trellon::trellon ALIAS trellon_library)

install(TARGETS trellon_library ${installed_libraries} EXPORT TrellonTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
trellon_header_closure(installed_headers ${TRELLON_PUBLIC_HEADERS})
foreach(header ${installed_headers})
  get_filename_component(room "${header}" DIRECTORY)
  install(FILES "${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/trellon/${room}"
          COMPONENT development)
endforeach()

set(config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Trellon")
install(EXPORT TrellonTargets NAMESPACE Trellon:: DESTINATION "${config_dir}"
        COMPONENT development)
configure_package_config_file(cmake/TrellonConfig.cmake.in
                              "${PROJECT_BINARY_DIR}/TrellonConfig.cmake"
                              INSTALL_DESTINATION "${config_dir}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TrellonConfigVersion.cmake"
                                 COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/TrellonConfig.cmake"
              "${PROJECT_BINARY_DIR}/TrellonConfigVersion.cmake"
        DESTINATION "${config_dir}" COMPONENT development)
