// Counts the frames of a running kelmo, for the frame-rate tests and measurements: loaded with
// LD_PRELOAD, it wraps SDL's calls and bumps counters in the shared file named by
// KELMO_FRAME_COUNTER, so counting costs the game no system call. The file's first eight bytes
// (zero at first) count the frames; when it is sixteen bytes long, the next eight count the
// presents, the calls that send pixels to the screen (a frame in which nothing changed sends
// none).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct shared_counters {
    std::atomic<std::uint64_t>* frames = nullptr;
    std::atomic<std::uint64_t>* presents = nullptr;
};

const shared_counters& counters() {
    static const shared_counters shared = [] {
        shared_counters found;
        const char* path = std::getenv("KELMO_FRAME_COUNTER");
        const int fd = path != nullptr ? open(path, O_RDWR) : -1;
        struct stat file {};
        if (fd < 0 || fstat(fd, &file) != 0 || file.st_size < 8) {
            return found;
        }
        const std::size_t size = file.st_size >= 16 ? 16 : 8;
        void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) {
            return found;
        }
        auto* slots = static_cast<std::atomic<std::uint64_t>*>(map);
        found.frames = slots;
        found.presents = size == 16 ? slots + 1 : nullptr;
        return found;
    }();
    return shared;
}

void bump(std::atomic<std::uint64_t>* counter) {
    if (counter != nullptr) {
        counter->fetch_add(1, std::memory_order_relaxed);
    }
}

template <typename Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

// One game frame is one pass of the event pump: the SDL_PollEvent that finds no more events.
extern "C" int SDL_PollEvent(void* event) {
    static const auto next = real<int (*)(void*)>("SDL_PollEvent");
    const int got = next(event);
    if (got == 0) {
        bump(counters().frames);
    }
    return got;
}

extern "C" int SDL_UpdateWindowSurface(void* window) {
    static const auto next = real<int (*)(void*)>("SDL_UpdateWindowSurface");
    bump(counters().presents);
    return next(window);
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static const auto next = real<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
    bump(counters().presents);
    return next(window, rects, count);
}

extern "C" void SDL_RenderPresent(void* renderer) {
    static const auto next = real<void (*)(void*)>("SDL_RenderPresent");
    bump(counters().presents);
    next(renderer);
}
