// Gamepads reach the game as the keys and the button it reads, through the frame's snapshot.
#include "platform/common/control.h"
#include "platform/headless/control.h"
#include "platform/input.h"
#include "platform/software/gamepad.h"
#include "tests/unit/frame_seen.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmo {
namespace {

// Each test feeds readings through read() and looks at the outcome through next_frame(). Several
// readings may come between two snapshots, and several snapshots after one reading, which is how
// short presses and long holds are told apart.
class gamepad_test : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset_machine();
        ASSERT_TRUE(init_keyboard());
        ASSERT_TRUE(init_mouse());
    }

    seen next_frame() { return take_snapshot(); }

    // The list is one look at all pads at once, the first pad first; an empty list means that none
    // is plugged in.
    void read(std::vector<gamepad_reading> now) {
        pads.read(now, platform_control::pending_input());
    }

    // Lives through the whole test because a reading counts against the ones before it: a control
    // may be newly pressed, still held or let go.
    gamepads pads;
};

gamepad_reading holding(gamepad_reading::button which) {
    gamepad_reading pad;
    pad.press(which, true);
    return pad;
}

gamepad_reading left_stick(float x, float y) {
    gamepad_reading pad;
    pad.left_x = x;
    pad.left_y = y;
    return pad;
}

TEST_F(gamepad_test, each_control_holds_its_key_while_held) {
    struct control_case {
        const char* name;
        gamepad_reading pad;
        seen expected;
    };
    gamepad_reading trigger;
    trigger.right_trigger = 0.3F;
    gamepad_reading trigger_barely;
    trigger_barely.right_trigger = 0.2F;
    // The expected value lists the keys first and then the mouse button, so {{}, true} is the
    // button alone and {} is nothing. The stick's y grows downwards: -0.9 is up. Values such as
    // 0.24 and 0.26 lie just on either side of the threshold, and a diagonal holds two arrows at
    // once.
    const std::vector<control_case> cases{
        {"south", holding(gamepad_reading::south), {{key_a}}},
        {"west", holding(gamepad_reading::west), {{key_s}}},
        {"north", holding(gamepad_reading::north), {{key_w}}},
        {"east", holding(gamepad_reading::east), {{key_e}}},
        {"start", holding(gamepad_reading::start), {{key_esc}}},
        {"d-pad up", holding(gamepad_reading::dpad_up), {{key_arrow_up}}},
        {"d-pad down", holding(gamepad_reading::dpad_down), {{key_arrow_down}}},
        {"d-pad left", holding(gamepad_reading::dpad_left), {{key_arrow_left}}},
        {"d-pad right", holding(gamepad_reading::dpad_right), {{key_arrow_right}}},
        {"right shoulder", holding(gamepad_reading::right_shoulder), {{}, true}},
        {"right trigger past a quarter", trigger, {{}, true}},
        {"right trigger within a quarter", trigger_barely, {}},
        {"stick right", left_stick(0.3F, 0), {{key_arrow_right}}},
        {"stick left", left_stick(-1, 0), {{key_arrow_left}}},
        {"stick up", left_stick(0, -0.9F), {{key_arrow_up}}},
        {"stick down", left_stick(0, 0.26F), {{key_arrow_down}}},
        {"stick within the dead zone", left_stick(0.24F, -0.24F), {}},
        {"stick down and left", left_stick(-0.7F, 0.7F), {{key_arrow_left, key_arrow_down}}},
        {"stick up and right", left_stick(0.5F, -0.5F), {{key_arrow_up, key_arrow_right}}},
    };
    for (const control_case& test : cases) {
        SCOPED_TRACE(test.name);
        read({test.pad});
        EXPECT_EQ(next_frame(), test.expected);
        // No reading comes between the two snapshots, so the hold must last by itself.
        EXPECT_EQ(next_frame(), test.expected) << "still held";
        // Letting go also clears the way for the next case, which would otherwise start with this
        // one's keys held.
        read({gamepad_reading{}});
        EXPECT_EQ(next_frame(), seen{}) << "let go";
    }
}

TEST_F(gamepad_test, a_press_let_go_before_the_frame_is_seen_once) {
    gamepad_reading pad = holding(gamepad_reading::south);
    pad.press(gamepad_reading::right_shoulder, true);
    // Both readings arrive before a snapshot is taken. The press must be kept for one frame
    // although the control is already up, or a quick tap would be lost; the second snapshot shows
    // that it does not stick.
    read({pad});
    read({gamepad_reading{}});
    EXPECT_EQ(next_frame(), (seen{{key_a}, true}));
    EXPECT_EQ(next_frame(), seen{});
}

TEST_F(gamepad_test, the_first_pads_sticks_drive_and_every_pads_buttons_count) {
    // The arrow comes from the first pad's stick and W from the second pad's button, in one frame.
    read({left_stick(1, 0), holding(gamepad_reading::north)});
    EXPECT_EQ(next_frame(), (seen{{key_arrow_right, key_w}}));
    read({gamepad_reading{}, left_stick(1, 0)});
    EXPECT_EQ(next_frame(), seen{}) << "the second pad's stick";
    read({holding(gamepad_reading::east)});
    EXPECT_EQ(next_frame(), seen{{key_e}});
    // With the pad gone there is no reading that lets go of its button, so the empty list itself
    // must release E.
    read({});
    EXPECT_EQ(next_frame(), seen{}) << "unplugged while held";
}

TEST_F(gamepad_test, pads_and_keyboard_hold_keys_side_by_side) {
    input_events& input = platform_control::pending_input();
    input.key(key_arrow_right, true);
    read({holding(gamepad_reading::dpad_right)});
    read({gamepad_reading{}});
    // This snapshot may still show the pad's short press, so its result is not checked. Only the
    // next one tells whether the pad's release also took away the keyboard's hold on the same key.
    next_frame();
    EXPECT_EQ(next_frame(), seen{{key_arrow_right}}) << "the keyboard still holds it";
}

TEST_F(gamepad_test, nothing_is_seen_in_the_background) {
    input_events& input = platform_control::pending_input();
    input.foreground = false;
    platform_control::take_window_events();
    read({holding(gamepad_reading::south)});
    EXPECT_EQ(next_frame(), seen{});
}

TEST_F(gamepad_test, what_is_held_when_coming_back_counts_only_once_let_go) {
    input_events& input = platform_control::pending_input();
    input.pointer = {600, 500};
    gamepad_reading pad = holding(gamepad_reading::south);
    pad.press(gamepad_reading::right_shoulder, true);
    pad.left_x = 1;
    pad.right_x = 1;
    // The pad is first read while the game is away, then again unchanged after the return. South,
    // the shoulder and both sticks must stay without effect through all readings in which they are
    // still held.
    input.switch_foreground(false);
    read({pad});
    platform_control::take_window_events();
    EXPECT_EQ(next_frame(), seen{}) << "away";
    input.switch_foreground(true);
    read({pad});
    platform_control::take_window_events();
    EXPECT_EQ(next_frame(), seen{}) << "held since the time away";
    read({pad});
    EXPECT_EQ(next_frame(), seen{}) << "still held since the time away";
    EXPECT_FALSE(pads.move_pointer(input));

    // Suppression goes by control, not by pad: west is new and gives S, while the four controls
    // held since the time away still give nothing.
    gamepad_reading west_too = pad;
    west_too.press(gamepad_reading::west, true);
    read({west_too});
    EXPECT_EQ(next_frame(), seen{{key_s}}) << "pressed after coming back";

    // One reading with everything released ends the suppression. The same pad state then gives A,
    // the right arrow, the button and a moving pointer.
    read({gamepad_reading{}});
    read({pad});
    EXPECT_EQ(next_frame(), (seen{{key_a, key_arrow_right}, true})) << "pressed anew";
    EXPECT_TRUE(pads.move_pointer(input));
}

TEST_F(gamepad_test, the_right_stick_moves_the_pointer_by_its_speed_within_the_picture) {
    input_events& input = platform_control::pending_input();
    input.pointer = {600, 500};
    gamepad_reading pad;
    pad.right_x = 1;
    read({pad});
    // 700 pixels in 30 frames is 23 1/3 a frame. Dropping the fraction each time would end at 690,
    // so the remainder has to be carried from frame to frame.
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_TRUE(pads.move_pointer(input));
    }
    // Half a second at full travel.
    EXPECT_EQ(input.pointer.x, 600 + 700);
    EXPECT_EQ(input.pointer.y, 500);
    for (int frame = 0; frame < 5; ++frame) {
        pads.move_pointer(input);
    }
    EXPECT_FALSE(pads.move_pointer(input)) << "held at the picture's right edge";
    EXPECT_EQ(input.pointer.x, screen_width - 1);

    // Half way past the dead zone: half the speed; the mouse's move is taken over.
    input.pointer = {100, 1000};
    pad = {};
    // This is the middle between the dead zone's edge and full travel. With a dead zone of 0.25 it
    // would be 0.625, and (0.625 - 0.25) / 0.75 gives half speed: 11 2/3 pixels a frame, 70 in
    // six. Full travel in y leaves the speed in x as it is.
    pad.right_x = -(gamepad_dead_zone + 1) / 2;
    pad.right_y = 1;
    read({pad});
    for (int frame = 0; frame < 6; ++frame) {
        pads.move_pointer(input);
    }
    EXPECT_EQ(input.pointer.x, 100 - 70);
    EXPECT_EQ(input.pointer.y, screen_height - 1);

    // A deflection of exactly the dead zone still counts as none.
    pad.right_x = gamepad_dead_zone;
    pad.right_y = -gamepad_dead_zone;
    read({pad});
    EXPECT_FALSE(pads.move_pointer(input)) << "within the dead zone";
}

} // namespace
} // namespace kelmo
