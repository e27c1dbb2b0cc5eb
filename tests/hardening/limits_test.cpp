// Positions, bounds and counters at both ends of the 32-bit range: walking, pushing the
// field's edges, the plots and the shop stop at the limits instead of wrapping. The sanitizer
// build turns any signed overflow on the way into a failure.
#include "replay/runner.h"
#include "replay/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kelmo::hardening {
namespace {

// Both ends are held in 64 bits, so that the arithmetic in the table cannot overflow itself: 1344
// + min32 comes out as -2147482304, and max32 - 2 as 2147483645.
constexpr std::int64_t max32 = 2147483647;
constexpr std::int64_t min32 = -2147483648LL;

// One row of the table. A name in expected has to be spelled as the dump writes it, and only the
// members listed there are compared; the rest of the final state may be anything.
struct limit_case {
    const char* name;
    std::string script; // after the start click, with the farmer at (700, 525)
    std::vector<std::pair<std::string, std::int64_t>> expected;
};

// The final dump of a script that starts the game and then runs body.
std::map<std::string, std::int64_t> final_state(const std::string& body, std::string& output) {
    // The pointer goes to the start button, clicks for one frame and then moves off to 0 0, so
    // that a body which holds the mouse button has to place the pointer first.
    const std::string text = "skins " KELMO_SOURCE_DIR "/skins\n"
                             "pointer 226 201\nframes 1 lmb\npointer 0 0\n" +
                             body;
    auto parsed = replay::parse_script(text);
    // A script that does not parse fails the test here with its line and reason. The output stays
    // empty then, so the caller's check for the end line stops the test as well.
    if (const auto* error = std::get_if<replay::parse_error>(&parsed)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
        return {};
    }
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    const int status = replay::run_script(std::get<replay::script>(parsed), "limits", out, stderr);
    // A memory stream sets buffer and size for good only when it is flushed or closed, so the
    // close comes before the copy. The buffer belongs to the caller afterwards and is freed once
    // output has its own copy.
    std::fclose(out);
    output.assign(buffer, size);
    std::free(buffer);
    EXPECT_EQ(status, 0);

    std::map<std::string, std::int64_t> state;
    // The last dump starts at the last "frame=" of the output. A script with dumps of its own is
    // therefore still judged by its final state.
    std::istringstream lines(output.substr(output.rfind("frame=")));
    // Reading ends at the first blank line. The lines up to there must be a name, an equals sign
    // and a whole number, since stoll throws on text such as the "script" of the end line.
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        const auto equals = line.find('=');
        state[line.substr(0, equals)] = std::stoll(line.substr(equals + 1));
    }
    return state;
}

std::string at(std::int64_t x, std::int64_t y) {
    // Both set lines end in a newline, as do the other script pieces here, so pieces can be joined
    // in any number without a separator.
    return "set player.x " + std::to_string(x) + "\nset player.y " + std::to_string(y) + "\n";
}

std::string with(const char* member, std::int64_t value) {
    return std::string("set ") + member + ' ' + std::to_string(value) + '\n';
}

// Lays out plot 1 where the farmer stands, sows, waters and harvests it.
const std::string whole_harvest = "frames 1 a\nframes 1\nframes 1 s\nframes 1\n"
                                  "frames 1 w\nframes 1\nframes 1 e\nframes 1\n";

// At the house, with the pointer on one of the shop's buttons.
std::string at_shop(const char* button) {
    // The single frame lets the game run once with the farmer at the house before the pointer
    // moves onto the button. The button is already written as "x y", ready for the pointer line.
    return at(640, 525) + "frames 1\npointer " + button + "\n";
}
constexpr const char* buy_water = "1176 121";
constexpr const char* buy_seeds = "1176 191";
constexpr const char* sell_goods = "1176 261";

// Most rows start a few units from a limit and then ask for more than fits. With goods at max32 -
// 4, one harvest has to end at exactly max32. Walking left from min32 + 7 takes three frames of at
// most five units each, which would pass min32 by eight.
std::vector<limit_case> limit_cases() {
    // The gold figures fit together: ending with 5 after buying water and 8 after buying seeds,
    // and paying 7 for both, means 10 gold at the start and prices of 5 and 2. So a purchase into
    // full stock is still paid for. Selling goes on while the button is held: three frames take
    // goods from 5 to 2.
    return {
        {"right_edge_pushed_to_the_top_of_the_range",
         with("world_bounds.right", max32 - 2) + at(max32 - 2, 525) + "frames 4 right\n",
         {{"player.x", max32}, {"world_bounds.right", max32}}},
        {"bottom_edge_pushed_to_the_top_of_the_range",
         with("world_bounds.bottom", max32 - 2) + at(700, max32 - 2) + "frames 4 down\n",
         {{"player.y", max32}, {"world_bounds.bottom", max32}}},
        {"top_edge_pushed_to_the_bottom_of_the_range",
         with("world_bounds.top", min32 + 2) + at(700, min32 + 2) + "frames 4 up\n",
         {{"player.y", min32}, {"world_bounds.top", min32}}},
        {"walking_left_stops_at_the_bottom_of_the_range",
         at(min32 + 7, 525) + "frames 3 left\n",
         {{"player.x", min32}, {"world_bounds.left", 0}}},
        {"both_corners_held_at_once",
         with("world_bounds.right", max32) + with("world_bounds.top", min32) + at(max32, min32) +
             "frames 3 up right\n",
         {{"player.x", max32},
          {"player.y", min32},
          {"world_bounds.right", max32},
          {"world_bounds.top", min32}}},
        {"largest_step_pushes_once_and_stops",
         with("player.step", max32) + "frames 1 right\nframes 1 left\nframes 1 left\n",
         {{"player.x", min32}, {"world_bounds.right", max32}}},
        {"smallest_step_walks_backwards_to_the_limits",
         with("player.step", min32) + "frames 1 left\n",
         {{"player.x", 1344}, {"world_bounds.right", 1344 + min32}}},
        {"field_spanning_the_whole_range",
         with("world_bounds.left", min32) + with("world_bounds.top", min32) +
             with("world_bounds.right", max32) + with("world_bounds.bottom", max32) +
             "frames 2 up left\nframes 2 down right\n",
         {{"player.x", 700},
          {"player.y", 525},
          {"world_bounds.right", max32},
          {"world_bounds.bottom", max32}}},
        {"harvest_in_the_far_corner",
         with("world_bounds.right", max32) + with("world_bounds.bottom", max32) + at(max32, max32) +
             whole_harvest,
         {{"plot1.x", max32},
          {"plot1.y", max32},
          {"plot1.plowed", 1},
          {"plot1.watered", 0},
          {"inventory.seeds", 9},
          {"inventory.water", 9},
          {"inventory.goods", 9}}},
        {"harvest_in_the_near_corner",
         with("world_bounds.top", min32) + at(min32, min32) + whole_harvest,
         {{"plot1.x", min32},
          {"plot1.y", min32},
          {"plot1.plowed", 1},
          {"plot1.watered", 0},
          {"inventory.seeds", 9},
          {"inventory.water", 9},
          {"inventory.goods", 9}}},
        {"harvest_into_full_goods",
         with("inventory.goods", max32 - 4) + whole_harvest,
         {{"inventory.goods", max32}, {"plot1.plowed", 1}}},
        {"sowing_and_watering_blocked_at_the_bottom_of_the_range",
         with("inventory.seeds", min32) + with("inventory.water", min32) +
             "frames 1 a\nframes 1\nframes 1 s\nframes 1 w\n",
         {{"inventory.seeds", min32},
          {"inventory.water", min32},
          {"plot1.plowed", 1},
          {"plot1.planted", 0}}},
        {"selling_into_full_gold",
         with("inventory.gold", max32 - 3) + with("inventory.goods", 5) + at_shop(sell_goods) +
             "frames 3 lmb\n",
         {{"inventory.gold", max32}, {"inventory.goods", 2}, {"shop_panel.visible", 1}}},
        {"buying_into_full_water",
         with("inventory.water", max32) + at_shop(buy_water) + "frames 1 lmb\n",
         {{"inventory.water", max32}, {"inventory.gold", 5}}},
        {"buying_into_full_seeds",
         with("inventory.seeds", max32) + at_shop(buy_seeds) + "frames 1 lmb\n",
         {{"inventory.seeds", max32}, {"inventory.gold", 8}}},
        {"trading_blocked_at_the_bottom_of_the_range",
         with("inventory.gold", min32) + with("inventory.goods", min32) + at_shop(buy_water) +
             "frames 1 lmb\nframes 1\npointer " + buy_seeds + "\nframes 1 lmb\nframes 1\n" +
             "pointer " + sell_goods + "\nframes 3 lmb\n",
         {{"inventory.gold", min32},
          {"inventory.goods", min32},
          {"inventory.water", 10},
          {"inventory.seeds", 10}}},
        {"richest_farmer_buys_everything",
         with("inventory.gold", max32) + at_shop(buy_water) + "frames 1 lmb\nframes 1\npointer " +
             buy_seeds + "\nframes 1 lmb\n",
         {{"inventory.gold", max32 - 7}, {"inventory.water", 11}, {"inventory.seeds", 11}}},
        {"crop_pictures_out_of_range",
         with("plot1.planted", 1) + with("plot1.crop_sprite", max32) + with("plot2.watered", 1) +
             with("plot2.crop_sprite", min32) + "frames 2\n",
         {{"plot1.crop_sprite", max32}, {"plot2.crop_sprite", min32}, {"plot2.planted", 0}}},
    };
}

class limits : public testing::TestWithParam<limit_case> {};

TEST_P(limits, saturate_without_wrapping) {
    const limit_case& c = GetParam();
    std::string output;
    const auto state = final_state(c.script, output);
    // The end line shows that the script ran out by itself. Without this check a run that broke
    // off early could be compared by a dump from the middle of it.
    ASSERT_NE(output.find("end=script"), std::string::npos) << output;
    for (const auto& [member, value] : c.expected) {
        // A misspelled or renamed member stops the test with the whole output shown, before at()
        // would throw for the missing key.
        ASSERT_TRUE(state.contains(member)) << member << " missing from\n" << output;
        EXPECT_EQ(state.at(member), value) << member;
    }
}

INSTANTIATE_TEST_SUITE_P(farm, limits, testing::ValuesIn(limit_cases()),
                         [](const testing::TestParamInfo<limit_case>& param_info) {
                             // The row's name becomes part of the test's name, so it has to be
                             // unique in the table and made of letters, digits and underscores
                             // only.
                             return std::string(param_info.param.name);
                         });

} // namespace
} // namespace kelmo::hardening
