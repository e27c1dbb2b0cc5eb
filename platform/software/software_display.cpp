#include "platform/software/software_display.h"

#include "platform/software/files.h"

#include <algorithm>
#include <cstring>

namespace kelmo {

namespace {

bool valid_slot(sprite_id slot) {
    return slot >= 0 && slot < sprite_slot_count;
}

const sprite_picture* drawable(const software_display& display, sprite_id slot) {
    if (!display.active || !valid_slot(slot)) {
        return nullptr;
    }
    const sprite_picture& picture = display.slots[static_cast<std::size_t>(slot)];
    return picture.empty() ? nullptr : &picture;
}

// The part of a w x h picture at (x, y) that falls on the screen, in picture coordinates.
struct clip_rect {
    int first_col = 0, end_col = 0, first_row = 0, end_row = 0;
    int screen_x = 0, screen_y = 0;
};

bool clip(const sprite_picture& picture, std::int32_t x, std::int32_t y, clip_rect& rect) {
    const std::int64_t w = picture.width, h = picture.height;
    if (x >= screen_width || y >= screen_height || x <= -w || y <= -h) {
        return false;
    }
    rect.first_col = static_cast<int>(std::max<std::int64_t>(0, -std::int64_t{x}));
    rect.end_col = static_cast<int>(std::min<std::int64_t>(w, screen_width - std::int64_t{x}));
    rect.first_row = static_cast<int>(std::max<std::int64_t>(0, -std::int64_t{y}));
    rect.end_row = static_cast<int>(std::min<std::int64_t>(h, screen_height - std::int64_t{y}));
    rect.screen_x = std::max(x, 0);
    rect.screen_y = std::max(y, 0);
    return true;
}

void build_runs(sprite_picture& picture) {
    picture.runs.clear();
    picture.row_first_run.assign(static_cast<std::size_t>(picture.height) + 1, 0);
    for (int row = 0; row < picture.height; ++row) {
        picture.row_first_run[static_cast<std::size_t>(row)] =
            static_cast<std::int32_t>(picture.runs.size());
        const std::uint32_t* line = picture.pixels.data() + std::size_t(row) * picture.width;
        int col = 0;
        while (col < picture.width) {
            while (col < picture.width && line[col] == picture.key) {
                ++col;
            }
            const int start = col;
            while (col < picture.width && line[col] != picture.key) {
                ++col;
            }
            if (col > start) {
                picture.runs.push_back({start, col - start});
            }
        }
    }
    picture.row_first_run[static_cast<std::size_t>(picture.height)] =
        static_cast<std::int32_t>(picture.runs.size());
}

} // namespace

std::uint32_t to_pixel(rgb colour) {
    return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
}

void open_pages(software_display& display) {
    for (auto& page : display.pages) {
        page.assign(std::size_t(screen_width) * screen_height, 0);
    }
    display.back = 0;
    display.active = true;
}

void put_picture(software_display& display, sprite_id slot, decoded_picture picture) {
    if (!valid_slot(slot)) {
        return;
    }
    sprite_picture& target = display.slots[static_cast<std::size_t>(slot)];
    target = sprite_picture{};
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
        return;
    }
    target.width = picture.width;
    target.height = picture.height;
    target.pixels = std::move(picture.pixels);
    build_runs(target);
}

void set_sprite_key(software_display& display, sprite_id slot, rgb colour) {
    if (!valid_slot(slot)) {
        return;
    }
    sprite_picture& target = display.slots[static_cast<std::size_t>(slot)];
    if (target.empty()) {
        return;
    }
    target.key = to_pixel(colour);
    build_runs(target);
}

void draw_opaque(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y) {
    const sprite_picture* picture = drawable(display, slot);
    clip_rect rect;
    if (picture == nullptr || !clip(*picture, x, y, rect)) {
        return;
    }
    std::uint32_t* page = back_page(display);
    const std::size_t bytes = std::size_t(rect.end_col - rect.first_col) * sizeof(std::uint32_t);
    for (int row = rect.first_row; row < rect.end_row; ++row) {
        const std::uint32_t* from =
            picture->pixels.data() + std::size_t(row) * picture->width + rect.first_col;
        std::uint32_t* to =
            page + std::size_t(rect.screen_y + row - rect.first_row) * screen_width + rect.screen_x;
        std::memcpy(to, from, bytes);
    }
}

void draw_keyed(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y) {
    const sprite_picture* picture = drawable(display, slot);
    clip_rect rect;
    if (picture == nullptr || !clip(*picture, x, y, rect)) {
        return;
    }
    std::uint32_t* page = back_page(display);
    // Screen x of picture column 0; may lie left of the screen.
    const std::int64_t origin_x = std::int64_t{rect.screen_x} - rect.first_col;
    for (int row = rect.first_row; row < rect.end_row; ++row) {
        const std::uint32_t* line = picture->pixels.data() + std::size_t(row) * picture->width;
        std::uint32_t* to = page + std::size_t(rect.screen_y + row - rect.first_row) * screen_width;
        const auto first = picture->row_first_run[static_cast<std::size_t>(row)];
        const auto last = picture->row_first_run[static_cast<std::size_t>(row) + 1];
        for (auto index = first; index < last; ++index) {
            const sprite_picture::run& run = picture->runs[static_cast<std::size_t>(index)];
            const int from = std::max(run.start, rect.first_col);
            const int end = std::min(run.start + run.length, rect.end_col);
            if (from < end) {
                std::memcpy(to + origin_x + from, line + from,
                            std::size_t(end - from) * sizeof(std::uint32_t));
            }
        }
    }
}

picture_size size_of(const software_display& display, sprite_id slot) {
    if (!valid_slot(slot)) {
        return {};
    }
    const sprite_picture& picture = display.slots[static_cast<std::size_t>(slot)];
    return {picture.width, picture.height};
}

bool overlap(const software_display& display, sprite_id s1, std::int32_t x1, std::int32_t y1,
             sprite_id s2, std::int32_t x2, std::int32_t y2) {
    if (!valid_slot(s1) || !valid_slot(s2)) {
        return false;
    }
    const sprite_picture& a = display.slots[static_cast<std::size_t>(s1)];
    const sprite_picture& b = display.slots[static_cast<std::size_t>(s2)];
    if (a.empty() || b.empty()) {
        return false;
    }
    // 64-bit sums: a position near the 32-bit limit plus a width must not wrap.
    return std::int64_t{x2} < std::int64_t{x1} + a.width &&
           std::int64_t{x1} < std::int64_t{x2} + b.width &&
           std::int64_t{y1} < std::int64_t{y2} + b.height &&
           std::int64_t{y2} < std::int64_t{y1} + a.height;
}

void exchange_pages(software_display& display) {
    display.back = 1 - display.back;
}

std::uint32_t* back_page(software_display& display) {
    return display.pages[static_cast<std::size_t>(display.back)].data();
}

const std::uint32_t* visible_page(const software_display& display) {
    return display.pages[static_cast<std::size_t>(1 - display.back)].data();
}

void free_sprites(software_display& display) {
    for (auto& slot : display.slots) {
        slot = sprite_picture{};
    }
}

void load_sprite_from(software_display& display, sprite_id slot,
                      const std::filesystem::path& skins_folder, std::string_view catalogue_path) {
    if (!valid_slot(slot)) {
        return;
    }
    display.slots[static_cast<std::size_t>(slot)] = sprite_picture{};
    const auto bytes = read_skin_file(skins_folder, catalogue_path);
    if (!bytes) {
        return;
    }
    if (auto picture = decode_bmp(*bytes)) {
        put_picture(display, slot, std::move(*picture));
    }
}

} // namespace kelmo
