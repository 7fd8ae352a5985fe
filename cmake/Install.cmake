# Install rules and the Debian package.
#   cmake --install build [--component client|simulator] [--prefix <dir>]
#   scripts/package.sh  (quarnel-orlix_<version>_amd64.deb)
# Component "client": the application with its desktop entry, icons, AppStream
# metadata and copyright; "simulator": quarneld-sim, for development only.

set(QUARNEL_APP_ID "example.quarnel.orlix")
# `cmake --install` and the package take what is built; they build nothing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(_packaging ${CMAKE_SOURCE_DIR}/packaging)

if(TARGET quarnel-orlix)
  install(TARGETS quarnel-orlix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
endif()
if(TARGET quarneld-sim)
  install(TARGETS quarneld-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simulator)
endif()

install(FILES ${_packaging}/quarnel-orlix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
install(FILES ${_packaging}/icons/quarnel-orlix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)
install(DIRECTORY ${_packaging}/icons/hicolor/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT client
        FILES_MATCHING PATTERN "*.png")

configure_file(${_packaging}/${QUARNEL_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${QUARNEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${QUARNEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)

# Debian wants a copyright file and a compressed changelog beside every package.
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/quarnel-orlix)
configure_file(${_packaging}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog RESULT_VARIABLE _gzip_rc)
if(NOT _gzip_rc EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the package changelog")
endif()
install(FILES ${_packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${_doc} COMPONENT client)

# The package holds the client only.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel-orlix)
set(CPACK_PACKAGE_VENDOR "Quarnel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quarnel <${QUARNEL_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Quarnel privacy network")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows and drives the local Quarnel service: sign-in with a password, single\n"
    "sign-on or a second-factor code, privacy routes through chosen nodes on a\n"
    "world map, and tunnels to the services of the user's organisation.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};client;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QUARNEL_DOWNLOAD_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The GTK theme plugin lets Qt follow a GTK desktop (fonts, dialogs, dark palette).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin, qt6-gtk-platformtheme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
