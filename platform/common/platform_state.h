// The one state object behind the game-facing calls, shared by their files and reset whole at
// shutdown. Nothing outside platform/common/ includes this.
#pragma once

#include "platform/events.h"
#include "platform/software/random_source.h"
#include "platform/software/software_display.h"

#include <bitset>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace kelmo {

struct platform_state {
    std::bitset<facility_count> started;
    software_display display;
    bool screen_open = false;
    std::optional<std::filesystem::path> skins_folder;     // else found at the first load
    std::optional<std::filesystem::path> glyph_atlas_file; // else found when the screen opens

    // Focus: away, nothing is drawn or seen. Back, the display is active again at once and
    // the next flip takes the window back instead of showing its frame.
    bool in_foreground = true;
    bool take_back_due = false;

    input_events events;
    std::bitset<256> key_snapshot;
    bool left_button_down = false; // the last press or release the mouse delivered
    bool left_button_snapshot = false;

    bool text_pass_open = false;

    random_source random;
    bool random_seeded = false;
    std::deque<int> random_queue;
    std::optional<std::string> random_fault;

    std::FILE* trace = nullptr;
};

platform_state& the_platform();

bool facility_started(facility which);
// Each facility is started by the face at most once, and stopped only when it was started.
bool start_facility_once(facility which);
void stop_facility_if_started(facility which);

} // namespace kelmo
