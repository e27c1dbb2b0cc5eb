// SDL's virtual game controller as the tests plug it in: with all 15 buttons and 6 axes, SDL
// takes it for a game controller at once, its buttons and axes numbered as the controller API
// names them. Its triggers rest at the axis' lowest value.
#pragma once

#include <SDL.h>

namespace kelmo {

inline SDL_Joystick* plug_virtual_controller(const char* name) {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = 6;
    description.nbuttons = 15;
    description.axis_mask = (1U << 6) - 1;
    description.button_mask = (1U << 15) - 1;
    description.name = name;
    SDL_Joystick* pad = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&description));
    if (pad != nullptr) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    }
    return pad;
}

// Closes the handle and unplugs the pad.
inline void unplug_virtual_controller(SDL_Joystick* pad) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) {
            SDL_JoystickDetachVirtual(index);
        }
    }
}

} // namespace kelmo
