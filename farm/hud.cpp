/*
 * Draws the bars, the icons, the four stock counters and the clock from the state, which it only
 * reads. The sprites go down first and do not depend on the text pass; numbers and clock are drawn
 * only between a successful begin_text and end_text. Each line of text is built in a local array
 * and passed on as a view of its exact length.
 */
#include "farm/hud.h"

#include "core/catalogue.h"
#include "core/time_format.h"
#include "core/ui.h"
#include "platform/text.h"

#include <array>
#include <charconv>

namespace kelmo {

namespace {

constexpr rgb text_colour{0, 0, 0};

void draw_counter(position at, std::int32_t value) {
    // Sixteen chars hold every int32: the longest, -2147483648, takes 11. to_chars writes no
    // terminating null, so the length comes from the end pointer it returns.
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    draw_text(at.x, at.y, std::string_view(digits.data(), std::size_t(end - digits.data())),
              text_colour);
}

void draw_clock(position at) {
    std::array<char, 32> line{};
    clock_label.copy(line.data(), clock_label.size());
    // The label fills the first 10 of the 32 chars and format_time gets the 22 behind it; the
    // line's length is the sum of both parts.
    const std::size_t length =
        clock_label.size() +
        format_time(clock_pattern, local_time_now(), std::span(line).subspan(clock_label.size()));
    draw_text(at.x, at.y, std::string_view(line.data(), length), text_colour);
}

} // namespace

void hud_step(const game_state& state) {
    const auto& hud = state.hud_layout;
    const auto& stock = state.inventory;
    draw_sprite_at(sprite::leiste_unten, hud.bottom_bar);
    draw_sprite_at(sprite::leiste_oben, hud.top_bar);
    draw_sprite_keyed_at(sprite::titel, hud.title);
    draw_sprite_keyed_at(sprite::gold, hud.gold_icon);
    draw_sprite_keyed_at(sprite::samen, hud.seeds_icon);
    draw_sprite_keyed_at(sprite::wasser, hud.water_icon);
    draw_sprite_keyed_at(sprite::gueter, hud.goods_icon);

    // Without a text pass this frame shows no numbers; the next frame tries again.
    if (!begin_text()) {
        return;
    }
    set_text_background_transparent();
    draw_counter(hud.gold_text, stock.gold);
    draw_counter(hud.seeds_text, stock.seeds);
    draw_counter(hud.water_text, stock.water);
    draw_counter(hud.goods_text, stock.goods);
    draw_clock(hud.clock);
    end_text();
}

} // namespace kelmo
