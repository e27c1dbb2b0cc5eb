// Counts the presents of a running kelmo, for the frame-rate measurements: loaded with
// LD_PRELOAD, it wraps SDL's two present calls and bumps a counter in the shared file named by
// KELMO_PRESENT_COUNTER (eight bytes, zero at first), so counting costs the game no system call.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<std::uint64_t>* counter() {
    static std::atomic<std::uint64_t>* shared = [] {
        const char* path = std::getenv("KELMO_PRESENT_COUNTER");
        int fd = path != nullptr ? open(path, O_RDWR) : -1;
        void* map =
            fd >= 0 ? mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        return map == MAP_FAILED ? nullptr : static_cast<std::atomic<std::uint64_t>*>(map);
    }();
    return shared;
}
void count() {
    if (auto* c = counter()) {
        c->fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace

extern "C" int SDL_UpdateWindowSurface(void* window) {
    static auto real =
        reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    count();
    return real(window);
}

extern "C" void SDL_RenderPresent(void* renderer) {
    static auto real = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    count();
    real(renderer);
}
