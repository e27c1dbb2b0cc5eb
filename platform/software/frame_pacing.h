// When frames are presented and begin, so that the game runs 60 frames a second on any display:
// every speed in the game is counted per frame, so the display's own rate must not leak into it.
//
// Where the refresh is a whole multiple of 60 and the presenter can wait for it, each frame stays
// on the screen for exactly that many refreshes: a present is held back until a quarter refresh
// after the last refresh but one, and then waits for the last. Anywhere else the clock paces the
// frames and presents go out at once. Pure arithmetic on nanosecond times, so that it can be
// tried without a display.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace kelmo::pacing {

inline constexpr std::int64_t second_ns = 1'000'000'000;
inline constexpr std::int64_t game_frame_ns = second_ns / game_frames_per_second;

struct plan {
    // 0: paced by the clock, presents go out at once. Else each frame stays on the screen for
    // this many refreshes, and presents wait for the refresh.
    int refreshes_per_frame = 0;
    std::int64_t refresh_ns = 0;

    constexpr bool vsync() const { return refreshes_per_frame > 0; }
};

// `refresh_hz` as the display reports it (0 or less: unknown); `vsync_available`: the presenter
// can wait for the refresh.
constexpr plan choose_plan(int refresh_hz, bool vsync_available) {
    if (!vsync_available || refresh_hz < game_frames_per_second ||
        refresh_hz % game_frames_per_second != 0) {
        return {};
    }
    return {refresh_hz / game_frames_per_second, second_ns / refresh_hz};
}

class frame_pacer {
  public:
    // Presents that come back off the beat this many times in a row mean that vsync does not
    // wait as planned (a compositor, a driver setting, the display's mode changed under us):
    // the clock takes over.
    static constexpr int off_beat_presents_allowed = 10;
    // Frames that fall behind (the machine was busy) catch up, so the game keeps its speed in
    // real time; this far behind (a suspended machine, a debugger) they start afresh instead.
    static constexpr std::int64_t catch_up_limit_ns = 15 * game_frame_ns;

    void restart(plan how, std::int64_t now) {
        plan_ = how;
        due_ = now;
        last_refresh_ = now;
        refresh_seen_ = false;
        off_beat_presents_ = 0;
    }

    const plan& current() const { return plan_; }

    // The present of a frame drawn now must not go out before this time (0: at once).
    std::int64_t present_not_before() const {
        if (!plan_.vsync() || !refresh_seen_ || plan_.refreshes_per_frame == 1) {
            return 0;
        }
        // Past the last refresh but one, so the present cannot catch it.
        return last_refresh_ + (plan_.refreshes_per_frame - 1) * plan_.refresh_ns +
               plan_.refresh_ns / 4;
    }

    // A frame was presented (or not) and it is `now`; `waited_for_refresh`: its present went out
    // with vsync under the current plan and has just come back. Returns when the next frame may
    // begin; a time not after `now` means at once. When vsync has given out, current() is the
    // clock's plan from here on and the caller turns the presenter's vsync off.
    std::int64_t frame_done(std::int64_t now, bool waited_for_refresh) {
        if (waited_for_refresh && plan_.vsync()) {
            return after_refresh(now);
        }
        refresh_seen_ = false;
        due_ += game_frame_ns;
        if (due_ < now - catch_up_limit_ns) {
            due_ = now;
        }
        return due_;
    }

  private:
    std::int64_t after_refresh(std::int64_t now) {
        const std::int64_t beat = plan_.refreshes_per_frame * plan_.refresh_ns;
        const std::int64_t off_by = now - last_refresh_ - beat;
        const bool on_beat = off_by > -plan_.refresh_ns / 8 && off_by < plan_.refresh_ns / 8;
        if (refresh_seen_ && !on_beat) {
            if (++off_beat_presents_ >= off_beat_presents_allowed) {
                restart({}, now);
                return now;
            }
        } else {
            off_beat_presents_ = 0;
        }
        refresh_seen_ = true;
        last_refresh_ = now;
        // Should the display stop being presented to, the clock goes on from this refresh.
        due_ = now;
        return now;
    }

    plan plan_{};
    std::int64_t due_ = 0;
    std::int64_t last_refresh_ = 0;
    bool refresh_seen_ = false;
    int off_beat_presents_ = 0;
};

} // namespace kelmo::pacing
