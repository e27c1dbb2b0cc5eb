/*
 * Paints each of the game's pictures in code from the letter grids in art.h, the palette and set
 * text. paint_all calls one painter per picture, and these build on each other: soil lies under
 * planted, framed_sheet under the pages and panels, and grass_tile and the beds return in the main
 * menu's scene. Painters fill a canvas from back to front, so later calls cover earlier ones and
 * their order matters. Randomness comes from dice with fixed seeds, which keeps the output the
 * same on each run, as a byte for byte check needs.
 */
#include "tools/skingen/pictures.h"

#include "tools/skingen/art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace kelmo::skingen {

namespace {

constexpr int cell = 4; // screen pixels per art cell, everywhere in the world

// Small fixed-seed generator, so every run paints the same grass.
class dice {
  public:
    explicit dice(std::uint32_t seed) : state_(seed) {}
    // Returns 0 to limit - 1; limit must be above zero. The state wraps at 32 bits by unsigned
    // arithmetic, and the upper half is used because the low bits of such a generator repeat after
    // short periods. Each call moves the state on, so adding, dropping or reordering a call
    // changes everything painted after it from the same dice.
    int below(int limit) {
        state_ = state_ * 1664525U + 1013904223U;
        return static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(limit));
    }

  private:
    std::uint32_t state_;
};

// Deduces the number of rows, so callers can pass a grid of any height by name. x and y are
// pixels, not art cells; only scale says how many pixels an art cell takes.
template <std::size_t n>
void put(canvas& target, const std::array<art::row, n>& rows, int x, int y, int scale = cell) {
    stamp(target, std::span<const art::row>(rows), x, y, scale);
}

// The grid as a canvas of its own, for pictures that are a file by themselves or are pasted into a
// scene.
template <std::size_t n> canvas picture_of(const std::array<art::row, n>& rows, int scale) {
    return from_grid(std::span<const art::row>(rows), scale);
}

// The counter text starts 14 pixels right of each stock icon: the 12-pixel art goes into a
// 14-pixel file whose two right columns stay keyed, so the digits never touch the icon.
constexpr int icon_file_width = 14;

// The height follows the art; only the width is widened. The canvas starts out filled with the
// key, so what the paste does not reach stays keyed.
template <std::size_t n> canvas stock_icon(const std::array<art::row, n>& rows) {
    const canvas art = picture_of(rows, 1);
    canvas file(icon_file_width, art.height, key_index);
    file.paste(art, 0, 0, false);
    return file;
}

// The letters in the string run from light to dark in the palette, c, z, m, Z, M, and lead from
// parchment to the ink N, for the smoothed edges of the glyphs.
constexpr text_ink dark_ink{'N', "czmZM"};
constexpr text_ink soft_shadow{'c', ""};

// ---- the field ----------------------------------------------------------------------------

canvas grass_tile() {
    // 25 cells of 4 pixels make the 100 pixel tile.
    constexpr int cells = 25;
    canvas tile(100, 100, ink('G'));
    dice roll(20240611U);
    for (int cy = 0; cy < cells; ++cy) {
        for (int cx = 0; cx < cells; ++cx) {
            // Of twelve equally weighted results one gives a darker cell, one a lighter cell and
            // ten the plain green, so the meadow is speckled but calm.
            const int pick = roll.below(12);
            const char shade = pick == 0 ? 'g' : (pick == 1 ? 'h' : 'G');
            tile.fill_rect(cx * cell, cy * cell, cell, cell, ink(shade));
        }
    }
    // Tufts: a lit blade over a shadowed root, wrapped around the edges so tiles join.
    for (int tuft = 0; tuft < 14; ++tuft) {
        const int cx = roll.below(cells);
        const int cy = roll.below(cells);
        // Offsets are in cells. Adding cells before the remainder keeps it from going negative: a
        // tuft at cy 0 with dy -1 gives (0 - 1 + 25) % 25 = 24, the bottom row. One at cx 24 with
        // dx 1 comes back in at column 0.
        const auto at = [&](int dx, int dy, char colour) {
            tile.fill_rect((cx + dx + cells) % cells * cell, (cy + dy + cells) % cells * cell, cell,
                           cell, ink(colour));
        };
        at(0, 0, 'h');
        at(1, -1, 'H');
        at(1, 0, 'h');
        at(0, 1, 'g');
        at(1, 1, 'g');
    }
    return tile;
}

// Three ridges with furrows between them, dug into the meadow: the rim is in shadow at
// the top and left and catches the light at the bottom and right.
canvas soil(bool wet) {
    // Wet and dry soil share one drawing and differ in these letters, the seed, the water and the
    // lower rim.
    const char ridge = wet ? 't' : 'y';
    const char body = wet ? 'd' : 'B';
    const char shade = wet ? 'D' : 'b';
    const char furrow = wet ? 'D' : 'w';
    canvas plot(100, 100, ink(body));
    dice roll(wet ? 77U : 33U);
    for (int cy = 0; cy < 25; ++cy) {
        // The pattern repeats every 8 rows: ridges at rows 1, 9 and 17, shade at 6, 14 and 22,
        // furrows in the two rows after each shade. Row 0 gives -1, which matches no case and
        // stays body colour; the rim covers it later.
        const int phase = (cy - 1) % 8;
        char colour = body;
        if (phase == 0) {
            colour = ridge;
        } else if (phase == 5) {
            colour = shade;
        } else if (phase == 6 || phase == 7) {
            colour = furrow;
        }
        for (int cx = 0; cx < 25; ++cx) {
            char here = colour;
            // Only body cells roll the dice: about one in nine becomes a clod, lighter or darker
            // with equal chance. Ridges and furrows stay unbroken lines.
            if (colour == body && roll.below(9) == 0) {
                here = roll.below(2) == 0 ? ridge : shade;
            }
            plot.fill_rect(cx * cell, cy * cell, cell, cell, ink(here));
        }
    }
    if (wet) {
        // Standing water in the furrows.
        for (const auto& [cx, cy, length] :
             {std::array{3, 7, 3}, std::array{15, 7, 2}, std::array{8, 15, 4},
              std::array{19, 15, 2}, std::array{4, 23, 2}}) {
            plot.fill_rect(cx * cell, cy * cell, length * cell, cell, ink('n'));
            // The first cell is painted again in the lighter blue, as a glint at the left end.
            plot.fill_rect(cx * cell, cy * cell, cell, cell, ink('u'));
        }
    }
    // The bottom and right edges are painted after the top and left, so the two corners they share
    // come out light. The last fill is a shadow just inside the top rim; it spans 4 to 96 to leave
    // both side rims alone, and it covers the first ridge line.
    plot.fill_rect(0, 0, 100, cell, ink('k'));
    plot.fill_rect(0, 0, cell, 100, ink('k'));
    plot.fill_rect(0, 96, 100, cell, ink(wet ? 'b' : 'y'));
    plot.fill_rect(96, 0, cell, 100, ink(wet ? 'b' : 'y'));
    plot.fill_rect(cell, cell, 92, cell, ink(furrow));
    return plot;
}

// Nine plants, three on each ridge, as the harvest brings nine goods.
template <std::size_t n> canvas planted(bool wet, const std::array<art::row, n>& plant, int top) {
    canvas plot = soil(wet);
    // The first row stands for the width of the whole plant, so the grid must not be empty.
    const int plant_width = static_cast<int>(plant.front().size());
    for (int ridge = 0; ridge < 3; ++ridge) {
        for (int column = 0; column < 3; ++column) {
            // Each plant has a slot 7 cells wide, starting at column 2, 9 or 16, and is centred in
            // it. A plant 5 wide starts at 3, 10 and 17.
            const int cx = 2 + column * 7 + (7 - plant_width) / 2;
            // Ridges are 8 rows apart, the same step as in soil. With top 1 the art starts on the
            // ridge rows 1, 9 and 17; the sprouts use top 3 and start two rows lower.
            put(plot, plant, cx * cell, (ridge * 8 + top) * cell);
        }
    }
    return plot;
}

// ---- frames, buttons, keys ----------------------------------------------------------------

struct box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// A parchment sheet in a wooden frame; returns the writable inside.
box framed_sheet(canvas& target, int x, int y, int w, int h, bool round_corners) {
    // Two plates, one inside the other, the sheet 12 pixels in from the frame. The sheet's letters
    // put a shadow colour where the frame has lit wood and a lit one where the frame has shadow,
    // so the wood looks raised and the parchment sunken.
    plate(target, x, y, w, h, {'k', 'v', 'W', 'w'}, cell);
    plate(target, x + 3 * cell, y + 3 * cell, w - 6 * cell, h - 6 * cell, {'w', 'c', 'C', 'e'},
          cell);
    // Nail heads in the corners of the frame.
    for (const auto& [nx, ny] :
         {std::pair{x + cell, y + cell}, std::pair{x + w - 2 * cell, y + cell},
          std::pair{x + cell, y + h - 2 * cell}, std::pair{x + w - 2 * cell, y + h - 2 * cell}}) {
        target.fill_rect(nx, ny, cell, cell, ink('S'));
    }
    // In each corner block of 2 x 2 cells three cells become the key and the innermost takes the
    // outline colour, which rounds the frame; dx and dy point inwards. This has to follow the nail
    // heads, whose cells it paints over. It also puts key pixels into the picture, so paint_all
    // must list such a picture as keyed or the generator rejects it.
    if (round_corners) {
        for (const auto& [cx, cy, dx, dy] :
             {std::array{x, y, 1, 1}, std::array{x + w - cell, y, -1, 1},
              std::array{x, y + h - cell, 1, -1}, std::array{x + w - cell, y + h - cell, -1, -1}}) {
            target.fill_rect(cx, cy, cell, cell, key_index);
            target.fill_rect(cx + dx * cell, cy, cell, cell, key_index);
            target.fill_rect(cx, cy + dy * cell, cell, cell, key_index);
            target.fill_rect(cx + dx * cell, cy + dy * cell, cell, cell, ink('k'));
        }
    }
    // The inset of 20 pixels clears the frame and the sheet's own edge: a page of 300 x 420 leaves
    // 260 x 380 from (20, 20).
    const int inset = 5 * cell;
    return {x + inset, y + inset, w - 2 * inset, h - 2 * inset};
}

// A wooden button plate, 150 x 50, with its label in one or two lines.
canvas button(typesetter& type, std::string_view first, std::string_view second, bool over) {
    // This variable has the same name as the type in face::bold. That still works, because a name
    // in front of :: is looked up among types and namespaces only.
    canvas face(150, 50, ink('k'));
    if (over) {
        plate(face, 0, 0, 150, 50, {'k', 'Y', 'v', 'W'}, cell);
        // A golden rim inside the outline: the hovered button glows.
        for (int edge = 0; edge < 2; ++edge) {
            const int inset = cell + edge * 0;
            face.fill_rect(inset, inset, 150 - 2 * inset, 2, ink('E'));
            face.fill_rect(inset, 50 - inset - 2, 150 - 2 * inset, 2, ink('E'));
            face.fill_rect(inset, inset, 2, 50 - 2 * inset, ink('E'));
            face.fill_rect(150 - inset - 2, inset, 2, 50 - 2 * inset, ink('E'));
        }
    } else {
        plate(face, 0, 0, 150, 50, {'k', 'v', 'W', 'w'}, cell);
    }
    // 150 - 16 - 8 leaves 126 pixels for the text, so a long label gets a smaller size before it
    // can touch the edges.
    const int room = 150 - 4 * cell - 8;
    // Hovered, the plate lights up and the label turns dark, as if pressed into it.
    const text_ink label = over ? text_ink{'N', "mZM"} : text_ink{'e', "vcC"};
    const text_ink shade = over ? text_ink{'Y', ""} : text_ink{'k', "w"};
    if (second.empty()) {
        const int size = type.fitting_size(face::bold, 17, first, room);
        const int y = (50 - type.line_height(face::bold, size)) / 2;
        // The shade goes first, one pixel right and down of the label, so that the label covers
        // all but its edge.
        type.draw_centred(face, 76, y + 1, face::bold, size, first, shade);
        type.draw_centred(face, 75, y, face::bold, size, first, label);
    } else {
        // Both lines take the smaller of the two fitting sizes, so that they look like one label.
        const int size = std::min(type.fitting_size(face::bold, 15, first, room),
                                  type.fitting_size(face::bold, 15, second, room));
        // Two pixels less than the font's own line height pull the lines together. With a line
        // height of 18, line is 16, the first line starts at 8 and the second at 24.
        const int line = type.line_height(face::bold, size) - 2;
        const int y = (50 - 2 * line) / 2 - 1;
        type.draw_centred(face, 76, y + 1, face::bold, size, first, shade);
        type.draw_centred(face, 75, y, face::bold, size, first, label);
        type.draw_centred(face, 76, y + line + 1, face::bold, size, second, shade);
        type.draw_centred(face, 75, y + line, face::bold, size, second, label);
    }
    return face;
}

// Gives the width without painting, so that callers can lay out a row of caps first. The text
// size, 11/20 of the height, must stay the same as in key_cap: a height of 28 gives size 15. A
// short label gets a square cap, a longer one 7 pixels of room on each side.
int key_cap_width(typesetter& type, int height, std::string_view label) {
    return std::max(height, type.width(face::bold, height * 11 / 20, label) + 14);
}

// A key cap with its label; returns its width.
int key_cap(canvas& target, typesetter& type, int x, int y, int height, std::string_view label) {
    const int size = height * 11 / 20;
    const int width = key_cap_width(type, height, label);
    plate(target, x, y, width, height, {'M', 'e', 'C', 'c'}, 2);
    // A darker strip near the bottom makes the cap look thick. The label is then centred in the
    // height above it, which is why 4 is taken off below.
    target.fill_rect(x + 2, y + height - 4, width - 4, 2, ink('z'));
    const int text_y = y + (height - 4 - type.line_height(face::bold, size)) / 2;
    type.draw_centred(target, x + width / 2, text_y, face::bold, size, label, dark_ink);
    return width;
}

// Both fields only view their text, so the strings must outlive the entry; the literals in
// controls() do.
struct control {
    std::vector<std::string_view> keys;
    std::string_view meaning;
};

// Both control tables, the one in the game's menu and the one in the main menu, read this list.
// bottom_bar has a shorter list of its own and the introductions name the keys in their text, so a
// changed key has to be changed there too.
const std::vector<control>& controls() {
    static const std::vector<control> all{
        {{"\xE2\x86\x90", "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92"},
         "Pfeiltasten: Bauer bewegen"},
        {{"A"}, "Acker anlegen"},
        {{"S"}, "säen"},
        {{"W"}, "gießen"},
        {{"E"}, "ernten"},
        {{"Esc"}, "Menü öffnen"},
        {{"0"}, "Spiel beenden"},
        {{"Maus"}, "am Haus kaufen und verkaufen"},
    };
    return all;
}

// The list of every control: key caps on the left, what they do on the right.
void control_table(canvas& target, typesetter& type, box area, int cap_height, int text_size,
                   int row_gap) {
    // The first pass only measures: the widest row of caps plus half a cap sets one left edge for
    // all the explanations. The 3 pixels between caps must match the painting pass below.
    int caps_width = 0;
    for (const control& each : controls()) {
        int width = 0;
        for (const std::string_view key : each.keys) {
            width += key_cap_width(type, cap_height, key) + 3;
        }
        caps_width = std::max(caps_width, width + cap_height / 2);
    }
    int y = area.y;
    for (const control& each : controls()) {
        int x = area.x;
        for (const std::string_view key : each.keys) {
            x += key_cap(target, type, x, y, cap_height, key) + 3;
        }
        const int text_x = area.x + caps_width;
        // The text wraps in what the caps leave of the width. The height of the area is not looked
        // at, so the caller has to choose sizes with which all rows fit.
        const auto lines = type.wrap(face::book, text_size, each.meaning, area.w - caps_width);
        const int line = type.line_height(face::book, text_size);
        // One line is centred on its cap; wrapped text starts level with the cap's top and runs on
        // below it.
        int text_y = y + (cap_height - line) / 2;
        if (lines.size() > 1) {
            text_y = y;
        }
        for (const std::string& text : lines) {
            type.draw(target, text_x, text_y, face::book, text_size, text, dark_ink);
            text_y += line;
        }
        // The row is as high as the taller of cap and text. With a cap of 20, a line of 16 and a
        // gap of 10, one line moves y by 30, and two lines, 32 high, move it by 42.
        y += std::max(cap_height, text_y - y) + row_gap;
    }
}

// A heading with a thin rule under it; returns the y below the rule.
int heading(canvas& target, typesetter& type, box area, int size, std::string_view text) {
    // Only x, y and w of the area count; the height is ignored. The result lies 12 pixels below
    // the top of the rule, which is 4 thick, so 8 pixels stay free under it.
    type.draw_centred(target, area.x + area.w / 2 + 1, area.y + 1, face::bold, size, text,
                      soft_shadow);
    type.draw_centred(target, area.x + area.w / 2, area.y, face::bold, size, text, dark_ink);
    const int rule_y = area.y + type.line_height(face::bold, size) + 2;
    target.fill_rect(area.x + 8, rule_y, area.w - 16, 2, ink('c'));
    target.fill_rect(area.x + 8, rule_y + 2, area.w - 16, 2, ink('e'));
    return rule_y + 12;
}

// Paragraphs set as large as they fit into the area.
void paragraphs(canvas& target, typesetter& type, box area, int wanted_size,
                const std::vector<std::string_view>& texts) {
    int size = wanted_size;
    std::vector<std::vector<std::string>> set;
    int line = 0;
    // Sizes are tried from wanted_size down to 9, and text is wrapped again each time because line
    // breaks change with the size. Leaving the loop keeps set, line and size from the same try.
    // wanted_size must be above 8, or nothing is set at all.
    for (; size > 8; --size) {
        set.clear();
        line = type.line_height(face::book, size);
        int height = 0;
        for (const std::string_view text : texts) {
            set.push_back(type.wrap(face::book, size, text, area.w));
            // Each paragraph is followed by half a line, the last one too: three lines of 18 count
            // as 54 + 9 = 63. The drawing loop below must add the same amounts, or the measured
            // height is no longer true.
            height += static_cast<int>(set.back().size()) * line + line / 2;
        }
        if (height <= area.h) {
            break;
        }
    }
    int y = area.y;
    for (const auto& lines : set) {
        for (const std::string& text : lines) {
            type.draw(target, area.x, y, face::book, size, text, dark_ink);
            y += line;
        }
        y += line / 2;
    }
}

// Text for the wide main-menu panel. It states rules in words, such as nine goods, two fields and
// 2 gold for each good, so it has to follow when the game's rules change. The price is also on the
// sell button.
const std::vector<std::string_view>& introduction_long() {
    static const std::vector<std::string_view> texts{
        "Willkommen bei Der Kelmo! Hier bewirtschaftest du deinen eigenen kleinen Hof: du "
        "baust Tomaten, Karotten und Salat an und verkaufst die Ernte.",
        "So geht eine Ernte: Stell den Bauern auf die Wiese und lege mit A einen Acker an. Mit "
        "S säst du einen Samen; was daraus wächst, verrät erst das Beet. Gieße es mit W, und "
        "die Früchte sind reif. Mit E erntest du neun Güter, und der Acker ist bereit für die "
        "nächste Saat. Zwei Äcker kannst du zugleich bestellen.",
        "Am Haus ist dein Hofladen: dort verkaufst du deine Güter für je 2 Gold und kaufst "
        "Wasser und Samen nach. Viel Freude auf dem Hof!",
    };
    return texts;
}

// Fewer words for the narrow menu page, where the long text would have to be set much smaller.
const std::vector<std::string_view>& introduction_short() {
    static const std::vector<std::string_view> texts{
        "Willkommen auf deinem Hof! Hier baust du Tomaten, Karotten und Salat an.",
        "Lege mit A einen Acker an, säe mit S und gieße mit W. Dann ist alles reif: mit E "
        "erntest du neun Güter.",
        "Am Haus verkaufst du Güter für Gold und kaufst Wasser und Samen nach. Viel Freude "
        "auf dem Hof!",
    };
    return texts;
}

// ---- the screens --------------------------------------------------------------------------

canvas top_bar() {
    canvas bar(1400, 50, ink('C'));
    // Light strip on top, two wooden strips at the bottom; the parchment between them runs from y
    // 4 to 44.
    bar.fill_rect(0, 0, 1400, cell, ink('e'));
    bar.fill_rect(0, 44, 1400, cell, ink('W'));
    bar.fill_rect(0, 48, 1400, 2, ink('w'));
    // Sunken trays for the stock counters and for the clock under the title. The counter
    // tray reaches past 1164 + six bold 14-pixel digits, so a large goods stock stays inside.
    for (const box tray : {box{990, 10, 244, 30}, box{605, 24, 190, 20}}) {
        // Three fills, each inside the last, give the sunken look: the light one stays visible at
        // the right and bottom, the shadow at the top and left, and the parchment in the middle.
        bar.fill_rect(tray.x, tray.y, tray.w, tray.h, ink('e'));
        bar.fill_rect(tray.x, tray.y, tray.w - 2, tray.h - 2, ink('c'));
        bar.fill_rect(tray.x + 2, tray.y + 2, tray.w - 4, tray.h - 4, ink('C'));
    }
    put(bar, art::tomato_ripe, 16, 8);
    put(bar, art::carrot_ripe, 52, 8);
    put(bar, art::lettuce_ripe, 88, 8);
    return bar;
}

canvas title(typesetter& type, const canvas& bar) {
    // The title is keyed over the top bar; its letters are smoothed against the bar's own
    // pixels, so the edges match wherever it is drawn.
    canvas picture = bar.crop(607, 3, 186, 21);
    // Kept to tell afterwards which pixels the text has changed.
    const canvas before = picture;
    type.draw_centred(picture, 94, 0, face::bold, 16, "Der Kelmo", soft_shadow);
    type.draw_centred(picture, 93, -1, face::bold, 16, "Der Kelmo", dark_ink);
    // Whatever still has the bar's colour becomes the key. That includes a letter pixel that
    // happens to match the bar, which does no harm at (607, 3), where the picture was cut out: the
    // bar shows the same colour there.
    for (std::size_t at = 0; at < picture.pixels.size(); ++at) {
        if (picture.pixels[at] == before.pixels[at]) {
            picture.pixels[at] = key_index;
        }
    }
    return picture;
}

canvas bottom_bar(typesetter& type) {
    canvas bar(1400, 100, ink('C'));
    bar.fill_rect(0, 0, 1400, 2, ink('w'));
    bar.fill_rect(0, 2, 1400, cell, ink('v'));
    bar.fill_rect(0, 6, 1400, 2, ink('W'));
    bar.fill_rect(0, 8, 1400, cell, ink('e'));
    bar.fill_rect(0, 96, 1400, cell, ink('c'));
    const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> reminder{
        {{"\xE2\x86\x90", "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92"}, "gehen"},
        {{"A"}, "Acker anlegen"},
        {{"S"}, "säen"},
        {{"W"}, "gießen"},
        {{"E"}, "ernten"},
        {{"Esc"}, "Menü"},
        {{"0"}, "Spiel beenden"},
        {{"Maus"}, "am Haus handeln"},
    };
    constexpr int cap = 28;
    constexpr int text_size = 17;
    constexpr int gap = 24;
    // The first pass adds up the full width so that the row can be centred. It must add the same
    // 3, 6 and gap as the painting pass; the gap after the last entry is taken off again, since
    // nothing follows it.
    int total = 0;
    for (const auto& [keys, meaning] : reminder) {
        for (const std::string_view key : keys) {
            total += key_cap_width(type, cap, key) + 3;
        }
        total += 6 + type.width(face::bold, text_size, meaning) + gap;
    }
    total -= gap;
    int x = (1400 - total) / 2;
    const int y = 52 - cap / 2;
    for (const auto& [keys, meaning] : reminder) {
        for (const std::string_view key : keys) {
            x += key_cap(bar, type, x, y, cap, key) + 3;
        }
        x += 6;
        const int text_y = y + (cap - 2 - type.line_height(face::bold, text_size)) / 2;
        type.draw(bar, x, text_y, face::bold, text_size, meaning, dark_ink);
        x += type.width(face::bold, text_size, meaning) + gap;
    }
    return bar;
}

canvas shop_bar(typesetter& type) {
    canvas bar(300, 300, ink('k'));
    const box inside = framed_sheet(bar, 0, 0, 300, 300, false);
    heading(bar, type, {inside.x, inside.y - 4, inside.w, 40}, 22, "Hofladen");
    // The coins stand beside the heading, 4 pixels in from either side: the right one starts 16
    // from the edge because it is 12 wide.
    put(bar, art::coin, inside.x + 4, inside.y + 2, 1);
    put(bar, art::coin, inside.x + inside.w - 16, inside.y + 2, 1);
    // Under the buttons: what a trade is about, in pictures.
    constexpr int icon_art_width = 12;
    constexpr int step = 24;
    // The row is 3 * 24 + 12 = 84 wide, so the icons start at 108, 132, 156 and 180 and end at
    // 192, centred on 150. A fifth icon would need another step in this sum.
    int x = 150 - (3 * step + icon_art_width) / 2;
    // The list holds pointers of one type, so the four grids must have the same number of rows.
    for (const auto* icon : {&art::coin, &art::seed_bag, &art::water_drop, &art::goods_crate}) {
        put(bar, *icon, x, 272, 1);
        x += step;
    }
    return bar;
}

canvas menu_background(typesetter& type) {
    canvas page(300, 420, ink('k'));
    const box inside = framed_sheet(page, 0, 0, 300, 420, false);
    heading(page, type, {inside.x, inside.y - 6, inside.w, 40}, 22, "Menü");
    // A strip of garden below the buttons.
    const canvas grass = grass_tile();
    // The sheet is 260 wide inside, so the third piece is cut to 60 pixels; a full tile would
    // cover the frame on the right.
    for (int x = 0; x < inside.w; x += 100) {
        page.paste(grass.crop(0, 0, std::min(100, inside.w - x), 36), inside.x + x, 352, false);
    }
    put(page, art::tomato_ripe, inside.x + 20, 356);
    put(page, art::carrot_ripe, inside.x + 110, 356);
    put(page, art::lettuce_ripe, inside.x + 200, 356);
    return page;
}

canvas key_page(typesetter& type) {
    canvas page(300, 420, ink('k'));
    const box inside = framed_sheet(page, 0, 0, 300, 420, false);
    const int below =
        heading(page, type, {inside.x, inside.y - 6, inside.w, 40}, 22, "Tastenhilfe");
    // Small caps and text, with the key column of the widest row leaving little of the 256 pixels;
    // longer explanations wrap.
    control_table(page, type, {inside.x + 2, below, inside.w - 4, 330 - below}, 20, 13, 10);
    return page;
}

canvas introduction_page(typesetter& type) {
    canvas page(300, 420, ink('k'));
    const box inside = framed_sheet(page, 0, 0, 300, 420, false);
    const int below = heading(page, type, {inside.x, inside.y - 6, inside.w, 40}, 22, "Einführung");
    // The text may reach down to y 334 and starts at size 15, shrinking if it is longer than that.
    paragraphs(page, type, {inside.x + 4, below, inside.w - 8, 334 - below}, 15,
               introduction_short());
    return page;
}

// The main-menu panels are drawn at y 150, over the lower part of the banner; their sheet
// starts lower, so the banner stays whole above it.
constexpr int panel_clearance = 40;

canvas main_keys_panel(typesetter& type) {
    // The canvas starts as key, so the 40 rows above the sheet and its rounded corners stay
    // see-through.
    canvas panel(700, 600, key_index);
    const box inside = framed_sheet(panel, 0, panel_clearance, 700, 600 - panel_clearance, true);
    const int below =
        heading(panel, type, {inside.x, inside.y + 2, inside.w, 50}, 30, "Tastenhilfe");
    // The same table as on the menu page, with the sizes nearly doubled for the larger sheet.
    control_table(panel, type, {inside.x + 50, below + 14, inside.w - 100, 400}, 38, 21, 18);
    return panel;
}

canvas main_intro_panel(typesetter& type) {
    canvas panel(700, 600, key_index);
    const box inside = framed_sheet(panel, 0, panel_clearance, 700, 600 - panel_clearance, true);
    const int below =
        heading(panel, type, {inside.x, inside.y + 2, inside.w, 50}, 30, "Einführung");
    // The height is chosen so that the text ends at y 448 at the latest, 10 pixels above the row
    // of pictures, wherever the heading ends.
    paragraphs(panel, type, {inside.x + 30, below + 8, inside.w - 60, 440 - below}, 20,
               introduction_long());
    // The harvest in four pictures along the bottom, each with its key.
    const int y = 458;
    // Only three of the four steps show a bed: dry soil, a planted bed and a watered one with ripe
    // plants. The fourth, the harvest, has no entry here and is drawn as a crate in the loop.
    const std::vector<canvas> steps{soil(false), planted(false, art::carrot_sprout, 3),
                                    planted(true, art::carrot_ripe, 1)};
    // Four pictures of 84 and three gaps of 48 take 480 pixels, so the row runs from 110 to 590 on
    // the 700 wide panel. Each step moves x by 132.
    int x = 350 - (4 * 84 + 3 * 48) / 2;
    const std::array<std::string_view, 4> keys{"A", "S", "W", "E"};
    for (std::size_t at = 0; at < 4; ++at) {
        if (at < steps.size()) {
            panel.paste(steps[at].crop(0, 0, 84, 60), x, y, false);
            // The crop cuts off the bed's right and bottom rims, so dark edges are drawn in their
            // place.
            panel.fill_rect(x, y + 56, 84, cell, ink('k'));
            panel.fill_rect(x + 80, y, cell, 60, ink('k'));
        } else {
            // At scale 3 the 12 cell crate is 36 wide, and 24 on either side centres it in the 84.
            put(panel, art::goods_crate, x + 24, y + 4, 3);
        }
        const int cap_width = key_cap_width(type, 28, keys[at]);
        key_cap(panel, type, x + 42 - cap_width / 2, y + 66, 28, keys[at]);
        // An arrow stands in the middle of each gap, so there is none after the last picture.
        if (at < 3) {
            type.draw_centred(panel, x + 84 + 24, y + 18, face::bold, 22, "\xE2\x86\x92", dark_ink);
        }
        x += 84 + 48;
    }
    return panel;
}

canvas banner(typesetter& type) {
    canvas sign(460, 88, key_index);
    framed_sheet(sign, 0, 0, 460, 88, true);
    // Lays an even parchment over the inside before the lettering. The box returned by
    // framed_sheet covers the same area, from (20, 20) to (440, 68).
    sign.fill_rect(5 * cell, 5 * cell, 460 - 10 * cell, 88 - 10 * cell, ink('C'));
    const int size = 40;
    const int y = (88 - type.line_height(face::bold, size)) / 2;
    // The shadow is moved by two pixels here instead of one, to suit the much larger letters.
    type.draw_centred(sign, 232, y + 2, face::bold, size, "Der Kelmo", soft_shadow);
    type.draw_centred(sign, 230, y, face::bold, size, "Der Kelmo", dark_ink);
    put(sign, art::tomato_ripe, 36, 30);
    put(sign, art::carrot_ripe, 72, 30);
    // The right pair starts at 396 and 360, which mirrors 36 and 72 on the left for pictures 28
    // pixels wide.
    put(sign, art::lettuce_ripe, 460 - 64, 30);
    put(sign, art::tomato_ripe, 460 - 100, 30);
    return sign;
}

canvas main_background() {
    canvas scene(1400, 1050, ink('i'));
    // The scene is computed in cells: 350 columns of 4 pixels fill the width, and the sky ends at
    // row 180, pixel 720. Everything is painted from far to near.
    constexpr int columns = 350;
    constexpr int horizon = 180;
    // Sky: deeper blue overhead, paler towards the hills, with dithered seams.
    for (int cy = 0; cy < horizon; ++cy) {
        for (int cx = 0; cx < columns; ++cx) {
            // Ordered dither over four rows between two bands: 3/4, 1/2, 1/4, 1/8 of the upper.
            const auto upper_share = [&](int seam) {
                // Above the seam the upper colour wins, from four rows below it the lower one, so
                // the index into pattern stays within 0 to 3. At the seam 56, cell (1, 57) has
                // into 1 and an even sum 58, so it is 'U'; its neighbour (2, 57) has 59, fails,
                // and goes on to the next seam, which makes it 'I'.
                const int into = cy - seam;
                if (into < 0) {
                    return true;
                }
                if (into >= 4) {
                    return false;
                }
                const int pattern[4] = {(cx + cy) % 4 != 0, (cx + cy) % 2 == 0,
                                        (cx + 2 * cy) % 4 == 0, (cx + 2 * cy) % 8 == 0};
                return pattern[into] != 0;
            };
            const char colour = upper_share(56) ? 'U' : (upper_share(110) ? 'I' : 'i');
            scene.fill_rect(cx * cell, cy * cell, cell, cell, ink(colour));
        }
    }
    // The sun stands top left, where the light of every picture comes from.
    for (int dy = -14; dy <= 14; ++dy) {
        for (int dx = -14; dx <= 14; ++dx) {
            // Squared distances avoid a root. Cells beyond radius 11 form the golden rim, and
            // inside it dx + dy < -6 picks the upper left part for the brightest colour.
            const int d = dx * dx + dy * dy;
            if (d <= 14 * 14) {
                const char colour = d > 11 * 11 ? 'A' : (dx + dy < -6 ? 'e' : 'Y');
                scene.fill_rect((30 + dx) * cell, (28 + dy) * cell, cell, cell, ink(colour));
            }
        }
    }
    // Clouds: stacked rounded bands, lit on top.
    for (const auto& [cx, cy, width] : {std::array{96, 56, 34}, std::array{250, 22, 42},
                                        std::array{300, 80, 26}, std::array{20, 96, 24}}) {
        for (int band = 0; band < 4; ++band) {
            const int inset = band == 0 ? width / 4 : (band == 3 ? 2 : 0);
            const char colour = band == 3 ? 'l' : (band == 0 ? 'x' : 'e');
            scene.fill_rect((cx + inset) * cell, (cy + band * 2) * cell, (width - 2 * inset) * cell,
                            2 * cell, ink(colour));
        }
    }
    // Two rows of hills, the far one paler.
    for (int cx = 0; cx < columns; ++cx) {
        const double x = cx;
        // Two sine waves of different length keep the far ridge from looking regular; it lies
        // between rows 136 and 164. The near ridge uses one wave and lies between 160 and 176.
        const int far_top =
            150 + static_cast<int>(std::lround(10 * std::sin(x / 31.0) + 4 * std::sin(x / 9.0)));
        const int near_top = 168 + static_cast<int>(std::lround(8 * std::sin(x / 23.0 + 2.0)));
        for (int cy = far_top; cy < 262; ++cy) {
            // Far cells are light green with a bright first row, near cells are darker. The near
            // hill's first row is then set to the far hill's colour, as a lit edge.
            char colour = cy < near_top ? (cy == far_top ? 'H' : 'h') : 'G';
            if (cy >= near_top && cy < near_top + 1) {
                colour = 'h';
            }
            scene.fill_rect(cx * cell, cy * cell, cell, cell, ink(colour));
        }
    }
    // The farm along the bottom: the game's own meadow, beds, house and farmer.
    const canvas grass = grass_tile();
    // The meadow covers the hills from y 780. The tiles at 980 reach to 1080, past the canvas, so
    // this relies on paste cutting off what does not fit.
    for (int y = 780; y < 1050; y += 100) {
        for (int x = 0; x < 1400; x += 100) {
            scene.paste(grass, x, y, false);
        }
    }
    // The fence comes after the grass because it starts at 744 and may stand in front of the
    // meadow's upper edge. Fence, house and farmer, which paint_all lists as keyed, are pasted
    // with true; the beds, which are opaque, with false.
    for (int x = 0; x < 1400; x += 100) {
        scene.paste(picture_of(art::fence, cell), x, 744, true);
    }
    // Beds are 100 wide and 120 apart, which leaves 20 pixels of grass between them.
    scene.paste(planted(true, art::tomato_ripe, 1), 90, 850, false);
    scene.paste(planted(true, art::carrot_ripe, 1), 210, 850, false);
    scene.paste(planted(true, art::lettuce_ripe, 1), 330, 850, false);
    scene.paste(soil(false), 450, 850, false);
    scene.paste(planted(false, art::lettuce_sprout, 3), 570, 850, false);
    scene.paste(picture_of(art::house, cell), 1200, 800, true);
    scene.paste(picture_of(art::farmer, cell), 1130, 828, true);
    return scene;
}

} // namespace

std::vector<skin> paint_all(typesetter& type) {
    // Painted once and used twice, as a file of its own and as the ground the title is cut from,
    // so the two agree.
    const canvas bar = top_bar();
    std::vector<skin> all;
    // The slot is stored with each picture because the list is not in slot order: slot 2 comes
    // near the end. Code that needs a certain picture must go by slot, not by position. Together
    // the calls below fill 0 to 45 once each.
    const auto add = [&](int slot, std::string file, bool keyed, canvas picture) {
        all.push_back({slot, std::move(file), keyed, std::move(picture)});
    };
    add(0, "land.bmp", false, grass_tile());
    add(1, "haus.bmp", true, picture_of(art::house, cell));
    add(3, "acker_leer.bmp", false, soil(false));
    add(4, "acker_voll.bmp", false, planted(false, art::sprout_any, 3));
    add(5, "acker_voll_bewässert.bmp", false, soil(true));
    add(12, "spieler.bmp", true, picture_of(art::farmer, cell));
    add(13, "gold.bmp", true, stock_icon(art::coin));
    add(14, "samen.bmp", true, stock_icon(art::seed_bag));
    add(15, "wasser.bmp", true, stock_icon(art::water_drop));
    add(16, "gueter.bmp", true, stock_icon(art::goods_crate));
    add(17, "leiste_oben.bmp", false, bar);
    add(18, "leiste_links.bmp", false, shop_bar(type));
    add(19, "leiste_unten.bmp", false, bottom_bar(type));
    // Slots go up by two because each entry makes two pictures, the plain button at slot and the
    // hovered one at slot + 1. An empty last text selects the layout with one line.
    const std::vector<std::tuple<int, std::string, std::string_view, std::string_view>> buttons{
        {20, "button_wasser_kaufen", "Wasser kaufen", "(5 Gold)"},
        {22, "button_samen_kaufen", "Samen kaufen", "(2 Gold)"},
        {24, "button_gueter_verkaufen", "Güter verkaufen", "(je 2 Gold)"},
        {26, "button_tasten", "Tastenhilfe", ""},
        {28, "button_intro", "Einführung", ""},
        {30, "button_back", "Zurück", ""},
        {32, "button_clsprg", "Programm", "beenden"},
        {34, "button_start", "Spiel starten", ""},
    };
    for (const auto& [slot, stem, first, second] : buttons) {
        add(slot, stem + ".bmp", false, button(type, first, second, false));
        add(slot + 1, stem + "_over.bmp", false, button(type, first, second, true));
    }
    add(36, "pointer.bmp", false, canvas(2, 2, ink('k')));
    add(37, "maus.bmp", true, picture_of(art::arrow, 2));
    add(38, "haubtmenue_bg.bmp", false, main_background());
    add(39, "haubtmenue_banner.bmp", true, banner(type));
    add(40, "haubtmenue_tasten.bmp", true, main_keys_panel(type));
    add(41, "haubtmenue_intro.bmp", true, main_intro_panel(type));
    add(42, "menuebg.bmp", false, menu_background(type));
    add(43, "tasteninfo.bmp", false, key_page(type));
    add(44, "introduction.bmp", false, introduction_page(type));
    // Needs the same bar that was added above: cut from another one, the smoothed edges of the
    // letters would not match.
    add(45, "titel.bmp", true, title(type, bar));
    add(2, "zaun.bmp", true, picture_of(art::fence, cell));
    // Each crop has a pair of beds: dry soil with sprouts at top 3, then wet soil with ripe plants
    // at top 1.
    add(10, "tomaten_acker_voll.bmp", false, planted(false, art::tomato_sprout, 3));
    add(11, "tomaten_acker_voll_bewässert.bmp", false, planted(true, art::tomato_ripe, 1));
    add(8, "salat_acker_voll.bmp", false, planted(false, art::lettuce_sprout, 3));
    add(9, "salat_acker_voll_bewässert.bmp", false, planted(true, art::lettuce_ripe, 1));
    add(6, "karotten_acker_voll.bmp", false, planted(false, art::carrot_sprout, 3));
    add(7, "karotten_acker_voll_bewässert.bmp", false, planted(true, art::carrot_ripe, 1));
    return all;
}

} // namespace kelmo::skingen
