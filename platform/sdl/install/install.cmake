# Desktop menu entry and icon for the SDL game; the game and its skins are installed beside it
# by the root rules, under the data folder that the skins lookup searches.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelmo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelmo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
