#include "platform/software/software_display.h"

#include "platform/software/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kelmo {

namespace {

bool valid_slot(sprite_id slot) {
    return slot >= 0 && slot < max_sprite_slots;
}

const sprite_picture* drawable(const software_display& display, sprite_id slot) {
    if (!display.active || !valid_slot(slot)) {
        return nullptr;
    }
    const sprite_picture& picture = display.slots[static_cast<std::size_t>(slot)];
    return picture.empty() ? nullptr : &picture;
}

// Screen rectangle, half-open.
struct screen_area {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    bool contains(const screen_area& other) const {
        return left <= other.left && top <= other.top && right >= other.right &&
               bottom >= other.bottom;
    }
};

// Where a w x h box at (x, y) lies on the screen; empty when wholly off it.
screen_area on_screen(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    if (x >= screen_width || y >= screen_height || x <= -w || y <= -h) {
        return {};
    }
    return {static_cast<int>(std::max<std::int64_t>(x, 0)),
            static_cast<int>(std::max<std::int64_t>(y, 0)),
            static_cast<int>(std::min<std::int64_t>(x + w, screen_width)),
            static_cast<int>(std::min<std::int64_t>(y + h, screen_height))};
}

// One row of a picture drawn between screen columns from and to (inside the picture's place).
void draw_row_part(std::uint32_t* page_row, const sprite_picture& picture, bool keyed, int row,
                   std::int64_t origin_x, int from, int to) {
    const std::uint32_t* line = picture.pixels.data() + std::size_t(row) * picture.width;
    if (!keyed) {
        std::memcpy(page_row + from, line + (from - origin_x),
                    std::size_t(to - from) * sizeof(std::uint32_t));
        return;
    }
    const auto first = picture.row_first_run[static_cast<std::size_t>(row)];
    const auto last = picture.row_first_run[static_cast<std::size_t>(row) + 1];
    for (auto index = first; index < last; ++index) {
        const sprite_picture::run& run = picture.runs[static_cast<std::size_t>(index)];
        const std::int64_t start = std::max<std::int64_t>(origin_x + run.start, from);
        const std::int64_t end = std::min<std::int64_t>(origin_x + run.start + run.length, to);
        if (start < end) {
            std::memcpy(page_row + start, line + (start - origin_x),
                        std::size_t(end - start) * sizeof(std::uint32_t));
        }
    }
}

// Draws a picture clipped to the screen, row by row.
void draw_picture(std::uint32_t* page, const sprite_picture& picture, bool keyed, std::int32_t x,
                  std::int32_t y) {
    const screen_area area = on_screen(x, y, picture.width, picture.height);
    for (int screen_y = area.top; screen_y < area.bottom; ++screen_y) {
        draw_row_part(page + std::size_t(screen_y) * screen_width, picture, keyed,
                      static_cast<int>(std::int64_t{screen_y} - y), x, area.left, area.right);
    }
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

// Draws the queue in order onto the back page and empties it.
void draw_queue(software_display& display) {
    frame_queue& queue = display.queued;
    std::uint32_t* page = back_page(display);
    for (std::size_t i = 0; i < queue.draw_count; ++i) {
        const queued_draw& draw = queue.draws[i];
        if (draw.what == queued_draw::kind::text) {
            const std::string_view text(queue.text.data() + draw.text_start, draw.text_length);
            const rgb colour{static_cast<std::uint8_t>(draw.colour >> 16),
                             static_cast<std::uint8_t>(draw.colour >> 8),
                             static_cast<std::uint8_t>(draw.colour)};
            draw_text_on(display.glyphs, {page, screen_width, screen_height}, draw.x, draw.y, text,
                         colour);
        } else {
            draw_picture(page, display.slots[static_cast<std::size_t>(draw.slot)],
                         draw.what == queued_draw::kind::keyed, draw.x, draw.y);
        }
    }
    queue.draw_count = 0;
    queue.text_used = 0;
    display.queue_spilled = true;
}

// Text is blended, so drawing a frame twice darkens its text where nothing of the frame lies
// under it. A frame may be skipped as a repeat only when every text stands on an opaque picture
// drawn before it in the same frame.
bool texts_on_pictures(const software_display& display, const frame_queue& queue) {
    for (std::size_t i = 0; i < queue.draw_count; ++i) {
        const queued_draw& draw = queue.draws[i];
        if (draw.what != queued_draw::kind::text) {
            continue;
        }
        const text_box box =
            measure_text(display.glyphs, draw.x, draw.y,
                         std::string_view(queue.text.data() + draw.text_start, draw.text_length));
        const screen_area ink =
            on_screen(box.left, box.top, box.right - box.left, box.bottom - box.top);
        if (ink.empty()) {
            continue;
        }
        bool on_picture = false;
        for (std::size_t j = 0; j < i && !on_picture; ++j) {
            const queued_draw& under = queue.draws[j];
            const sprite_picture& picture = display.slots[static_cast<std::size_t>(under.slot)];
            on_picture = under.what == queued_draw::kind::opaque &&
                         on_screen(under.x, under.y, picture.width, picture.height).contains(ink);
        }
        if (!on_picture) {
            return false;
        }
    }
    return true;
}

bool same_frame(const frame_queue& a, const frame_queue& b) {
    return a.draw_count == b.draw_count && a.text_used == b.text_used &&
           std::equal(a.draws.begin(), a.draws.begin() + static_cast<std::ptrdiff_t>(a.draw_count),
                      b.draws.begin()) &&
           std::equal(a.text.begin(), a.text.begin() + static_cast<std::ptrdiff_t>(a.text_used),
                      b.text.begin());
}

void copy_frame(const frame_queue& from, frame_queue& to) {
    to.draw_count = from.draw_count;
    to.text_used = from.text_used;
    std::copy_n(from.draws.begin(), from.draw_count, to.draws.begin());
    std::copy_n(from.text.begin(), from.text_used, to.text.begin());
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
    display.queued.draw_count = 0;
    display.queued.text_used = 0;
    display.queue_spilled = false;
    display.page_repeatable = {};
    display.active = true;
}

void put_picture(software_display& display, sprite_id slot, decoded_picture picture) {
    if (!valid_slot(slot)) {
        return;
    }
    sprite_picture& target = display.slots[static_cast<std::size_t>(slot)];
    target = sprite_picture{};
    // The same drawing calls no longer make the same picture.
    display.page_repeatable = {};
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
    display.page_repeatable = {};
}

void draw_opaque(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y) {
    if (const sprite_picture* picture = drawable(display, slot)) {
        display.page_repeatable[static_cast<std::size_t>(display.back)] = false;
        draw_picture(back_page(display), *picture, false, x, y);
    }
}

void draw_keyed(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y) {
    if (const sprite_picture* picture = drawable(display, slot)) {
        display.page_repeatable[static_cast<std::size_t>(display.back)] = false;
        draw_picture(back_page(display), *picture, true, x, y);
    }
}

void queue_sprite(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y,
                  bool keyed) {
    if (drawable(display, slot) == nullptr) {
        return;
    }
    frame_queue& queue = display.queued;
    if (queue.draw_count == frame_queue::max_draws) {
        draw_queue(display);
    }
    queue.draws[queue.draw_count++] = {
        keyed ? queued_draw::kind::keyed : queued_draw::kind::opaque, slot, x, y, 0, 0, 0};
}

void queue_text(software_display& display, std::int32_t x, std::int32_t y, std::string_view text,
                rgb colour) {
    if (!display.active) {
        return;
    }
    frame_queue& queue = display.queued;
    if (queue.draw_count == frame_queue::max_draws ||
        text.size() > frame_queue::max_text - queue.text_used) {
        draw_queue(display);
    }
    if (text.size() > frame_queue::max_text) {
        draw_text_on(display.glyphs, {back_page(display), screen_width, screen_height}, x, y, text,
                     colour);
        return;
    }
    text.copy(queue.text.data() + queue.text_used, text.size());
    queue.draws[queue.draw_count++] = {queued_draw::kind::text,
                                       0,
                                       x,
                                       y,
                                       to_pixel(colour),
                                       static_cast<std::uint32_t>(queue.text_used),
                                       static_cast<std::uint32_t>(text.size())};
    queue.text_used += text.size();
}

picture_size size_of(const software_display& display, sprite_id slot) {
    if (!valid_slot(slot)) {
        return {};
    }
    const sprite_picture& picture = display.slots[static_cast<std::size_t>(slot)];
    return {picture.width, picture.height};
}

void exchange_pages(software_display& display) {
    const auto page = static_cast<std::size_t>(display.back);
    // The back page holds the frame before last: when this frame is the same, it is done.
    const bool repeat = !display.queue_spilled && display.page_repeatable[page] &&
                        same_frame(display.queued, display.page_drawn_by[page]);
    if (repeat) {
        display.queued.draw_count = 0;
        display.queued.text_used = 0;
    } else {
        copy_frame(display.queued, display.page_drawn_by[page]);
        display.page_repeatable[page] =
            !display.queue_spilled && texts_on_pictures(display, display.queued);
        draw_queue(display);
    }
    display.queue_spilled = false;
    display.back = 1 - display.back;
}

void drop_frame(software_display& display) {
    display.queued.draw_count = 0;
    display.queued.text_used = 0;
    display.queue_spilled = false;
    display.page_repeatable = {};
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

void load_glyphs_from(software_display& display, const std::filesystem::path& atlas_file) {
    if (auto atlas = read_glyph_atlas(atlas_file)) {
        display.glyphs = std::move(*atlas);
    } else {
        display.glyphs = glyph_atlas{};
        std::fprintf(stderr, "kelmo: no text: cannot read %s\n", atlas_file.c_str());
    }
    display.page_repeatable = {};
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
