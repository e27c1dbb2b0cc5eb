// The program's beginning and end.
#pragma once

#include "core/game_state.h"

#include <string_view>

namespace kelmo {

inline constexpr std::string_view game_title = "<--DER Kelmo-->";
inline constexpr std::string_view window_title = "<--Der Kelmo-->";
inline constexpr std::string_view welcome_text =
    "Herzlich Willkommen bei <--DER KELMO--> version 1.1";
inline constexpr std::string_view cannot_start_text = " konnte leider nicht gestartet werden!";

// Fills the state, starts the facilities, greets (or explains the failure), opens the screen and
// loads the pictures. False after a failed start, once the player has closed the failure box.
bool startup(game_state& state);
// Releases the facilities in the reverse order of their importance to the player's desktop.
void shutdown();

} // namespace kelmo
