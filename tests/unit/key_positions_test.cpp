/*
 * Checks the table that ties a key's set1 number to a browser's code name and to a USB number. Two
 * linear searches return the first entry that matches, or null, and the first test expects both
 * ways to lead to the same set1 value. The second test rules out repeated names and numbers, since
 * a repeat would be hidden behind the first match.
 */
#include "platform/key_positions.h"

#include "platform/input.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace kelmo {
namespace {

// The loop binds by reference, so the pointer leads to the table's own entry and not to a copy
// that dies with the loop.
const key_position* by_code(std::string_view code) {
    for (const key_position& key : key_positions) {
        if (key.code == code) {
            return &key;
        }
    }
    return nullptr;
}

const key_position* by_usb(int usb) {
    for (const key_position& key : key_positions) {
        if (key.usb == usb) {
            return &key;
        }
    }
    return nullptr;
}

// The game's keys reach it by the same position from a browser and from SDL.
TEST(key_positions, name_the_games_keys_alike_for_every_face) {
    struct {
        int set1;
        std::string_view code;
        int usb;
    } const cases[] = {
        {key_esc, "Escape", 0x29},
        {key_0, "Digit0", 0x27},
        {key_w, "KeyW", 0x1A},
        {key_e, "KeyE", 0x08},
        {key_a, "KeyA", 0x04},
        {key_s, "KeyS", 0x16},
        {key_arrow_up, "ArrowUp", 0x52},
        {key_arrow_left, "ArrowLeft", 0x50},
        {key_arrow_right, "ArrowRight", 0x4F},
        {key_arrow_down, "ArrowDown", 0x51},
    };
    for (const auto& c : cases) {
        const key_position* from_browser = by_code(c.code);
        const key_position* from_sdl = by_usb(c.usb);
        // Both pointers are read below, so a key absent from the table has to end the test here.
        ASSERT_NE(from_browser, nullptr) << c.code;
        ASSERT_NE(from_sdl, nullptr) << c.code;
        EXPECT_EQ(from_browser->set1, c.set1) << c.code;
        EXPECT_EQ(from_sdl->set1, c.set1) << c.code;
    }
    // The digit 0 of the keypad is another key.
    EXPECT_NE(by_code("Numpad0")->set1, key_0);
}

TEST(key_positions, give_each_name_one_position) {
    std::set<std::string_view> codes;
    std::set<int> usages;
    for (const key_position& key : key_positions) {
        EXPECT_NE(key.set1, 0) << key.code;
        // An empty code may occur in several entries: the test short-circuits and never inserts
        // it. For other names, insert reports false in second when the name is already in the set.
        EXPECT_TRUE(key.code.empty() || codes.insert(key.code).second) << key.code;
        EXPECT_TRUE(usages.insert(key.usb).second) << key.usb;
    }
}

} // namespace
} // namespace kelmo
