# Embeds the application manifest (long paths) in the Windows programs. MSVC's
# linker merges a .manifest source into the manifest it writes; MinGW links it
# in as a resource.
if(NOT WIN32)
  return()
endif()

set(TAVREL_WINDOWS_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/tavrel.manifest)
if(MSVC)
  set(manifest_source ${TAVREL_WINDOWS_MANIFEST})
else()
  enable_language(RC)
  set(manifest_source ${PROJECT_BINARY_DIR}/tavrel_manifest.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/manifest.rc.in ${manifest_source} @ONLY)
endif()

# The tests too, so that on Windows they can make their long-path fixtures.
foreach(program IN ITEMS tavrel-report tavrel tavrel_core_tests tavrel_gui_tests)
  if(TARGET ${program})
    target_sources(${program} PRIVATE ${manifest_source})
  endif()
endforeach()
