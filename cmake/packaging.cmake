# Installation and the Debian package: `cpack -G DEB` in the build folder makes kelvora_<version>_<arch>.deb
# with both programs, the desktop entry, the icon in the hicolor sizes, the man pages of both
# programs, the bash completion of kelvora-cli, and the copyright file and changelog. Library dependencies are computed from the binaries (dpkg-shlibdeps);
# the Qt plugins the programs load at run time are named by hand, since no binary links them.
include(GNUInstallDirs)
set(KELVORA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS kelvora kelvora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KELVORA_PACKAGING_DIR}/kelvora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELVORA_PACKAGING_DIR}/icons/kelvora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${KELVORA_PACKAGING_DIR}/icons/hicolor/${size}x${size}/kelvora.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${KELVORA_PACKAGING_DIR}/kelvora-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kelvora-cli)

# Man pages and the changelog are installed compressed, without a time stamp in the gzip header.
set(KELVORA_COMPRESSED)
foreach(source kelvora-cli.1 kelvora.1 changelog)
  set(gz ${CMAKE_BINARY_DIR}/packaging/${source}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${KELVORA_PACKAGING_DIR}/${source} > ${gz}
    DEPENDS ${KELVORA_PACKAGING_DIR}/${source}
    COMMENT "Compressing ${source}")
  list(APPEND KELVORA_COMPRESSED ${gz})
endforeach()
add_custom_target(kelvora_man ALL DEPENDS ${KELVORA_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/kelvora-cli.1.gz ${CMAKE_BINARY_DIR}/packaging/kelvora.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A native package: its copyright file and its changelog (changelog.gz) in its own doc folder.
install(FILES ${KELVORA_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "school timetable builder (Kelvora智能排课系统)")
# Lines of the long description stay within 80 columns (one string: a list would put its ";"
# separators into the text).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Builds the weekly timetables of a school: teachers, subjects, venues,\n"
  "classes and the teaching plan, rules, automatic and manual scheduling,\n"
  "printing, and spreadsheet, PDF, calendar and web page exports.\n"
  "Includes the desktop program kelvora and the command-line tool kelvora-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(KELVORA_MAINTAINER "Kelvora maintainers <maintainers@kelvora.example>" CACHE STRING
  "The Maintainer field of the Debian package: a name and a mail address that reaches the team")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n, libqt6sql6-psql")
include(CPack)
