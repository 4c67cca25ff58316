# Installation and packages. `cmake --install` puts the Linux program in bin/ and its manual page
# in share/man/man1/; `cpack` in the build folder makes a Debian package of them. The Windows
# build's `cpack` makes a zip of the program, the user's guide as an HTML page, a readme and the
# licence.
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
  # What the zip holds beside the program: the guide as one HTML page with its pictures inside
  # it, a short readme and the licence as text for Notepad.
  find_program(SELVANE_CMARK cmark-gfm REQUIRED)  # cmark-gfm
  set(SELVANE_GUIDE_HTML ${CMAKE_CURRENT_BINARY_DIR}/guide.ja.html)
  file(GLOB SELVANE_GUIDE_PICTURES ${CMAKE_CURRENT_SOURCE_DIR}/docs/screenshots/*.png)
  add_custom_command(
    OUTPUT ${SELVANE_GUIDE_HTML}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/docs/guide.ja.md
            -DSTYLE=${CMAKE_CURRENT_SOURCE_DIR}/packaging/guide.css -DTARGET=${SELVANE_GUIDE_HTML}
            -DCMARK=${SELVANE_CMARK} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/guide_html.cmake
    DEPENDS docs/guide.ja.md packaging/guide.css cmake/guide_html.cmake ${SELVANE_GUIDE_PICTURES}
    COMMENT "Writing the guide as one HTML page")

  configure_file(packaging/readme.ja.txt.in ${CMAKE_CURRENT_BINARY_DIR}/readme.ja.txt.in @ONLY)
  set(SELVANE_README ${CMAKE_CURRENT_BINARY_DIR}/readme.ja.txt)
  set(SELVANE_LICENSE_TEXT ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
  add_custom_command(
    OUTPUT ${SELVANE_README} ${SELVANE_LICENSE_TEXT}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_BINARY_DIR}/readme.ja.txt.in
            -DTARGET=${SELVANE_README} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/notepad_text.cmake
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
            -DTARGET=${SELVANE_LICENSE_TEXT} -DBOM=OFF
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/notepad_text.cmake
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/readme.ja.txt.in LICENSE cmake/notepad_text.cmake
    COMMENT "Writing the readme and the licence as text")
  add_custom_target(selvane_package_documents ALL
                    DEPENDS ${SELVANE_GUIDE_HTML} ${SELVANE_README} ${SELVANE_LICENSE_TEXT})

  # The files at the top of the zip, as Explorer shows a zip and unpacks it into a folder of its
  # own. The readme's name says what it is: the open dialog lists .txt files too.
  install(TARGETS selvane-import RUNTIME DESTINATION .)
  install(FILES ${SELVANE_GUIDE_HTML} DESTINATION . RENAME "使い方.html")
  install(FILES ${SELVANE_README} DESTINATION . RENAME "お読みください.txt")
  install(FILES ${SELVANE_LICENSE_TEXT} DESTINATION .)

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
