// Start-up, the end of the frame loop and shutdown, driven through the replay runner in-process.
#include "platform/headless/control.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "tests/unit/captured_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

namespace kelmo {
namespace {

// Each test writes a replay script as text, plays it in-process and checks the captured status,
// output and error text. The text is parsed first: a parse error comes back as status 2 with its
// line and message, and nothing is played. A parsed script goes to the runner under the name
// "test", which prefixes errors raised while playing, as in "test:7: ...". The last test parses
// for itself, because it must change the script between the two steps.
captured_output run(const replay::script& script) {
    return capture_output([&](std::FILE* out, std::FILE* err) {
        return replay::run_script(script, "test", out, err);
    });
}

captured_output replay(std::string_view text) {
    auto parsed = replay::parse_script(text);
    // Builds the result by hand in the shape a real run gives, so tests check both alike. "frames
    // x" gives status 2, no output and the error "1: bad frame count 'x'", with no newline at the
    // end.
    if (auto* error = std::get_if<replay::parse_error>(&parsed)) {
        return {2, "", std::to_string(error->line) + ": " + error->message};
    }
    return run(std::get<replay::script>(parsed));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Both boxes end in a newline, so a test can append the line that must follow directly.
const std::string failure_box =
    "message: <--DER Kelmo--> | <--DER Kelmo--> konnte leider nicht gestartet werden!\n";
const std::string welcome_box =
    "message: <--DER Kelmo--> | Herzlich Willkommen bei <--DER KELMO--> version 1.1\n";

TEST(startup, greets_then_runs_and_ends_normally) {
    const captured_output run = replay("frames 2\n");
    EXPECT_EQ(run.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this demands that
    // the welcome comes before all other output.
    EXPECT_EQ(run.out.rfind(welcome_box, 0), 0u) << run.out;
    EXPECT_TRUE(contains(run.out, "frame=2\n"));
    EXPECT_TRUE(contains(run.out, "startup_failed=0\n"));
    // The leading newline ties "end=" to the start of a line, and the joined text requires the
    // exit code right after it.
    EXPECT_TRUE(contains(run.out, "\nend=script\nexit_code=0\n"));
}

TEST(startup, any_failing_facility_shows_the_failure_box_and_runs_nothing) {
    for (const char* facility : {"display", "keyboard", "mouse", "movie", "sound"}) {
        const captured_output run =
            replay(std::string("fail ") + facility + "\ntrace on\nframes 3\n");
        SCOPED_TRACE(facility);
        // The status is the runner's own result and stays 0; the game's failure shows as
        // exit_code=1 in the output.
        EXPECT_EQ(run.status, 0);
        // Only the failure box: no welcome, no frame, no drawing.
        EXPECT_EQ(run.out.rfind(failure_box + "frame=0\n", 0), 0u) << run.out;
        // The script turns tracing on so that a drawing call would appear here; without it, the
        // absence would prove nothing.
        EXPECT_FALSE(contains(run.out, "draw_sprite"));
        EXPECT_FALSE(contains(run.out, "flip_screen"));
        EXPECT_TRUE(contains(run.out, "startup_failed=1\n"));
        EXPECT_TRUE(contains(run.out, "\nend=failed\nexit_code=1\n"));
        // The display never opened, so nothing was ever shown.
        EXPECT_EQ(headless::the_machine().shown, nullptr);
    }
}

TEST(startup, all_facilities_are_tried_before_one_box) {
    const captured_output run = replay("fail display\nfail sound\nframes 1\n");
    // With "frame=0" directly after the box, a second box for the sound failure would break the
    // match.
    EXPECT_EQ(run.out.rfind(failure_box + "frame=0\n", 0), 0u) << run.out;
}

TEST(startup, set_before_the_first_frame_overrides_the_starting_values) {
    const captured_output run = replay("set inventory.gold 77\nframes 1\n");
    EXPECT_TRUE(contains(run.out, "inventory.gold=77\n")) << run.out;
}

TEST(frame_loop, the_key_0_ends_the_game_after_the_frame_that_sees_it) {
    for (const char* keys : {"0", "0 esc", "0 lmb"}) {
        const captured_output run = replay(std::string("trace on\nframes 5 ") + keys + "\n");
        SCOPED_TRACE(keys);
        // Five frames are asked for, so a count of 1 shows that the first frame was finished and
        // no other begun.
        EXPECT_TRUE(contains(run.out, "frame=1\n")) << run.out;
        EXPECT_TRUE(contains(run.out, "flip_screen\n")) << "the last frame is shown";
        EXPECT_TRUE(contains(run.out, "\nend=program\nexit_code=0\n"));
    }
}

TEST(frame_loop, the_desktops_end_request_ends_the_game_after_the_next_frame) {
    struct {
        const char* script;
        const char* last_frame;
    } const cases[] = {
        {"end\nframes 4\n", "frame=1\n"},
        {"frames 2\nend\nframes 4\n", "frame=3\n"},
        {"set main_menu_active 0\nset game_running 1\nframes 2 right\nend\nframes 4 right\n",
         "frame=3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const captured_output run = replay(c.script);
        // The request lets one more frame run: after "frames 2" and "end" the count stops at 2 + 1
        // = 3, though four more were asked for.
        EXPECT_TRUE(contains(run.out, c.last_frame)) << run.out;
        EXPECT_TRUE(contains(run.out, "\nend=program\nexit_code=0\n")) << run.out;
    }
}

TEST(frame_loop, esc_and_other_keys_never_end_the_game) {
    // Three frames with esc pass, then the first with scancode 11 ends the game at frame 4, so the
    // last line is never played.
    const captured_output run = replay("frames 3 esc\nframes 2 11\nframes 1 12\n");
    EXPECT_TRUE(contains(run.out, "frame=4\n") && contains(run.out, "end=program"))
        << "scancode 11 is the key 0: " << run.out;
}

TEST(replay_script, faults_are_reported_with_their_line_before_anything_runs) {
    // Several cases sit just past a limit: 2147483648 is one more than a signed 32-bit integer
    // holds, and 24:00:00 is one second after 23:59:59.
    struct {
        const char* script;
        const char* message;
    } const cases[] = {
        {"frames 1\nwalk 3\n", "2: unknown command 'walk'"},
        {"frames x\n", "1: bad frame count 'x'"},
        {"frames 1 jump\n", "1: unknown key 'jump'"},
        {"frames 1 256\n", "1: unknown key '256'"},
        {"set player.z 1\n", "1: unknown member 'player.z'"},
        {"set player.x 2147483648\n", "1: bad value '2147483648'"},
        {"clock 24:00:00\n", "1: bad time '24:00:00'"},
        {"frames 1\nskins /tmp\n", "2: skins must come before the first frames"},
        {"fail printer\n", "1: unknown facility 'printer'"},
        {"focus away\n", "1: focus is in or out, not 'away'"},
    };
    for (const auto& c : cases) {
        const captured_output run = replay(c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_EQ(run.err, c.message) << c.script;
    }
}

TEST(replay_script, a_queued_random_value_that_does_not_fit_stops_the_run) {
    auto parsed = replay::parse_script("skins SOURCE\n"
                                       "random 7\n"
                                       "pointer 226 201\n"
                                       "frames 1 lmb\n"
                                       "pointer 0 0\n"
                                       "frames 1 a\n"
                                       "frames 1 s\n"
                                       "frames 5\n");
    ASSERT_TRUE(std::holds_alternative<replay::script>(parsed));
    // A reference, so that the folder set below changes the script that is run. The skins command
    // must stay first, since the edit takes the front line to be one.
    auto& script = std::get<replay::script>(parsed);
    // Set after parsing: the checkout's path may hold blanks, which a script's words cannot.
    std::get<replay::use_skins>(script.lines.front().what).folder =
        std::string(KELMO_SOURCE_DIR) + "/skins";
    const captured_output played = run(script);
    EXPECT_EQ(played.status, 2);
    EXPECT_TRUE(contains(played.err, "test:7: random value 7 is not in 0..2")) << played.err;
}

} // namespace
} // namespace kelmo
