# Installation of the program, its desktop entry and its icon. Included once
# from src/shellext after the program's target exists. The per-user switch of
# the file-manager entries is `TamveroQXExt --register`, never the install.
include(GNUInstallDirs)

if(TARGET TamveroManager)
  install(TARGETS TamveroManager RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The Exec key names the program by its absolute installed path; a path with
# reserved characters would need quoting, which a prefix never has in practice.
set(TAMVERO_DESKTOP_EXEC "${CMAKE_INSTALL_FULL_BINDIR}/TamveroManager")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tamveromanager.desktop.in
               ${PROJECT_BINARY_DIR}/resources/tamveromanager.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/resources/tamveromanager.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tamveromanager.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(CODE "set(TAMVERO_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/refresh-caches.cmake)
