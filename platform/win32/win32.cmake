# The Windows face (cross-built with mingw-w64: cmake --preset windows): a window, keys, mouse,
# message boxes and timers through the Win32 API alone, and kelmo.exe's resources.

add_library(kelmo_face_win32 OBJECT
    platform/win32/window.cpp
    platform/win32/present.cpp
    platform/win32/pacing.cpp
    platform/win32/events.cpp
    platform/win32/services.cpp
)
kelmo_layer(kelmo_face_win32 SEES platform-api platform-seam platform/software platform/win32)
# All of them Windows' own DLLs: gdi32 and user32 for the window, winmm for the audio device,
# bcrypt for the random seed, shell32 for the command line.
target_link_libraries(kelmo_face_win32 PUBLIC gdi32 user32 winmm bcrypt shell32)

# The icon, the version and the manifest, compiled with windres.
set(win32_dir ${PROJECT_SOURCE_DIR}/platform/win32)
configure_file(${win32_dir}/kelmo.rc.in ${CMAKE_BINARY_DIR}/generated/kelmo.rc @ONLY)
set(kelmo_windows_resources ${CMAKE_BINARY_DIR}/generated/kelmo.rc)
set_source_files_properties(${kelmo_windows_resources} PROPERTIES
    OBJECT_DEPENDS "${win32_dir}/kelmo.ico;${win32_dir}/kelmo.manifest")
