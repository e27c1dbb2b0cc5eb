// Runs the game headless on a parsed script.
#pragma once

#include "tools/replay/script.h"

#include <cstdio>
#include <string_view>

namespace kelmo::replay {

// Start-up, the scripted frames and shutdown, printing messages, traces and dumps to out and
// faults to err (as "SCRIPT:LINE: what"). Returns the runner's exit status.
int run_script(const script& commands, std::string_view script_name, std::FILE* out,
               std::FILE* err);

} // namespace kelmo::replay
