// The SDL face's one state object, shared by its files and reset whole when the display is
// given back. The game never includes this.
#pragma once

#include "platform/software/scaler.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kelmo::sdl_face {

inline constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

struct face_state {
    SDL_Window* window = nullptr;
    bool window_shown = false;
    // The pointer's place must be read from the desktop: at the start, and whenever the window
    // moved or changed size, since SDL's own idea of it is only as new as the last motion event.
    bool pointer_stale = true;

    // With a GPU: a streaming texture that the renderer scales. Without: the window surface.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool vsync_trusted = false;
    int early_presents = 0;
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

    std::int64_t frame_ns = nanoseconds_per_second / 60;
    std::int64_t next_frame_ns = 0;
    std::int64_t last_flip_ns = 0;

    SDL_AudioDeviceID speaker = 0;
};

face_state& the_face();

// Every SDL start-up goes through here, so SDL never installs its own SIGINT/SIGTERM handlers:
// a game that ignores close requests must still end by signal.
bool start_subsystem(unsigned flags);
void stop_subsystem(unsigned flags);

// Presenting (present.cpp).
bool choose_presenter();
void drop_presenter();
bool make_renderer();

// Pacing (pacing.cpp).
std::int64_t monotonic_ns();
void read_refresh_rate();

} // namespace kelmo::sdl_face
