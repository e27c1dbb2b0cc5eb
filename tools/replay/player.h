// Plays a parsed script on whichever face is linked, through the platform's controls: the
// replay runner on the headless face, and kelmo --play in the real window.
#pragma once

#include "tools/replay/script.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo::replay {

class recorder;

struct play_settings {
    // Writes the picture the last flip showed; without it shot lines are passed over.
    std::function<bool(const std::string& file)> write_shot;
    // False: skins lines are passed over and the game finds its usual pictures.
    bool use_skins = true;
    // Asked after every frame; true ends the run there, as if the script had ended.
    std::function<bool()> stop;
    // Records the run: what the game read, and at the end its final state.
    recorder* record = nullptr;
    // Receives the final dump and the end lines after it.
    std::string* final_state = nullptr;
};

// Start-up, the scripted frames and shutdown, printing messages, traces and dumps to out and
// faults to err (as "SCRIPT:LINE: what"). Returns the runner's exit status.
int play_script(const script& commands, std::string_view script_name, std::FILE* out,
                std::FILE* err, const play_settings& settings);

// Reads and checks a script file ("-" reads standard input), keeping its text in text when
// given. A fault is reported on err as "FILE:LINE: what is wrong", or "FILE: cannot read the
// script".
std::optional<script> load_script(const char* path, std::FILE* err, std::string* text = nullptr);

} // namespace kelmo::replay
