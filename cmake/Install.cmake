# Where an installation puts things (freedesktop and Debian layout), and the Debian package.
# The workbench finds "assets" and "docs" in <prefix>/share/brivano-kavunde from <prefix>/bin.
include(GNUInstallDirs)

set(BRIVANO_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/brivano-kavunde)
set(BRIVANO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/brivano-kavunde)

install(TARGETS brivano_export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BRIVANO_WITH_QT)
  install(TARGETS brivano_gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${BRIVANO_SOURCE_DIR}/assets/brivano.ico DESTINATION ${BRIVANO_SHARE_DIR}/assets)
  install(FILES ${BRIVANO_HELP_PDF} DESTINATION ${BRIVANO_SHARE_DIR}/docs)
  install(DIRECTORY ${BRIVANO_SOURCE_DIR}/assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${BRIVANO_SOURCE_DIR}/packaging/brivano-kavunde.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
install(FILES ${BRIVANO_SOURCE_DIR}/examples/windparks.csv ${BRIVANO_SOURCE_DIR}/examples/vereine.xlsx
              ${BRIVANO_SOURCE_DIR}/examples/bibliothek.sqlite
        DESTINATION ${BRIVANO_DOC_DIR}/examples)
install(DIRECTORY ${BRIVANO_SOURCE_DIR}/examples/windparks-bilder DESTINATION ${BRIVANO_DOC_DIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brivano-kavunde)
set(CPACK_PACKAGE_VENDOR "Morvek Software")
set(CPACK_PACKAGE_CONTACT "Morvek Software <kontakt@brivano-kavunde.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Balkendiagramm-Rennen und Tortendiagramm-Videos aus Datentabellen")
set(CPACK_PACKAGE_DESCRIPTION
    "Brivano Kavunde liest eine Tabelle (CSV, XLSX, ODS oder SQLite), erkennt Zeit, Kategorie und Wert, \
zeigt ein Balkendiagramm-Rennen und ein Tortendiagramm und erzeugt daraus Videos und die Brivano-CSV. \
Mit der Werkbank brivano_gui und der Kommandozeile brivano_export.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.brivano-kavunde.de/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link come from dpkg-shlibdeps; what they load or start at run time
# is named here: Qt's platform plugins (the window), a font, ffmpeg for MP4 videos and music
# (without it videos become GIFs), xdg-open for handing files to other programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(BRIVANO_WITH_QT)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, qt6-image-formats-plugins, libqt6svg6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, xdg-utils")
include(CPack)
