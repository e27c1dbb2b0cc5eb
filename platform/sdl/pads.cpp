// Gamepads through SDL's game controllers: SDL's database (and a player's own mappings in
// SDL_GAMECONTROLLERCONFIG) names every common pad's buttons by their place, and the shared
// mapping (platform/software/gamepad.h) turns them into the keys and the button of the game.
#include "platform/sdl/face.h"
#include "platform/software/gamepad.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>
#include <vector>

namespace kelmo::sdl_face {

namespace {

constexpr std::array<std::pair<SDL_GameControllerButton, gamepad_reading::button>, 10> buttons{{
    {SDL_CONTROLLER_BUTTON_A, gamepad_reading::south},
    {SDL_CONTROLLER_BUTTON_B, gamepad_reading::east},
    {SDL_CONTROLLER_BUTTON_X, gamepad_reading::west},
    {SDL_CONTROLLER_BUTTON_Y, gamepad_reading::north},
    {SDL_CONTROLLER_BUTTON_START, gamepad_reading::start},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, gamepad_reading::dpad_up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, gamepad_reading::dpad_down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, gamepad_reading::dpad_left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, gamepad_reading::dpad_right},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, gamepad_reading::right_shoulder},
}};

// One open pad as its events left it: SDL's own state is already past events still queued.
struct open_pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::bitset<SDL_CONTROLLER_BUTTON_MAX> held;
    std::array<Sint16, SDL_CONTROLLER_AXIS_MAX> axes{};
};

struct pads_state {
    bool started = false;
    // In the order they were opened: the first one drives the farmer and the pointer.
    std::vector<open_pad> open;
    std::vector<gamepad_reading> readings;
    gamepads mapping;
};

pads_state pads;

// Sticks from -1 to 1. Triggers from 0 to 1: SDL gives 0 to 32767 for them, and a value below
// 0 can only be a trigger at rest.
float axis_value(SDL_GameControllerAxis axis, Sint16 value) {
    const float low =
        axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? 0.0F
                                                                                            : -1.0F;
    return std::clamp(static_cast<float>(value) / SDL_JOYSTICK_AXIS_MAX, low, 1.0F);
}

gamepad_reading reading_of(const open_pad& pad) {
    gamepad_reading reading;
    for (const auto& [sdl_button, button] : buttons) {
        reading.press(button, pad.held.test(static_cast<std::size_t>(sdl_button)));
    }
    const auto axis = [&pad](SDL_GameControllerAxis which) {
        return axis_value(which, pad.axes[static_cast<std::size_t>(which)]);
    };
    reading.left_x = axis(SDL_CONTROLLER_AXIS_LEFTX);
    reading.left_y = axis(SDL_CONTROLLER_AXIS_LEFTY);
    reading.right_x = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    reading.right_y = axis(SDL_CONTROLLER_AXIS_RIGHTY);
    reading.right_trigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return reading;
}

// What the pad holds now, when it is opened or mapped anew.
void read_whole(open_pad& pad) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        pad.held.set(static_cast<std::size_t>(b),
                     SDL_GameControllerGetButton(pad.controller,
                                                 static_cast<SDL_GameControllerButton>(b)) != 0);
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        pad.axes[static_cast<std::size_t>(a)] =
            SDL_GameControllerGetAxis(pad.controller, static_cast<SDL_GameControllerAxis>(a));
    }
}

open_pad* find_pad(SDL_JoystickID id) {
    const auto found = std::find_if(pads.open.begin(), pads.open.end(),
                                    [id](const open_pad& pad) { return pad.id == id; });
    return found == pads.open.end() ? nullptr : &*found;
}

void open_pad_at(int device_index) {
    if (find_pad(SDL_JoystickGetDeviceInstanceID(device_index)) != nullptr) {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr) {
        return;
    }
    open_pad& pad = pads.open.emplace_back();
    pad.controller = controller;
    pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    read_whole(pad);
}

void close_pad(SDL_JoystickID id) {
    const auto gone = std::find_if(pads.open.begin(), pads.open.end(),
                                   [id](const open_pad& pad) { return pad.id == id; });
    if (gone != pads.open.end()) {
        SDL_GameControllerClose(gone->controller);
        pads.open.erase(gone);
    }
}

void hand_over(input_events& events) {
    pads.readings.clear();
    for (const open_pad& pad : pads.open) {
        pads.readings.push_back(reading_of(pad));
    }
    pads.mapping.read(pads.readings, events);
}

} // namespace

void start_pads() {
    // Buttons by their place, as the game names them: a Nintendo pad's A (east) stays east.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    pads = pads_state{};
    // Pads plugged in already are announced as added, like those plugged in later.
    pads.started = start_subsystem(SDL_INIT_GAMECONTROLLER);
}

void stop_pads() {
    if (!pads.started) {
        return;
    }
    for (const open_pad& pad : pads.open) {
        SDL_GameControllerClose(pad.controller);
    }
    pads = pads_state{};
    stop_subsystem(SDL_INIT_GAMECONTROLLER);
}

void pad_event(const SDL_Event& event, input_events& events) {
    if (!pads.started) {
        return;
    }
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        open_pad_at(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_pad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMAPPED:
        if (open_pad* pad = find_pad(event.cdevice.which)) {
            read_whole(*pad);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (open_pad* pad = find_pad(event.cbutton.which);
            pad != nullptr && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
            pad->held.set(event.cbutton.button, event.cbutton.state == SDL_PRESSED);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (open_pad* pad = find_pad(event.caxis.which);
            pad != nullptr && event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
            pad->axes[event.caxis.axis] = event.caxis.value;
        }
        break;
    default:
        return;
    }
    hand_over(events);
}

void read_pads_again(input_events& events) {
    if (pads.started) {
        hand_over(events);
    }
}

bool move_pointer_by_pads(input_events& events) {
    return pads.started && pads.mapping.move_pointer(events);
}

} // namespace kelmo::sdl_face
