#include "tools/skingen/ico.h"

#include "tools/skingen/icon.h"
#include "tools/skingen/palette.h"

#include <algorithm>
#include <array>

namespace kelmo::skingen {

namespace {

// The sizes as 32-bit pictures; 256 follows as a PNG, which Windows reads from Vista on.
constexpr std::array<int, 5> bitmap_sizes{16, 24, 32, 48, 64};
constexpr int png_size = 256;

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// How much of art cell `cell` lies under picture pixel `pixel`, in 1 / (art * size) units: a
// pixel spans [pixel * art, (pixel + 1) * art), a cell [cell * size, (cell + 1) * size).
int overlap(int pixel, int cell, int art, int size) {
    const int low = std::max(pixel * art, cell * size);
    const int high = std::min((pixel + 1) * art, (cell + 1) * size);
    return std::max(0, high - low);
}

// A BMP without its file header, twice as high as the picture because the (empty) 1-bit mask
// follows the 32-bit pixels, both bottom row first. The art is opaque.
std::vector<std::uint8_t> bitmap_image(const canvas& art, int size) {
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    for (int field = 0; field < 6; ++field) {
        put32(out, 0);
    }
    const int cells = art.width;
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            std::uint32_t red = 0, green = 0, blue = 0, total = 0;
            for (int row = y * cells / size; row < cells && row * size < (y + 1) * cells; ++row) {
                for (int column = x * cells / size;
                     column < cells && column * size < (x + 1) * cells; ++column) {
                    const auto weight = static_cast<std::uint32_t>(overlap(x, column, cells, size) *
                                                                   overlap(y, row, cells, size));
                    const rgb colour = palette[art.at(column, row)].colour;
                    red += colour.r * weight;
                    green += colour.g * weight;
                    blue += colour.b * weight;
                    total += weight;
                }
            }
            out.push_back(static_cast<std::uint8_t>((blue + total / 2) / total));
            out.push_back(static_cast<std::uint8_t>((green + total / 2) / total));
            out.push_back(static_cast<std::uint8_t>((red + total / 2) / total));
            out.push_back(255);
        }
    }
    out.resize(out.size() + static_cast<std::size_t>((size + 31) / 32 * 4 * size), 0);
    return out;
}

} // namespace

std::vector<std::uint8_t> icon_ico() {
    const canvas art = paint_icon();
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<int> sizes;
    for (const int size : bitmap_sizes) {
        images.push_back(bitmap_image(art, size));
        sizes.push_back(size);
    }
    images.push_back(icon_png(png_size));
    sizes.push_back(png_size);

    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1); // an icon, not a cursor
    put16(out, static_cast<unsigned>(images.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t at = 0; at < images.size(); ++at) {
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
