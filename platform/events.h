// The input a face reports: what its events said since the last pump. The game never sees this;
// poll_keyboard and poll_mouse take their snapshots from it.
#pragma once

#include "platform/types.h"

#include <bitset>
#include <optional>

namespace kelmo {

enum class facility : std::uint8_t { display, keyboard, mouse, movie, sound };
inline constexpr int facility_count = 5;

struct input_events {
    // Keys held now, by set-1 scan code position (128 added for the extended keys).
    std::bitset<256> keys_held;
    // Keys pressed since the previous poll_keyboard, held or not now: a tap that begins and ends
    // between two frames is still seen, held, by the next snapshot.
    std::bitset<256> keys_pressed;
    // Keys and the left button held on gamepads: held beside the keyboard's and the mouse's own.
    std::bitset<256> keys_held_by_pads;
    bool left_button_held_by_pads = false;
    // The left button's last press (true) or release (false) since the previous poll_mouse.
    std::optional<bool> left_button;
    // The left button went down since the previous poll_mouse: a click whose press and release
    // arrive together (a touchpad's tap, a finger's tap) is still seen, once.
    bool left_button_pressed = false;
    // Where the pointer is, in picture pixels; beyond 0..1399 x 0..1049 on the letterbox bars.
    point pointer{};
    // The program lost (false) or regained (true) the foreground; set by switch_foreground.
    std::optional<bool> foreground;
    // The desktop asked the game to end (SIGTERM, Ctrl+C in a terminal). It stays set: the frame
    // loop ends after the frame whose flip saw it, through the game's own shutdown.
    bool end_requested = false;

    // Keys the face found held on coming back to the foreground: pressed while another program
    // had the keyboard, each counts only once let go, its repeats included, as a pad's
    // controls do.
    std::bitset<256> keys_held_over;

    void key(int code, bool down) {
        if (code > 0 && code < 256) {
            const auto at = static_cast<std::size_t>(code);
            if (!down) {
                keys_held_over.reset(at);
            } else if (keys_held_over.test(at)) {
                return;
            }
            keys_held.set(at, down);
            if (down) {
                keys_pressed.set(at);
            }
        }
    }

    void button(bool down) {
        left_button = down;
        left_button_pressed = left_button_pressed || down;
    }

    // Away, the keyboard and the mouse belong to another program, and their releases go there:
    // nothing the player held or pressed before stays held for the game. What the pads hold on
    // coming back counts only once let go (gamepads::read follows `foreground`).
    void switch_foreground(bool now) {
        foreground = now;
        if (!now) {
            keys_held.reset();
            keys_pressed.reset();
            // Whatever is held on coming back is for the face to tell again.
            keys_held_over.reset();
            left_button = false;
            left_button_pressed = false;
        }
    }
};

} // namespace kelmo
