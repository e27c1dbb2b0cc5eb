// Gamepads through XInput, loaded when the keyboard starts: xinput1_4.dll (Windows 8 on), else
// the xinput9_1_0.dll every Windows since Vista has; without either the game plays without pads.
// Loaded at run time, so that kelmo.exe imports nothing beyond what every Windows has. The shared
// mapping (platform/software/gamepad.h) turns the pads into the game's keys and button.
#include "platform/win32/face.h"
#include "platform/win32/xinput_pad.h"

#include <xinput.h>

#include <array>
#include <bitset>
#include <vector>

namespace kelmo::win32_face {

namespace {

using get_state_fn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// XInput knows four pads, by the number Windows gave each.
constexpr DWORD slot_count = XUSER_MAX_COUNT;
// Asking after an empty slot is slow: empty slots are looked at again this many frames later.
constexpr int empty_slot_wait_frames = 60;

struct slot {
    bool connected = false;
    int wait = 0;
    xinput_gamepad state;
};

struct pads_state {
    HMODULE library = nullptr;
    get_state_fn get_state = nullptr;
    std::array<slot, slot_count> slots;
    std::vector<gamepad_reading> readings;
    gamepads mapping;
};

pads_state pads;

void poll(slot& pad, DWORD index) {
    if (!pad.connected && pad.wait-- > 0) {
        return;
    }
    XINPUT_STATE state{};
    pad.connected = pads.get_state(index, &state) == ERROR_SUCCESS;
    if (!pad.connected) {
        pad.wait = empty_slot_wait_frames;
        pad.state = {};
        return;
    }
    const XINPUT_GAMEPAD& g = state.Gamepad;
    pad.state = {g.wButtons, g.bLeftTrigger, g.bRightTrigger, g.sThumbLX,
                 g.sThumbLY, g.sThumbRX,     g.sThumbRY};
}

} // namespace

void start_pads() {
    pads = pads_state{};
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
        pads.library = LoadLibraryW(name);
        if (pads.library != nullptr) {
            break;
        }
    }
    if (pads.library != nullptr) {
        // Through void*: FARPROC is a function of no arguments.
        pads.get_state = reinterpret_cast<get_state_fn>(
            reinterpret_cast<void*>(GetProcAddress(pads.library, "XInputGetState")));
    }
}

void stop_pads() {
    if (pads.library != nullptr) {
        FreeLibrary(pads.library);
    }
    pads = pads_state{};
}

bool read_pads(input_events& events) {
    if (pads.get_state == nullptr) {
        return false;
    }
    pads.readings.clear();
    for (DWORD index = 0; index < slot_count; ++index) {
        slot& pad = pads.slots[index];
        poll(pad, index);
        if (pad.connected) {
            pads.readings.push_back(reading_of(pad.state));
        }
    }
    pads.mapping.read(pads.readings, events);
    return pads.mapping.move_pointer(events);
}

} // namespace kelmo::win32_face
