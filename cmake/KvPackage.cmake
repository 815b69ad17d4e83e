# What the installation holds besides the programs, tools and libraries (which kv_executable and
# kv_shared_library install), and the Debian package made from it by CPack
# (scripts/package.sh).
#
#   bin/                          the programs and tools
#   lib/                          the shared libraries the programs load by name
#   share/man/man1/               a manual page per program and tool
#   share/applications/           the menu entries of Wirepost and Dayclose
#   share/icons/hicolor/scalable/ their icons
#   share/korvalin/               station.ini.example, the machine's station setting
#   share/doc/korvalin/           README, ARCHITECTURE and docs/
#   /etc/xdg/autostart/           Dayclose, started with every desktop session
#
# The package creates nothing else: station directories are made by "kvstation init", the
# machine's station setting /etc/korvalin/station.ini by the administrator.

set(kv_packaging "${CMAKE_SOURCE_DIR}/packaging/linux")

if(KV_BUILD_GUI)
  install(FILES "${kv_packaging}/korvalin-wirepost.desktop" "${kv_packaging}/korvalin-dayclose.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES "${kv_packaging}/icons/korvalin-wirepost.svg" "${kv_packaging}/icons/korvalin-dayclose.svg"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES "${kv_packaging}/korvalin-dayclose-autostart.desktop" DESTINATION /etc/xdg/autostart
          RENAME korvalin-dayclose.desktop)
endif()
install(FILES "${kv_packaging}/station.ini.example" DESTINATION ${CMAKE_INSTALL_DATADIR}/korvalin)
install(FILES README.md ARCHITECTURE.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalin)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalin FILES_MATCHING PATTERN "*.md")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Korvalin")
set(CPACK_PACKAGE_CONTACT "Korvalin station software <station-software@korvalin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "close-out and data-centre programs of a parcel carrier's shipping station")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Dayclose closes the shipping station's business day on schedule, archives it and hands it
to Wirepost, which uploads each closed day's package-level detail to the carrier's data centre
and exchanges the station's other requests with it. Tools look into the station's tables and
settings, recover an interrupted close and set up a new station (kvstation init).")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Printers are listed with lpstat; documents are opened with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package holds the installation as it is (prefix /usr by default); the autostart entry is
# installed by its absolute path, /etc/xdg/autostart.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
