// The window's events, turned into what the game reads: keys by position, the left button, the
// pointer in picture pixels, and the foreground coming and going.
#include "platform/backend.h"
#include "platform/key_positions.h"
#include "platform/sdl/face.h"
#include "platform/sdl/letterbox.h"

#include <array>
#include <cstdint>

namespace kelmo {

namespace {

// SDL numbers keys by their USB usage, the game by set-1 scan codes: the shared table of key
// positions has both.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> make_set1_table() {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> table{};
    for (const key_position& key : key_positions) {
        table[key.usb] = key.set1;
    }
    return table;
}

constexpr auto set1_of = make_set1_table();

// A window pixel in picture pixels, by the letterbox the picture is shown in. Points on the
// black bars come out beyond the picture's edges, as they are.
point window_to_picture(int x, int y) {
    int width = screen_width, height = screen_height;
    if (SDL_Window* window = sdl_face::the_face().window) {
        SDL_GetWindowSize(window, &width, &height);
    }
    return picture_point(fit_picture(width, height), x, y);
}

// From the desktop's pointer, which is right even when no motion event has come since the
// window moved.
point pointer_from_desktop() {
    int x = 0, y = 0, window_x = 0, window_y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(sdl_face::the_face().window, &window_x, &window_y);
    return window_to_picture(x - window_x, y - window_y);
}

void window_event(const SDL_WindowEvent& event, input_events& events) {
    sdl_face::face_state& face = sdl_face::the_face();
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        events.foreground = false;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        events.foreground = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
        face.pointer_stale = true;
        break;
    default:
        break;
    }
}

} // namespace

namespace backend {

void pump_events(input_events& events) {
    sdl_face::face_state& face = sdl_face::the_face();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.keysym.scancode < SDL_NUM_SCANCODES) {
                events.key(set1_of[event.key.keysym.scancode], event.type == SDL_KEYDOWN);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                events.left_button = event.type == SDL_MOUSEBUTTONDOWN;
            }
            break;
        case SDL_MOUSEMOTION:
            events.pointer = window_to_picture(event.motion.x, event.motion.y);
            face.pointer_stale = false;
            break;
        case SDL_WINDOWEVENT:
            window_event(event.window, events);
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The GPU driver dropped our renderer and texture: make them anew, or fall back to
            // the window surface.
            if (face.renderer != nullptr) {
                sdl_face::drop_presenter();
                if (!sdl_face::make_renderer()) {
                    SDL_GetWindowSurface(face.window);
                }
            }
            break;
        default:
            // SDL_QUIT and window close requests included: the game ends only by its own test.
            break;
        }
    }
    if (face.pointer_stale && face.window_shown) {
        events.pointer = pointer_from_desktop();
        face.pointer_stale = false;
    }
}

} // namespace backend

} // namespace kelmo
