// Showing a finished page in the window: through an accelerated renderer where there is a GPU,
// else straight into the window's framebuffer. The picture is letterboxed to the window.
#include "platform/backend.h"
#include "platform/sdl/face.h"
#include "platform/sdl/letterbox.h"

#include <string_view>

namespace kelmo {

namespace sdl_face {

namespace {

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

bool present_with_renderer(const std::uint32_t* picture) {
    face_state& face = the_face();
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
    face_state& face = the_face();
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

} // namespace

void drop_presenter() {
    face_state& face = the_face();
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
    face_state& face = the_face();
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
    return SDL_GetWindowSurface(the_face().window) != nullptr;
}

} // namespace sdl_face

namespace backend {

void present(const std::uint32_t* page, std::span<const pixel_rect>) {
    sdl_face::face_state& face = sdl_face::the_face();
    face.presented_with_vsync = face.renderer != nullptr && face.vsync_trusted;
    sdl_face::hold_present();
    if (face.renderer != nullptr) {
        sdl_face::present_with_renderer(page);
    } else {
        sdl_face::present_with_surface(page);
    }
}

} // namespace backend

} // namespace kelmo
