// The desktop face's gamepads, from SDL's virtual game controller to the game's snapshot: no
// display is needed (SDL's dummy video driver), and SDL reads the virtual pads as it reads a
// real one through its controller database.
#include "platform/backend.h"
#include "platform/common/control.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sdl/face.h"
#include "platform/software/gamepad.h"
#include "platform/software/letterbox.h"
#include "tests/unit/frame_seen.h"
#include "tests/virtual_controller.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace kelmo {
namespace {

constexpr Sint16 full = SDL_JOYSTICK_AXIS_MAX;
// A trigger at rest sits at the bottom of its axis; SDL's controller would read 0, the middle, as
// a trigger pulled half way.
constexpr Sint16 released_trigger = SDL_JOYSTICK_AXIS_MIN;

// The cast drops the fraction towards zero: 0.26 gives 8519 and -0.24 gives -7864. The share has
// to stay within -1 to 1 to fit a Sint16.
Sint16 travel(float share) {
    return static_cast<Sint16>(share * full);
}

// A virtual trigger's axis spans SDL's whole range, which SDL's controller maps onto 0..32767.
Sint16 trigger_travel(float share) {
    // A share of 0.3 gives -32768 + 19660.5, cut to -13107, which the controller reads as about
    // 9830, three tenths of 32767. Shares run from 0, released, to 1, fully pulled.
    return static_cast<Sint16>(SDL_JOYSTICK_AXIS_MIN + share * 65535);
}

// Owns one virtual joystick from construction until unplug() or destruction. The setters only
// store a state: SDL turns it into events at its next joystick update, which SDL_PumpEvents runs,
// so two changes without a pump between them count as the last one alone.
class virtual_pad {
  public:
    virtual_pad() : joystick_(plug_virtual_controller("Kelmo test pad")) {
        // A constructor cannot use ASSERT_NE, which returns from the function it stands in, so a
        // failed plug is reported here and the test runs on.
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    }
    // A copy would unplug the same joystick a second time.
    virtual_pad(const virtual_pad&) = delete;
    virtual_pad& operator=(const virtual_pad&) = delete;
    ~virtual_pad() { unplug(); }

    // The controller's enum value is passed as the joystick's raw button number, so the virtual
    // pad has to number its buttons in SDL's controller order. The axes work the same way.
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void axis(SDL_GameControllerAxis which, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, which, value);
    }
    void at_rest() {
        // Buttons 0 to 14 run from A to the d-pad's right in SDL's enum.
        for (int b = 0; b < 15; ++b) {
            button(static_cast<SDL_GameControllerButton>(b), false);
        }
        // Axes 0 to 3 are the two sticks, which rest at 0; the triggers come after them and need
        // their own resting value.
        for (int a = 0; a < 4; ++a) {
            axis(static_cast<SDL_GameControllerAxis>(a), 0);
        }
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, released_trigger);
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, released_trigger);
    }
    // Clearing the pointer makes a second call do nothing, so a test may unplug a pad itself and
    // leave the destructor to run later.
    void unplug() {
        if (joystick_ != nullptr) {
            unplug_virtual_controller(joystick_);
            joystick_ = nullptr;
        }
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
};

class sdl_gamepad_test : public ::testing::Test {
  protected:
    // Runs once, ahead of the first SetUp, because the variables have to be in place before SDL
    // starts.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy driver's window never has the focus, and SDL drops a pad's presses then. (An
        // environment variable, since each test's shutdown clears SDL's hints.)
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }

    // A failed ASSERT here skips the test's body, but TearDown still runs. The closing frame pumps
    // once, so that events from starting up are not left for the test's first frame.
    void SetUp() override {
        platform_control::reset();
        ASSERT_TRUE(init_display());
        ASSERT_TRUE(init_keyboard());
        ASSERT_TRUE(init_mouse());
        ASSERT_TRUE(open_screen(screen_width, screen_height, 24, "pads"));
        frame();
    }

    void TearDown() override {
        // The pads go first, while SDL's joysticks are still running; left to the fixture's
        // destructor, they would be unplugged after the shutdown below.
        pads.clear();
        release_mouse();
        release_keyboard();
        release_display();
    }

    // What the game's frame does with input: the flip's event pump, then the snapshots.
    seen frame() {
        // The pump has to come before the snapshot, since it is what makes SDL read the virtual
        // pads and collects their changes into the pending input.
        backend::pump_events(platform_control::pending_input());
        platform_control::take_window_events();
        return take_snapshot();
    }

    // Each pad has its own allocation, so a reference returned earlier stays valid when the vector
    // grows. An unplugged pad also stays in the vector until TearDown.
    virtual_pad& plug() {
        pads.push_back(std::make_unique<virtual_pad>());
        return *pads.back();
    }

    // As the window system tells the face.
    static void focus(bool gained) {
        // The event is only queued, and SDL copies it, so the local may go. The change takes
        // effect at the next frame().
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&event);
    }

    std::vector<std::unique_ptr<virtual_pad>> pads;
};

// The braces of expected hold the keys held down, then whether the button is down: {{}, true} is
// the button with no key.
struct control_case {
    const char* name;
    std::function<void(virtual_pad&)> apply;
    seen expected;
};

std::function<void(virtual_pad&)> press(SDL_GameControllerButton which) {
    return [which](virtual_pad& pad) { pad.button(which, true); };
}

// SDL_CONTROLLER_AXIS_MAX is no real axis and stands for "no second axis".
std::function<void(virtual_pad&)> push(SDL_GameControllerAxis which, Sint16 value,
                                       SDL_GameControllerAxis other = SDL_CONTROLLER_AXIS_MAX,
                                       Sint16 other_value = 0) {
    // Captured by value, since the parameters are gone by the time a test calls this.
    return [=](virtual_pad& pad) {
        pad.axis(which, value);
        if (other != SDL_CONTROLLER_AXIS_MAX) {
            pad.axis(other, other_value);
        }
    };
}

TEST_F(sdl_gamepad_test, every_control_reaches_the_game_as_its_key_or_the_button) {
    constexpr auto x = SDL_CONTROLLER_AXIS_LEFTX;
    constexpr auto y = SDL_CONTROLLER_AXIS_LEFTY;
    // The pairs close in on each threshold: a stick at 0.26 counts and at 0.24 does not, a trigger
    // at 0.3 counts and at 0.2 does not. With both axes at 0.24 the stick is about 0.34 from the
    // centre and still gives nothing, so each axis is held against the dead zone by itself.
    const std::vector<control_case> cases{
        {"A, south", press(SDL_CONTROLLER_BUTTON_A), {{key_a}}},
        {"X, west", press(SDL_CONTROLLER_BUTTON_X), {{key_s}}},
        {"Y, north", press(SDL_CONTROLLER_BUTTON_Y), {{key_w}}},
        {"B, east", press(SDL_CONTROLLER_BUTTON_B), {{key_e}}},
        {"Start", press(SDL_CONTROLLER_BUTTON_START), {{key_esc}}},
        {"d-pad up", press(SDL_CONTROLLER_BUTTON_DPAD_UP), {{key_arrow_up}}},
        {"d-pad down", press(SDL_CONTROLLER_BUTTON_DPAD_DOWN), {{key_arrow_down}}},
        {"d-pad left", press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), {{key_arrow_left}}},
        {"d-pad right", press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), {{key_arrow_right}}},
        {"right shoulder", press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), {{}, true}},
        {"right trigger", push(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, full), {{}, true}},
        {"right trigger past a quarter",
         push(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger_travel(0.3F)),
         {{}, true}},
        {"right trigger within a quarter",
         push(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger_travel(0.2F)),
         {}},
        {"stick right", push(x, full), {{key_arrow_right}}},
        {"stick left", push(x, SDL_JOYSTICK_AXIS_MIN), {{key_arrow_left}}},
        {"stick up", push(y, -full), {{key_arrow_up}}},
        {"stick down, just past the dead zone", push(y, travel(0.26F)), {{key_arrow_down}}},
        {"stick within the dead zone", push(x, travel(0.24F), y, travel(-0.24F)), {}},
        {"stick down and left",
         push(x, travel(-0.7F), y, travel(0.7F)),
         {{key_arrow_left, key_arrow_down}}},
        {"stick up and right",
         push(x, travel(0.5F), y, travel(-0.5F)),
         {{key_arrow_up, key_arrow_right}}},
        // Controls the game leaves alone.
        {"back", press(SDL_CONTROLLER_BUTTON_BACK), {}},
        {"guide", press(SDL_CONTROLLER_BUTTON_GUIDE), {}},
        {"left shoulder", press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), {}},
        {"left trigger", push(SDL_CONTROLLER_AXIS_TRIGGERLEFT, full), {}},
        {"stick buttons", press(SDL_CONTROLLER_BUTTON_LEFTSTICK), {}},
    };
    virtual_pad& pad = plug();
    EXPECT_EQ(frame(), seen{}) << "a pad at rest";
    for (const control_case& test : cases) {
        SCOPED_TRACE(test.name);
        test.apply(pad);
        EXPECT_EQ(frame(), test.expected);
        // Nothing changes between the two frames, so no new event arrives: a held control has to
        // be remembered.
        EXPECT_EQ(frame(), test.expected) << "still held";
        pad.at_rest();
        EXPECT_EQ(frame(), seen{}) << "let go";
    }
}

TEST_F(sdl_gamepad_test, a_press_let_go_before_the_frame_is_seen_once) {
    const std::vector<control_case> cases{
        {"A", press(SDL_CONTROLLER_BUTTON_A), {{key_a}}},
        {"Start", press(SDL_CONTROLLER_BUTTON_START), {{key_esc}}},
        {"right trigger", push(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, full), {{}, true}},
        {"right shoulder", press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), {{}, true}},
        {"stick left", push(SDL_CONTROLLER_AXIS_LEFTX, -full), {{key_arrow_left}}},
    };
    virtual_pad& pad = plug();
    // Lets the game pick up the new pad before the first tap.
    frame();
    for (const control_case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both changes reach SDL's queue before the game's next pump.
        test.apply(pad);
        // Without this pump at_rest() would overwrite the press before SDL had looked, and no
        // event would come of it.
        SDL_PumpEvents();
        pad.at_rest();
        SDL_PumpEvents();
        EXPECT_EQ(frame(), test.expected);
        EXPECT_EQ(frame(), seen{}) << "seen once";
    }
}

TEST_F(sdl_gamepad_test, the_right_stick_moves_the_pointer_and_the_system_pointer_follows) {
    virtual_pad& pad = plug();
    int width = 0, height = 0;
    SDL_Window* window = sdl_face::the_face().window;
    SDL_GetWindowSize(window, &width, &height);
    // Converts between picture and window coordinates, as the window need not have the picture's
    // size.
    const letterbox box = fit_picture(width, height);
    const auto system_pointer = [] {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        return point{x, y};
    };
    struct speed_case {
        const char* name;
        Sint16 x, y;
        point from, to;
    };
    // Half a second each: 700 picture pixels at full travel, half that half way past the dead
    // zone, clamped to the picture.
    const std::vector<speed_case> cases{
        {"full right and down", full, full, {100, 100}, {800, 800}},
        {"half way left", travel(-0.625F), 0, {800, 500}, {450, 500}},
        {"up to the edge", 0, -full, {300, 400}, {300, 0}},
    };
    // Half way left: with a dead zone of 0.25, (0.625 - 0.25) / 0.75 is 0.5, so 350 pixels, from
    // 800 to 450. Up to the edge: 400 - 700 would be -300, held at 0. Full right and down moves
    // 700 on both axes, so a diagonal is not slowed.
    for (const speed_case& test : cases) {
        SCOPED_TRACE(test.name);
        // The mouse put the pointer there: the pad goes on from it.
        const point start = window_point(box, test.from);
        SDL_WarpMouseInWindow(window, start.x, start.y);
        // The game has to take in the warped position before the stick moves, or it would go on
        // from the old one.
        frame();
        pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, test.x);
        pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, test.y);
        // Thirty frames make the half second, about 23.3 pixels a frame at full travel.
        for (int n = 0; n < 30; ++n) {
            frame();
        }
        pad.at_rest();
        frame();
        const point at = cursor_position();
        // One pixel of leeway covers rounding between window and picture; the system pointer below
        // is worked out from the position reached, so it has to match exactly.
        EXPECT_NEAR(at.x, test.to.x, 1);
        EXPECT_NEAR(at.y, test.to.y, 1);
        const point follows = window_point(box, at);
        EXPECT_EQ(system_pointer().x, follows.x);
        EXPECT_EQ(system_pointer().y, follows.y);
    }
}

TEST_F(sdl_gamepad_test, pads_plugged_in_and_out_are_picked_up_and_dropped) {
    EXPECT_EQ(frame(), seen{}) << "no pad";
    virtual_pad& first = plug();
    first.axis(SDL_CONTROLLER_AXIS_LEFTX, full);
    EXPECT_EQ(frame(), seen{{key_arrow_right}});

    virtual_pad& second = plug();
    second.axis(SDL_CONTROLLER_AXIS_LEFTY, full);
    second.button(SDL_CONTROLLER_BUTTON_Y, true);
    // The second pad's stick is held down too, yet gives no down arrow: one pad's stick drives at
    // a time, while buttons count from both.
    EXPECT_EQ(frame(), (seen{{key_arrow_right, key_w}})) << "the second pad's buttons count";

    first.unplug();
    // The second stick has not moved since, so its held position is taken up without a new event,
    // and the first pad's right arrow is let go.
    EXPECT_EQ(frame(), (seen{{key_arrow_down, key_w}})) << "the second pad drives now";
    second.unplug();
    EXPECT_EQ(frame(), seen{}) << "unplugged while held";

    virtual_pad& again = plug();
    again.button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(frame(), seen{{key_e}}) << "plugged in again";
}

TEST_F(sdl_gamepad_test, nothing_is_seen_away_nor_what_was_pressed_there) {
    virtual_pad& pad = plug();
    frame();
    focus(false);
    // The loss of focus has to be handled before the presses, or they would count as made while
    // still here.
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, full);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, full);
    EXPECT_EQ(frame(), seen{}) << "away";
    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    // Makes the tap two real events, so the check shows that the press is dropped and not kept for
    // the return.
    SDL_PumpEvents();
    pad.button(SDL_CONTROLLER_BUTTON_X, false);
    EXPECT_EQ(frame(), seen{}) << "a tap while away";

    focus(true);
    EXPECT_EQ(frame(), seen{}) << "held since the time away";
    // A second frame shows that the held controls stay silent, not just on the first frame back.
    EXPECT_EQ(frame(), seen{});
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, released_trigger);
    // The game has to see the release in a frame of its own before the same controls count again.
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, full);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, full);
    EXPECT_EQ(frame(), (seen{{key_a, key_arrow_right}, true})) << "pressed anew";
}

TEST_F(sdl_gamepad_test, a_pad_unknown_to_sdl_plays_with_the_players_own_mapping) {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.naxes = 2;
    description.nbuttons = 4;
    description.vendor_id = 0x1234;
    description.product_id = 0x5678;
    description.name = "Kelmo test stick";
    // Both plugs use the same description, so the stick comes back with the GUID that the mapping
    // names.
    const auto plug_stick = [&description] {
        return SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&description));
    };
    SDL_Joystick* stick = plug_stick();
    // 32 hex digits and the closing zero.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(stick), guid, sizeof guid);
    SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);
    EXPECT_EQ(frame(), seen{}) << "a joystick SDL cannot name the buttons of";
    unplug_virtual_controller(stick);

    // Read when the game starts its controllers.
    setenv("SDL_GAMECONTROLLERCONFIG", (std::string(guid) + ",Kelmo test stick,a:b3,b:b2").c_str(),
           1);
    // Stops and restarts the controllers so that the mapping is read; the stick was unplugged
    // before this and is plugged in again after it.
    release_keyboard();
    ASSERT_TRUE(init_keyboard());
    // Already read by now, and left set it would reach the tests that follow.
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    stick = plug_stick();
    frame();
    SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);
    EXPECT_EQ(frame(), seen{{key_a}}) << "its button 3 mapped to the south button";
    // This stick is not in pads, so TearDown would not unplug it.
    unplug_virtual_controller(stick);
}

} // namespace
} // namespace kelmo
