// The frame's snapshot of keys and the left button, from what the face's events reported since
// the frame before.
#include "platform/common/control.h"
#include "platform/headless/control.h"
#include "platform/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmo {
namespace {

// The held state one frame sees. The defaulted comparison covers both fields, so one expectation
// checks key and button together.
struct snapshot {
    bool key_a;
    bool button;
    bool operator==(const snapshot&) const = default;
};

// What the face reports between two frames.
enum class report { key_down, key_up, button_down, button_up, away, back };

// One run of frames: the reports at index i arrive before frame i, and seen[i] is what that frame
// must read. An empty inner list is a frame with no news, in which the held state has to carry
// over.
struct input_case {
    const char* name;
    std::vector<std::vector<report>> between_frames;
    std::vector<snapshot> seen; // one per frame
};

// Plays one frame: the reports go into the pending input in their order, then both polls turn them
// into the frame's state, and only then is that state read. Reading before the polls would give
// the frame before.
snapshot next_frame(const std::vector<report>& reports) {
    input_events& input = platform_control::pending_input();
    for (const report event : reports) {
        switch (event) {
        case report::key_down:
        case report::key_up:
            input.key(key_a, event == report::key_down);
            break;
        case report::button_down:
        case report::button_up:
            input.button(event == report::button_down);
            break;
        case report::away:
        case report::back:
            input.foreground = event == report::back;
            // Taken inside the loop, so that the switch falls at its place among the reports. In
            // the last case the presses are already pending when the face goes away, while in the
            // case before it the release arrives after the switch.
            platform_control::take_window_events();
            break;
        }
    }
    poll_keyboard();
    poll_mouse();
    // Only an answer of exactly 1 counts as held.
    return {key_down(key_a), mouse_button_down(left_mouse_button) == 1};
}

TEST(input_snapshot, a_press_is_never_lost_between_two_frames) {
    using enum report;
    const std::vector<input_case> cases{
        {"a held key reads held until let go",
         {{key_down}, {}, {key_up}, {}},
         {{true, false}, {true, false}, {false, false}, {false, false}}},
        {"a key tapped between two frames is held in one snapshot",
         {{key_down, key_up}, {}},
         {{true, false}, {false, false}}},
        {"a click whose press and release come together is held once",
         {{button_down, button_up}, {}},
         {{false, true}, {false, false}}},
        {"a held button reads held until let go",
         {{button_down}, {}, {button_up}},
         {{false, true}, {false, true}, {false, false}}},
        {"a release and a new press between two frames read held",
         {{button_down}, {button_up, button_down}, {}},
         {{false, true}, {false, true}, {false, true}}},
        {"nothing pressed while away is seen after coming back",
         {{away, key_down, key_up, button_down, button_up}, {back}},
         {{false, false}, {false, false}}},
        {"a button held when switching away reads up after coming back",
         {{button_down}, {away, button_up}, {back}, {}},
         {{false, true}, {false, false}, {false, false}, {false, false}}},
        {"a press just before switching away is not seen after coming back",
         {{key_down, key_up, button_down, button_up, away}, {back}},
         {{false, false}, {false, false}}},
    };
    for (const input_case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases share one machine. The fifth ends with the button held, and the sixth expects
        // it up in its first frame, so each has to start afresh.
        headless::reset_machine();
        ASSERT_TRUE(init_keyboard());
        ASSERT_TRUE(init_mouse());
        // The loop below indexes both lists with one counter, so unequal lengths must stop the
        // test before it.
        ASSERT_EQ(test.between_frames.size(), test.seen.size());
        for (std::size_t frame = 0; frame < test.seen.size(); ++frame) {
            EXPECT_EQ(next_frame(test.between_frames[frame]), test.seen[frame])
                << "frame " << frame;
        }
    }
}

} // namespace
} // namespace kelmo
