// The hand-made pixel art, one palette letter (palette.h) per art cell; '.' is empty.
// World sprites are stamped at 4 screen pixels per cell, the stock icons at 1 (see README).
#pragma once

#include <array>
#include <string_view>

namespace kelmo::skingen::art {

using row = std::string_view;

// Half-timbered farmhouse, 25 x 25 cells: the 100-pixel house.
inline constexpr std::array<row, 25> house{
    "...........kkk...........", //
    "..........kpRrk..........", //
    ".........kpRRRrkkkkk.....", //
    "........krrrrrrrklSk.....", //
    ".......kpRRRRRRRklSk.....", //
    "......kpRRRRRRRRklSk.....", //
    ".....krrrrrrrrrrklSk.....", //
    "....kpRRRRRRRRRRRRRrk....", //
    "...kpRRRRRRRRRRRRRRRrk...", //
    "..krrrrrrrrrrrrrrrrrrrk..", //
    ".kpRRRRRRRRRRRRRRRRRRRrk.", //
    "kpRRRRRRRRRRRRRRRRRRRRRrk", //
    "kwwwwwwwwwwwwwwwwwwwwwwwk", //
    "kWccccccccccWccccccccccwk", //
    "kWCkkkkkCCCCWCCCCkkkkkCwk", //
    "kWCkiUUkCCCCWCCCCkiUUkCwk", //
    "kWCkUWUkCCkkkkkCCkUWUkCwk", //
    "kWWkWWWkWWkvWwkWWkWWWkWWk", //
    "kWCkuWukCCkvWwkCCkuWukCwk", //
    "kWCkkkkkCCkvWwkCCkkkkkCwk", //
    "kWCwWWWwCCkvWAkCCwWWWwCwk", //
    "kWCCCCCCCCkvWwkCCCCCCCCwk", //
    "kWCCCCCCCCkvWwkCCCCCCCCwk", //
    "kSSsSSsSSsSSsSSsSSsSSsSSk", //
    "kkkkkkkkkkkkkkkkkkkkkkkkk", //
};

// The farmer: straw hat, red shirt, blue dungarees; 12 x 18 cells.
inline constexpr std::array<row, 18> farmer{
    "....kkkk....", //
    "...kYYAAk...", //
    "...kYAAak...", //
    "..kkrrrrkk..", //
    "kkYAAAAAAaak", //
    ".kkkkkkkkkk.", //
    "..kqqqqqqk..", //
    "..kqkqqkQk..", //
    "..kqqqqqQk..", //
    "...kqQQQk...", //
    "..kRuRRuRk..", //
    ".kpRuuuuRrk.", //
    "kpRkuuuukRrk", //
    "kqkkuuAukkQk", //
    "...kuuuuk...", //
    "...kunnuk...", //
    "...kukkuk...", //
    "..kwwkkwwk..", //
};

// Crops, ripe: nine of them stand on a watered plot, three on each ridge.
inline constexpr std::array<row, 7> tomato_ripe{
    "...h...", //
    ".kGhGk.", //
    "kpRGRRk", //
    "kpRRRRk", //
    "kRRRRrk", //
    "krRRrrk", //
    ".kkkkk.", //
};
inline constexpr std::array<row, 7> carrot_ripe{
    ".H.h.H.", //
    "hGhGhGh", //
    ".gGgGg.", //
    "..ggg..", //
    ".kOOok.", //
    ".koook.", //
    "..kok..", //
};
inline constexpr std::array<row, 7> lettuce_ripe{
    "..kkk..", //
    ".kJjJk.", //
    "kJjhjjk", //
    "kjhJhgk", //
    "kjGhGgk", //
    ".kgGgk.", //
    "..kkk..", //
};

// Crops, just sown: small sprouts, each crop already recognisable by its leaves.
inline constexpr std::array<row, 4> sprout_any{
    "h...h", //
    ".h.h.", //
    "..g..", //
    "..g..", //
};
inline constexpr std::array<row, 4> tomato_sprout{
    ".h.h.", //
    "hGgGh", //
    "..g..", //
    "..g..", //
};
inline constexpr std::array<row, 4> carrot_sprout{
    "h.H.h", //
    ".hgh.", //
    "..g..", //
    "..g..", //
};
inline constexpr std::array<row, 4> lettuce_sprout{
    ".....", //
    ".jJj.", //
    "jJhJj", //
    ".jgj.", //
};

// Stock icons: 12 x 14 cells at 1 pixel each. The files are 14 wide with two keyed columns
// on the right, so the counter text 14 pixels right of the icon does not touch it.
inline constexpr std::array<row, 14> coin{
    "............", //
    "...kkkkkk...", //
    ".kkYYYYAAkk.", //
    ".kYAAAAAAAak", //
    "kYAAYYYYAaak", //
    "kYAYAAAAaAak", //
    "kYAYAAAAaAak", //
    "kAAYAAAAaAak", //
    "kAAYAAAAaAak", //
    "kAAAaaaaAaak", //
    ".kAAAAAAAaak", //
    ".kkaaaaaakk.", //
    "...kkkkkk...", //
    "............", //
};
inline constexpr std::array<row, 14> seed_bag{
    "...kk..kk...", //
    "...kvkkWk...", //
    "....kvWk....", //
    "...kAAAak...", //
    "..kvCCCcWk..", //
    ".kvCCCCCcWk.", //
    "kvCCCbCCCcWk", //
    "kvCCbCbCCcWk", //
    "kvCCCbCCCcWk", //
    "kvCCCCCCCcWk", //
    "kvCCCCCCccWk", //
    ".kWcccccccWk", //
    "..kkkkkkkkk.", //
    "............", //
};
inline constexpr std::array<row, 14> water_drop{
    ".....kk.....", //
    ".....kUk....", //
    "....kUUk....", //
    "....kUiuk...", //
    "...kUiUuuk..", //
    "...kUiuuuk..", //
    "..kUiUuuuuk.", //
    "..kiUuuuuuk.", //
    ".kUiUuuuunuk", //
    ".kUUuuuuunuk", //
    ".kUuuuuuunnk", //
    "..kuuuuunnk.", //
    "...kknnnkk..", //
    ".....kkk....", //
};
inline constexpr std::array<row, 14> goods_crate{
    ".kkk...kkk..", //
    "kpRRk.kJjjk.", //
    "kRRrkhkjhgk.", //
    ".kkkOOokkk..", //
    "kkkkkkkkkkkk", //
    "kvvvvvvvvvWk", //
    "kvWWWWWWWWwk", //
    "kvWwwwwwwWwk", //
    "kvvvvvvvvvWk", //
    "kvWWWWWWWWwk", //
    "kvWwwwwwwWwk", //
    "kWwwwwwwwwwk", //
    "kkkkkkkkkkkk", //
    "............", //
};

// The mouse arrow, tip in the top-left cell; stamped at 2 pixels per cell.
inline constexpr std::array<row, 13> arrow{
    "kk......", //
    "kek.....", //
    "keek....", //
    "keeek...", //
    "keeeek..", //
    "keeeeek.", //
    "keeeeeek", //
    "keeeekkk", //
    "keckeek.", //
    "kck.keek", //
    "kk..keek", //
    ".....kek", //
    "......k.", //
};

// A short run of picket fence, 25 x 12 cells.
inline constexpr std::array<row, 12> fence{
    "..kk.......kk.......kk...", //
    ".kvWk.....kvWk.....kvWk..", //
    ".kvWk.....kvWk.....kvWk..", //
    "kkvWkkkkkkkvWkkkkkkkvWkkk", //
    "kvvvvvvvvvvvvvvvvvvvvvvWk", //
    "kwwwwwwwwwwwwwwwwwwwwwwwk", //
    "kkvWkkkkkkkvWkkkkkkkvWkkk", //
    ".kvWk.....kvWk.....kvWk..", //
    "kkvWkkkkkkkvWkkkkkkkvWkkk", //
    "kvvvvvvvvvvvvvvvvvvvvvvWk", //
    "kwwwwwwwwwwwwwwwwwwwwwwwk", //
    "kkvwkkkkkkkvwkkkkkkkvwkkk", //
};

} // namespace kelmo::skingen::art
