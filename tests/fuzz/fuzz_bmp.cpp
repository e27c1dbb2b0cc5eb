// Feeds arbitrary bytes to the picture decoder and draws whatever it accepts across every
// screen edge, so that a picture whose size disagrees with its pixels shows up under ASan. A
// picture is also read as a glyph atlas, and an accepted atlas writes every code across the
// edges of a small page.
#include "platform/software/bmp.h"
#include "platform/software/glyph_atlas.h"
#include "platform/software/software_display.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

std::uint32_t read_u32(const std::uint8_t* data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 |
           static_cast<std::uint32_t>(data[at + 3]) << 24;
}

// A few bytes of run-length data may declare a picture of a gigabyte, which the decoder must
// then fill; that is allowed, but it would slow the search to a crawl. Unit tests cover it.
bool huge_run_length_picture(const std::uint8_t* data, std::size_t size) {
    if (size < 34 || read_u32(data, 14) < 40 || read_u32(data, 30) != 1) {
        return false;
    }
    const std::int64_t width = static_cast<std::int32_t>(read_u32(data, 18));
    const std::int64_t height = static_cast<std::int32_t>(read_u32(data, 22));
    return width * height > (std::int64_t{1} << 16);
}

void write_with(const kelmo::glyph_atlas& atlas) {
    for (const kelmo::glyph& each : atlas.glyphs) {
        if (each.width < 0 || each.height < 0 ||
            each.coverage_at + std::size_t(each.width) * std::size_t(each.height) >
                atlas.coverage.size()) {
            __builtin_trap();
        }
    }
    // Every Latin-1 code in UTF-8, then bytes that are no UTF-8.
    static const std::string text = [] {
        std::string all;
        for (int code = 0; code < 256; ++code) {
            if (code < 0x80) {
                all += static_cast<char>(code);
            } else {
                all += static_cast<char>(0xC0 | code >> 6);
                all += static_cast<char>(0x80 | (code & 0x3F));
            }
        }
        return all + "\x80\xE2\x82\xAC\xF0\xC3";
    }();
    constexpr int width = 48;
    constexpr int height = 40;
    static std::vector<std::uint32_t> pixels(width * height);
    const kelmo::point places[] = {{0, 0},         {-20, -20},     {width - 3, height - 3},
                                   {-7, 30},       {30, -7},       {INT32_MIN, INT32_MIN},
                                   {INT32_MAX, 0}, {0, INT32_MAX}, {-1000000, 5}};
    for (const kelmo::point& at : places) {
        (void)kelmo::draw_text_on(atlas, {pixels.data(), width, height}, at.x, at.y, text,
                                  {200, 100, 50});
        (void)kelmo::measure_text(atlas, at.x, at.y, text);
    }
}

kelmo::software_display& display() {
    static kelmo::software_display* shared = [] {
        auto* made = new kelmo::software_display;
        kelmo::open_pages(*made);
        return made;
    }();
    return *shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (huge_run_length_picture(data, size)) {
        return -1;
    }
    auto picture = kelmo::decode_bmp(std::span<const std::uint8_t>(data, size));
    if (!picture) {
        return 0;
    }
    const std::int32_t w = picture->width;
    const std::int32_t h = picture->height;
    if (w < 1 || h < 1 || w > kelmo::max_picture_side || h > kelmo::max_picture_side ||
        picture->pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        __builtin_trap();
    }
    std::uint32_t seen = 0;
    for (const std::uint32_t pixel : picture->pixels) {
        seen |= pixel;
    }
    if (seen > 0xffffff) {
        __builtin_trap();
    }
    const std::uint32_t first = picture->pixels.front();
    if (auto atlas = kelmo::decode_glyph_atlas(std::span<const std::uint8_t>(data, size))) {
        write_with(*atlas);
    }

    kelmo::software_display& screen = display();
    constexpr kelmo::sprite_id slot = 0;
    kelmo::put_picture(screen, slot, std::move(*picture));
    kelmo::set_sprite_key(screen, slot,
                          {static_cast<std::uint8_t>(first >> 16),
                           static_cast<std::uint8_t>(first >> 8),
                           static_cast<std::uint8_t>(first)});
    constexpr std::int32_t sw = kelmo::screen_width;
    constexpr std::int32_t sh = kelmo::screen_height;
    const kelmo::point places[] = {
        {0, 0},          {1 - w, 1 - h},   {sw - 1, sh - 1}, {1 - w, sh - 1},
        {sw - 1, 1 - h}, {-w / 2, sh / 2}, {sw / 2, -h / 2}, {sw - w / 2, sh - h / 2},
        {-w, 0},         {sw, sh},         {0, -h},          {INT32_MIN, INT32_MAX},
    };
    for (const kelmo::point& at : places) {
        kelmo::draw_opaque(screen, slot, at.x, at.y);
        kelmo::draw_keyed(screen, slot, at.x, at.y);
    }
    kelmo::exchange_pages(screen);
    kelmo::free_sprites(screen);
    return 0;
}
