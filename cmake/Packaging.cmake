# The Debian package: cpack -G DEB in the build folder. Its library
# dependencies are read from the built programs (dpkg-shlibdeps: Qt Widgets,
# Qt Charts and Qt SVG of the report window, libsodium …); the SQLite
# driver, the Chinese fonts (a Song face for 宋体, a Hei face for 黑体) and the
# desktop's opener are loaded at run time and are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mirelto")
# A packager names themselves here; the default is a placeholder address.
set(MIRELTO_PACKAGE_CONTACT "Mirelto developers <mirelto@example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${MIRELTO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vaccination desk program for small clinics")
# The first line of the package's description is the summary above; these
# lines follow it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "From a child's birth date, the card date and the clinic's vaccine table,\nMirelto works out the day each vaccine falls due, prints the notice for the\nparents and keeps the child's card. The setup program keeps the vaccine\ntable and the notice texts. All texts are in Simplified Chinese.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The two faces have no alternatives: the windows' fixed widths and the
# printed notice and card table are laid out on their metrics (a 2029-12-31
# date and an 8-digit 编号 in a column of 9-point 宋体, the notice's lines in
# its boxes), and another CJK face (Noto, Droid) is wider in the digits and
# cuts them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-translations-l10n, fonts-arphic-uming, fonts-wqy-microhei")
# The server engine's driver, for desks that share a PostgreSQL server; the
# desktop's opener for the manual and the exported files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, xdg-utils")
# A pinyin input method for typing names, a print service, and the server's
# client for the clinic that keeps its cards on a PostgreSQL server.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-chinese-addons | ibus-libpinyin, cups, postgresql-client")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The same sources make the same package: the files inside carry the date of
# the changelog's last entry (CPack reads SOURCE_DATE_EPOCH when it runs),
# unless whoever builds it sets SOURCE_DATE_EPOCH themselves.
file(STRINGS ${PROJECT_SOURCE_DIR}/app/package/changelog changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 last_trailer)
string(REGEX REPLACE "^ -- [^>]*>  " "" changelog_date "${last_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE MIRELTO_SOURCE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_failed)
if(date_failed OR NOT MIRELTO_SOURCE_DATE MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cannot read the date of the changelog's last entry: ${last_trailer}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/package/changelog)
file(WRITE ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake
     "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${MIRELTO_SOURCE_DATE})\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake)
include(CPack)
