// Windows key messages read as the game's key codes, by position.
#include "platform/key_positions.h"
#include "platform/win32/scan_codes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelmo::win32_face {
namespace {

// lParam of a key message with this scan code and extended bit.
constexpr std::uint32_t flags(unsigned scan, bool extended) {
    // The scan code sits in bits 16 to 23 and the extended flag in bit 24; the low 1 is the
    // message's repeat count. flags(0x48, true) is 0x01480001.
    return (scan << 16) | (extended ? 1U << 24 : 0U) | 1U;
}

// An extended key's code is its scan code plus 0x80: the up arrow gives 0x48 + 0x80 = 200, while
// keypad 8, with the same virtual key, stays 0x48. Pause and Num Lock go the other way round, the
// plain message expecting 0xC5 and the extended one 0x45.
TEST(win32_scan_codes, the_games_keys_by_their_scan_codes) {
    const struct {
        const char* name;
        unsigned virtual_key;
        std::uint32_t lparam;
        int expected;
    } cases[] = {
        {"Esc", 0x1B, flags(0x01, false), 1},
        {"0 of the digit row", 0x30, flags(0x0B, false), 11},
        {"0 of the keypad", 0x60, flags(0x52, false), 0x52},
        {"W", 0x57, flags(0x11, false), 17},
        {"A", 0x41, flags(0x1E, false), 30},
        {"up arrow", 0x26, flags(0x48, true), 200},
        {"keypad 8 (up without Num Lock)", 0x26, flags(0x48, false), 0x48},
        {"left arrow", 0x25, flags(0x4B, true), 203},
        {"right arrow", 0x27, flags(0x4D, true), 205},
        {"down arrow", 0x28, flags(0x50, true), 208},
        {"right Ctrl", 0x11, flags(0x1D, true), 0x9D},
        {"Pause, sent as Num Lock's scan code", 0x13, flags(0x45, false), 0xC5},
        {"Num Lock, sent extended", 0x90, flags(0x45, true), 0x45},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(game_key_code(each.virtual_key, each.lparam), each.expected) << each.name;
    }
}

TEST(win32_scan_codes, a_key_without_a_scan_code_takes_the_one_windows_makes_up) {
    // An lParam of 1 carries no scan code, so the third argument decides: its 0xE0 prefix counts
    // as the extended bit, and zero there gives key code 0.
    EXPECT_EQ(game_key_code(0x26, 1U, 0xE048), 200);
    EXPECT_EQ(game_key_code(0x41, 1U, 0x1E), 30);
    EXPECT_EQ(game_key_code(0xFF, 1U, 0), 0);
}

// Every key code the messages can give is a position in the shared table.
TEST(win32_scan_codes, every_position_of_the_table_is_reached) {
    for (const key_position& key : key_positions) {
        const unsigned scan = key.set1 & 0x7F;
        const bool extended = key.set1 >= 0x80;
        // Pause needs its own message: split like the other codes, 0xC5 would become 0x45
        // extended, which is Num Lock's.
        const unsigned virtual_key = key.set1 == 0xC5   ? virtual_key_pause
                                     : key.set1 == 0x45 ? virtual_key_numlock
                                                        : 0x41;
        const std::uint32_t lparam = key.set1 == 0xC5 ? flags(0x45, false) : flags(scan, extended);
        EXPECT_EQ(game_key_code(virtual_key, lparam), key.set1) << int{key.set1};
    }
}

} // namespace
} // namespace kelmo::win32_face
