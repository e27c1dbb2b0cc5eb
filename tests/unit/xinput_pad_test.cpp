// An XInput pad's state read as the shared gamepad mapping's standard layout.
#include "platform/win32/xinput_pad.h"

#include <gtest/gtest.h>

namespace kelmo::win32_face {
namespace {

TEST(xinput_pad, each_button_is_its_place_in_the_standard_layout) {
    const struct {
        std::uint16_t bit;
        gamepad_reading::button expected;
    } cases[] = {
        {0x1000, gamepad_reading::south},      {0x2000, gamepad_reading::east},
        {0x4000, gamepad_reading::west},       {0x8000, gamepad_reading::north},
        {0x0010, gamepad_reading::start},      {0x0001, gamepad_reading::dpad_up},
        {0x0002, gamepad_reading::dpad_down},  {0x0004, gamepad_reading::dpad_left},
        {0x0008, gamepad_reading::dpad_right}, {0x0200, gamepad_reading::right_shoulder},
    };
    for (const auto& each : cases) {
        xinput_gamepad pad;
        pad.buttons = each.bit;
        const gamepad_reading reading = reading_of(pad);
        // A count of one together with the test below shows that the bit sets the expected button
        // and no second one.
        EXPECT_EQ(reading.buttons.count(), 1U) << each.bit;
        EXPECT_TRUE(reading.buttons.test(each.expected)) << each.bit;
    }
    // Back, the left shoulder and the sticks' clicks mean nothing to the game.
    xinput_gamepad unused;
    // The four bits are set at once, so none() fails if even one of them reaches a button.
    unused.buttons = 0x0020 | 0x0100 | 0x0040 | 0x0080;
    EXPECT_TRUE(reading_of(unused).buttons.none());
}

// Raw y grows upwards and the reading's y downwards, so the sign turns: -32768 becomes 1 and 16384
// about -0.5.
TEST(xinput_pad, sticks_point_down_for_down_and_reach_both_ends) {
    xinput_gamepad pad;
    pad.thumb_lx = 32767;
    pad.thumb_ly = -32768; // pushed down
    pad.thumb_rx = -32768;
    pad.thumb_ry = 16384; // half up
    pad.right_trigger = 255;
    pad.left_trigger = 255;
    const gamepad_reading reading = reading_of(pad);
    // The raw range is uneven, -32768 to 32767, yet both ends must land on a full 1: 32767 / 32768
    // is 0.99997, too far off for EXPECT_FLOAT_EQ.
    EXPECT_FLOAT_EQ(reading.left_x, 1.0F);
    EXPECT_FLOAT_EQ(reading.left_y, 1.0F);
    EXPECT_FLOAT_EQ(reading.right_x, -1.0F);
    EXPECT_NEAR(reading.right_y, -0.5F, 0.001F);
    EXPECT_FLOAT_EQ(reading.right_trigger, 1.0F);
    EXPECT_FLOAT_EQ(reading_of(xinput_gamepad{}).right_trigger, 0.0F);
}

} // namespace
} // namespace kelmo::win32_face
