// The window's two modes: which keys switch between them, and the window's size and place.
#include "platform/software/window_mode.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

TEST(window_mode, f11_and_alt_with_either_enter_switch_once_per_press) {
    constexpr int key_a = 0x1E;
    struct press {
        const char* name;
        int key;
        bool alt;
        bool repeated;
        bool switches;
    };
    const press presses[] = {
        {"F11", key_f11, false, false, true},
        {"Alt+F11", key_f11, true, false, true},
        {"F11 repeated while held", key_f11, false, true, false},
        {"Alt+Enter", key_enter, true, false, true},
        {"Alt+keypad Enter", key_keypad_enter, true, false, true},
        {"Alt+Enter repeated while held", key_enter, true, true, false},
        {"Enter alone", key_enter, false, false, false},
        {"keypad Enter alone", key_keypad_enter, false, false, false},
        {"Alt+A", key_a, true, false, false},
    };
    for (const press& p : presses) {
        EXPECT_EQ(switches_window_mode(p.key, p.alt, p.repeated), p.switches) << p.name;
    }
}

TEST(window_mode, the_window_is_the_largest_at_the_pictures_aspect_in_80_percent_of_the_area) {
    struct area_case {
        int width, height;
        int inside_width, inside_height;
    };
    const area_case areas[] = {
        {1920, 1080, 1152, 864},  // wide: 80 % of the height decides
        {1920, 1040, 1109, 832},  // a work area above a taskbar
        {1280, 1024, 1024, 768},  // 5:4: 80 % of the width decides
        {1750, 1312, 1398, 1049}, // 80 % a row short of the picture: never larger than fits
    };
    for (const area_case& a : areas) {
        const letterbox inside = window_inside(a.width, a.height);
        EXPECT_EQ(inside.width, a.inside_width) << a.width << "x" << a.height;
        EXPECT_EQ(inside.height, a.inside_height) << a.width << "x" << a.height;
        EXPECT_LE(inside.width, a.width * 4 / 5);
        EXPECT_LE(inside.height, a.height * 4 / 5);
    }
    // On a second display to the left of the first, and below a taskbar at the top.
    EXPECT_EQ(centred(-1920, 1920, 1152), -1920 + 384);
    EXPECT_EQ(centred(40, 1040, 832), 40 + 104);
}

} // namespace
} // namespace kelmo
