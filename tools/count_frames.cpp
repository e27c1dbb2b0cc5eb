// Counts the frames of a running kelmo, for the frame-rate measurements: loaded with
// LD_PRELOAD, it wraps SDL's event pump and bumps a counter in the shared file named by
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

// One game frame is one pass of the event pump: the SDL_PollEvent that finds no more events.
// Frames, not presents, are counted, since a frame in which nothing changed presents nothing.
extern "C" int SDL_PollEvent(void* event) {
    static auto real = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    const int got = real(event);
    if (got == 0) {
        count();
    }
    return got;
}
