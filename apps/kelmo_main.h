// The body that every desktop entry of kelmo shares: a game, recorded or not, or a recording
// played back, as the command line asked.
#pragma once

#include "game/command_line.h"

#include <cstdio>

namespace kelmo {

// Runs what a play request asks for and returns the exit code: 0 after a game that ran, 1 when
// it could not start, or the playback's own code.
int run_game(const command_line& request, std::FILE* out, std::FILE* err);

} // namespace kelmo
