# Install rules and the Debian package (`make package`): the program in bin, its menu
# entry, icons, AppStream metainfo, the French manual page and the user guide.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(POS_PAQUET_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(POS_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vimarda)

# Debian wants the manual page and the changelog compressed, without a time stamp.
set(POS_GZ_DIR ${CMAKE_BINARY_DIR}/paquet)
foreach(f vimarda.1 changelog)
  add_custom_command(OUTPUT ${POS_GZ_DIR}/${f}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${POS_GZ_DIR}
                     COMMAND gzip -9nc ${POS_PAQUET_DIR}/${f} > ${POS_GZ_DIR}/${f}.gz
                     DEPENDS ${POS_PAQUET_DIR}/${f} VERBATIM)
endforeach()
add_custom_target(pos_pages_compressees ALL
                  DEPENDS ${POS_GZ_DIR}/vimarda.1.gz ${POS_GZ_DIR}/changelog.gz)

install(TARGETS vimarda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${POS_PAQUET_DIR}/vimarda.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${POS_PAQUET_DIR}/vimarda.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${POS_PAQUET_DIR}/vimarda.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${POS_PAQUET_DIR}/vimarda-256.png
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/256x256/apps RENAME vimarda.png)
install(FILES ${POS_GZ_DIR}/vimarda.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${POS_PAQUET_DIR}/copyright ${POS_GZ_DIR}/changelog.gz DESTINATION ${POS_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/guide DESTINATION ${POS_DOC_DIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
# Run once as root on the PC that holds a shop's server (the guide's "Plusieurs caisses").
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/serveur-magasin.sh
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/vimarda)

# The zint renderer is loaded at run time, so the library scan cannot see it.
string(REGEX REPLACE "^libzint\\.so\\.(.*)$" "libzint\\1" POS_PAQUET_ZINT "${ZINT_SONAME}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vimarda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "L'équipe Vimarda")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "caisse et gestion de stock pour une boutique d'accessoires")
# The first line of the description is the summary above; then the long text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vimarda encaisse les ventes d'une petite boutique d'accessoires de
téléphonie : lecture des étiquettes QR et des codes-barres, ticket sur
imprimante thermique 58 ou 80 mm, catalogue et stock, planches
d'étiquettes A4, marges, rapport de fin de journée, export des ventes en
classeur et comptes des utilisateurs.")
# example.org stands until the shop's technician names a real address.
set(POS_MAINTENEUR "L'équipe Vimarda <vimarda@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POS_MAINTENEUR}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${POS_PAQUET_ZINT}, fonts-dejavu-core, fonts-noto-color-emoji, fonts-droid-fallback, cups-client, xdg-utils")
# A till whose store is on a shop server writes its automatic copies with pg_dump.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
