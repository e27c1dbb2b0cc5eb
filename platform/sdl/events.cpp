// The window's events, turned into what the game reads: keys by position, the left button, the
// pointer in picture pixels, gamepads, the foreground coming and going, and the desktop's
// request to end. The keys that switch the window's mode switch it on the way.
#include "platform/backend.h"
#include "platform/key_positions.h"
#include "platform/sdl/face.h"
#include "platform/software/letterbox.h"
#include "platform/software/window_mode.h"

#include <SDL_syswm.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>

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

// Where the pointer is in the window now, asked of the X server: right even when no motion event
// has come since the window moved. SDL's own desktop reading will not do: it keeps an answer
// until XInput tells it of a motion, and it was seen to miss the motions made while another
// window had the keyboard.
std::optional<point> pointer_now() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl_face::the_face().window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &root_x, &root_y,
                      &x, &y, &buttons) == 0) {
        // On another screen of the display.
        return std::nullopt;
    }
    return window_to_picture(x, y);
}

// The system pointer goes where a pad put the game's, so that mouse and pad go on from the same
// place.
void follow_pointer(point at) {
    sdl_face::face_state& face = sdl_face::the_face();
    if (face.window == nullptr || !face.window_shown) {
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(face.window, &width, &height);
    const point to = window_point(fit_picture(width, height), at);
    face.pointer_warped_to = SDL_Point{to.x, to.y};
    SDL_WarpMouseInWindow(face.window, to.x, to.y);
}

// X numbers a key by the kernel's input code plus 8; the kernel's codes are the set-1 codes
// themselves up to F12, and these for the E0-prefixed keys.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 18> extended_input_codes{{
    {96, 0x9C},
    {97, 0x9D},
    {98, 0xB5},
    {99, 0xB7},
    {100, 0xB8},
    {102, 0xC7},
    {103, 0xC8},
    {104, 0xC9},
    {105, 0xCB},
    {106, 0xCD},
    {107, 0xCF},
    {108, 0xD0},
    {109, 0xD1},
    {110, 0xD2},
    {111, 0xD3},
    {125, 0xDB},
    {126, 0xDC},
    {127, 0xDD},
}};

// The keys held now, asked of the X server: SDL forgets them on losing the focus and tells of
// them again only when their repeats come in, as if they had just been pressed.
std::bitset<256> keys_held_now() {
    std::bitset<256> held;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl_face::the_face().window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return held;
    }
    char keys[32] = {};
    XQueryKeymap(info.info.x11.display, keys);
    for (int x_code = 9; x_code < 256; ++x_code) {
        if ((keys[x_code / 8] & (1 << (x_code % 8))) == 0) {
            continue;
        }
        const int input_code = x_code - 8;
        if (input_code <= 88) {
            held.set(static_cast<std::size_t>(input_code));
        }
        for (const auto& [input, set1] : extended_input_codes) {
            if (input == input_code) {
                held.set(set1);
            }
        }
    }
    return held;
}

void window_event(const SDL_WindowEvent& event, input_events& events) {
    sdl_face::face_state& face = sdl_face::the_face();
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        events.switch_foreground(false);
        sdl_face::read_pads_again(events);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        events.switch_foreground(true);
        events.keys_held_over = keys_held_now();
        sdl_face::read_pads_again(events);
        face.present_whole = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        face.window_at = {event.data1, event.data2};
        sdl_face::window_changed();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        sdl_face::window_changed();
        face.present_whole = true;
        break;
    case SDL_WINDOWEVENT_SHOWN:
        face.pointer_stale = true;
        face.present_whole = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        // Without a compositor a window that was covered has lost what it showed.
        face.present_whole = true;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        // Another monitor, perhaps another refresh rate.
        sdl_face::choose_pacing();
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
                const int key = set1_of[event.key.keysym.scancode];
                events.key(key, event.type == SDL_KEYDOWN);
                if (event.type == SDL_KEYDOWN &&
                    switches_window_mode(key, (event.key.keysym.mod & KMOD_ALT) != 0,
                                         event.key.repeat != 0)) {
                    sdl_face::toggle_window_mode();
                }
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                events.button(event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_MOUSEMOTION:
            // Relative to where the window was when the pointer moved; if it has moved since, the
            // reading below wins.
            if (!face.pointer_warped_to || face.pointer_warped_to->x != event.motion.x ||
                face.pointer_warped_to->y != event.motion.y) {
                events.pointer = window_to_picture(event.motion.x, event.motion.y);
            }
            face.pointer_warped_to.reset();
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            sdl_face::pad_event(event, events);
            break;
        case SDL_WINDOWEVENT:
            window_event(event.window, events);
            break;
        case SDL_RENDER_TARGETS_RESET:
            face.present_whole = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The GPU driver dropped our renderer and texture: make them anew, or fall back to
            // the window surface.
            if (face.renderer != nullptr) {
                sdl_face::drop_presenter();
                if (!sdl_face::make_renderer()) {
                    SDL_GetWindowSurface(face.window);
                }
                sdl_face::choose_pacing();
            }
            break;
        default:
            // SDL_QUIT and window close requests included: the game ends only by its own test.
            break;
        }
    }
    if (sdl_face::move_pointer_by_pads(events)) {
        follow_pointer(events.pointer);
    }
    if (face.pointer_stale && face.window_shown) {
        // Elsewhere (Wayland) a window does not move under a pointer that stands still.
        if (const auto now = pointer_now()) {
            events.pointer = *now;
        }
        face.pointer_stale = false;
    }
    if (sdl_face::end_signalled()) {
        events.end_requested = true;
    }
}

} // namespace backend

} // namespace kelmo
