#include "platform/web/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelmo::web {
namespace {

// Frames run in each callback of a display at `hertz`, for `seconds`, with the stamps moved by
// up to `jitter_ms` either way as browsers do.
std::vector<int> frames_per_callback(double hertz, double seconds, double jitter_ms = 0) {
    frame_pacer pacer;
    std::vector<int> frames;
    const int callbacks = static_cast<int>(std::lround(hertz * seconds));
    for (int i = 0; i < callbacks; ++i) {
        const double wobble = (i % 3 == 0 ? 1 : i % 3 == 1 ? -1 : 0) * jitter_ms;
        frames.push_back(pacer.frames_due(1000.0 * i / hertz + wobble));
    }
    return frames;
}

int total(const std::vector<int>& frames) {
    int sum = 0;
    for (int f : frames) {
        sum += f;
    }
    return sum;
}

TEST(web_frame_pacer, runs_sixty_frames_a_second_at_any_refresh_rate) {
    for (double hertz : {30.0, 50.0, 59.94, 60.0, 75.0, 90.0, 100.0, 120.0, 144.0, 165.0, 240.0}) {
        const std::vector<int> frames = frames_per_callback(hertz, 10, 0.5);
        EXPECT_NEAR(total(frames), 600, 2) << hertz << " Hz";
        for (int f : frames) {
            EXPECT_LE(f, frame_pacer::most_per_callback) << hertz << " Hz";
        }
    }
}

TEST(web_frame_pacer, keeps_a_steady_pattern_where_the_rates_divide) {
    struct {
        double hertz;
        std::vector<int> pattern; // repeated over every callback after the first
    } const cases[] = {
        {60, {1}},
        {120, {0, 1}},
        {30, {2}},
    };
    for (const auto& c : cases) {
        const std::vector<int> frames = frames_per_callback(c.hertz, 2, 1.5);
        EXPECT_EQ(frames.front(), 1) << c.hertz << " Hz: the first callback draws at once";
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i], c.pattern[(i - 1) % c.pattern.size()])
                << c.hertz << " Hz, callback " << i;
        }
    }
}

// A still picture runs its frames from timers set by ms_until_due, which browsers fire on time
// or late.
TEST(web_frame_pacer, timers_run_sixty_frames_a_second_and_none_in_vain) {
    for (double late_ms : {0.0, 0.3, 1.0, 4.0}) {
        frame_pacer pacer;
        double now = 0;
        int frames = 0;
        for (int timer = 0; timer < 1000 && now < 10000; ++timer) {
            EXPECT_EQ(pacer.ms_until_due(), std::floor(pacer.ms_until_due()))
                << "timers count whole milliseconds";
            const int due = pacer.frames_due(now);
            EXPECT_GE(due, 1) << "a timer " << late_ms << " ms late at " << now << " ms";
            frames += due;
            now += pacer.ms_until_due() + late_ms;
        }
        EXPECT_NEAR(frames, 600, 2) << "timers " << late_ms << " ms late";
    }
}

TEST(web_frame_pacer, does_not_make_up_for_a_pause) {
    frame_pacer pacer;
    double now = 0;
    for (int i = 0; i < 60; ++i, now += frame_pacer::frame_ms) {
        pacer.frames_due(now);
    }
    // Five seconds in the background, then the display runs at 60 Hz again.
    now += 5000;
    EXPECT_EQ(pacer.frames_due(now), frame_pacer::most_per_callback);
    for (int i = 0; i < 60; ++i) {
        now += frame_pacer::frame_ms;
        EXPECT_EQ(pacer.frames_due(now), 1);
    }
}

} // namespace
} // namespace kelmo::web
