// The SDL face's facilities and window: full-screen, or a window of any size when the player
// asks for one (F11, Alt+Enter), the picture letterboxed inside either.
#include "platform/backend.h"
#include "platform/sdl/face.h"
#include "platform/software/window_mode.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kelmo {

namespace sdl_face {

namespace {

face_state face;

// The player learns which facility kept the game from starting, once per facility; the box
// itself stays as it is.
void say_why(const char* what) {
    std::fprintf(stderr, "kelmo: cannot start: %s (%s)\n", what, SDL_GetError());
}

// With no X or Wayland display SDL quietly falls back to drivers that show nothing; they count
// only when the player asked for them by name.
bool real_video_driver() {
    const std::string_view driver =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool headless_driver = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    return !driver.empty() && !(headless_driver && (asked == nullptr || driver != asked));
}

// Display, keyboard, mouse and the movie facility all stand on SDL's video; `missing` says what
// the player lacks when it cannot start.
bool start_video(const char* missing) {
    if (!start_subsystem(SDL_INIT_VIDEO)) {
        say_why(missing);
        return false;
    }
    if (!real_video_driver()) {
        SDL_SetError("no X11 or Wayland display");
        say_why(missing);
        stop_subsystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void set_icon(SDL_Window* window) {
    SDL_RWops* bytes = SDL_RWFromConstMem(icon_bmp, static_cast<int>(icon_bmp_size));
    if (SDL_Surface* icon = SDL_LoadBMP_RW(bytes, 1)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

bool start_display() {
    if (!start_video("no display")) {
        return false;
    }
    face.window = SDL_CreateWindow("", 0, 0, screen_width, screen_height,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (face.window == nullptr) {
        say_why("no window");
        stop_subsystem(SDL_INIT_VIDEO);
        return false;
    }
    set_icon(face.window);
    return true;
}

bool start_sound() {
    if (!start_subsystem(SDL_INIT_AUDIO)) {
        say_why("no audio output device");
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    // No callback and nothing queued: the device is held, paused, and stays silent.
    SDL_AudioSpec obtained{};
    face.speaker = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (face.speaker == 0) {
        say_why("no audio output device");
        stop_subsystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

SDL_Rect display_bounds() {
    const int index = SDL_GetWindowDisplayIndex(face.window);
    SDL_Rect bounds{0, 0, screen_width, screen_height};
    SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds);
    return bounds;
}

bool enter_full_screen() {
    const SDL_Rect bounds = display_bounds();
    // Without a window manager nobody honours the full-screen request, so cover the display
    // ourselves as well.
    SDL_SetWindowPosition(face.window, bounds.x, bounds.y);
    SDL_SetWindowSize(face.window, bounds.w, bounds.h);
    SDL_GetWindowPosition(face.window, &face.window_at.x, &face.window_at.y);
    face.full_screen_seen = false;
    face.pointer_stale = true;
    return SDL_SetWindowFullscreen(face.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

// In the middle of the display the window is on.
void enter_window() {
    const SDL_Rect bounds = display_bounds();
    SDL_SetWindowFullscreen(face.window, 0);
    const letterbox inside = window_inside(bounds.w, bounds.h);
    SDL_SetWindowSize(face.window, inside.width, inside.height);
    SDL_SetWindowPosition(face.window, centred(bounds.x, bounds.w, inside.width),
                          centred(bounds.y, bounds.h, inside.height));
    SDL_GetWindowPosition(face.window, &face.window_at.x, &face.window_at.y);
    face.pointer_stale = true;
}

} // namespace

face_state& the_face() {
    return face;
}

bool start_subsystem(unsigned flags) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    catch_end_signals();
    return SDL_InitSubSystem(flags) == 0;
}

void stop_subsystem(unsigned flags) {
    SDL_QuitSubSystem(flags);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit();
    }
}

void toggle_window_mode() {
    face.windowed = !face.windowed;
    face.present_whole = true;
    if (face.windowed) {
        enter_window();
    } else {
        enter_full_screen();
    }
    choose_pacing();
}

void window_changed() {
    face.pointer_stale = true;
    face.present_whole = true;
    if (face.windowed || !face.window_shown) {
        return;
    }
    const SDL_Rect bounds = display_bounds();
    int width = 0, height = 0;
    SDL_GetWindowSize(face.window, &width, &height);
    const SDL_Point at = face.window_at;
    const bool covers = at.x <= bounds.x && at.y <= bounds.y &&
                        at.x + width >= bounds.x + bounds.w && at.y + height >= bounds.y + bounds.h;
    if (covers) {
        face.full_screen_seen = true;
    } else if (face.full_screen_seen) {
        // The window manager took full-screen away (its own key, wmctrl): then it is a window,
        // and the picture shows whole in it.
        face.windowed = true;
        enter_window();
        choose_pacing();
    }
}

} // namespace sdl_face

namespace backend {

using sdl_face::the_face;

bool start_facility(facility which) {
    switch (which) {
    case facility::display:
        return sdl_face::start_display();
    case facility::sound:
        return sdl_face::start_sound();
    case facility::keyboard:
        if (!sdl_face::start_video("no keyboard")) {
            return false;
        }
        sdl_face::start_pads();
        return true;
    case facility::mouse:
        return sdl_face::start_video("no mouse");
    case facility::movie:
        // Nothing is ever played: the facility needs only what the display needs.
        return sdl_face::start_video("no movie playback");
    }
    return false;
}

void stop_facility(facility which) {
    auto& face = the_face();
    switch (which) {
    case facility::display:
        if (face.window != nullptr) {
            SDL_DestroyWindow(face.window);
        }
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
        // The last facility given back: nothing of this run may reach the next.
        face = sdl_face::face_state{};
        break;
    case facility::sound:
        SDL_CloseAudioDevice(face.speaker);
        face.speaker = 0;
        sdl_face::stop_subsystem(SDL_INIT_AUDIO);
        break;
    case facility::keyboard:
        sdl_face::stop_pads();
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
        break;
    case facility::mouse:
    case facility::movie:
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
        break;
    }
}

bool open_window(std::string_view title) {
    auto& face = the_face();
    if (sdl_face::end_signalled()) {
        // Ended while the welcome box was up: start-up runs on to the normal shutdown, with
        // nothing shown on the way.
        return true;
    }
    SDL_SetWindowTitle(face.window, std::string(title).c_str());
    SDL_ShowCursor(SDL_DISABLE);
    face.windowed = false;
    if (!sdl_face::enter_full_screen() || !sdl_face::choose_presenter()) {
        sdl_face::drop_presenter();
        SDL_SetWindowFullscreen(face.window, 0);
        SDL_ShowCursor(SDL_ENABLE);
        SDL_HideWindow(face.window);
        return false;
    }
    SDL_ShowWindow(face.window);
    SDL_RaiseWindow(face.window);
    face.window_shown = true;
    face.pointer_stale = true;
    face.present_whole = true;
    sdl_face::choose_pacing();
    return true;
}

void close_window() {
    auto& face = the_face();
    sdl_face::drop_presenter();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_HideWindow(face.window);
    face.window_shown = false;
}

void take_window_back() {
    auto& face = the_face();
    // The mode the player chose, full-screen or a window.
    if (!face.windowed) {
        SDL_SetWindowFullscreen(face.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ShowWindow(face.window);
    SDL_ShowCursor(SDL_DISABLE);
    face.pointer_stale = true;
    face.present_whole = true;
    sdl_face::choose_pacing();
}

} // namespace backend

} // namespace kelmo
