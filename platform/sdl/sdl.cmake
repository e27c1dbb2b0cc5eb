# The desktop face: window, keyboard, mouse, pads, audio device and message boxes through SDL2;
# on X11 the face asks the X server where the pointer is.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# The window's icon is the desktop entry's art (kelmo.svg) drawn at 64 x 64 into a BMP, made with
#   rsvg-convert -w 64 -h 64 kelmo.svg | convert png:- -define bmp:format=bmp4 kelmo-icon.bmp
# and compiled into the game as bytes.
set(kelmo_icon ${PROJECT_SOURCE_DIR}/platform/sdl/install/kelmo-icon.bmp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kelmo_icon})
file(READ ${kelmo_icon} kelmo_icon_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," kelmo_icon_bytes "${kelmo_icon_hex}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/kelmo_icon.cpp CONTENT [[
// Made by CMake from platform/sdl/install/kelmo-icon.bmp.
#include "platform/sdl/face.h"

namespace kelmo::sdl_face {
const unsigned char icon_bmp[] = {@kelmo_icon_bytes@};
const std::size_t icon_bmp_size = sizeof icon_bmp;
} // namespace kelmo::sdl_face
]] @ONLY)

add_library(kelmo_face_sdl OBJECT
    platform/sdl/window.cpp
    platform/sdl/present.cpp
    platform/sdl/pacing.cpp
    platform/sdl/events.cpp
    platform/sdl/pads.cpp
    platform/sdl/services.cpp
    platform/sdl/end_signals.cpp
    ${CMAKE_BINARY_DIR}/generated/kelmo_icon.cpp
)
kelmo_layer(kelmo_face_sdl SEES platform-api platform-seam platform/software platform/sdl)
target_link_libraries(kelmo_face_sdl PUBLIC PkgConfig::SDL2 PkgConfig::X11)
