/*
 * Opens the shop while the farmer's picture overlaps the house, draws its panel and three buttons,
 * and trades on clicks. The two purchases share buy_latch, which release_latches clears once the
 * left mouse button is up; selling ignores it. Both kinds of trade check the stock first, so
 * neither gold nor goods is spent below zero.
 */
#include "farm/shop.h"

#include "core/catalogue.h"
#include "core/overlap.h"
#include "core/saturating.h"
#include "core/ui.h"
#include "platform/display.h"

namespace kelmo {

namespace {

inline constexpr std::int32_t water_price = 5;
inline constexpr std::int32_t seeds_price = 2;
inline constexpr std::int32_t goods_price = 2;

} // namespace

void shop_step(game_state& state) {
    auto& shop = state.shop_panel;
    auto& stock = state.inventory;
    const button buy_water{sprite::button_wasser_kaufen, sprite::button_wasser_kaufen_over,
                           shop.buy_water};
    const button buy_seeds{sprite::button_samen_kaufen, sprite::button_samen_kaufen_over,
                           shop.buy_seeds};
    const button sell_goods{sprite::button_gueter_verkaufen, sprite::button_gueter_verkaufen_over,
                            shop.sell_goods};

    const bool at_house = sprites_overlap(sprite::spieler, state.player.x, state.player.y,
                                          sprite::haus, house_position.x, house_position.y);
    // Worked out anew in each call, so walking away closes the shop without any other step.
    shop.visible = at_house ? 1 : 0;
    if (shop.visible != 1) {
        return;
    }
    draw_sprite_at(sprite::leiste_links, shop.bar);
    for (const button* b : {&buy_water, &buy_seeds, &sell_goods}) {
        draw_button_face(*b);
    }
    // A second pass, so that no button's face is drawn over another's highlight.
    for (const button* b : {&buy_water, &buy_seeds, &sell_goods}) {
        draw_button_highlight(*b);
    }

    // One purchase per press: the latch is read once, so both purchases may happen together.
    if (state.input_latches.buy_latch == 0) {
        if (stock.gold >= water_price && button_clicked(buy_water)) {
            stock.gold -= water_price;
            stock.water = saturating_add(stock.water, 1);
            state.input_latches.buy_latch = 1;
        }
        // Gold is read again after the water purchase. If both clicks count with 6 gold, water
        // leaves 1 and the seeds are refused; with 7, both are bought and 0 is left.
        if (stock.gold >= seeds_price && button_clicked(buy_seeds)) {
            stock.gold -= seeds_price;
            stock.seeds = saturating_add(stock.seeds, 1);
            state.input_latches.buy_latch = 1;
        }
    }
    // Selling goes on in every frame while the button is held.
    if (stock.goods >= 1 && button_clicked(sell_goods)) {
        // One good per frame for 2 gold, so the 9 goods of a harvest take nine frames and bring
        // 18.
        stock.gold = saturating_add(stock.gold, goods_price);
        stock.goods -= 1;
    }
}

} // namespace kelmo
