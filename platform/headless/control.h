// What the replay runner sets and reads on the headless face: the machine as a script sees it.
#pragma once

#include "platform/clock.h"
#include "platform/software/random_source.h"
#include "platform/software/software_display.h"

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace kelmo::headless {

enum class facility { display, keyboard, mouse, movie, sound };

struct machine {
    // Set-up
    std::optional<std::filesystem::path> skins_folder; // else the game's usual place
    std::bitset<5> failing;                            // by facility
    std::deque<int> random_queue;
    random_source random;                    // seeded with 1, so every replay is repeatable
    std::optional<std::string> random_error; // a queued value that did not fit its call
    local_time clock{2026, 1, 1, 12, 0, 0};
    point pointer{};
    std::bitset<256> keys_held; // what the next snapshots see
    bool button_held = false;
    bool trace = false;
    std::FILE* out = stdout;

    // Focus changes reach the game with the next window events, as on a desktop.
    std::optional<bool> pending_focus;
    bool in_foreground = true;
    bool display_lost = false;

    // State of the faces
    software_display display;
    bool display_ready = false;
    bool screen_open = false;
    bool presented_once = false;
    std::bitset<256> key_snapshot;
    bool button_snapshot = false;
    bool text_pass_open = false;
};

machine& the_machine();
// Handles a pending focus change as the desktop's window events would: flip_screen does this,
// and the runner does it at once, so a change in a script holds for the frames after it.
void take_window_events();
// A fresh machine, as at process start.
void reset_machine();
bool facility_fails(facility f);
// Writes the visible page as a PNG, all of it or nothing; false, with the reason, when the
// file cannot be written.
bool write_shot(const std::filesystem::path& file, std::string& reason);

} // namespace kelmo::headless
