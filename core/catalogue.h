// Every picture the game draws or tests, with its slot and whether it has a key colour.
#pragma once

#include "platform/types.h"

#include <array>
#include <string_view>

namespace kelmo {

// The slots by their picture names.
namespace sprite {
inline constexpr sprite_id land = 0;
inline constexpr sprite_id haus = 1;
inline constexpr sprite_id zaun = 2;
inline constexpr sprite_id acker_leer = 3;
inline constexpr sprite_id acker_voll = 4;
inline constexpr sprite_id acker_voll_bewaessert = 5;
inline constexpr sprite_id karotten_acker_voll = 6;
inline constexpr sprite_id karotten_acker_voll_bewaessert = 7;
inline constexpr sprite_id salat_acker_voll = 8;
inline constexpr sprite_id salat_acker_voll_bewaessert = 9;
inline constexpr sprite_id tomaten_acker_voll = 10;
inline constexpr sprite_id tomaten_acker_voll_bewaessert = 11;
inline constexpr sprite_id spieler = 12;
inline constexpr sprite_id gold = 13;
inline constexpr sprite_id samen = 14;
inline constexpr sprite_id wasser = 15;
inline constexpr sprite_id gueter = 16;
inline constexpr sprite_id leiste_oben = 17;
inline constexpr sprite_id leiste_links = 18;
inline constexpr sprite_id leiste_unten = 19;
inline constexpr sprite_id button_wasser_kaufen = 20;
inline constexpr sprite_id button_wasser_kaufen_over = 21;
inline constexpr sprite_id button_samen_kaufen = 22;
inline constexpr sprite_id button_samen_kaufen_over = 23;
inline constexpr sprite_id button_gueter_verkaufen = 24;
inline constexpr sprite_id button_gueter_verkaufen_over = 25;
inline constexpr sprite_id button_tasten = 26;
inline constexpr sprite_id button_tasten_over = 27;
inline constexpr sprite_id button_intro = 28;
inline constexpr sprite_id button_intro_over = 29;
inline constexpr sprite_id button_back = 30;
inline constexpr sprite_id button_back_over = 31;
inline constexpr sprite_id button_clsprg = 32;
inline constexpr sprite_id button_clsprg_over = 33;
inline constexpr sprite_id button_start = 34;
inline constexpr sprite_id button_start_over = 35;
inline constexpr sprite_id pointer = 36;
inline constexpr sprite_id maus = 37;
inline constexpr sprite_id haubtmenue_bg = 38;
inline constexpr sprite_id haubtmenue_banner = 39;
inline constexpr sprite_id haubtmenue_tasten = 40;
inline constexpr sprite_id haubtmenue_intro = 41;
inline constexpr sprite_id menuebg = 42;
inline constexpr sprite_id tasteninfo = 43;
inline constexpr sprite_id introduction = 44;
inline constexpr sprite_id titel = 45;
} // namespace sprite

// The game's 46 pictures, slots 0 to 45.
inline constexpr int sprite_slot_count = 46;
static_assert(sprite_slot_count <= max_sprite_slots);

inline constexpr rgb key_colour{128, 0, 128};

struct catalogue_entry {
    sprite_id slot;
    std::string_view file;
    bool keyed;
};

// In loading order. The three "bewässert" names carry the byte 0xE4 for "ä", as the game
// has always named them; the skins lookup also finds them stored under UTF-8 names.
extern const std::array<catalogue_entry, sprite_slot_count> asset_catalogue;

} // namespace kelmo
