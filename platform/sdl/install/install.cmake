# Desktop menu entry and icon for the SDL game. They go under the shared data root, where
# desktops look for them, even when the game's own data folder is moved (share/games on Debian).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelmo.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelmo.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
