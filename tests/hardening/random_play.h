// Replay scripts of random play, the same for the same seed on every machine.
#pragma once

#include <cstdint>
#include <string>

namespace kelmo::hardening {

// frames frames of play with the pictures in skins_folder: walking every way, laying out,
// sowing, watering and harvesting plots, trading at the house, both menus and their pages,
// pointer moves, focus changes and jumps of the farmer. The close-program buttons and the
// 0 key are left alone, so the game never ends by itself. A dump follows every dump_every
// frames.
std::string random_play_script(std::uint32_t seed, std::int64_t frames, std::int64_t dump_every,
                               const std::string& skins_folder);

} // namespace kelmo::hardening
