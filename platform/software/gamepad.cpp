/*
 * Folds the state of the gamepads into the game's input events, as held and newly pressed keys, a
 * left button and pointer movement. read compares the pads with what the events held after the
 * call before, and stores the first pad's right stick. move_pointer then applies that stored stick
 * once a frame, however often read was called in between.
 */
#include "platform/software/gamepad.h"

#include "platform/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kelmo {

namespace {

constexpr std::array<std::pair<gamepad_reading::button, int>, 9> button_keys{{
    {gamepad_reading::south, key_a},
    {gamepad_reading::west, key_s},
    {gamepad_reading::north, key_w},
    {gamepad_reading::east, key_e},
    {gamepad_reading::start, key_esc},
    {gamepad_reading::dpad_up, key_arrow_up},
    {gamepad_reading::dpad_down, key_arrow_down},
    {gamepad_reading::dpad_left, key_arrow_left},
    {gamepad_reading::dpad_right, key_arrow_right},
}};

// A stick's deflection past the dead zone, stretched back to 0..1.
float past_dead_zone(float value) {
    // The stretch makes movement start from 0 at the edge of the dead zone instead of jumping:
    // 0.625 gives (0.625 - 0.25) / 0.75 = 0.5, and exactly 0.25 still gives 0.
    const float magnitude = std::min(std::fabs(value), 1.0F);
    if (magnitude <= gamepad_dead_zone) {
        return 0;
    }
    const float past = (magnitude - gamepad_dead_zone) / (1 - gamepad_dead_zone);
    return value < 0 ? -past : past;
}

} // namespace

int gamepad_key(gamepad_reading::button which) {
    for (const auto& [pad_button, key] : button_keys) {
        if (pad_button == which) {
            return key;
        }
    }
    return 0;
}

void gamepads::read(std::span<const gamepad_reading> pads, input_events& events) {
    // Must be worked out before in_front_ is updated, as it needs the old value. A foreground
    // without a value leaves in_front_ as it was.
    const bool back_in_front = events.foreground && *events.foreground && !in_front_;
    in_front_ = events.foreground.value_or(in_front_);
    if (!in_front_) {
        // With no pads, everything below counts as released, so held keys are let go when the game
        // loses the foreground.
        pads = {};
    }
    std::bitset<256> keys;
    bool button = false;
    for (const gamepad_reading& pad : pads) {
        for (const auto& [pad_button, key] : button_keys) {
            if (pad.buttons.test(pad_button)) {
                keys.set(static_cast<std::size_t>(key));
            }
        }
        button = button || pad.buttons.test(gamepad_reading::right_shoulder) ||
                 pad.right_trigger > gamepad_dead_zone;
    }
    right_x_ = 0;
    right_y_ = 0;
    if (!pads.empty()) {
        const gamepad_reading& first = pads.front();
        const float x = past_dead_zone(first.left_x);
        const float y = past_dead_zone(first.left_y);
        // The stick is joined to the D-pad's bit, so a centred stick does not release an arrow
        // held on the D-pad.
        keys.set(key_arrow_left, keys.test(key_arrow_left) || x < 0);
        keys.set(key_arrow_right, keys.test(key_arrow_right) || x > 0);
        keys.set(key_arrow_up, keys.test(key_arrow_up) || y < 0);
        keys.set(key_arrow_down, keys.test(key_arrow_down) || y > 0);
        right_x_ = past_dead_zone(first.right_x);
        right_y_ = past_dead_zone(first.right_y);
    }
    const bool pointer_stick = right_x_ != 0 || right_y_ != 0;
    if (back_in_front) {
        keys_held_over_ = keys;
        button_held_over_ = button;
        pointer_stick_held_over_ = pointer_stick;
    }
    // A key leaves the held-over set as soon as it is up, and its next press counts; until then it
    // is hidden from the events.
    keys_held_over_ &= keys;
    keys &= ~keys_held_over_;
    button_held_over_ = button_held_over_ && button;
    button = button && !button_held_over_;
    pointer_stick_held_over_ = pointer_stick_held_over_ && pointer_stick;
    if (pointer_stick_held_over_) {
        right_x_ = 0;
        right_y_ = 0;
    }
    // Needs the held keys of the previous call, so it comes before they are replaced. Presses are
    // only added here, never cleared.
    events.keys_pressed |= keys & ~events.keys_held_by_pads;
    events.keys_held_by_pads = keys;
    events.left_button_pressed =
        events.left_button_pressed || (button && !events.left_button_held_by_pads);
    events.left_button_held_by_pads = button;
}

bool gamepads::move_pointer(input_events& events) {
    if (right_x_ == 0 && right_y_ == 0) {
        return false;
    }
    if (events.pointer.x != pointer_placed_.x || events.pointer.y != pointer_placed_.y) {
        // The mouse moved it since: go on from there.
        pointer_x_ = static_cast<float>(events.pointer.x);
        pointer_y_ = static_cast<float>(events.pointer.y);
    }
    constexpr float per_frame = gamepad_pointer_speed / game_frames_per_second;
    // The fractions are kept between frames, so a slight push that moves less than a pixel a frame
    // still adds up.
    pointer_x_ = std::clamp(pointer_x_ + right_x_ * per_frame, 0.0F, float{screen_width - 1});
    pointer_y_ = std::clamp(pointer_y_ + right_y_ * per_frame, 0.0F, float{screen_height - 1});
    const point moved{static_cast<std::int32_t>(std::lround(pointer_x_)),
                      static_cast<std::int32_t>(std::lround(pointer_y_))};
    // False when the pointer is pressed against the picture's edge or has not yet reached the next
    // pixel.
    const bool changed = moved.x != events.pointer.x || moved.y != events.pointer.y;
    events.pointer = moved;
    pointer_placed_ = moved;
    return changed;
}

} // namespace kelmo
