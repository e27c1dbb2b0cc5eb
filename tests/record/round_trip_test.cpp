// Random sessions on the headless face, recorded and replayed: the replay of a recording makes
// the same platform calls and reaches the same state as the session did, frame by frame, and
// ends with the final state that the recording holds.
#include "replay/recording.h"
#include "tests/record/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::record_tests {
namespace {

constexpr int session_count = 200;
// 1,000 to 5,000 frames of play that a player could have made, the same for the same seed.
std::string session(int seed, std::int64_t dump_every = 0) {
    std::mt19937 pick(static_cast<std::uint32_t>(seed));
    const std::int64_t frames = 1000 + static_cast<std::int64_t>(pick() % 4001);
    return player_session(static_cast<std::uint32_t>(seed), frames, dump_every);
}

// Empty when both outputs agree; else the first line where they part, with its frame.
std::string first_difference(std::string_view played, std::string_view replayed) {
    const auto a = lines_of(played);
    const auto b = lines_of(replayed);
    std::string_view frame = "frame=0";
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string_view here = i < a.size() ? a[i] : "<end of output>";
        const std::string_view there = i < b.size() ? b[i] : "<end of output>";
        if (here != there) {
            std::ostringstream what;
            what << "output line " << i + 1 << " (in the frame after the dump " << frame
                 << "): the session gave '" << here << "', its replay '" << there << "'";
            return what.str();
        }
        if (here.starts_with("frame=")) {
            frame = here;
        }
    }
    return {};
}

class recorded_session : public testing::TestWithParam<int> {};

TEST_P(recorded_session, replays_call_for_call_and_state_for_state) {
    const int seed = GetParam();
    scratch_folder folder;
    const auto file = folder / "session.replay";
    run_result played;
    {
        replay::recorder recorder(file, stderr);
        replay::run_settings settings;
        settings.record = &recorder;
        played = run(frame_by_frame(parsed(session(seed))), settings);
    }
    ASSERT_EQ(played.status, 0) << played.err;
    ASSERT_TRUE(played.err.empty()) << played.err;

    const std::string recording = read_file(file);
    const run_result replayed = run(frame_by_frame(parsed(recording)));
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(first_difference(played.out, replayed.out), "");

    const auto recorded = replay::recorded_final_state(recording);
    ASSERT_TRUE(recorded.has_value()) << "no final state in the recording";
    const std::string_view final_dump =
        std::string_view(replayed.out).substr(replayed.out.rfind("frame="));
    const auto final_lines = lines_of(final_dump);
    EXPECT_EQ(std::vector<std::string>(final_lines.begin(), final_lines.end()), *recorded);
}

INSTANTIATE_TEST_SUITE_P(random, recorded_session, testing::Range(1, session_count + 1));

// What the sessions above go through, seen in the dumps of a sample of them: every screen and
// page, trades, plots at every stage, and both ways a session ends.
TEST(recorded_sessions, go_everywhere) {
    std::set<std::string, std::less<>> seen;
    for (int seed = 1; seed <= 12; ++seed) {
        const run_result played = run(parsed(session(seed, 20)));
        for (const std::string_view line : lines_of(played.out)) {
            seen.emplace(line);
        }
    }
    for (const char* place :
         {"main_menu_active=1", "game_running=1", "ingame_menu_state.menu_open=1",
          "ingame_menu_state.keys_page_shown=1", "ingame_menu_state.intro_page_shown=1",
          "main_menu_layout.keys_panel_shown=1", "main_menu_layout.intro_panel_shown=1",
          "shop_panel.visible=1", "plot1.plowed=1", "plot2.plowed=1", "plot1.planted=1",
          "plot1.watered=1", "end=program", "end=script"}) {
        EXPECT_TRUE(seen.contains(place)) << "never seen in a dump: " << place;
    }
    const auto traded = std::any_of(seen.begin(), seen.end(), [](const std::string& line) {
        return line.starts_with("inventory.gold=") && line != "inventory.gold=10";
    });
    EXPECT_TRUE(traded) << "the gold never changed";
}

} // namespace
} // namespace kelmo::record_tests
