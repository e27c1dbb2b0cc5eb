// Game frames at 60 a second from the browser's callbacks, whatever the display's refresh rate:
// a frame runs when 1/60 s has accumulated, so a 120 Hz display runs one every other animation
// frame and a 30 Hz display two per animation frame.
#pragma once

#include "platform/types.h"

#include <algorithm>
#include <cmath>

namespace kelmo::web {

class frame_pacer {
  public:
    static constexpr double frame_ms = 1000.0 / game_frames_per_second;
    static constexpr int most_per_callback = 2;

    // How many game frames to run in the animation frame stamped `now_ms`.
    int frames_due(double now_ms) {
        if (!started_) {
            started_ = true;
            last_ms_ = now_ms;
            return 1;
        }
        owed_ms_ += now_ms - last_ms_;
        last_ms_ = now_ms;
        // Time the page spent in the background, or a stall, is not made up for.
        if (owed_ms_ > most_per_callback * frame_ms) {
            owed_ms_ = most_per_callback * frame_ms;
        }
        int due = 0;
        // The slack absorbs jitter in the stamps, so a 60 Hz display never skips a frame; a
        // frame run early is paid back by the next, as the debt never falls below -slack.
        while (due < most_per_callback && owed_ms_ >= frame_ms - slack_ms - rounding_ms) {
            owed_ms_ -= frame_ms;
            ++due;
        }
        return due;
    }

    // How long until a callback would run a frame, in whole milliseconds as browsers' timers
    // count them (rounded up, never early): when to set a timer instead of waiting for an
    // animation frame.
    double ms_until_due() const {
        return std::max(0.0, std::ceil(frame_ms - slack_ms - owed_ms_ - rounding_ms));
    }

  private:
    // A quarter frame: a 120 Hz callback (half a frame) never runs a frame of its own.
    static constexpr double slack_ms = frame_ms / 4;
    // A callback exactly when a frame is due may see the sums a hair short of it.
    static constexpr double rounding_ms = 1e-6;
    bool started_ = false;
    double last_ms_ = 0;
    double owed_ms_ = 0;
};

} // namespace kelmo::web
