// The pacing of the desktop face on a made-up display: a clock that jumps to where the face
// would sleep to, and a vsync that holds each present until the display's next refresh.
#include "platform/software/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelmo::pacing {
namespace {

struct fake_display {
    int reported_hz = 60;
    // The true refresh period: a little off the reported whole rate by rounding, or wholly when
    // the mode changed without the face hearing of it.
    std::int64_t refresh_ns = second_ns / 60;
    bool vsync_available = true;
    // False: a present "with vsync" comes back at once, as under some compositors.
    bool vsync_waits = true;
};

// Refreshes fall at phase + k * refresh_ns; the phase keeps them off round numbers.
constexpr std::int64_t phase_ns = 1'234'567;

std::int64_t next_refresh_after(const fake_display& display, std::int64_t t) {
    return phase_ns + ((t - phase_ns) / display.refresh_ns + 1) * display.refresh_ns;
}

struct run_result {
    std::vector<std::int64_t> presents;
    plan final_plan;
};

// Ten seconds of frames, each taking `work_ns` to draw, presented and paced as the face does.
run_result play(const fake_display& display, std::int64_t work_ns) {
    frame_pacer pacer;
    std::int64_t now = 5 * second_ns;
    const std::int64_t end = now + 10 * second_ns;
    pacer.restart(choose_plan(display.reported_hz, display.vsync_available), now);
    run_result result;
    while (now < end) {
        now += work_ns;
        now = std::max(now, pacer.present_not_before());
        const bool with_vsync = pacer.current().vsync();
        if (with_vsync && display.vsync_waits) {
            now = next_refresh_after(display, now);
        }
        result.presents.push_back(now);
        now = std::max(now, pacer.frame_done(now, with_vsync));
    }
    result.final_plan = pacer.current();
    return result;
}

// The steady rate, from the second second on: the first may hold the frames that showed a
// vsync that does not wait.
double presents_per_second(const run_result& run) {
    const std::int64_t settled = run.presents.front() + second_ns;
    const auto first = std::lower_bound(run.presents.begin(), run.presents.end(), settled);
    const auto frames = static_cast<double>(run.presents.end() - first - 1);
    return frames * second_ns / static_cast<double>(run.presents.back() - *first);
}

struct rate_case {
    int hz;
    int refreshes_per_frame; // 0: paced by the clock
};

TEST(FramePacing, SixtyFramesASecondAtEveryRefreshRate) {
    const rate_case cases[] = {{60, 1}, {75, 0}, {120, 2}, {144, 0}, {240, 4}};
    for (const rate_case& c : cases) {
        for (const std::int64_t work_ns : {std::int64_t{1'000'000}, std::int64_t{12'000'000}}) {
            SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << work_ns << " ns of work");
            const fake_display display{c.hz, second_ns / c.hz};
            const run_result run = play(display, work_ns);
            EXPECT_EQ(run.final_plan.refreshes_per_frame, c.refreshes_per_frame);
            EXPECT_NEAR(presents_per_second(run), 60.0, 1.0);
            if (c.refreshes_per_frame > 0) {
                // Every frame stays up for the same whole number of refreshes: no judder.
                for (std::size_t i = 1; i < run.presents.size(); ++i) {
                    ASSERT_EQ(run.presents[i] - run.presents[i - 1],
                              c.refreshes_per_frame * display.refresh_ns)
                        << "frame " << i;
                }
            }
        }
    }
}

TEST(FramePacing, WholeMultiplesOfSixtyAreFoundByTheReportedRate) {
    EXPECT_EQ(choose_plan(60, true).refreshes_per_frame, 1);
    EXPECT_EQ(choose_plan(180, true).refreshes_per_frame, 3);
    EXPECT_EQ(choose_plan(360, true).refreshes_per_frame, 6);
    for (const int hz : {0, -1, 30, 59, 61, 75, 100, 144, 165}) {
        EXPECT_FALSE(choose_plan(hz, true).vsync()) << hz;
    }
    EXPECT_FALSE(choose_plan(120, false).vsync());
}

TEST(FramePacing, ReportedRateRoundedFromTheTrueOneStaysInStep) {
    // A 119.88 Hz display reports 120: every frame still stays up for two of its refreshes.
    const fake_display display{120, second_ns * 1000 / 119'880};
    const run_result run = play(display, 3'000'000);
    EXPECT_EQ(run.final_plan.refreshes_per_frame, 2);
    EXPECT_NEAR(presents_per_second(run), 59.94, 0.02);
}

TEST(FramePacing, ClockPacesWhenThePresenterHasNoVsync) {
    for (const int hz : {60, 120, 144, 0}) {
        SCOPED_TRACE(hz);
        fake_display display{hz, second_ns / (hz > 0 ? hz : 60)};
        display.vsync_available = false;
        const run_result run = play(display, 2'000'000);
        EXPECT_FALSE(run.final_plan.vsync());
        EXPECT_NEAR(presents_per_second(run), 60.0, 1.0);
        // Evenly spaced, one game frame apart.
        for (std::size_t i = 1; i < run.presents.size(); ++i) {
            ASSERT_EQ(run.presents[i] - run.presents[i - 1], game_frame_ns) << "frame " << i;
        }
    }
}

TEST(FramePacing, VsyncOffTheBeatHandsOverToTheClock) {
    struct off_beat_case {
        const char* what;
        fake_display display;
    };
    const off_beat_case cases[] = {
        {"60 Hz, presents come back at once", {60, second_ns / 60, true, false}},
        {"120 Hz, presents come back at once", {120, second_ns / 120, true, false}},
        {"240 Hz, presents come back at once", {240, second_ns / 240, true, false}},
        {"reported 60 Hz, running at 120", {60, second_ns / 120}},
        {"reported 120 Hz, running at 144", {120, second_ns / 144}},
    };
    for (const off_beat_case& c : cases) {
        SCOPED_TRACE(c.what);
        const run_result run = play(c.display, 1'000'000);
        EXPECT_FALSE(run.final_plan.vsync());
        EXPECT_NEAR(presents_per_second(run), 60.0, 1.0);
        // The presents it took to tell are the only ones over the rate (and one more, by where
        // the second's ends fall between frames).
        const auto first_second = std::lower_bound(run.presents.begin(), run.presents.end(),
                                                   run.presents.front() + second_ns);
        EXPECT_LE(first_second - run.presents.begin(), 61 + frame_pacer::off_beat_presents_allowed);
    }
}

TEST(FramePacing, SlowFramesCatchUpButAPauseStartsAfresh) {
    frame_pacer pacer;
    std::int64_t now = second_ns;
    pacer.restart({}, now);
    // A frame that ends two frames' time late: the two frames it owes begin at once, so the
    // count of frames is kept.
    const std::int64_t start = now;
    now += 3 * game_frame_ns;
    EXPECT_EQ(pacer.frame_done(now, false), start + game_frame_ns);
    EXPECT_EQ(pacer.frame_done(now, false), start + 2 * game_frame_ns);
    EXPECT_EQ(pacer.frame_done(now, false), now);
    EXPECT_EQ(pacer.frame_done(now, false), now + game_frame_ns);
    // A second away (a debugger, a suspended machine): no burst of frames to make up for it.
    now += second_ns;
    EXPECT_EQ(pacer.frame_done(now, false), now);
    EXPECT_EQ(pacer.frame_done(now, false), now + game_frame_ns);
}

} // namespace
} // namespace kelmo::pacing
