// The body of each entry of kelmo. On the desktops: a game, recorded or not, or a recording
// played back, as the command line asked. In a browser the page's callbacks drive the frames.
#pragma once

#include "game/command_line.h"

#include <cstdio>

namespace kelmo {

// Runs what a play request asks for and returns the exit code: 0 after a game that ran, 1 when
// it could not start, or the playback's own code.
int run_game(const command_line& request, std::FILE* out, std::FILE* err);

// Starts the game and hands its frames to the page's callbacks (the web face's frame driver);
// returns at once, 0 when the game started, 1 when it could not. A page may never block.
int run_game_in_page();

} // namespace kelmo
