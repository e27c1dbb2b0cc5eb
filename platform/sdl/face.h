// The SDL face's one state object, shared by its files and reset whole when the display is
// given back. The game never includes this.
#pragma once

#include "platform/events.h"
#include "platform/software/frame_pacing.h"
#include "platform/software/scaler.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelmo::sdl_face {

struct face_state {
    SDL_Window* window = nullptr;
    bool window_shown = false;
    // The mode the player chose with F11 or Alt+Enter; a window manager that takes full-screen
    // away chooses the window too.
    bool windowed = false;
    // Full-screen was asked for and the window has since covered its display: from then on a
    // window that stops covering it is the window manager's doing, not its work in progress.
    bool full_screen_seen = false;
    // Where the window's inside lies on the desktop, as the window system last told it (SDL
    // reports the display's corner instead while it believes the window full-screen).
    SDL_Point window_at{};
    // The window appeared, moved or changed size since the pointer was last put into picture
    // pixels: a motion event tells the pointer's place only relative to where the window was.
    bool pointer_stale = true;
    // The window pixel the system pointer was last moved to for a pad: its motion event tells
    // nothing new, and may name a neighbouring picture pixel where the picture is scaled down.
    std::optional<SDL_Point> pointer_warped_to;

    // With a GPU: a streaming texture that the renderer scales. Without: the window surface.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The renderer waits for the refresh when it presents (the pacing plan says so).
    bool vsync_trusted = false;
    // Presents with vsync came back off the beat: this display is paced by the clock.
    bool vsync_gave_out = false;
    bool presented_with_vsync = false;
    // The window lost what it showed (first frame, new size, focus back, exposed): the next
    // present shows the whole page, whatever it is told changed.
    bool present_whole = true;

    // Renderer: between whole factors the page is first made k times larger with sharp pixels
    // in a target texture, then smoothed down to the window.
    SDL_Texture* prescaled = nullptr;
    int prescale_factor = 0;
    int output_width = 0;
    int output_height = 0;

    // Window surface: the sharp scaler for the surface's size, and, when the surface's pixels
    // are not 0x00RRGGBB, a surface of ours that the scaler fills and SDL converts from.
    prepared_scale scale;
    SDL_Surface* staging = nullptr;
    std::vector<SDL_Rect> update_rects;

    pacing::frame_pacer pacer;

    SDL_AudioDeviceID speaker = 0;
};

face_state& the_face();

// Every SDL start-up goes through here, so SDL never installs its own SIGINT/SIGTERM handlers:
// ours end the game through its normal shutdown (end_signals.cpp).
bool start_subsystem(unsigned flags);
void stop_subsystem(unsigned flags);

// Window modes (window.cpp).
void toggle_window_mode();
// The window moved or changed size: notes where it is now, and follows a window manager that
// took full-screen away.
void window_changed();

// Presenting (present.cpp).
bool choose_presenter();
void drop_presenter();
bool make_renderer();

// Pacing (pacing.cpp).
std::int64_t monotonic_ns();
// Chooses the pacing for the display the window is on now, and sets the renderer's vsync to it.
void choose_pacing();
// Returns when the present of the frame just drawn may go out.
void hold_present();

// Gamepads (pads.cpp), started beside the keyboard; a machine without SDL's game controllers
// plays on without them.
void start_pads();
void stop_pads();
// A controller event: the pads' state follows it and is handed to the input state at once, so
// a press let go before the next frame is still seen.
void pad_event(const SDL_Event& event, input_events& events);
// Hands the pads' state over as it is, after the foreground changed.
void read_pads_again(input_events& events);
// Once a frame: the first pad's right stick moves the pointer; true when it moved.
bool move_pointer_by_pads(input_events& events);

// The end of the game asked for by SIGTERM or SIGINT (end_signals.cpp).
void catch_end_signals();
bool end_signalled();
// Around a message box: while one is up, the signals end the box's process too.
void message_box_up(bool up);

// The window's icon: the desktop entry's art as a small BMP, compiled in.
extern const unsigned char icon_bmp[];
extern const std::size_t icon_bmp_size;

} // namespace kelmo::sdl_face
