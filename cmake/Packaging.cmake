# Install rules and packages: a Debian package of both programs on Linux
# (cpack -G DEB), a ZIP of both programs from the Windows cross build
# (cpack -G ZIP). ./dev package builds both.
include(GNUInstallDirs)

if(WIN32)
  # The ZIP holds the programs at its top, each one file that runs as it is.
  set(program_destination .)
else()
  set(program_destination ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS tavrel-report RUNTIME DESTINATION ${program_destination})
if(TARGET tavrel)
  install(TARGETS tavrel RUNTIME DESTINATION ${program_destination})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/tavrel.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/tavrel.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()
if(WIN32)
  # Beside the programs: how to use them, and the licences of what is built
  # into them (Qt's LGPL builds on the GPL).
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/windows/LICENSES.txt DESTINATION .)
  # The texts come from the Debian machine that cross-builds.
  foreach(licence IN ITEMS LGPL-3 GPL-3)
    if(EXISTS /usr/share/common-licenses/${licence})
      install(FILES /usr/share/common-licenses/${licence} RENAME ${licence}.txt DESTINATION licenses)
    endif()
  endforeach()
endif()

set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "The Tavrel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows how the topics of an HM7 help project link to each other")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tavrel-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tavrel authors")
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_PACKAGE_DESCRIPTION "Tavrel reads the topic files of an HM7 help project saved in the hmxp\n\
format and shows one report of how the topics link to each other.\n\
tavrel-report writes the same report without a window.")
  # The shared libraries' packages (Qt 6 among them) are found from the
  # programs; the platform plugin that the window needs to open is not.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(TARGET tavrel)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
  endif()
endif()

include(CPack)
