// The contact sheet, for looking at all the skins at once.
#pragma once

#include "platform/software/glyph_atlas.h"
#include "tools/skingen/pictures.h"

#include <string>
#include <vector>

namespace kelmo::skingen {

// All skins with slot, name and size, written with the game's glyphs, on one PNG. Returns ""
// or what went wrong.
std::string write_contact_sheet(const std::vector<skin>& skins, const glyph_atlas& glyphs,
                                const std::string& file);

} // namespace kelmo::skingen
