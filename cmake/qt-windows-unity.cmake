# Included into Qt's own build for Windows (CMAKE_PROJECT_INCLUDE, from
# ./dev): most of its libraries and plugins are compiled a few sources at a
# time (a unity build), which about halves the time of the parts where each
# source parses the same large headers again. Qt's sources are not changed.
# The sources listed last are compiled on their own: they define names that
# clash with another source of their target, or macros that must come before
# Qt's headers (the removed API that the DLLs keep exporting).
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tavrel_qt_unity_build)

function(tavrel_qt_unity_build)
  # PrintSupport is left out: its Windows printer plugin is then not found.
  foreach(target Core Gui Widgets Test BundledHarfbuzz BundledFreetype BundledLibpng QWindowsIntegrationPlugin
                 QWindowsVistaStylePlugin QOffscreenIntegrationPlugin QMinimalIntegrationPlugin FbSupportPrivate
                 DeviceDiscoverySupportPrivate)
    if(TARGET ${target})
      set_property(TARGET ${target} PROPERTY UNITY_BUILD ON)
    endif()
  endforeach()
  foreach(entry Core:src/corelib/compat/removed_api.cpp
                Core:src/corelib/global/qlogging.cpp
                Core:src/corelib/global/qrandom.cpp
                Core:src/corelib/io/qbuffer.cpp
                Core:src/corelib/io/qurlquery.cpp
                Core:src/corelib/io/qurlrecode.cpp
                Core:src/corelib/kernel/qmetaobjectbuilder.cpp
                Core:src/corelib/serialization/qcborstreamwriter.cpp
                Core:src/corelib/text/qstring.cpp
                Core:src/corelib/text/qunicodetools.cpp
                Gui:src/gui/image/qpixmapcache.cpp
                Gui:src/gui/kernel/qplatformintegrationfactory.cpp
                Gui:src/gui/kernel/qwindowsysteminterface.cpp
                Gui:src/gui/text/windows/qwindowsfontengine.cpp
                Gui:src/gui/util/qpkmhandler.cpp
                Widgets:src/widgets/accessible/qaccessiblewidgets.cpp
                Widgets:src/widgets/compat/removed_api.cpp
                Widgets:src/widgets/dialogs/qsidebar.cpp
                Test:src/testlib/qteamcitylogger.cpp
                QWindowsIntegrationPlugin:src/plugins/platforms/windows/qwindowspointerhandler.cpp
                QWindowsVistaStylePlugin:src/plugins/styles/windowsvista/qwindowsxpstyle.cpp)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 target)
    list(GET entry 1 source)
    set_property(SOURCE "${CMAKE_SOURCE_DIR}/${source}" TARGET_DIRECTORY ${target}
                 PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
