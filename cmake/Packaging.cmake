# Install rules and packages: a Debian package of both programs on Linux
# (cpack -G DEB), a ZIP of the program folder from the Windows cross build
# (cpack -G ZIP), from which ./dev package also makes the MSI installer.
include(GNUInstallDirs)

if(WIN32)
  # The ZIP holds the programs at its top, beside the DLLs the window needs.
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
if(WIN32 AND TARGET tavrel)
  # Qt as DLLs, laid out as Qt's deployment tool lays them out, so that a user
  # can put another build of the same Qt in their place; the GCC runtime DLLs
  # that Qt and the window share.
  # Qt's targets are known here too: its packages were found below src/.
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport)
  get_target_property(qt_library_type Qt6::Core TYPE)
  if(qt_library_type STREQUAL "SHARED_LIBRARY")
    foreach(module IN ITEMS Core Gui Widgets PrintSupport)
      install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
    endforeach()
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
    foreach(runtime IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                      OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
      install(FILES ${runtime_path} DESTINATION .)
    endforeach()
  endif()
endif()
if(WIN32)
  # Beside the programs: how to use them, and the licences of Tavrel and of
  # what it ships (Qt's LGPL builds on the GPL; the GCC runtime's exception
  # builds on it too).
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/windows/LICENSES.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME LICENSE.txt DESTINATION .)
  # The texts come from the Debian machine that cross-builds.
  foreach(licence IN ITEMS LGPL-3 GPL-3)
    if(EXISTS /usr/share/common-licenses/${licence})
      install(FILES /usr/share/common-licenses/${licence} RENAME ${licence}.txt DESTINATION licenses)
    endif()
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/licenses/GCC-RLE-3.1.txt DESTINATION licenses)
  if(EXISTS /usr/share/doc/mingw-w64-common/copyright)
    install(FILES /usr/share/doc/mingw-w64-common/copyright RENAME mingw-w64.txt DESTINATION licenses)
  endif()
  # ./dev keeps the licences of Qt's third-party parts beside its Windows build.
  if(TARGET tavrel AND EXISTS ${QT6_INSTALL_PREFIX}/licenses)
    install(DIRECTORY ${QT6_INSTALL_PREFIX}/licenses/ DESTINATION licenses/qt-third-party)
  endif()
else()
  # Debian's place for a package's licences.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrel)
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
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  if(TARGET tavrel)
    list(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
  endif()
  # libcurl is loaded when web links are asked, so the programs do not name it.
  if(TAVREL_LOADS_LIBCURL)
    list(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS libcurl4)
  endif()
  list(JOIN CPACK_DEBIAN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()

include(CPack)
