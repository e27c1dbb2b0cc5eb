// The game's own frames, each shown by copying only the rectangles its flip reports: what such a
// window shows is the page the flip showed, whatever the player does.
#include "core/game_state.h"
#include "game/frame_loop.h"
#include "platform/common/control.h"
#include "platform/headless/control.h"
#include "platform/input.h"
#include "platform/types.h"
#include "tests/hardening/screen_spots.h"
#include "tests/unit/headless_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace kelmo {
namespace {

// Besides the buttons, the edges of the screen.
constexpr std::array<hardening::spot, 2> corners{{{1398, 1048}, {0, 0}}};

constexpr std::array<int, 9> game_keys{key_arrow_up,    key_arrow_down, key_arrow_left,
                                       key_arrow_right, key_a,          key_s,
                                       key_w,           key_e,          key_esc};

TEST(presented_damage, a_window_that_copies_only_the_damage_shows_every_page) {
    game_state state;
    ASSERT_TRUE(start_headless_game(state));

    // Never filled from a whole page, so the first page shown must report every pixel that is not
    // zero.
    std::vector<std::uint32_t> window(std::size_t(screen_width) * screen_height, 0);
    // The fixed seed gives the same engine output on each run, so a failing frame can be reached
    // again.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> percent(0, 99), step(-2, 2);
    std::uniform_int_distribution<std::size_t> target(0, hardening::buttons.size() +
                                                             corners.size() - 1),
        key(0, game_keys.size() - 1);
    // Changes made through this reference stay from frame to frame, so each roll below alters only
    // one part of the input.
    input_events& input = platform_control::pending_input();
    input.pointer = {700, 500};
    for (int frame = 0; frame < 1500; ++frame) {
        // One roll picks one action: in 40 of 100 the pointer is nudged, in 10 it jumps, in 20 a
        // key changes, in 10 the button does, 2 leave the foreground, 4 return to it, and the last
        // 14 do nothing.
        const int roll = percent(random);
        if (roll < 40) {
            input.pointer.x += step(random);
            input.pointer.y += step(random);
        } else if (roll < 50) {
            // The buttons come first and the corners after them: with N buttons, picks N and N + 1
            // are the two corners.
            const std::size_t pick = target(random);
            const hardening::spot at = pick < hardening::buttons.size()
                                           ? hardening::buttons[pick]
                                           : corners[pick - hardening::buttons.size()];
            input.pointer = {at.x, at.y};
        } else if (roll < 70) {
            const int code = game_keys[key(random)];
            // Reports the opposite of what is held, so a key stays down over many frames until it
            // is picked again.
            input.key(code, !input.keys_held.test(std::size_t(code)));
        } else if (roll < 80) {
            // With no state reported the button counts as up, so the next change is a press.
            input.left_button = !input.left_button.value_or(false);
        } else if (roll < 82) {
            input.foreground = false;
        } else if (roll < 86) {
            // With a chance of 4 in 100 a frame, the game stays away for about 25 frames on
            // average, long enough for other input to arrive meanwhile.
            input.foreground = true;
        }
        // Done after the roll, because a nudge and a jump can both end in these rectangles, and
        // before the frame runs, so the game never sees the pointer there.
        const bool near_close = std::any_of(
            hardening::keep_out.begin(), hardening::keep_out.end(),
            [&](const hardening::rect& r) { return r.holds(input.pointer.x, input.pointer.y); });
        if (near_close) {
            input.pointer = {700, 500};
        }
        ASSERT_TRUE(run_frame(state)) << "frame " << frame << " ended the game";
        // A frame that was not shown leaves the last present's page and rectangles, and copying
        // them again changes nothing.
        const headless::machine& m = headless::the_machine();
        // Until a first page is shown there is nothing to copy or compare.
        if (m.shown == nullptr) {
            continue;
        }
        // Right and bottom are exclusive, so each row copies right - left pixels.
        for (const pixel_rect& r : m.damage) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                const std::size_t row = std::size_t(y) * screen_width;
                std::copy(m.shown + row + r.left, m.shown + row + r.right,
                          window.begin() + std::ptrdiff_t(row) + r.left);
            }
        }
        // The whole window is compared, not just the copied rectangles, which is how a changed
        // pixel that no rectangle covers is found.
        const auto differs = std::mismatch(window.begin(), window.end(), m.shown);
        ASSERT_EQ(differs.first, window.end())
            << "frame " << frame << ": window pixel ("
            << (differs.first - window.begin()) % screen_width << ", "
            << (differs.first - window.begin()) / screen_width << ")";
    }
}

} // namespace
} // namespace kelmo
