# Installing and packaging: `cmake --install` puts the three programs into bin/ and the desktop
# entry and icon where desktops look for them; `cpack` (make package) wraps the same files into a
# Debian package whose dependencies dpkg-shlibdeps reads off the programs. Tests, benchmarks and
# the libraries stay in the build.
include(GNUInstallDirs)

install(TARGETS trellon-cli trellon-scenes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# trellon-cli looks for its video module in ../lib/trellon from its own folder.
install(TARGETS trellon-video LIBRARY DESTINATION lib/trellon)
if(TARGET trellon)
  install(TARGETS trellon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES res/trellon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES res/trellon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trellon)
set(CPACK_PACKAGE_VENDOR "Trellon")
set(CPACK_PACKAGE_CONTACT "Trellon developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vanishing point of a sidewalk seen by a forward camera")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A research tool: the desktop program trellon browses a folder of pictures, plays a video or\n"
    "a camera and marks the estimate; trellon-cli estimates pictures, runs labelled batches and\n"
    "videos without a screen; trellon-scenes renders synthetic walkway scenes with exact\n"
    "vanishing points.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debug information; the package does not need it.
set(CPACK_STRIP_FILES ON)
include(CPack)
