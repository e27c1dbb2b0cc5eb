// Gamepads, one mapping for every face: the pads' buttons and sticks become the keys and the
// left button the game already reads, and the right stick moves the pointer.
//
//   D-pad, left stick        the arrow keys (the stick past a quarter of its travel; diagonals
//                            as two arrows)
//   south (A on an Xbox pad) A, lay out a plot      west (X)   S, sow
//   north (Y)                W, water               east (B)   E, harvest
//   Start                    Esc
//   right stick              moves the pointer, up to 1400 picture pixels a second
//   right trigger, right shoulder button            the left mouse button
//
// The first pad's sticks drive the farmer and the pointer; every pad's buttons count.
#pragma once

#include "platform/events.h"

#include <bitset>
#include <span>

namespace kelmo {

// One pad as a face reads it, in the standard layout, named by position.
struct gamepad_reading {
    enum button : unsigned {
        south,
        east,
        west,
        north,
        start,
        dpad_up,
        dpad_down,
        dpad_left,
        dpad_right,
        right_shoulder,
        button_count
    };
    std::bitset<button_count> buttons;
    // Sticks from -1 to 1, x to the right and y downwards; the trigger from 0 (released) to 1.
    float left_x = 0;
    float left_y = 0;
    float right_x = 0;
    float right_y = 0;
    float right_trigger = 0;

    void press(button which, bool down) { buttons.set(which, down); }
};

// Past this part of its travel a stick or a trigger counts.
inline constexpr float gamepad_dead_zone = 0.25F;
// Picture pixels a second that the pointer moves with the right stick pushed all the way.
inline constexpr float gamepad_pointer_speed = 1400;

// The key a button holds; 0 for the right shoulder button, which is the left mouse button.
int gamepad_key(gamepad_reading::button which);

class gamepads {
  public:
    // The pads as they are now (the first one first; none when all are gone), after any change
    // the face sees: every key or button that goes down counts as pressed, so a press let go
    // before the next frame is still seen by it. The foreground, as the face last switched it in
    // `events`, decides the rest: away, no pad is seen; back, what the pads hold counts only
    // once it has been let go, as a key pressed in another program is never seen.
    void read(std::span<const gamepad_reading> pads, input_events& events);

    // Once a frame: moves the pointer by the first pad's right stick, within the picture. True
    // when it moved, so that a face can move the system's pointer along.
    bool move_pointer(input_events& events);

  private:
    bool in_front_ = true;
    std::bitset<256> keys_held_over_;
    bool button_held_over_ = false;
    bool pointer_stick_held_over_ = false;
    float right_x_ = 0;
    float right_y_ = 0;
    // Where the pointer is with the fractions of a pixel that the stick has moved it, and the
    // pixel that was, to notice when the mouse has moved it since.
    float pointer_x_ = 0;
    float pointer_y_ = 0;
    point pointer_placed_{-1, -1};
};

} // namespace kelmo
