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
    // Held when the game came back to the foreground: they count again once let go.
    std::uint16_t buttons_held_over = 0;
    bool left_held_over = false;
    bool right_held_over = false;
    bool trigger_held_over = false;
};

struct pads_state {
    HMODULE library = nullptr;
    get_state_fn get_state = nullptr;
    bool in_front = true;
    std::array<slot, slot_count> slots;
    std::vector<gamepad_reading> readings;
    gamepads mapping;
};

pads_state pads;

bool stick_at_rest(std::int16_t x, std::int16_t y) {
    const float dead = gamepad_dead_zone;
    const float fx = xinput_axis(x), fy = xinput_axis(y);
    return fx <= dead && fx >= -dead && fy <= dead && fy >= -dead;
}

bool trigger_at_rest(std::uint8_t value) {
    return static_cast<float>(value) / 255.0F <= gamepad_dead_zone;
}

void hold_over(slot& pad) {
    pad.buttons_held_over = pad.state.buttons;
    pad.left_held_over = !stick_at_rest(pad.state.thumb_lx, pad.state.thumb_ly);
    pad.right_held_over = !stick_at_rest(pad.state.thumb_rx, pad.state.thumb_ry);
    pad.trigger_held_over = !trigger_at_rest(pad.state.right_trigger);
}

// What counts of the pad now: what it held when the game came back is left out until let go.
xinput_gamepad counted(slot& pad) {
    xinput_gamepad now = pad.state;
    pad.buttons_held_over &= now.buttons;
    pad.left_held_over = pad.left_held_over && !stick_at_rest(now.thumb_lx, now.thumb_ly);
    pad.right_held_over = pad.right_held_over && !stick_at_rest(now.thumb_rx, now.thumb_ry);
    pad.trigger_held_over = pad.trigger_held_over && !trigger_at_rest(now.right_trigger);
    now.buttons = static_cast<std::uint16_t>(now.buttons & ~pad.buttons_held_over);
    if (pad.left_held_over) {
        now.thumb_lx = now.thumb_ly = 0;
    }
    if (pad.right_held_over) {
        now.thumb_rx = now.thumb_ry = 0;
    }
    if (pad.trigger_held_over) {
        now.right_trigger = 0;
    }
    return now;
}

void poll(slot& pad, DWORD index) {
    if (!pad.connected && pad.wait-- > 0) {
        return;
    }
    XINPUT_STATE state{};
    const bool was_connected = pad.connected;
    pad.connected = pads.get_state(index, &state) == ERROR_SUCCESS;
    if (!pad.connected) {
        pad.wait = empty_slot_wait_frames;
        pad.state = {};
        return;
    }
    const XINPUT_GAMEPAD& g = state.Gamepad;
    pad.state = {g.wButtons, g.bLeftTrigger, g.bRightTrigger, g.sThumbLX,
                 g.sThumbLY, g.sThumbRX,     g.sThumbRY};
    if (!was_connected && !pads.in_front) {
        hold_over(pad);
    }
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

void pads_in_front(bool in_front) {
    if (in_front && !pads.in_front) {
        for (slot& pad : pads.slots) {
            hold_over(pad);
        }
    }
    pads.in_front = in_front;
}

bool read_pads(input_events& events) {
    if (pads.get_state == nullptr) {
        return false;
    }
    pads.readings.clear();
    for (DWORD index = 0; index < slot_count; ++index) {
        slot& pad = pads.slots[index];
        poll(pad, index);
        if (pad.connected && pads.in_front) {
            pads.readings.push_back(reading_of(counted(pad)));
        }
    }
    pads.mapping.read(pads.readings, events);
    return pads.mapping.move_pointer(events);
}

} // namespace kelmo::win32_face
