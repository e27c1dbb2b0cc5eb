// The game's icon (icon.h) as a Windows .ico for kelmo.exe: every size Windows asks for, each
// made from the 64 x 64 art by averaging the area it covers, and 256 x 256 as a PNG.
#pragma once

#include <cstdint>
#include <vector>

namespace kelmo::skingen {

std::vector<std::uint8_t> icon_ico();

} // namespace kelmo::skingen
