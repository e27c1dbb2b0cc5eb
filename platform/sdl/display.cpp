#include "platform/display.h"

#include "platform/sdl/face.h"
#include "platform/sdl/letterbox.h"
#include "platform/software/files.h"

#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
constexpr int refresh_when_unknown = 60;

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * nanoseconds_per_second + now.tv_nsec;
}

// An absolute deadline on the monotonic clock: the kernel's high-resolution timer wakes us
// within tens of microseconds, so there is no need to spin for the last stretch.
void sleep_until_ns(std::int64_t deadline) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / nanoseconds_per_second);
    until.tv_nsec = static_cast<long>(deadline % nanoseconds_per_second);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

bool is_off(const char* hint) {
    const std::string_view value = hint;
    return value == "0" || value == "false" || value == "FALSE";
}

// Mesa's software rasterisers turn every GL present into CPU work far dearer than handing the
// X server our pixels, so a renderer counts only when a real GPU is behind it.
bool gpu_present() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (probe == nullptr) {
        return false;
    }
    bool gpu = false;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context != nullptr) {
        using get_string_fn = const unsigned char* (*)(unsigned int);
        constexpr unsigned int gl_renderer = 0x1F01;
        auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = get_string != nullptr ? get_string(gl_renderer) : nullptr;
        if (name != nullptr) {
            const std::string_view renderer = reinterpret_cast<const char*>(name);
            gpu = renderer.find("llvmpipe") == std::string_view::npos &&
                  renderer.find("softpipe") == std::string_view::npos &&
                  renderer.find("Software") == std::string_view::npos &&
                  renderer.find("swrast") == std::string_view::npos;
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return gpu;
}

struct display_face {
    software_display display;
    bool video_started = false;
    SDL_Window* window = nullptr;
    bool opened = false;
    // Back in the foreground, but not yet taken back by flip_screen.
    bool lost = false;
    std::optional<std::filesystem::path> skins;

    // With a GPU: a streaming texture that the renderer scales. Without: the window surface.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool vsync_trusted = false;
    int early_presents = 0;

    std::int64_t frame_ns = nanoseconds_per_second / refresh_when_unknown;
    std::int64_t next_frame_ns = 0;
    std::int64_t last_flip_ns = 0;
};

display_face face;

void read_refresh_rate() {
    SDL_DisplayMode mode{};
    const int index = face.window != nullptr ? SDL_GetWindowDisplayIndex(face.window) : 0;
    int hz = refresh_when_unknown;
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    face.frame_ns = nanoseconds_per_second / hz;
}

void drop_presenter() {
    if (face.texture != nullptr) {
        SDL_DestroyTexture(face.texture);
        face.texture = nullptr;
    }
    if (face.renderer != nullptr) {
        SDL_DestroyRenderer(face.renderer);
        face.renderer = nullptr;
    }
    face.vsync_trusted = false;
}

bool make_renderer() {
    face.renderer =
        SDL_CreateRenderer(face.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (face.renderer == nullptr) {
        return false;
    }
    face.texture = SDL_CreateTexture(face.renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
    if (face.texture == nullptr) {
        drop_presenter();
        return false;
    }
    SDL_RendererInfo info{};
    face.vsync_trusted =
        SDL_GetRendererInfo(face.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    face.early_presents = 0;
    return true;
}

bool choose_presenter() {
    // A choice the player made in SDL_FRAMEBUFFER_ACCELERATION wins over our probe.
    const char* chosen = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    const bool want_renderer = chosen != nullptr ? !is_off(chosen) : gpu_present();
    if (want_renderer && make_renderer()) {
        return true;
    }
    if (chosen == nullptr) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    return SDL_GetWindowSurface(face.window) != nullptr;
}

bool present_with_renderer(const std::uint32_t* picture) {
    if (SDL_UpdateTexture(face.texture, nullptr, picture, screen_width * 4) != 0) {
        return false;
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(face.renderer, &width, &height);
    const letterbox box = fit_picture(width, height);
    // Whole scales stay pixel-sharp; in between, smoothing hides the uneven pixel widths.
    const bool whole = box.scale_num % box.scale_den == 0;
    SDL_SetTextureScaleMode(face.texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(face.renderer, 0, 0, 0, 255);
    SDL_RenderClear(face.renderer);
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(face.renderer, face.texture, nullptr, &target);
    SDL_RenderPresent(face.renderer);
    return true;
}

void fill_bars(SDL_Surface* surface, const letterbox& box) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bars[4] = {
        {0, 0, surface->w, box.y},
        {0, box.y + box.height, surface->w, surface->h - box.y - box.height},
        {0, box.y, box.x, box.height},
        {box.x + box.width, box.y, surface->w - box.x - box.width, box.height},
    };
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_FillRect(surface, &bar, black);
        }
    }
}

bool present_with_surface(const std::uint32_t* picture) {
    // Asked anew each frame: SDL remakes the surface after the window changed size.
    SDL_Surface* target = SDL_GetWindowSurface(face.window);
    if (target == nullptr) {
        return false;
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(picture), screen_width, screen_height, 32, screen_width * 4,
        SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) {
        return false;
    }
    const letterbox box = fit_picture(target->w, target->h);
    SDL_Rect place{box.x, box.y, box.width, box.height};
    if (box.width == screen_width && box.height == screen_height) {
        SDL_BlitSurface(source, nullptr, target, &place);
    } else {
        fill_bars(target, box);
        SDL_BlitScaled(source, nullptr, target, &place);
    }
    SDL_FreeSurface(source);
    return SDL_UpdateWindowSurface(face.window) == 0;
}

// One frame per display refresh. A present that waited for the refresh paces by itself; when
// it does not (no vsync, or vsync that returns at once), we sleep to the next frame's deadline.
void pace(bool presented_with_vsync) {
    const std::int64_t now = monotonic_ns();
    if (presented_with_vsync) {
        face.early_presents =
            now - face.last_flip_ns < face.frame_ns * 3 / 4 ? face.early_presents + 1 : 0;
        if (face.early_presents >= 3) {
            face.vsync_trusted = false;
        }
        face.next_frame_ns = now;
        face.last_flip_ns = now;
        return;
    }
    face.next_frame_ns += face.frame_ns;
    if (face.next_frame_ns < now - face.frame_ns) {
        // Far behind (a slow frame, a pause): start afresh instead of rushing to catch up.
        face.next_frame_ns = now;
    } else if (face.next_frame_ns > now) {
        sleep_until_ns(face.next_frame_ns);
    }
    face.last_flip_ns = monotonic_ns();
}

void go_inactive() {
    face.display.active = false;
    face.lost = false;
    sdl_face::note_left_button(false);
}

void handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                sdl_face::note_left_button(event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                go_inactive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                face.lost = face.opened && !face.display.active;
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The GPU driver dropped our renderer and texture: make them anew, or fall back to
            // the window surface.
            if (face.renderer != nullptr) {
                drop_presenter();
                if (!make_renderer()) {
                    SDL_GetWindowSurface(face.window);
                }
            }
            break;
        default:
            // SDL_QUIT and window close requests included: the game ends only by its own test.
            break;
        }
    }
}

void take_display_back() {
    SDL_SetWindowFullscreen(face.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(face.window);
    SDL_ShowCursor(SDL_DISABLE);
    read_refresh_rate();
    face.lost = false;
    face.display.active = true;
}

} // namespace

namespace sdl_face {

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

software_display& pages() {
    return face.display;
}

point window_to_picture(int x, int y) {
    int width = screen_width, height = screen_height;
    if (face.window != nullptr) {
        SDL_GetWindowSize(face.window, &width, &height);
    }
    return picture_point(fit_picture(width, height), x, y);
}

} // namespace sdl_face

bool init_display() {
    if (face.video_started) {
        return true;
    }
    if (!sdl_face::start_subsystem(SDL_INIT_VIDEO)) {
        return false;
    }
    // With no X or Wayland display SDL quietly falls back to drivers that show nothing; they
    // count only when the player asked for them by name.
    const std::string_view driver =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool headless_driver = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    if (driver.empty() || (headless_driver && (asked == nullptr || driver != asked))) {
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
        return false;
    }
    face.window = SDL_CreateWindow("", 0, 0, screen_width, screen_height, SDL_WINDOW_HIDDEN);
    if (face.window == nullptr) {
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
        return false;
    }
    face.video_started = true;
    return true;
}

bool open_screen(int width, int height, int depth, std::string_view title) {
    (void)depth; // the pages are 32-bit whatever the desktop runs at
    if (!face.video_started || face.opened || width != screen_width || height != screen_height) {
        return false;
    }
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
        !choose_presenter()) {
        drop_presenter();
        SDL_SetWindowFullscreen(face.window, 0);
        SDL_ShowCursor(SDL_ENABLE);
        SDL_HideWindow(face.window);
        return false;
    }
    open_pages(face.display);
    load_glyphs_from(face.display, find_glyph_atlas());
    face.opened = true;
    face.lost = false;
    SDL_ShowWindow(face.window);
    SDL_RaiseWindow(face.window);
    read_refresh_rate();
    face.next_frame_ns = monotonic_ns();
    face.last_flip_ns = face.next_frame_ns;
    return true;
}

void load_sprite(sprite_id slot, std::string_view file) {
    if (!face.skins) {
        face.skins = find_skins_folder();
    }
    load_sprite_from(face.display, slot, *face.skins, file);
}

void set_key_colour(sprite_id slot, rgb colour) {
    set_sprite_key(face.display, slot, colour);
}

void draw_sprite(sprite_id slot, std::int32_t x, std::int32_t y) {
    queue_sprite(face.display, slot, x, y, false);
}

void draw_sprite_keyed(sprite_id slot, std::int32_t x, std::int32_t y) {
    queue_sprite(face.display, slot, x, y, true);
}

bool sprites_overlap(sprite_id s1, std::int32_t x1, std::int32_t y1, sprite_id s2, std::int32_t x2,
                     std::int32_t y2) {
    return overlap(face.display, s1, x1, y1, s2, x2, y2);
}

picture_size sprite_size(sprite_id slot) {
    return size_of(face.display, slot);
}

void flip_screen() {
    handle_events();
    if (!face.opened) {
        return;
    }
    if (face.lost) {
        // This frame was drawn while we were away; the next one is drawn whole.
        take_display_back();
        pace(false);
        return;
    }
    if (!face.display.active) {
        pace(false);
        return;
    }
    exchange_pages(face.display);
    const std::uint32_t* picture = visible_page(face.display);
    const bool vsync = face.renderer != nullptr && face.vsync_trusted;
    if (face.renderer != nullptr) {
        present_with_renderer(picture);
    } else {
        present_with_surface(picture);
    }
    pace(vsync);
}

void release_display() {
    drop_presenter();
    free_sprites(face.display);
    face.display.active = false;
    if (face.window != nullptr) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(face.window);
        face.window = nullptr;
    }
    if (face.video_started) {
        sdl_face::stop_subsystem(SDL_INIT_VIDEO);
    }
    face = display_face{};
}

} // namespace kelmo
