# The Windows downloads (tools/windows.sh builds them): the target kelmo_windows_packages packs
# kelmo-VERSION-windows-x64.zip and the installer kelmo-VERSION-setup.exe into the build folder,
# with packaging/windows/pack.py and NSIS's makensis.
find_program(KELMO_MAKENSIS makensis)
find_program(KELMO_PYTHON3 python3)
if(NOT KELMO_MAKENSIS OR NOT KELMO_PYTHON3)
    message(STATUS "Windows packages left out: makensis or python3 missing "
                   "(Debian nsis and python3, installed by tools/install-deps.sh --windows)")
    return()
endif()
# The icon of kelmo.exe serves the installer and the uninstaller too.
set(KELMO_WINDOWS_ICON ${PROJECT_SOURCE_DIR}/platform/win32/kelmo.ico)
set(kelmo_pack_icon)
if(EXISTS ${KELMO_WINDOWS_ICON})
    set(kelmo_pack_icon --icon ${KELMO_WINDOWS_ICON})
endif()
add_custom_target(kelmo_windows_packages
    COMMAND ${KELMO_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/pack.py
            --version ${PROJECT_VERSION} --source ${PROJECT_SOURCE_DIR} --out ${PROJECT_BINARY_DIR}
            --kelmo $<TARGET_FILE:kelmo> --replay $<TARGET_FILE:kelmo-replay>
            --strip ${CMAKE_STRIP} --makensis ${KELMO_MAKENSIS} ${kelmo_pack_icon}
    VERBATIM)
add_dependencies(kelmo_windows_packages kelmo kelmo-replay)
