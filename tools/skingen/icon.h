// The program's icon on Windows: the farmhouse and the farmer from the game's art on a patch of
// sky and grass, as a .ico file holding it at the sizes Windows asks for.
#pragma once

#include "tools/skingen/canvas.h"

#include <cstdint>
#include <vector>

namespace kelmo::skingen {

// The icon at its own size, 32 x 32; key pixels are transparent.
canvas paint_icon();

// An .ico file with the picture at each size (square, 32-bit with alpha, scaled with sharp
// pixels), in the order given.
std::vector<std::uint8_t> encode_ico(const canvas& picture, const std::vector<int>& sizes);

} // namespace kelmo::skingen
