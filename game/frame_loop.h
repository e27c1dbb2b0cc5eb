// One picture per display refresh: input snapshot, the screens, the pointer, the flip.
#pragma once

#include "core/game_state.h"

namespace kelmo {

// Runs frames until a frame ends the game.
void frame_loop(game_state& state);
// One whole frame; false when the game ends after it (close button, the key 0, or the desktop
// asking it to end).
bool run_frame(game_state& state);
void farm_frame(game_state& state);
// Clears each latch whose key or button is up in this frame's snapshot.
void release_latches(game_state& state);

} // namespace kelmo
