// The SDL face's facilities and window.
#include "platform/backend.h"
#include "platform/sdl/face.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kelmo {

namespace sdl_face {

namespace {

face_state face;

} // namespace

// The player learns which facility kept the game from starting; the box itself stays as it is.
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

bool start_display() {
    if (!start_subsystem(SDL_INIT_VIDEO)) {
        say_why("no display");
        return false;
    }
    if (!real_video_driver()) {
        SDL_SetError("no X11 or Wayland display");
        say_why("no display");
        stop_subsystem(SDL_INIT_VIDEO);
        return false;
    }
    face.window = SDL_CreateWindow("", 0, 0, screen_width, screen_height, SDL_WINDOW_HIDDEN);
    if (face.window == nullptr) {
        say_why("no window");
        stop_subsystem(SDL_INIT_VIDEO);
        return false;
    }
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

face_state& the_face() {
    return face;
}

bool start_subsystem(unsigned flags) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags) == 0;
}

void stop_subsystem(unsigned flags) {
    SDL_QuitSubSystem(flags);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
        SDL_Quit();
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
    case facility::mouse:
    case facility::movie:
        // Keyboard and mouse come with SDL's video; the movie facility needs only the display.
        if (!sdl_face::start_subsystem(SDL_INIT_VIDEO)) {
            sdl_face::say_why(which == facility::movie ? "no movie playback" : "no input devices");
            return false;
        }
        return true;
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
    case facility::mouse:
    case facility::movie:
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
        break;
    }
}

bool open_window(std::string_view title) {
    auto& face = the_face();
    SDL_SetWindowTitle(face.window, std::string(title).c_str());
    SDL_ShowCursor(SDL_DISABLE);
    // Without a window manager nobody honours the fullscreen request, so cover the screen
    // ourselves as well.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        SDL_SetWindowPosition(face.window, bounds.x, bounds.y);
        SDL_SetWindowSize(face.window, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(face.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0 ||
        !sdl_face::choose_presenter()) {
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
    sdl_face::read_refresh_rate();
    face.next_frame_ns = sdl_face::monotonic_ns();
    face.last_flip_ns = face.next_frame_ns;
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
    SDL_SetWindowFullscreen(face.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(face.window);
    SDL_ShowCursor(SDL_DISABLE);
    face.pointer_stale = true;
    face.present_whole = true;
    sdl_face::read_refresh_rate();
}

} // namespace backend

} // namespace kelmo
