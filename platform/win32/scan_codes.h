// A Windows key message's key as the game numbers it. Windows gives the key's set-1 scan code and
// an extended bit (bits 16 to 24 of lParam); the game's code is that scan code with 128 added
// for the extended keys, so one is the other, but for Pause and Num Lock, which the keyboard
// sends the other way round.
#pragma once

#include <cstdint>

namespace kelmo::win32_face {

inline constexpr unsigned virtual_key_pause = 0x13;   // VK_PAUSE
inline constexpr unsigned virtual_key_numlock = 0x90; // VK_NUMLOCK

// The game's key code (0: none) of a key message: `flags` is its lParam, `made_scan_code` the
// scan code Windows makes up from the virtual key for messages that came without one (other
// programs' keys), its extended bit as 0xE000 or 0xE100.
constexpr int game_key_code(unsigned virtual_key, std::uint32_t flags,
                            unsigned made_scan_code = 0) {
    if (virtual_key == virtual_key_pause) {
        return 0xC5;
    }
    if (virtual_key == virtual_key_numlock) {
        return 0x45;
    }
    unsigned scan = (flags >> 16) & 0xFF;
    bool extended = ((flags >> 24) & 1) != 0;
    if (scan == 0) {
        scan = made_scan_code & 0xFF;
        extended = (made_scan_code & 0xFF00) != 0;
    }
    return scan == 0 ? 0 : static_cast<int>(scan + (extended ? 128 : 0));
}

} // namespace kelmo::win32_face
