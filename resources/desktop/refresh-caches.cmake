# Run at install time after the desktop entry and the icon are in place: the
# desktop's menus and launchers read the icon cache and the desktop-file
# database, which do not notice new files by themselves. Tools that are not
# installed are passed over, and a staged install (DESTDIR, for packaging)
# leaves the caches to the package's own triggers.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(datadir "${CMAKE_INSTALL_PREFIX}/${TAMVERO_INSTALL_DATADIR}")
if(IS_ABSOLUTE "${TAMVERO_INSTALL_DATADIR}")
  set(datadir "${TAMVERO_INSTALL_DATADIR}")
endif()
find_program(icon_cache_tool gtk-update-icon-cache)
if(icon_cache_tool AND EXISTS "${datadir}/icons/hicolor/index.theme")
  message(STATUS "Refreshing the icon cache of ${datadir}/icons/hicolor")
  execute_process(COMMAND "${icon_cache_tool}" --quiet --force "${datadir}/icons/hicolor")
endif()
find_program(desktop_database_tool update-desktop-database)
if(desktop_database_tool)
  message(STATUS "Refreshing the desktop-file database of ${datadir}/applications")
  execute_process(COMMAND "${desktop_database_tool}" --quiet "${datadir}/applications")
endif()
