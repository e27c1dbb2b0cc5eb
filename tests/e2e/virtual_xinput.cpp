// A gamepad for the Windows face's end-to-end runs under Wine, where no real one can be plugged
// in: built as a DLL that the test puts beside kelmo.exe as xinput1_4.dll (and tells Wine to load
// before its own), it answers XInputGetState with the pads described by the lines a test appends
// to the file named by KELMO_VIRTUAL_PAD (tests/e2e/pad_commands.h). SDL's numbering of a game
// controller's buttons and axes names the Xbox pad's controls by position, as XInput does.
//
// Lines are taken when the game asks after the first pad, so it sees them in that frame. Their
// count so far is written to the file's name with ".seen" after, so that a test knows the game has
// seen them without guessing how long it takes to look (it asks after an empty slot only now and
// then).
#include "tests/e2e/pad_commands.h"

#include <windows.h>
#include <xinput.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// XINPUT_GAMEPAD_* of each SDL game controller button, by SDL's number: A, B, X, Y, Back,
// Guide (which XInputGetState never reports), Start, the sticks, the shoulders and the D-pad.
constexpr std::array<std::uint16_t, 15> xinput_button_of_sdl{
    XINPUT_GAMEPAD_A,
    XINPUT_GAMEPAD_B,
    XINPUT_GAMEPAD_X,
    XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_BACK,
    0,
    XINPUT_GAMEPAD_START,
    XINPUT_GAMEPAD_LEFT_THUMB,
    XINPUT_GAMEPAD_RIGHT_THUMB,
    XINPUT_GAMEPAD_LEFT_SHOULDER,
    XINPUT_GAMEPAD_RIGHT_SHOULDER,
    XINPUT_GAMEPAD_DPAD_UP,
    XINPUT_GAMEPAD_DPAD_DOWN,
    XINPUT_GAMEPAD_DPAD_LEFT,
    XINPUT_GAMEPAD_DPAD_RIGHT,
};

// SDL's numbers of the axes: the left stick's x and y, the right stick's, the two triggers.
enum sdl_axis { left_x, left_y, right_x, right_y, left_trigger, right_trigger };

// SDL's trigger goes from -32768 at rest to 32767, XInput's from 0 to 255.
BYTE xinput_trigger(int value) {
    return static_cast<BYTE>((value + 32768) / 257);
}

// SDL's sticks point down for positive y, XInput's up: -32768..32767 turned over exactly.
SHORT xinput_y(int value) {
    return static_cast<SHORT>(-1 - value);
}

void set_axis(XINPUT_GAMEPAD& pad, int which, int value) {
    switch (which) {
    case left_x:
        pad.sThumbLX = static_cast<SHORT>(value);
        break;
    case left_y:
        pad.sThumbLY = xinput_y(value);
        break;
    case right_x:
        pad.sThumbRX = static_cast<SHORT>(value);
        break;
    case right_y:
        pad.sThumbRY = xinput_y(value);
        break;
    case left_trigger:
        pad.bLeftTrigger = xinput_trigger(value);
        break;
    case right_trigger:
        pad.bRightTrigger = xinput_trigger(value);
        break;
    default:
        std::fprintf(stderr, "virtual_xinput: no axis %d\n", which);
    }
}

void set_button(XINPUT_GAMEPAD& pad, int which, bool down) {
    if (which < 0 || which >= static_cast<int>(xinput_button_of_sdl.size())) {
        std::fprintf(stderr, "virtual_xinput: no button %d\n", which);
        return;
    }
    const WORD bit = xinput_button_of_sdl[static_cast<std::size_t>(which)];
    pad.wButtons = static_cast<WORD>(down ? pad.wButtons | bit : pad.wButtons & ~bit);
}

// The pads plugged in, in XInput's slots from the first: only the last one plugged goes.
std::vector<XINPUT_STATE> plugged;
kelmo::pad_commands::command_file commands;
std::size_t lines_seen = 0;

void obey(const std::string& line) {
    const auto command = kelmo::pad_commands::parse(line);
    if (!command) {
        std::fprintf(stderr, "virtual_xinput: cannot read '%s'\n", line.c_str());
    } else if (command->what == command->plug) {
        if (plugged.size() < XUSER_MAX_COUNT) {
            plugged.push_back(XINPUT_STATE{});
        } else {
            std::fprintf(stderr, "virtual_xinput: XInput has no room for a fifth pad\n");
        }
    } else if (command->what == command->unplug) {
        if (!plugged.empty()) {
            plugged.pop_back();
        }
    } else if (plugged.empty()) {
        std::fprintf(stderr, "virtual_xinput: no pad for '%s'\n", line.c_str());
    } else {
        XINPUT_STATE& pad = plugged.back();
        if (command->what == command->button) {
            set_button(pad.Gamepad, command->which, command->value != 0);
        } else {
            set_axis(pad.Gamepad, command->which, command->value);
        }
        ++pad.dwPacketNumber;
    }
}

void take_new_lines() {
    const char* path = std::getenv("KELMO_VIRTUAL_PAD");
    if (path == nullptr) {
        return;
    }
    const std::vector<std::string> lines = commands.new_lines(path);
    if (lines.empty()) {
        return;
    }
    for (const std::string& line : lines) {
        obey(line);
    }
    lines_seen += lines.size();
    // Written whole to a new file and put in place at once: the test never reads half a count.
    const std::string seen = std::string(path) + ".seen";
    const std::string writing = seen + ".new";
    if (std::FILE* file = std::fopen(writing.c_str(), "wb")) {
        std::fprintf(file, "%zu\n", lines_seen);
        std::fclose(file);
        MoveFileExA(writing.c_str(), seen.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

} // namespace

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD index, XINPUT_STATE* state) {
    if (index >= XUSER_MAX_COUNT || state == nullptr) {
        return ERROR_BAD_ARGUMENTS;
    }
    if (index == 0) {
        take_new_lines();
    }
    if (index >= plugged.size()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    *state = plugged[index];
    return ERROR_SUCCESS;
}
