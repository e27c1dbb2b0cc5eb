// Keyboard by key position and the left mouse button, both read as one snapshot per frame.
#pragma once

#include "platform/types.h"

namespace kelmo {

// Key positions, numbered as the PC keyboard's set-1 scan codes with 128 added for the
// extended keys. Layout-independent: Y and Z of a German keyboard make no difference.
enum scancode : int {
    key_esc = 1,
    key_0 = 11,
    key_w = 17,
    key_e = 18,
    key_a = 30,
    key_s = 31,
    key_arrow_up = 200,
    key_arrow_left = 203,
    key_arrow_right = 205,
    key_arrow_down = 208,
};
// Every key the game reads.
inline constexpr scancode game_keys[] = {
    key_esc, key_0,        key_w,          key_e,           key_a,
    key_s,   key_arrow_up, key_arrow_left, key_arrow_right, key_arrow_down};
inline constexpr int scancode_count = 256;
inline constexpr int left_mouse_button = 1;

bool init_keyboard();
void poll_keyboard();
bool key_down(int code);
void release_keyboard();

bool init_mouse();
void poll_mouse();
bool mouse_button_down(int button);
// The pointer's place in screen pixels, read at the moment of the call.
point cursor_position();
void release_mouse();

} // namespace kelmo
