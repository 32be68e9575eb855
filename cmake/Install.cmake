# What a user gets: `make install` (cmake --install) puts the three programs into
# bin/, their manual pages into share/man/man1/, the sample pictures with the
# README and its images into share/doc/pixmora/, and what a desktop needs (the
# file type, the thumbnailer, the menu entries and the icons) into share/,
# below any prefix; `make package` builds a Debian package of the same files
# with CPack, its dependencies found by dpkg-shlibdeps from what the programs
# really link.
include(GNUInstallDirs)

set(PIXMORA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pixmora)
# Who answers for the package and where Pixmora lives on the web, set here
# alone: the package's control file, its changelog, its copyright file and the
# software centres' metadata take them from these two.
set(PIXMORA_MAINTAINER "The Pixmora authors <authors@pixmora.org>" CACHE STRING
    "The package's maintainer, name <address>")
set(PIXMORA_HOMEPAGE "https://pixmora.org/" CACHE STRING "Pixmora's web site, ending in /")
# `make package` builds with this on: the changelog and the manual pages
# compressed as Debian's rules want them. The package is native (its version
# has no Debian revision: Pixmora packages itself), so its changelog is
# changelog.gz, not changelog.Debian.gz. A plain install keeps the pages as
# they are.
option(PIXMORA_DEBIAN_PACKAGE "Install the files as the Debian package holds them" OFF)

install(TARGETS pxedit pxnew pxrender RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(PIXMORA_DEBIAN_PACKAGE)
  # Stripped as Debian strips its packages' programs: no symbols, and no
  # .comment, the compiler's name that its start-up files bring along.
  install(CODE [[
    foreach(program pxedit pxnew pxrender)
      execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  ]])
endif()
set(PIXMORA_MAN_PAGES pxedit.1 pxnew.1 pxrender.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${PIXMORA_DOC_DIR})
if(PIXMORA_DEBIAN_PACKAGE)
  # gzip -n leaves out the name and the time, so the package's bytes depend on
  # its sources alone.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  set(compressed ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${compressed}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    VERBATIM)
  foreach(page IN LISTS PIXMORA_MAN_PAGES)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.gz
      COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${CMAKE_BINARY_DIR}/packaging/${page}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
      VERBATIM)
    list(APPEND compressed ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(pixmora_debian_files ALL DEPENDS ${compressed})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${PIXMORA_DOC_DIR})
else()
  list(TRANSFORM PIXMORA_MAN_PAGES PREPEND ${PROJECT_SOURCE_DIR}/docs/man/ OUTPUT_VARIABLE pages)
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The README shows its images by their paths in the repository, so every one
# goes along under the same relative name.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${PIXMORA_DOC_DIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/docs/haus-timelapse.gif
  ${PROJECT_SOURCE_DIR}/docs/pxedit-haus.png
  ${PROJECT_SOURCE_DIR}/docs/pxedit-help.png
  ${PROJECT_SOURCE_DIR}/docs/pxedit-menu.png
  ${PROJECT_SOURCE_DIR}/docs/pxedit-regenbog.png
  ${PROJECT_SOURCE_DIR}/docs/web-page.png
  ${PROJECT_SOURCE_DIR}/docs/web-phone.png
  DESTINATION ${PIXMORA_DOC_DIR}/docs)
install(FILES
  ${PROJECT_SOURCE_DIR}/samples/FARBEN.PXM
  ${PROJECT_SOURCE_DIR}/samples/HAUS.PXM
  ${PROJECT_SOURCE_DIR}/samples/REGENBOG.PXM
  DESTINATION ${PIXMORA_DOC_DIR}/samples)
# The desktop: shared-mime-info, the file managers' thumbnailers and the menus
# each read their own folder of share/.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/pixmora.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/pixmora.thumbnailer DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/thumbnailers)
# Software centres list what share/metainfo describes; its screenshots are the
# README's, as the web site serves them below docs/.
set(PIXMORA_METAINFO org.pixmora.pixmora.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/desktop/${PIXMORA_METAINFO}.in ${CMAKE_BINARY_DIR}/desktop/${PIXMORA_METAINFO} @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${PIXMORA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES
  ${PROJECT_SOURCE_DIR}/desktop/pxedit.desktop
  ${PROJECT_SOURCE_DIR}/desktop/pxnew.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
foreach(size IN LISTS PIXMORA_ICON_SIZES)
  install(FILES ${PIXMORA_ICON_DIR}/${size}x${size}/pixmora.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# A plain install (no DESTDIR, not the package, whose triggers do the same)
# tells the desktop at once: the file type, the double-click, the icons.
if(NOT PIXMORA_DEBIAN_PACKAGE)
  install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "")
      set(share "${CMAKE_INSTALL_PREFIX}/share")
      foreach(step "update-mime-database;${share}/mime" "update-desktop-database;-q;${share}/applications"
                   "gtk-update-icon-cache;-q;-t;-f;${share}/icons/hicolor")
        list(POP_FRONT step tool)
        find_program(found ${tool})
        if(found)
          message(STATUS "Telling the desktop: ${tool}")
          execute_process(COMMAND ${found} ${step})
        endif()
        unset(found CACHE)
        unset(found)
      endforeach()
    endif()
  ]])
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixmora)
set(CPACK_PACKAGE_VENDOR Pixmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small picture toolkit on an emulated VGA screen")
set(CPACK_PACKAGE_DESCRIPTION
  "Pixmora keeps a picture as the list of drawing operations that made it, in a\n\
plain-text .PXM file, replayed onto an emulated VGA screen (mode 12: 640x480\n\
with 16 colours, mode 13: 320x200 with 256 colours). pxnew creates an empty\n\
picture, pxedit draws on one with the keyboard in an SDL2 window or headless,\n\
pxrender turns one into a PNG image, a timelapse GIF or a thumbnail.\n\
The package makes .PXM a file type of the desktop, with thumbnails in the\n\
file managers and menu entries that open a picture on a double-click.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PIXMORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PIXMORA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The install rules are checked by installing into a scratch folder, once with
# the default prefix and once with another.
if(PIXMORA_TESTS)
  add_test(NAME InstallTest.PutsEveryFileWhereItBelongs
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-install.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  add_test(NAME InstallTest.GivesTheDesktopTheFileTypeThumbnailsAndMenuEntries
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-desktop.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
endif()
