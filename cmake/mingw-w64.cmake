# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix). The
# POSIX thread model is the one whose libstdc++ has std::thread and std::mutex; the runtime is
# linked statically, so the programs need no DLL beyond Windows' own. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kelmo_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kelmo_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kelmo_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kelmo_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${kelmo_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(KELMO_WINE wine)
if(KELMO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KELMO_WINE})
endif()
