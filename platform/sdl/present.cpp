// Showing a finished page in the window: through an accelerated renderer where there is a GPU,
// else straight into the window's framebuffer. The picture is letterboxed to the window, and
// only what changed is sent.
#include "platform/backend.h"
#include "platform/sdl/face.h"
#include "platform/software/letterbox.h"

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

SDL_Rect to_sdl(const pixel_rect& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Between whole factors the renderer first makes the page k times larger, k the next whole
// factor up, with sharp pixels, and smooths that down to the window; at a whole factor, and
// below the page's own size, it draws the page straight.
void choose_prescale(const letterbox& box) {
    face_state& face = the_face();
    if (face.prescaled != nullptr) {
        SDL_DestroyTexture(face.prescaled);
        face.prescaled = nullptr;
    }
    face.prescale_factor = 0;
    const bool whole = box.width % screen_width == 0 && box.height % screen_height == 0;
    SDL_RendererInfo info{};
    if (!whole && box.width > screen_width && SDL_GetRendererInfo(face.renderer, &info) == 0 &&
        (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0) {
        const int k = box.width / screen_width + 1;
        const bool fits =
            (info.max_texture_width == 0 || k * screen_width <= info.max_texture_width) &&
            (info.max_texture_height == 0 || k * screen_height <= info.max_texture_height);
        if (fits) {
            face.prescaled =
                SDL_CreateTexture(face.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                  k * screen_width, k * screen_height);
        }
        if (face.prescaled != nullptr) {
            face.prescale_factor = k;
            SDL_SetTextureScaleMode(face.prescaled, SDL_ScaleModeLinear);
        }
    }
    SDL_SetTextureScaleMode(face.texture, whole || face.prescaled != nullptr ? SDL_ScaleModeNearest
                                                                             : SDL_ScaleModeLinear);
}

bool present_with_renderer(const std::uint32_t* page, std::span<const pixel_rect> damage) {
    face_state& face = the_face();
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(face.renderer, &width, &height);
    const letterbox box = fit_picture(width, height);
    if (width != face.output_width || height != face.output_height) {
        face.output_width = width;
        face.output_height = height;
        choose_prescale(box);
        face.present_whole = true;
    }
    damage = damage_to_send(damage, face.present_whole);
    if (damage.empty()) {
        return true; // the window still shows this page
    }
    for (const pixel_rect& r : damage) {
        const SDL_Rect part = to_sdl(r);
        if (SDL_UpdateTexture(face.texture, &part,
                              page + std::ptrdiff_t(r.top) * screen_width + r.left,
                              screen_width * 4) != 0) {
            return false;
        }
    }
    SDL_Texture* shown = face.texture;
    if (face.prescaled != nullptr) {
        const int k = face.prescale_factor;
        SDL_SetRenderTarget(face.renderer, face.prescaled);
        for (const pixel_rect& r : damage) {
            const SDL_Rect from = to_sdl(r);
            const SDL_Rect to{from.x * k, from.y * k, from.w * k, from.h * k};
            SDL_RenderCopy(face.renderer, face.texture, &from, &to);
        }
        SDL_SetRenderTarget(face.renderer, nullptr);
        shown = face.prescaled;
    }
    // The back buffer of a swap chain holds nothing certain, so the whole window is drawn: on
    // the GPU that costs next to nothing.
    SDL_SetRenderDrawColor(face.renderer, 0, 0, 0, 255);
    SDL_RenderClear(face.renderer);
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(face.renderer, shown, nullptr, &target);
    hold_present();
    SDL_RenderPresent(face.renderer);
    face.presented_with_vsync = face.vsync_trusted;
    face.present_whole = false;
    return true;
}

// The surface's size is the window's; a new one means a new scale and a whole present.
bool fit_surface(SDL_Surface* target) {
    face_state& face = the_face();
    if (target->w == face.scale.window_width && target->h == face.scale.window_height) {
        return true;
    }
    face.scale = prepare_scale(target->w, target->h);
    face.present_whole = true;
    if (face.staging != nullptr) {
        SDL_FreeSurface(face.staging);
        face.staging = nullptr;
    }
    const bool ours = target->format->format == SDL_PIXELFORMAT_RGB888;
    if (!ours) {
        face.staging =
            SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_RGB888);
        if (face.staging == nullptr) {
            face.scale = {};
            return false;
        }
    }
    face.update_rects.reserve(64);
    return true;
}

bool present_with_surface(const std::uint32_t* page, std::span<const pixel_rect> damage) {
    face_state& face = the_face();
    // Asked anew each frame: SDL remakes the surface after the window changed size.
    SDL_Surface* target = SDL_GetWindowSurface(face.window);
    if (target == nullptr || !fit_surface(target)) {
        return false;
    }
    const bool whole = face.present_whole;
    if (!whole && damage.empty()) {
        return true; // the window still shows this page
    }
    SDL_Surface* drawn = face.staging != nullptr ? face.staging : target;
    if (SDL_MUSTLOCK(drawn) && SDL_LockSurface(drawn) != 0) {
        return false;
    }
    auto* pixels = static_cast<std::uint32_t*>(drawn->pixels);
    const std::ptrdiff_t pitch = drawn->pitch / 4;
    const std::span<const pixel_rect> written =
        scale_page(face.scale, page, damage, whole, pixels, pitch);
    if (SDL_MUSTLOCK(drawn)) {
        SDL_UnlockSurface(drawn);
    }
    face.update_rects.clear();
    for (const pixel_rect& r : written) {
        face.update_rects.push_back(to_sdl(r));
    }
    if (face.staging != nullptr) {
        // SDL converts to the window's pixels, only where the page changed.
        if (whole) {
            SDL_BlitSurface(face.staging, nullptr, target, nullptr);
        } else {
            for (SDL_Rect& r : face.update_rects) {
                SDL_Rect at = r;
                SDL_BlitSurface(face.staging, &r, target, &at);
            }
        }
    }
    face.present_whole = false;
    hold_present();
    if (whole) {
        return SDL_UpdateWindowSurface(face.window) == 0;
    }
    return SDL_UpdateWindowSurfaceRects(face.window, face.update_rects.data(),
                                        static_cast<int>(face.update_rects.size())) == 0;
}

} // namespace

void drop_presenter() {
    face_state& face = the_face();
    if (face.prescaled != nullptr) {
        SDL_DestroyTexture(face.prescaled);
        face.prescaled = nullptr;
    }
    face.prescale_factor = 0;
    face.output_width = 0;
    face.output_height = 0;
    if (face.staging != nullptr) {
        SDL_FreeSurface(face.staging);
        face.staging = nullptr;
    }
    face.scale = {};
    face.present_whole = true;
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

void present(const std::uint32_t* page, std::span<const pixel_rect> damage) {
    sdl_face::face_state& face = sdl_face::the_face();
    // Set when a present goes out; a frame that sends nothing is paced by the clock.
    face.presented_with_vsync = false;
    if (face.renderer != nullptr) {
        sdl_face::present_with_renderer(page, damage);
    } else {
        sdl_face::present_with_surface(page, damage);
    }
}

} // namespace backend

} // namespace kelmo
