// Text written onto the back page in the platform's font.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string_view>

namespace kelmo {

// Starts a text pass on the back page; false when no font can be had.
bool begin_text();
// Only the glyphs' own pixels change for the rest of the pass.
void set_text_background_transparent();
// One line with the top-left of its first character cell at (x, y); returns the x just right of it.
std::int32_t draw_text(std::int32_t x, std::int32_t y, std::string_view text, rgb colour);
void end_text();

} // namespace kelmo
