// A gamepad for the end-to-end runs, where no real one can be plugged in (this machine's kernel
// has no uinput): loaded into kelmo with LD_PRELOAD, it plugs SDL's virtual game controller into
// the game's own SDL and works it by the lines a test appends to the file named by
// KELMO_VIRTUAL_PAD. The game reads it through SDL's controller layer exactly as a real pad.
//
//   plug                 a pad with 15 buttons and 6 axes, numbered as SDL's controller names
//                        them; its triggers at rest
//   unplug               the last pad plugged in goes
//   button N 0|1         button N of the last pad let go or held
//   axis N VALUE         axis N of the last pad, -32768..32767 (a trigger rests at -32768)
//
// Lines are taken at the start of each of the game's event pumps, once SDL's game controllers
// are running.
#include "tests/virtual_controller.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

std::vector<SDL_Joystick*> plugged;
long read_so_far = 0;
std::string partial;

void plug() {
    if (SDL_Joystick* pad = kelmo::plug_virtual_controller("Kelmo end-to-end pad")) {
        plugged.push_back(pad);
    } else {
        std::fprintf(stderr, "virtual_pad: %s\n", SDL_GetError());
    }
}

void unplug() {
    if (!plugged.empty()) {
        kelmo::unplug_virtual_controller(plugged.back());
        plugged.pop_back();
    }
}

void obey(const std::string& line) {
    int which = 0, value = 0;
    if (line == "plug") {
        plug();
    } else if (line == "unplug") {
        unplug();
    } else if (plugged.empty()) {
        std::fprintf(stderr, "virtual_pad: no pad for '%s'\n", line.c_str());
    } else if (std::sscanf(line.c_str(), "button %d %d", &which, &value) == 2) {
        SDL_JoystickSetVirtualButton(plugged.back(), which, static_cast<Uint8>(value));
    } else if (std::sscanf(line.c_str(), "axis %d %d", &which, &value) == 2) {
        SDL_JoystickSetVirtualAxis(plugged.back(), which, static_cast<Sint16>(value));
    } else {
        std::fprintf(stderr, "virtual_pad: cannot read '%s'\n", line.c_str());
    }
}

void take_new_lines() {
    const char* path = std::getenv("KELMO_VIRTUAL_PAD");
    if (path == nullptr || SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        return;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return;
    }
    std::fseek(file, read_so_far, SEEK_SET);
    char chunk[512];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        read_so_far += static_cast<long>(got);
        partial.append(chunk, got);
    }
    std::fclose(file);
    for (std::size_t end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
        obey(partial.substr(0, end));
        partial.erase(0, end + 1);
    }
}

bool pump_starting = true;

} // namespace

extern "C" int SDL_PollEvent(SDL_Event* event) {
    static auto real = reinterpret_cast<int (*)(SDL_Event*)>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    if (pump_starting) {
        take_new_lines();
    }
    const int got = real(event);
    pump_starting = got == 0;
    return got;
}
