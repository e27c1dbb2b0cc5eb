// The one palette every skin is painted from. Each colour has a letter so that the
// pixel art in art.cpp reads as a picture in the source.
#pragma once

#include "platform/types.h"

#include <array>
#include <cstdint>

namespace kelmo::skingen {

struct palette_entry {
    char letter;
    rgb colour;
};

// Light falls from the top left: every ramp runs from a shadow colour to a highlight.
inline constexpr std::array<palette_entry, 47> palette{{
    {'.', {128, 0, 128}}, // the colour key; only ever where a keyed picture must not show
    {'k', {38, 28, 24}},  // outline
    {'K', {0, 0, 0}},       {'f', {38, 78, 42}}, // grass, deepest shadow
    {'g', {58, 112, 50}},   {'G', {84, 142, 60}},
    {'h', {118, 172, 74}},  {'H', {162, 204, 98}},  // grass, sunlit tip
    {'j', {146, 214, 92}},                          // lettuce
    {'J', {204, 236, 136}}, {'D', {50, 31, 22}},    // wet soil, shadow
    {'d', {76, 48, 32}},                            // wet soil
    {'t', {104, 68, 44}},                           // wet soil, ridge
    {'b', {128, 86, 52}},                           // dry soil, shadow
    {'B', {164, 116, 70}},                          // dry soil
    {'y', {196, 154, 100}},                         // dry soil, ridge
    {'w', {92, 56, 34}},                            // wood, shadow
    {'W', {138, 88, 50}},                           // wood
    {'v', {184, 130, 78}},                          // wood, lit
    {'r', {126, 38, 36}},                           // roof and tomato shadow
    {'R', {196, 56, 44}},                           // tomato red
    {'p', {238, 110, 86}},                          // red highlight
    {'o', {228, 118, 30}},                          // carrot
    {'O', {252, 172, 72}},                          // carrot highlight
    {'a', {170, 116, 24}},                          // gold shadow
    {'A', {234, 184, 50}},                          // gold, straw
    {'Y', {255, 232, 128}},                         // gold highlight
    {'n', {40, 66, 124}},                           // blue shadow
    {'u', {62, 116, 196}},                          // water
    {'U', {128, 178, 234}},                         // light blue
    {'I', {160, 204, 244}},                         // sky, between the heights and the horizon
    {'i', {196, 226, 248}},                         // sky
    {'s', {92, 92, 102}},                           // stone shadow
    {'S', {146, 146, 154}},                         // stone
    {'l', {200, 200, 204}},                         // stone highlight
    {'m', {150, 118, 86}},                          // parchment ink, light edge
    {'M', {96, 70, 50}},                            // parchment ink, dark edge
    {'N', {62, 42, 30}},                            // ink
    {'c', {208, 184, 138}},                         // parchment shadow
    {'C', {236, 222, 184}},                         // parchment
    {'e', {250, 243, 222}},                         // parchment, lit
    {'x', {255, 255, 255}}, {'q', {238, 184, 142}}, // skin
    {'Q', {198, 138, 104}},                         // skin shadow
    {'z', {180, 160, 120}},                         // parchment, mid ink edge
    {'Z', {122, 94, 68}},                           // parchment, mid-dark ink edge
    {'E', {244, 210, 120}},                         // highlight glow of a hovered button
}};

inline constexpr std::uint8_t key_index = 0;

constexpr std::uint8_t index_of(char letter) {
    for (std::size_t at = 0; at < palette.size(); ++at) {
        if (palette[at].letter == letter) {
            return static_cast<std::uint8_t>(at);
        }
    }
    return 255;
}

} // namespace kelmo::skingen
