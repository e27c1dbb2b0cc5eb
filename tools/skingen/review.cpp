/*
 * Lays out the skins on one page, four to a row in slot order, and saves it as a PNG. Row heights
 * are measured first, because the page's pixel buffer is allocated once at its final size. A
 * second pass then draws each picture under its two label lines. Both passes use the same zoom and
 * size rules, so a picture takes exactly the room measured for it.
 */
#include "tools/skingen/review.h"

#include "tools/skingen/png.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kelmo::skingen {

namespace {

struct page {
    int width;
    int height;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB

    page(int w, int h, std::uint32_t fill)
        : width(w), height(h),
          pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    // Pixels outside the page are dropped. text() hands over the raw buffer instead, so its
    // drawing does not pass this check.
    void set(int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = colour;
        }
    }
    void text(const glyph_atlas& glyphs, int x, int y, const std::string& words, rgb colour) {
        draw_text_on(glyphs, {pixels.data(), width, height}, x, y, words, colour);
    }
};

// The index is not range-checked and must lie within the palette. A colour of 250, 230, 140 packs
// to 0xFAE68C.
std::uint32_t packed(std::uint8_t index) {
    const rgb colour = palette[index].colour;
    return (static_cast<std::uint32_t>(colour.r) << 16) |
           (static_cast<std::uint32_t>(colour.g) << 8) | colour.b;
}

std::string write_png(const page& image, const std::string& file) {
    const std::vector<std::uint8_t> bytes = encode_png(image.width, image.height, image.pixels);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return "cannot write " + file;
    }
    const bool written =
        !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a failed write,
    // and an error on the final flush counts as a failure too.
    return std::fclose(out) == 0 && written ? "" : "cannot write " + file;
}

} // namespace

std::string write_contact_sheet(const std::vector<skin>& skins, const glyph_atlas& glyphs,
                                const std::string& file) {
    constexpr int columns = 4;
    constexpr int column_width = 370;
    constexpr int picture_room_w = 350;
    constexpr int picture_room_h = 260;
    constexpr int label_height = 36;
    // Sorting pointers leaves the caller's vector in its order and copies no canvas.
    std::vector<const skin*> order;
    for (const skin& each : skins) {
        order.push_back(&each);
    }
    std::sort(order.begin(), order.end(),
              [](const skin* a, const skin* b) { return a->slot < b->slot; });
    // Large pictures are shown shrunk by a whole factor, tiny ones enlarged, so that every
    // picture can be judged on one page.
    const auto zoom_of = [](const canvas& picture) {
        // A positive result enlarges, a negative one shrinks. It must never be 0, since shown()
        // would then divide by zero.
        if (picture.width <= 30 && picture.height <= 30) {
            return 4;
        }
        if (picture.width <= 100 && picture.height <= 100) {
            return 2;
        }
        // Rounds up so that both sides fit the room: 700 x 600 needs 2 for the width and 3 for the
        // height, so the result is -3 and the picture is shown at 233 x 200.
        const int shrink = std::max({1, (picture.width + picture_room_w - 1) / picture_room_w,
                                     (picture.height + picture_room_h - 1) / picture_room_h});
        return shrink == 1 ? 1 : -shrink;
    };
    const auto shown = [](int size, int zoom) { return zoom > 0 ? size * zoom : size / -zoom; };
    std::vector<int> row_heights;
    for (std::size_t at = 0; at < order.size(); at += columns) {
        int tallest = 0;
        for (std::size_t each = at; each < std::min(order.size(), at + columns); ++each) {
            const canvas& picture = order[each]->picture;
            tallest = std::max(tallest, shown(picture.height, zoom_of(picture)));
        }
        row_heights.push_back(tallest + label_height + 20);
    }
    int height = 10;
    for (const int each : row_heights) {
        height += each;
    }
    page sheet(columns * column_width + 20, height, 0x3A4048);
    int y = 10;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const skin& each = *order[at];
        const int x = 10 + static_cast<int>(at % columns) * column_width;
        const canvas& picture = each.picture;
        const int zoom = zoom_of(picture);
        for (int row = 0; row < shown(picture.height, zoom); ++row) {
            for (int column = 0; column < shown(picture.width, zoom); ++column) {
                // Enlarging repeats source pixels, shrinking takes every nth one. As shown()
                // rounds down, the last sample stays inside the picture: at 1/3 of 700, column 232
                // reads 696.
                const int source_x = zoom > 0 ? column / zoom : column * -zoom;
                const int source_y = zoom > 0 ? row / zoom : row * -zoom;
                const std::uint8_t index = picture.at(source_x, source_y);
                std::uint32_t colour = packed(index);
                if (index == key_index) {
                    // Keyed pixels as a checkerboard, so they read as "not drawn".
                    colour = ((column / 4 + row / 4) % 2 == 0) ? 0x5A606AU : 0x4A5058U;
                }
                sheet.set(x + column, y + label_height + row, colour);
            }
        }
        std::string size = std::to_string(each.slot) + "   " + std::to_string(picture.width) +
                           " x " + std::to_string(picture.height);
        if (zoom != 1) {
            size += zoom > 0 ? "   (shown x" + std::to_string(zoom) + ")"
                             : "   (shown 1/" + std::to_string(-zoom) + ")";
        }
        sheet.text(glyphs, x, y, size, {250, 230, 140});
        sheet.text(glyphs, x, y + 16, each.file, {240, 240, 240});
        // The row ends at its fourth picture or at the last skin; dividing the position by the
        // column count gives that row's measured height, so position 7 uses entry 1.
        if (at % columns == columns - 1 || at + 1 == order.size()) {
            y += row_heights[at / columns];
        }
    }
    return write_png(sheet, file);
}

} // namespace kelmo::skingen
