// Replay scripts of random play, the same for the same seed on every machine.
#pragma once

#include <cstdint>
#include <string>

namespace kelmo::hardening {

// What a session does besides play.
enum class session_kind {
    // The farmer jumps back near the house now and then, and the stock is topped up, by set
    // lines; the game never ends by itself.
    with_jumps,
    // Only what a player can do, so that a recording of it holds everything: the farmer walks
    // back towards the house instead, keys that the game never reads are held now and then, and
    // one session in three ends with the key 0.
    player_only,
};

// frames frames of play with the pictures in skins_folder: walking every way, laying out,
// sowing, watering and harvesting plots, trading at the house, both menus and their pages,
// pointer moves, clicks beside the buttons, focus and clock changes. The close-program buttons
// are left alone. A dump follows every dump_every frames.
std::string random_play_script(std::uint32_t seed, std::int64_t frames, std::int64_t dump_every,
                               const std::string& skins_folder,
                               session_kind kind = session_kind::with_jumps);

} // namespace kelmo::hardening
