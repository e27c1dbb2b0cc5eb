// Runs the game headless on a parsed script: kelmo-replay.
#pragma once

#include "tools/replay/player.h"
#include "tools/replay/script.h"

#include <cstdio>
#include <string_view>

namespace kelmo::replay {

// A fresh headless machine, then the script played on it (player.h): message boxes printed to
// out, shot lines written as PNG files. Returns the runner's exit status.
int run_script(const script& commands, std::string_view script_name, std::FILE* out, std::FILE* err,
               play_settings settings = {});

} // namespace kelmo::replay
