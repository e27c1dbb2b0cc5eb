// The game started afresh on the headless face, as the unit tests that drive whole frames need
// it: the pictures and glyphs of the source tree, both pages black, the welcome box answered
// and printed nowhere.
#pragma once

#include "core/game_state.h"
#include "core/startup.h"
#include "platform/common/control.h"
#include "platform/headless/control.h"

#include <cstdio>
#include <filesystem>

namespace kelmo {

inline bool start_headless_game(game_state& state) {
    const std::filesystem::path source = KELMO_SOURCE_DIR;
    headless::reset_machine();
    platform_control::use_skins_folder(source / "skins");
    platform_control::use_glyph_atlas(source / "font" / "glyphs.bmp");
    static std::FILE* const nowhere = std::fopen("/dev/null", "w");
    headless::the_machine().messages = nowhere;
    return startup(state);
}

} // namespace kelmo
