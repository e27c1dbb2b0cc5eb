// The one state object behind the game-facing calls, shared by their files and reset whole at
// shutdown. Nothing outside platform/common/ includes this.
#pragma once

#include "platform/common/control.h"
#include "platform/events.h"
#include "platform/software/random_source.h"
#include "platform/software/software_display.h"

#include <bitset>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

struct platform_state {
    std::bitset<facility_count> started;
    std::bitset<facility_count> failing; // set by a driver: never asked of the face
    software_display display;
    bool screen_open = false;
    std::optional<std::filesystem::path> skins_folder; // else found at the first load
    bool skins_folder_chosen = false;
    std::optional<std::filesystem::path> glyph_atlas_file; // else found when the screen opens

    // Focus: away, nothing is drawn or seen. Back, the display is active again at once and
    // the next flip takes the window back instead of showing its frame.
    bool in_foreground = true;
    bool take_back_due = false;

    input_events events;
    bool ignoring_live_input = false;
    input_events live_events;
    std::bitset<256> key_snapshot;
    bool left_button_down = false; // the last press or release the mouse delivered
    bool left_button_snapshot = false;

    bool text_pass_open = false;

    random_source random;
    bool random_seeded = false;
    std::deque<int> random_queue;
    std::optional<std::string> random_fault;

    std::optional<local_time> clock_set; // its time of day replaces the face's

    std::FILE* trace = nullptr;

    // What the running frame read, for the observer.
    platform_control::observer* observer = nullptr;
    platform_control::frame_reading reading;
    bool frame_running = false;
    std::bitset<256> keys_read;
    bool button_read = false;
    std::vector<bool> focus_after_frame; // told with the next frame
};

platform_state& the_platform();

// Tells the observer what the running frame read, and starts the next reading.
void end_frame_reading(platform_state& p);

bool facility_started(facility which);
// Each facility is started by the face at most once, and stopped only when it was started.
bool start_facility_once(facility which);
void stop_facility_if_started(facility which);

} // namespace kelmo
