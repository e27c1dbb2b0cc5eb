// PNG files of the tool's pictures: the contact sheet and the web page's icons.
#pragma once

#include <cstdint>
#include <vector>

namespace kelmo::skingen {

// An 8-bit RGB PNG of `width` x `height` pixels (0x00RRGGBB, top row first), with no time stamp
// or other chunk that would differ between two runs. Empty when libpng fails.
std::vector<std::uint8_t> encode_png(int width, int height,
                                     const std::vector<std::uint32_t>& pixels);

} // namespace kelmo::skingen
