// The window's events, turned into what the game reads: keys by position, the left button, the
// pointer in picture pixels, the foreground coming and going, and the desktop's request to end.
// F11 and Alt+Enter switch the window's mode on the way.
#include "platform/backend.h"
#include "platform/sdl/face.h"
#include "platform/sdl/letterbox.h"

#include <SDL_syswm.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace kelmo {

namespace {

// SDL numbers keys by their USB usage; the game by the PC keyboard's set-1 scan codes
// (128 added for the E0-prefixed ones). Both name positions, so no layout is involved.
constexpr std::pair<SDL_Scancode, std::uint8_t> set1_codes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> make_set1_table() {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> table{};
    for (const auto& [sdl, set1] : set1_codes) {
        table[sdl] = set1;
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
        face.window_at = {event.data1, event.data2};
        sdl_face::window_changed();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        sdl_face::window_changed();
        break;
    case SDL_WINDOWEVENT_SHOWN:
        face.pointer_stale = true;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        // Another monitor, perhaps another refresh rate.
        sdl_face::choose_pacing();
        break;
    default:
        break;
    }
}

// F11 and Alt+Enter, keys the game never reads, switch between full-screen and a window.
bool asks_for_other_mode(const SDL_KeyboardEvent& key) {
    if (key.repeat != 0) {
        return false;
    }
    const SDL_Scancode code = key.keysym.scancode;
    return code == SDL_SCANCODE_F11 ||
           ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) &&
            (key.keysym.mod & KMOD_ALT) != 0);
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
            if (event.type == SDL_KEYDOWN && asks_for_other_mode(event.key)) {
                sdl_face::toggle_window_mode();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                events.left_button = event.type == SDL_MOUSEBUTTONDOWN;
            }
            break;
        case SDL_MOUSEMOTION:
            // Relative to where the window was when the pointer moved; if it has moved since, the
            // reading below wins.
            events.pointer = window_to_picture(event.motion.x, event.motion.y);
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
                sdl_face::choose_pacing();
            }
            break;
        default:
            // SDL_QUIT and window close requests included: the game ends only by its own test.
            break;
        }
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
