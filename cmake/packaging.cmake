# Installation and packages. `cmake --install` puts the Linux program in bin/ and its manual page
# in share/man/man1/; `cpack` in the build folder makes a Debian package of them. The Windows
# build's `cpack` makes a zip of the program and the user's guide as text.
include(GNUInstallDirs)

set(SELVANE_PACKAGE_CONTACT
    "selvane-import maintainers <maintainers@users.noreply.c-seed-9fb4f451.example>"
    CACHE STRING "The packages' maintainer")

set(CPACK_PACKAGE_NAME selvane-import)
set(CPACK_PACKAGE_CONTACT "${SELVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "adds an exported address book to the address book of the mail program Selvane")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads a CSV, LDIF, vCard, Becky! or text address book, in code page 932,
UTF-8, UTF-16 or EUC-JP, and adds its entries to the address book of the
Japanese mail program Selvane, keeping the previous book beside it as a .bak
file.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Notepad's form of the guide, without the pictures.
  set(SELVANE_GUIDE_TEXT ${CMAKE_CURRENT_BINARY_DIR}/guide.ja.txt)
  add_custom_command(
    OUTPUT ${SELVANE_GUIDE_TEXT}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/docs/guide.ja.md
            -DTARGET=${SELVANE_GUIDE_TEXT} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/guide_text.cmake
    DEPENDS docs/guide.ja.md cmake/guide_text.cmake
    COMMENT "Writing the guide as text")
  add_custom_target(selvane_guide_text ALL DEPENDS ${SELVANE_GUIDE_TEXT})

  install(TARGETS selvane-import RUNTIME DESTINATION .)
  install(FILES ${SELVANE_GUIDE_TEXT} DESTINATION .)

  # The two files at the top of the zip, as Explorer shows a zip and unpacks it into a folder
  # of its own.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # The manual page and the changelog compressed as Debian has them (without a name or a time
  # inside, so that the same sources give the same package), and the licence as the package's
  # copyright file.
  configure_file(packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
  set(SELVANE_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/selvane-import.1.gz)
  set(SELVANE_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(
    OUTPUT ${SELVANE_MANUAL_PAGE} ${SELVANE_CHANGELOG}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/docs/selvane-import.1 > ${SELVANE_MANUAL_PAGE}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${SELVANE_CHANGELOG}
    DEPENDS docs/selvane-import.1 ${CMAKE_CURRENT_BINARY_DIR}/changelog
    COMMENT "Compressing the manual page and the changelog")
  add_custom_target(selvane_compressed_documents ALL
                    DEPENDS ${SELVANE_MANUAL_PAGE} ${SELVANE_CHANGELOG})

  install(TARGETS selvane-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${SELVANE_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES ${SELVANE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The libraries the program links against, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
