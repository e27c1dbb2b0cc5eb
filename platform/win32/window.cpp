// The Windows face's facilities and window: a borderless window covering the monitor the game
// starts on, or a window of any size when the player asks for one (F11, Alt+Enter), the picture
// letterboxed inside either.
#include "platform/backend.h"
#include "platform/software/window_mode.h"
#include "platform/win32/face.h"

#include <mmsystem.h>

namespace kelmo {

namespace win32_face {

namespace {

face_state face;

constexpr DWORD full_screen_style = WS_POPUP;
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;

RECT monitor_area(bool work_area) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR monitor = face.window != nullptr
                                 ? MonitorFromWindow(face.window, MONITOR_DEFAULTTOPRIMARY)
                                 : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (GetMonitorInfoW(monitor, &info) == 0) {
        return RECT{0, 0, screen_width, screen_height};
    }
    return work_area ? info.rcWork : info.rcMonitor;
}

void place_window(DWORD style, const RECT& outside) {
    face.changing_mode = true;
    SetWindowLongPtrW(face.window, GWL_STYLE, static_cast<LONG_PTR>(style | WS_VISIBLE));
    SetWindowPos(face.window, HWND_TOP, outside.left, outside.top, outside.right - outside.left,
                 outside.bottom - outside.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    face.changing_mode = false;
    window_resized();
}

void enter_full_screen() {
    place_window(full_screen_style, monitor_area(false));
}

// In the middle of the monitor's work area, the frame around the inside.
void enter_window() {
    const RECT work = monitor_area(true);
    const int work_width = work.right - work.left;
    const int work_height = work.bottom - work.top;
    const letterbox inside = window_inside(work_width, work_height);
    RECT outside{0, 0, inside.width, inside.height};
    AdjustWindowRectEx(&outside, window_style, FALSE, 0);
    const int width = outside.right - outside.left;
    const int height = outside.bottom - outside.top;
    const int left = centred(work.left, work_width, width);
    const int top = centred(work.top, work_height, height);
    place_window(window_style, RECT{left, top, left + width, top + height});
}

bool start_display() {
    if (!register_window_class()) {
        say_why("no display (the window class cannot be registered)");
        return false;
    }
    face.window =
        CreateWindowExW(WS_EX_APPWINDOW, L"DerKelmo", L"", full_screen_style, 0, 0, screen_width,
                        screen_height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (face.window == nullptr) {
        say_why("no display (no window can be made)");
        unregister_window_class();
        return false;
    }
    face.window_dc = GetDC(face.window);
    start_pacing();
    return true;
}

void stop_display() {
    drop_picture();
    stop_pacing();
    if (face.window != nullptr) {
        ReleaseDC(face.window, face.window_dc);
        DestroyWindow(face.window);
    }
    unregister_window_class();
    // The last facility given back: nothing of this run may reach the next.
    face = face_state{};
}

// The game plays nothing, so an output device that exists is all it needs.
bool start_sound() {
    if (waveOutGetNumDevs() == 0) {
        say_why("no audio output device (Windows reports none)");
        return false;
    }
    return true;
}

} // namespace

face_state& the_face() {
    return face;
}

void cover_monitor() {
    enter_full_screen();
}

void toggle_window_mode() {
    face.windowed = !face.windowed;
    if (face.windowed) {
        enter_window();
    } else {
        enter_full_screen();
    }
}

} // namespace win32_face

namespace backend {

using win32_face::the_face;

bool start_facility(facility which) {
    switch (which) {
    case facility::display:
        return win32_face::start_display();
    case facility::keyboard:
        // Key messages come to every window; a system that refuses the hook (a locked-down
        // desktop) only leaves the logo keys on.
        if (!win32_face::hook_logo_keys()) {
            OutputDebugStringW(L"kelmo: the Windows logo keys stay on: no keyboard hook\n");
        }
        win32_face::start_pads();
        return true;
    case facility::mouse:
        // Windows always has the system pointer and its button messages, as DirectInput's
        // system mouse always opened, a mouse plugged in or not.
        return true;
    case facility::movie:
        // Nothing is ever played: the facility needs nothing of the machine.
        return true;
    case facility::sound:
        return win32_face::start_sound();
    }
    return false;
}

void stop_facility(facility which) {
    switch (which) {
    case facility::display:
        win32_face::stop_display();
        break;
    case facility::keyboard:
        win32_face::stop_pads();
        win32_face::unhook_logo_keys();
        break;
    case facility::mouse:
    case facility::movie:
    case facility::sound:
        break;
    }
}

bool open_window(std::string_view title) {
    auto& face = the_face();
    if (face.end_requested) {
        // The session ended while the welcome box was up: start-up runs on to the normal
        // shutdown, with nothing shown on the way.
        return true;
    }
    SetWindowTextW(face.window, win32_face::wide(title).c_str());
    face.windowed = false;
    win32_face::enter_full_screen();
    ShowWindow(face.window, SW_SHOW);
    SetForegroundWindow(face.window);
    face.window_shown = true;
    face.present_whole = true;
    face.pacer.restart({}, win32_face::now_ns());
    return true;
}

void close_window() {
    auto& face = the_face();
    ShowWindow(face.window, SW_HIDE);
    face.window_shown = false;
    win32_face::drop_picture();
}

void take_window_back() {
    auto& face = the_face();
    if (IsIconic(face.window) != 0) {
        ShowWindow(face.window, SW_RESTORE);
    }
    // The mode the player chose, full-screen or a window.
    if (!face.windowed) {
        win32_face::enter_full_screen();
    }
    face.present_whole = true;
    face.pacer.restart({}, win32_face::now_ns());
}

} // namespace backend

} // namespace kelmo
