// The Windows face's one state object, shared by its files and reset whole when the display is
// given back. The game never includes this.
#pragma once

#include "platform/events.h"
#include "platform/software/frame_pacing.h"
#include "platform/software/scaler.h"
#include "platform/win32/program.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::win32_face {

struct early_message {
    UINT message;
    WPARAM w;
    LPARAM l;
};

struct face_state {
    HWND window = nullptr;
    bool window_shown = false;
    // The mode the player chose with F11 or Alt+Enter, or the one a restore left the window in.
    bool windowed = false;
    // Set while we move or restyle the window ourselves, so that our own steps are not taken for
    // the user's.
    bool changing_mode = false;

    // The window's picture: the page scaled to the window's inside, kept whole in a DIB section,
    // so that an exposed part is put back from it without the game.
    HDC window_dc = nullptr;
    HDC picture_dc = nullptr;
    HBITMAP picture = nullptr;
    HGDIOBJ picture_dc_was = nullptr;
    std::uint32_t* picture_pixels = nullptr;
    prepared_scale scale;
    // The next present shows the whole page, whatever it is told changed (first frame, new size,
    // focus back).
    bool present_whole = true;

    // Pacing: a high-resolution waitable timer and the performance counter.
    HANDLE timer = nullptr;
    std::int64_t counts_per_second = 1;
    pacing::frame_pacer pacer;

    // Where the window's input goes while a pump runs. What arrives while none runs (inside a
    // message box, while the window is shown or restyled) is kept and handed over at the next.
    input_events* sink = nullptr;
    std::vector<early_message> early_input;
    std::optional<bool> foreground_pending;
    bool in_foreground = false;
    bool end_requested = false;
    HHOOK keyboard_hook = nullptr;
};

face_state& the_face();

// The window class and its procedure (events.cpp).
bool register_window_class();
void unregister_window_class();

// Window modes (window.cpp).
void toggle_window_mode();
// Full-screen: the window covers its monitor as the monitor is now.
void cover_monitor();
// The window changed size: a new picture buffer and a whole present.
void window_resized();

// The picture buffer (present.cpp).
void drop_picture();
// Puts part of the window's picture, as it is, back on the screen.
void put_picture(const RECT& part);

// Pacing (pacing.cpp).
std::int64_t now_ns();
void start_pacing();
void stop_pacing();

// The Windows logo keys are off while the game has the foreground (events.cpp).
bool hook_logo_keys();
void unhook_logo_keys();

// Gamepads through XInput (pads.cpp), started beside the keyboard.
void start_pads();
void stop_pads();
// Hands the pads' state to the input state, once a frame; true when their stick moved the
// pointer.
bool read_pads(input_events& events);

// Writes why a facility failed to the console the game was started from and to the debugger.
void say_why(std::string_view what);

// Closes the message boxes that are up, as their OK would.
void close_message_boxes();

} // namespace kelmo::win32_face
