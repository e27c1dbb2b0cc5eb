// An XInput pad's state as the shared gamepad mapping reads it. XInput names an Xbox pad's
// controls, which are the standard layout's by position: A south, B east, X west, Y north.
#pragma once

#include "platform/software/gamepad.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace kelmo::win32_face {

// XINPUT_GAMEPAD's fields, kept apart from windows.h so that the mapping can be tried anywhere.
struct xinput_gamepad {
    std::uint16_t buttons = 0;
    std::uint8_t left_trigger = 0;
    std::uint8_t right_trigger = 0;
    std::int16_t thumb_lx = 0;
    std::int16_t thumb_ly = 0;
    std::int16_t thumb_rx = 0;
    std::int16_t thumb_ry = 0;
};

// XINPUT_GAMEPAD_* bits of `buttons`.
inline constexpr std::array<std::pair<std::uint16_t, gamepad_reading::button>, 10> xinput_buttons{{
    {0x1000, gamepad_reading::south},
    {0x2000, gamepad_reading::east},
    {0x4000, gamepad_reading::west},
    {0x8000, gamepad_reading::north},
    {0x0010, gamepad_reading::start},
    {0x0001, gamepad_reading::dpad_up},
    {0x0002, gamepad_reading::dpad_down},
    {0x0004, gamepad_reading::dpad_left},
    {0x0008, gamepad_reading::dpad_right},
    {0x0200, gamepad_reading::right_shoulder},
}};

// A thumbstick axis from -32768..32767 to -1..1.
inline float xinput_axis(std::int16_t value) {
    return std::clamp(static_cast<float>(value) / 32767.0F, -1.0F, 1.0F);
}

// XInput's sticks point up for positive y; the mapping's point down.
inline gamepad_reading reading_of(const xinput_gamepad& pad) {
    gamepad_reading reading;
    for (const auto& [bit, button] : xinput_buttons) {
        reading.press(button, (pad.buttons & bit) != 0);
    }
    reading.left_x = xinput_axis(pad.thumb_lx);
    reading.left_y = -xinput_axis(pad.thumb_ly);
    reading.right_x = xinput_axis(pad.thumb_rx);
    reading.right_y = -xinput_axis(pad.thumb_ry);
    reading.right_trigger = static_cast<float>(pad.right_trigger) / 255.0F;
    return reading;
}

} // namespace kelmo::win32_face
