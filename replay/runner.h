// Runs the game headless on a parsed script: kelmo-replay.
#pragma once

#include "replay/player.h"
#include "replay/script.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kelmo::replay {

// How kelmo-replay plays a script (player.h), and where its shots go.
struct run_settings : play_settings {
    // The folder `shot` writes into. Playing a file writes nothing unless the user asked for
    // it, so without a folder a script with a shot is refused.
    std::optional<std::filesystem::path> shots_folder;
};

// A fresh headless machine, then the script played on it (player.h): message boxes printed to
// out, shot lines written as PNG files into the shots folder. Returns the runner's exit status
// (status_bad_script, before anything runs, for a shot without a shots folder).
int run_script(const script& commands, std::string_view script_name, std::FILE* out, std::FILE* err,
               const run_settings& settings = {});

} // namespace kelmo::replay
