/*
 * Takes two plots through a cycle of plowed, planted and watered, and harvesting leads back to
 * plowed. The stage is kept as 0/1 flags in each plot record, and plots_step runs the actions in
 * that order with the drawing in between, so a change shows up in the steps after it. Plowing,
 * planting and watering each set a latch that stops them until release_latches sees their key up.
 */
#include "farm/plots.h"

#include "core/catalogue.h"
#include "core/overlap.h"
#include "core/saturating.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/random.h"

namespace kelmo {

namespace {

// The same for all three crops. At the shop's prices one harvest brings 18 gold, against 2 for the
// seed and 5 for the water.
inline constexpr std::int32_t goods_per_harvest = 9;

// The farmer stands on the plot when his picture overlaps the plot's shape for this action.
bool on_plot(const records::player& player, const records::plot& plot, sprite_id shape) {
    return sprites_overlap(sprite::spieler, player.x, player.y, shape, plot.x, plot.y);
}

void lay_out(records::plot& plot, const records::player& player, records::input_latches& latches) {
    plot.plowed = 1;
    plot.x = player.x;
    plot.y = player.y;
    latches.plow_latch = 1;
}

void plow(game_state& state) {
    auto& latches = state.input_latches;
    if (latches.plow_latch != 0) {
        return;
    }
    const bool a_down = key_down(key_a);
    if (a_down && state.plot1.plowed == 0) {
        lay_out(state.plot1, state.player, latches);
    }
    // The latch was tested only on entry, so this still runs after plot1 was laid in the same
    // call. The on_plot test is what then keeps plot2 from being laid on the same spot.
    if (a_down && state.plot2.plowed == 0 &&
        !on_plot(state.player, state.plot1, sprite::acker_leer)) {
        lay_out(state.plot2, state.player, latches);
    }
}

// Every planting picks one of the three crops, each with the same chance.
sprite_id pick_crop() {
    // The default branch takes whatever is neither 1 nor 2, so a planted plot gets a crop picture
    // for any draw.
    switch (1 + random_upto(2)) {
    case 1:
        return sprite::tomaten_acker_voll;
    case 2:
        return sprite::karotten_acker_voll;
    default:
        return sprite::salat_acker_voll;
    }
}

void plant(game_state& state) {
    auto& latches = state.input_latches;
    if (latches.plant_latch != 0) {
        return;
    }
    const bool s_down = key_down(key_s);
    // The latch is tested once, before the loop, so one press can sow both plots when the farmer
    // touches both and has two seeds.
    for (records::plot* plot : {&state.plot1, &state.plot2}) {
        // The stock is counted before each plot, so a single seed sows a single plot.
        if (s_down && state.inventory.seeds >= 1 && plot->plowed == 1 &&
            on_plot(state.player, *plot, sprite::acker_leer)) {
            plot->planted = 1;
            state.inventory.seeds -= 1;
            // Planting trades plowed for planted, so plots_step draws the crop from here on and
            // the plot cannot be sown again before its harvest.
            plot->plowed = 0;
            latches.plant_latch = 1;
            plot->crop_sprite = pick_crop();
        }
    }
}

void water(game_state& state) {
    auto& latches = state.input_latches;
    if (latches.water_latch != 0) {
        return;
    }
    const bool w_down = key_down(key_w);
    for (records::plot* plot : {&state.plot1, &state.plot2}) {
        if (w_down && state.inventory.water >= 1 && plot->planted == 1 &&
            on_plot(state.player, *plot, sprite::acker_voll)) {
            // planted stays 1 here; ripen_and_draw clears it later in the same frame, so the next
            // frame cannot spend water on this plot again.
            plot->watered = 1;
            state.inventory.water -= 1;
            latches.water_latch = 1;
        }
    }
}

sprite_id ripe_picture(sprite_id crop) {
    switch (crop) {
    case sprite::tomaten_acker_voll:
        return sprite::tomaten_acker_voll_bewaessert;
    case sprite::karotten_acker_voll:
        return sprite::karotten_acker_voll_bewaessert;
    case sprite::salat_acker_voll:
        return sprite::salat_acker_voll_bewaessert;
    default:
        // A picture that is already ripe comes back unchanged. ripen_and_draw relies on this, as
        // it passes its own result in again on the next frame.
        return crop;
    }
}

// Runs in every frame for as long as the plot is watered. The first run ends the planted stage and
// swaps the picture; later runs only draw it.
void ripen_and_draw(records::plot& plot) {
    if (plot.watered != 1) {
        return;
    }
    plot.planted = 0;
    plot.crop_sprite = ripe_picture(plot.crop_sprite);
    draw_sprite(plot.crop_sprite, plot.x, plot.y);
}

// Needs no latch: clearing watered makes the test fail in the next frame, so a held key harvests a
// plot once. The plot keeps its place and is plowed again, ready for a new seed.
void harvest(game_state& state) {
    const bool e_down = key_down(key_e);
    for (records::plot* plot : {&state.plot1, &state.plot2}) {
        if (e_down && plot->watered == 1 &&
            on_plot(state.player, *plot, sprite::acker_voll_bewaessert)) {
            state.inventory.goods = saturating_add(state.inventory.goods, goods_per_harvest);
            plot->plowed = 1;
            plot->watered = 0;
        }
    }
}

} // namespace

// Each picture is drawn after the action that leads to it, so a new field or crop is seen in the
// frame of the key press. harvest comes last, so the ripe picture is still shown in its frame and
// the empty field follows in the next.
void plots_step(game_state& state) {
    plow(state);
    for (const records::plot* plot : {&state.plot1, &state.plot2}) {
        if (plot->plowed == 1) {
            draw_sprite(sprite::acker_leer, plot->x, plot->y);
        }
    }
    plant(state);
    for (const records::plot* plot : {&state.plot1, &state.plot2}) {
        if (plot->planted == 1) {
            draw_sprite(plot->crop_sprite, plot->x, plot->y);
        }
    }
    water(state);
    ripen_and_draw(state.plot1);
    ripen_and_draw(state.plot2);
    harvest(state);
}

} // namespace kelmo
