// The one table of key positions: each key's set-1 scan code (the game's numbering, 128 added
// for the E0-prefixed keys) beside the names the faces' machines give the same key. All three
// name positions, so no keyboard layout is involved.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelmo {

struct key_position {
    std::uint8_t set1;
    // The USB keyboard usage, which SDL uses as its scan code; SDL's own numbers from 0x102 on
    // for the media and browser keys, which the USB keyboard page lacks.
    std::uint16_t usb;
    // KeyboardEvent.code in a browser.
    std::string_view code;
};

std::span<const key_position> key_positions();

} // namespace kelmo
