# Installing Orvanel where a Linux desktop looks for it (the program, its menu
# entry, the captures' MIME type, its icon in every size the icon theme asks for), the test that checks
# an install, and the Debian package: `cpack -G DEB` in the build folder.
include(GNUInstallDirs)

install(TARGETS Orvanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/Orvanel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The captures' MIME type; the package's triggers (and `update-mime-database`
# after a local install) make the desktop know it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvanel-capture.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/orvanel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(ORVANEL_ICON_SIZES 16 32 48 64 128 256)
foreach(size ${ORVANEL_ICON_SIZES})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/orvanel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orvanel.png)
endforeach()

# Installs this build into a scratch prefix and checks the result; needs the
# program built first.
add_test(NAME install_layout
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_BINARY_DIR}/install-check
                 "-DICON_SIZES=${ORVANEL_ICON_SIZES}"
                 -P ${CMAKE_CURRENT_LIST_DIR}/CheckInstall.cmake)
set_tests_properties(install_layout PROPERTIES TIMEOUT 120)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvanel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tool for exercising TCP and UDP links by hand")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvanel connects to a TCP or UDP peer, or listens for TCP clients and UDP peers,\n"
    "sends typed text or raw hex bytes, and logs everything sent and received twice,\n"
    "as characters and as hex bytes, line for line in step.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvanel maintainers <maintainers@orvanel.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The platform plugins are loaded at run time, so no library scan finds them;
# without them the window cannot open.
find_program(ORVANEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORVANEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6network6, libqt6core6, qt6-qpa-plugins")
endif()
# FreeMono draws the control pictures (U+2400 block) that the panes show for
# control bytes; without it they fall back to empty boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-freefont-ttf")
include(CPack)
