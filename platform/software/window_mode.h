// The window's two modes, alike on every desktop: full-screen, where the game starts, and a
// window, which the player switches to and back with F11 or Alt+Enter.
#pragma once

#include "platform/software/letterbox.h"

namespace kelmo {

// Set-1 positions of the switching keys, which the game itself never reads.
inline constexpr int key_f11 = 0x57;
inline constexpr int key_enter = 0x1C;
inline constexpr int key_keypad_enter = 0x9C;

// Whether a key going down (`key` by its set-1 position, `alt` held with it, `repeated` by the
// keyboard's own repeat) switches the window's mode.
constexpr bool switches_window_mode(int key, bool alt, bool repeated) {
    return !repeated && (key == key_f11 || (alt && (key == key_enter || key == key_keypad_enter)));
}

// The inside of the window the player switches to: the largest that fits 80 % of the area it
// opens in (a display, or the part of it that the taskbar leaves) at the picture's aspect.
constexpr letterbox window_inside(int area_width, int area_height) {
    return fit_picture(area_width * 4 / 5, area_height * 4 / 5);
}

// Where a window `size` long starts so that it lies in the middle of an area at `area_start`,
// `area_size` long, on one axis.
constexpr int centred(int area_start, int area_size, int size) {
    return area_start + (area_size - size) / 2;
}

} // namespace kelmo
