// Paints the game's 46 skins.
#pragma once

#include "tools/skingen/canvas.h"

#include <string>
#include <vector>

namespace kelmo::skingen {

struct skin {
    int slot = 0;
    std::string file; // name under skins/, UTF-8
    bool keyed = false;
    canvas picture;
};

// All 46, in the order the game loads them.
std::vector<skin> paint_all(typesetter& type);

} // namespace kelmo::skingen
