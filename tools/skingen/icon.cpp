#include "tools/skingen/icon.h"

#include "tools/skingen/art.h"
#include "tools/skingen/palette.h"

namespace kelmo::skingen {

namespace {

constexpr int icon_size = 32;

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
    canvas icon(icon_size, icon_size, key_index);
    // A rounded patch: sky above, grass below, the corners left clear.
    icon.fill_rect(1, 0, icon_size - 2, icon_size, ink('i'));
    icon.fill_rect(0, 1, icon_size, icon_size - 2, ink('i'));
    icon.fill_rect(1, 22, icon_size - 2, 9, ink('G'));
    icon.fill_rect(0, 22, icon_size, 9, ink('G'));
    icon.fill_rect(1, 31, icon_size - 2, 1, ink('g'));
    icon.fill_rect(1, 22, icon_size - 2, 1, ink('H'));
    stamp(icon, art::house, 0, 3, 1);
    stamp(icon, art::farmer, 20, 13, 1);
    return icon;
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
