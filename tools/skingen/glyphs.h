// The atlas of the glyphs the game's texts use, font/glyphs.bmp, in the layout the game's
// reader expects (platform/software/glyph_atlas.h).
#pragma once

#include "tools/skingen/canvas.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::skingen {

inline constexpr std::string_view glyph_atlas_path = "font/glyphs.bmp";

// The atlas file: printable ASCII and the German letters, as SDL_ttf renders them one by one
// from DejaVu Sans Bold 14 with normal hinting.
std::vector<std::uint8_t> paint_glyph_atlas(typesetter& type);

// "" when the game's reader takes the file to exactly the glyphs SDL_ttf renders, and every
// other code to '?'; otherwise what differs.
std::string check_glyph_atlas(typesetter& type, std::span<const std::uint8_t> file);

} // namespace kelmo::skingen
