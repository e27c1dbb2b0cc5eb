// Counts the presents and the frames of a running kelmo, for the frame-rate measurements: loaded
// with LD_PRELOAD, it wraps SDL's present calls and bumps a counter in the shared file named by
// KELMO_PRESENT_COUNTER, and counts each pass of the game's event pump (the SDL_PollEvent that
// finds no more events, once a frame) in the file named by KELMO_FRAME_COUNTER. Each file holds
// eight bytes, zero at first; either may be left out. Counting costs the game no system call.
// A frame that changed nothing on the screen presents nothing, so frames are what keep time.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<std::uint64_t>* shared_counter(const char* variable) {
    const char* path = std::getenv(variable);
    int fd = path != nullptr ? open(path, O_RDWR) : -1;
    void* map = fd >= 0 ? mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    return map == MAP_FAILED ? nullptr : static_cast<std::atomic<std::uint64_t>*>(map);
}

void count(std::atomic<std::uint64_t>* counter) {
    if (counter != nullptr) {
        counter->fetch_add(1, std::memory_order_relaxed);
    }
}

void count_present() {
    static std::atomic<std::uint64_t>* const presents = shared_counter("KELMO_PRESENT_COUNTER");
    count(presents);
}

void count_frame() {
    static std::atomic<std::uint64_t>* const frames = shared_counter("KELMO_FRAME_COUNTER");
    count(frames);
}
} // namespace

extern "C" int SDL_UpdateWindowSurface(void* window) {
    static auto real =
        reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    count_present();
    return real(window);
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count_of) {
    static auto real = reinterpret_cast<int (*)(void*, const void*, int)>(
        dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
    count_present();
    return real(window, rects, count_of);
}

extern "C" void SDL_RenderPresent(void* renderer) {
    static auto real = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    count_present();
    real(renderer);
}

extern "C" int SDL_PollEvent(void* event) {
    static auto real = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    const int got = real(event);
    if (got == 0) {
        count_frame();
    }
    return got;
}
