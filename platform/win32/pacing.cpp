// 60 game frames a second on any display: GDI's presents do not wait for the refresh, so the
// clock paces every frame, by the rule the desktop's clock pacing follows
// (platform/software/frame_pacing.h), with a high-resolution waitable timer.
#include "platform/backend.h"
#include "platform/win32/face.h"

namespace kelmo {

namespace win32_face {

namespace {

// Windows 10 1803 and later wake such a timer within a fraction of a millisecond, without
// raising the whole system's timer resolution; mingw's headers do not name it yet.
constexpr DWORD create_waitable_timer_high_resolution = 0x2;

void sleep_until_ns(std::int64_t deadline) {
    face_state& face = the_face();
    const std::int64_t wait = deadline - now_ns();
    if (wait <= 0) {
        return;
    }
    if (face.timer == nullptr) {
        Sleep(static_cast<DWORD>((wait + 999'999) / 1'000'000));
        return;
    }
    LARGE_INTEGER due{};
    // Relative, in 100-nanosecond steps.
    due.QuadPart = -(wait / 100);
    if (SetWaitableTimer(face.timer, &due, 0, nullptr, nullptr, FALSE) != 0) {
        WaitForSingleObject(face.timer, INFINITE);
    }
}

} // namespace

std::int64_t now_ns() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    const std::int64_t per_second = the_face().counts_per_second;
    // Split, so that the product cannot overflow after days of uptime.
    return count.QuadPart / per_second * pacing::second_ns +
           count.QuadPart % per_second * pacing::second_ns / per_second;
}

void start_pacing() {
    face_state& face = the_face();
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    face.counts_per_second = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    face.timer = CreateWaitableTimerExW(nullptr, nullptr, create_waitable_timer_high_resolution,
                                        TIMER_ALL_ACCESS);
    if (face.timer == nullptr) {
        // Older Windows: an ordinary timer, a millisecond or so late.
        face.timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    face.pacer.restart({}, now_ns());
}

void stop_pacing() {
    face_state& face = the_face();
    if (face.timer != nullptr) {
        CloseHandle(face.timer);
        face.timer = nullptr;
    }
}

} // namespace win32_face

namespace backend {

void wait_for_next_frame() {
    win32_face::face_state& face = win32_face::the_face();
    const std::int64_t next = face.pacer.frame_done(win32_face::now_ns(), false);
    win32_face::sleep_until_ns(next);
}

} // namespace backend

} // namespace kelmo
