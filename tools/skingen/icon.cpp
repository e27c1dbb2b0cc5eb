#include "tools/skingen/icon.h"

#include "tools/skingen/png.h"

namespace kelmo::skingen {

namespace {

bool in_circle(double x, double y, double centre_x, double centre_y, double radius) {
    return (x - centre_x) * (x - centre_x) + (y - centre_y) * (y - centre_y) <= radius * radius;
}

// The leaves of a plant: a quadratic arch 8 wide and 7 high standing on (left, base), a little
// taller than kelmo.svg's so that they show above the fruit.
bool in_leaf(double x, double y, double left, double base) {
    const double t = (x - left) / 8;
    return t >= 0 && t <= 1 && y <= base && y >= base - 28 * t * (1 - t);
}

// The roof: a triangle from (8, 34) up to (20, 22) and down to (32, 34).
bool in_roof(double x, double y) {
    return y <= 34 && y >= 22 + (x < 20 ? 20 - x : x - 20);
}

} // namespace

canvas paint_icon() {
    canvas icon(64, 64, ink('I'));
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 64; ++column) {
            // Each cell takes the colour of the shape drawn last over its centre.
            const double x = column + 0.5;
            const double y = row + 0.5;
            char colour = 'I';
            if (in_circle(x, y, 50, 14, 7)) {
                colour = in_circle(x, y, 48, 12, 3) ? 'Y' : 'A';
            }
            if (y >= 34) {
                const double furrow = y - 34;
                colour = (furrow >= 5 && furrow < 7) || (furrow >= 13 && furrow < 15) ||
                                 (furrow >= 21 && furrow < 23)
                             ? 'w'
                             : 'W';
            }
            for (const int step : {0, 1, 2}) {
                const double left = 10 + 18 * step;
                const double base = 38 + 8 * step;
                if (in_leaf(x, y, left, base - 2)) {
                    colour = 'G';
                }
                if (in_circle(x, y, left + 4, base - 2, 3)) {
                    colour = in_circle(x, y, left + 3, base - 3, 1) ? 'p' : 'R';
                }
            }
            if (in_roof(x, y)) {
                colour = 'r';
            }
            if (x >= 11 && x < 29 && y >= 28 && y < 34) {
                // The wall with a door and a window.
                colour = x >= 14 && x < 17 && y >= 29  ? 'W'
                         : x >= 22 && x < 26 && y < 32 ? 'u'
                                                       : 'C';
            }
            icon.set(column, row, ink(colour));
        }
    }
    return icon;
}

std::vector<std::uint8_t> icon_png(int size) {
    const canvas icon = paint_icon();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) *
                                      static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The cell under the pixel's centre: at a multiple of 64 each cell is a square of
            // pixels, at other sizes (180 for Apple's home screens) a row of cells alternates
            // between two widths.
            const rgb colour = palette[icon.at((2 * x + 1) * icon.width / (2 * size),
                                               (2 * y + 1) * icon.height / (2 * size))]
                                   .colour;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                   static_cast<std::size_t>(x)] =
                std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
        }
    }
    return encode_png(size, size, pixels);
}

} // namespace kelmo::skingen
