#include "tools/skingen/icon.h"

#include "tools/skingen/palette.h"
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

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One image of the .ico: a BMP without its file header, twice as high as the picture because
// the 1-bit mask follows the 32-bit pixels, both bottom row first.
std::vector<std::uint8_t> icon_image(const canvas& picture, int size) {
    const auto at = [&](int x, int y) {
        return picture.at(x * picture.width / size, y * picture.height / size);
    };
    const int mask_row_bytes = (size + 31) / 32 * 4;
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    for (int field = 0; field < 6; ++field) {
        put32(out, 0);
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t index = at(x, y);
            const rgb colour = palette[index].colour;
            out.push_back(colour.b);
            out.push_back(colour.g);
            out.push_back(colour.r);
            out.push_back(index == key_index ? 0 : 255);
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(mask_row_bytes), 0);
        for (int x = 0; x < size; ++x) {
            if (at(x, y) == key_index) {
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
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
    const int scale = size / icon.width;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) *
                                      static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const rgb colour = palette[icon.at(x / scale, y / scale)].colour;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                   static_cast<std::size_t>(x)] =
                std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
        }
    }
    return encode_png(size, size, pixels);
}

std::vector<std::uint8_t> encode_ico(const canvas& picture, const std::vector<int>& sizes) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : sizes) {
        images.push_back(icon_image(picture, size));
    }
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1); // an icon, not a cursor
    put16(out, static_cast<unsigned>(sizes.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t at = 0; at < sizes.size(); ++at) {
        // 256 is written as 0.
        out.push_back(static_cast<std::uint8_t>(sizes[at] % 256));
        out.push_back(static_cast<std::uint8_t>(sizes[at] % 256));
        out.push_back(0); // no palette
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[at].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[at].size());
    }
    for (const auto& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

} // namespace kelmo::skingen
