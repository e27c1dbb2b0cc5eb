// 60 game frames a second whatever the display's refresh rate (platform/software/frame_pacing.h
// decides how); here the face reads the rate, sets the renderer's vsync and sleeps.
#include "platform/backend.h"
#include "platform/sdl/face.h"

#include <cerrno>
#include <ctime>

namespace kelmo {

namespace sdl_face {

namespace {

// An absolute deadline on the monotonic clock: the kernel's high-resolution timer wakes us
// within tens of microseconds, so there is no need to spin for the last stretch.
void sleep_until_ns(std::int64_t deadline) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / pacing::second_ns);
    until.tv_nsec = static_cast<long>(deadline % pacing::second_ns);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// The refresh rate of the display the window is on; 0 when unknown.
int refresh_rate() {
    const face_state& face = the_face();
    const int index = face.window != nullptr ? SDL_GetWindowDisplayIndex(face.window) : 0;
    SDL_DisplayMode mode{};
    return SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 ? mode.refresh_rate : 0;
}

} // namespace

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * pacing::second_ns + now.tv_nsec;
}

void choose_pacing() {
    face_state& face = the_face();
    const int hz = refresh_rate();
    pacing::plan how = pacing::choose_plan(hz, face.renderer != nullptr && !face.vsync_gave_out);
    if (face.renderer != nullptr && SDL_RenderSetVSync(face.renderer, how.vsync() ? 1 : 0) != 0) {
        how = pacing::choose_plan(hz, false);
    }
    face.vsync_trusted = how.vsync();
    face.pacer.restart(how, monotonic_ns());
}

void hold_present() {
    const std::int64_t not_before = the_face().pacer.present_not_before();
    if (not_before > monotonic_ns()) {
        sleep_until_ns(not_before);
    }
}

} // namespace sdl_face

namespace backend {

void wait_for_next_frame() {
    sdl_face::face_state& face = sdl_face::the_face();
    const bool vsynced = face.presented_with_vsync;
    face.presented_with_vsync = false;
    const std::int64_t next = face.pacer.frame_done(sdl_face::monotonic_ns(), vsynced);
    if (vsynced && !face.pacer.current().vsync()) {
        // The presents did not keep the beat: this display is paced by the clock from now on.
        face.vsync_gave_out = true;
        sdl_face::choose_pacing();
        return;
    }
    if (next > sdl_face::monotonic_ns()) {
        sdl_face::sleep_until_ns(next);
    }
}

} // namespace backend

} // namespace kelmo
