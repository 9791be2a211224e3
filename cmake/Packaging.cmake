# The Debian package of the program (scripts/package.sh builds it): the installed files of
# `cmake --install` under /usr, the package name and version of the package information, and the
# run-time dependencies that dpkg-shlibdeps finds in the installed binaries, plus what the program
# loads or starts without a link that shows it: libcurl and the engine's web-process sandbox.
#
# A package is built from a build configured with CMAKE_INSTALL_PREFIX=/usr, so that paths compiled
# into the program name the places where the package puts their files.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindlemoor-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Brindlemoor)
set(CPACK_PACKAGE_CONTACT "Brindlemoor <desktop@brindlemoor.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brindlemoor Desktop-Rahmen")
# The extended description, its lines at most 80 characters wide.
set(CPACK_PACKAGE_DESCRIPTION [[
Für alle, die mit mehreren Brindlemoor-Instanzen arbeiten: ein Fenster mit
einer schmalen Leiste, in der jede Instanz einen Knopf hat, und daneben die
Seiten der aktiven Instanz.

Links zu anderen Websites öffnen sich im Browser, Downloads landen im
Download-Ordner, die Anmeldung läuft über den Browser, und signierte Updates
werden gefunden und installiert.]])
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# Stripped as Debian's own packages are: without the compiler's notes (.comment, .note), which
# only name the build's tools.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file ${CMAKE_INSTALL_BINDIR}/brindlemoor
                 ${BM_WEB_PROCESS_INSTALL_DIR}/libfw-web-process.so)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brindlemoor.de/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded when the first update check needs it, so no link shows it either; 7.85 brought
# the protocol options by name that the HTTP client sets.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), bubblewrap, xdg-dbus-proxy")

include(CPack)
