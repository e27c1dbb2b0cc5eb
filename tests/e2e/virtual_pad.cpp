// A gamepad for the end-to-end runs, where no real one can be plugged in (this machine's kernel
// has no uinput): loaded into kelmo with LD_PRELOAD, it plugs SDL's virtual game controller into
// the game's own SDL and works it by the lines a test appends to the file named by
// KELMO_VIRTUAL_PAD (the lines of tests/e2e/pad_commands.h). The game reads it through SDL's
// controller layer exactly as a real pad.
//
// Lines are taken at the start of each of the game's event pumps, once SDL's game controllers
// are running.
#include "tests/e2e/pad_commands.h"
#include "tests/virtual_controller.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

std::vector<SDL_Joystick*> plugged;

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
    const auto command = kelmo::pad_commands::parse(line);
    if (!command) {
        std::fprintf(stderr, "virtual_pad: cannot read '%s'\n", line.c_str());
    } else if (command->what == command->plug) {
        plug();
    } else if (command->what == command->unplug) {
        unplug();
    } else if (plugged.empty()) {
        std::fprintf(stderr, "virtual_pad: no pad for '%s'\n", line.c_str());
    } else if (command->what == command->button) {
        SDL_JoystickSetVirtualButton(plugged.back(), command->which,
                                     static_cast<Uint8>(command->value));
    } else {
        SDL_JoystickSetVirtualAxis(plugged.back(), command->which,
                                   static_cast<Sint16>(command->value));
    }
}

kelmo::pad_commands::command_file commands;

void take_new_lines() {
    const char* path = std::getenv("KELMO_VIRTUAL_PAD");
    if (path == nullptr || SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        return;
    }
    for (const std::string& line : commands.new_lines(path)) {
        obey(line);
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
