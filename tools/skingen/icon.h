// The game's icon (the desktop entry's kelmo.svg: a field under the sky, crops in rows, the
// farmhouse) as pixel art in the palette, for the web page's manifest and the Windows programs.
#pragma once

#include "tools/skingen/canvas.h"

#include <cstdint>
#include <vector>

namespace kelmo::skingen {

// 64 x 64 cells, one for each unit of kelmo.svg.
canvas paint_icon();

// The icon as a PNG of `size` x `size` pixels, each pixel the colour of the cell under its
// centre.
std::vector<std::uint8_t> icon_png(int size);

} // namespace kelmo::skingen
