// One game frame per display refresh. A present that waited for the refresh paces by itself;
// when it does not (no vsync, vsync that returns at once, nothing presented), we sleep to the
// next frame's deadline.
#include "platform/backend.h"
#include "platform/sdl/face.h"

#include <cerrno>
#include <ctime>

namespace kelmo {

namespace sdl_face {

namespace {

constexpr int refresh_when_unknown = 60;

// An absolute deadline on the monotonic clock: the kernel's high-resolution timer wakes us
// within tens of microseconds, so there is no need to spin for the last stretch.
void sleep_until_ns(std::int64_t deadline) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / nanoseconds_per_second);
    until.tv_nsec = static_cast<long>(deadline % nanoseconds_per_second);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * nanoseconds_per_second + now.tv_nsec;
}

void read_refresh_rate() {
    face_state& face = the_face();
    SDL_DisplayMode mode{};
    const int index = face.window != nullptr ? SDL_GetWindowDisplayIndex(face.window) : 0;
    int hz = refresh_when_unknown;
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    face.frame_ns = nanoseconds_per_second / hz;
}

} // namespace sdl_face

namespace backend {

void wait_for_next_frame() {
    sdl_face::face_state& face = sdl_face::the_face();
    const bool vsynced = face.presented_with_vsync;
    face.presented_with_vsync = false;
    const std::int64_t now = sdl_face::monotonic_ns();
    if (vsynced) {
        face.early_presents =
            now - face.last_flip_ns < face.frame_ns * 3 / 4 ? face.early_presents + 1 : 0;
        if (face.early_presents >= 3) {
            face.vsync_trusted = false;
        }
        face.next_frame_ns = now;
        face.last_flip_ns = now;
        return;
    }
    face.next_frame_ns += face.frame_ns;
    if (face.next_frame_ns < now - face.frame_ns) {
        // Far behind (a slow frame, a pause): start afresh instead of rushing to catch up.
        face.next_frame_ns = now;
    } else if (face.next_frame_ns > now) {
        sdl_face::sleep_until_ns(face.next_frame_ns);
    }
    face.last_flip_ns = sdl_face::monotonic_ns();
}

} // namespace backend

} // namespace kelmo
