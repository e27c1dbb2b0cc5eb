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

constexpr pixel_rect whole_screen{0, 0, screen_width, screen_height};

// The small rectangle helpers below run for every drawing call, several times a frame; "inline"
// lets the compiler fold them into their callers.

inline bool is_empty(const pixel_rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

inline std::int64_t area_of(const pixel_rect& r) {
    return is_empty(r) ? 0 : std::int64_t{r.right - r.left} * (r.bottom - r.top);
}

inline pixel_rect common_part(const pixel_rect& a, const pixel_rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

inline pixel_rect bounding_box(const pixel_rect& a, const pixel_rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

inline bool overlaps(const pixel_rect& a, const pixel_rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline bool contains(const pixel_rect& outer, const pixel_rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Where a w x h box at (x, y) lies on the screen; empty when wholly off it.
inline pixel_rect on_screen(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    if (x >= screen_width || y >= screen_height || x <= -w || y <= -h) {
        return {};
    }
    return {static_cast<std::int32_t>(std::max<std::int64_t>(x, 0)),
            static_cast<std::int32_t>(std::max<std::int64_t>(y, 0)),
            static_cast<std::int32_t>(std::min<std::int64_t>(x + w, screen_width)),
            static_cast<std::int32_t>(std::min<std::int64_t>(y + h, screen_height))};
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

// Draws the part of a picture that lies inside clip (a part of the screen), row by row.
void draw_picture(std::uint32_t* page, const sprite_picture& picture, bool keyed, std::int32_t x,
                  std::int32_t y, const pixel_rect& clip) {
    const pixel_rect area = common_part(on_screen(x, y, picture.width, picture.height), clip);
    if (is_empty(area)) {
        return;
    }
    if (!keyed) {
        const std::size_t bytes = std::size_t(area.right - area.left) * sizeof(std::uint32_t);
        const std::uint32_t* from = picture.pixels.data() +
                                    std::size_t(std::int64_t{area.top} - y) * picture.width +
                                    std::size_t(std::int64_t{area.left} - x);
        std::uint32_t* to = page + std::size_t(area.top) * screen_width + area.left;
        for (int row = area.top; row < area.bottom; ++row) {
            std::memcpy(to, from, bytes);
            from += picture.width;
            to += screen_width;
        }
        return;
    }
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

std::string_view text_of(const frame_queue& frame, const queued_draw& draw) {
    return {frame.text.data() + draw.text_start, draw.text_length};
}

void measure_picture(const sprite_picture& picture, const queued_draw& draw, draw_extent& extent) {
    // Field by field: a whole new extent written at once costs a stall when its flags are read
    // back together.
    extent.area = on_screen(draw.x, draw.y, picture.width, picture.height);
    extent.opaque = draw.what == queued_draw::kind::opaque;
    extent.stable = true;
}

// Where a queued call lands. Text is blended, so drawing a frame twice darkens its text where
// nothing of the frame lies under it; a text whose whole box stands on an opaque picture drawn
// before it is stable.
void measure_call(const software_display& display, frame_queue& frame, std::size_t i) {
    const queued_draw& draw = frame.draws[i];
    draw_extent& extent = frame.extents[i];
    if (draw.what != queued_draw::kind::text) {
        measure_picture(display.slots[static_cast<std::size_t>(draw.slot)], draw, extent);
        return;
    }
    extent.stable = true;
    const text_box box = measure_text(display.glyphs, draw.x, draw.y, text_of(frame, draw));
    extent.area = on_screen(box.left, box.top, box.right - box.left, box.bottom - box.top);
    extent.opaque = false;
    if (is_empty(extent.area)) {
        return;
    }
    // Backwards: the bar under a text is drawn shortly before it.
    extent.stable = false;
    for (std::size_t j = i; j > 0 && !extent.stable && frame.opaque_count > 0; --j) {
        const draw_extent& under = frame.extents[j - 1];
        extent.stable = under.opaque && contains(under.area, extent.area);
    }
}

// Calls are measured as they are queued; after a picture or the glyphs changed, all again.
void measure_frame(software_display& display, frame_queue& frame) {
    if (!display.extents_stale) {
        return;
    }
    for (std::size_t i = 0; i < frame.draw_count; ++i) {
        measure_call(display, frame, i);
    }
    display.extents_stale = false;
}

// The part of one queued call that lies inside clip.
void draw_call(const software_display& display, std::uint32_t* page, const frame_queue& frame,
               const queued_draw& draw, const pixel_rect& clip) {
    if (draw.what == queued_draw::kind::text) {
        const rgb colour{static_cast<std::uint8_t>(draw.colour >> 16),
                         static_cast<std::uint8_t>(draw.colour >> 8),
                         static_cast<std::uint8_t>(draw.colour)};
        draw_text_on(display.glyphs, {page, screen_width, screen_height, clip}, draw.x, draw.y,
                     text_of(frame, draw), colour);
    } else {
        draw_picture(page, display.slots[static_cast<std::size_t>(draw.slot)],
                     draw.what == queued_draw::kind::keyed, draw.x, draw.y, clip);
    }
}

// Every call of the frame in order, each clipped to the rectangle: the rectangle then shows
// exactly what drawing the whole frame would put there, overlaps and blending included. The
// frame's extents must have been measured.
void draw_frame(const software_display& display, std::uint32_t* page, const frame_queue& frame,
                const pixel_rect& clip) {
    for (std::size_t i = 0; i < frame.draw_count; ++i) {
        if (overlaps(frame.extents[i].area, clip)) {
            draw_call(display, page, frame, frame.draws[i], clip);
        }
    }
}

frame_queue& queue_of(software_display& display) {
    return display.frames[static_cast<std::size_t>(display.queued_frame)];
}

void empty_queue(frame_queue& queue) {
    queue.draw_count = 0;
    queue.opaque_count = 0;
    queue.text_used = 0;
}

// Draws the queue in order onto the back page and empties it.
void draw_queue(software_display& display) {
    frame_queue& queue = queue_of(display);
    measure_frame(display, queue);
    draw_frame(display, back_page(display), queue, whole_screen);
    empty_queue(queue);
    display.queue_spilled = true;
}

// The back page was drawn on outside the queue: neither its calls nor what the other page shows
// tell anything about it any more.
void forget_back_page(software_display& display) {
    display.page_known[static_cast<std::size_t>(display.back)] = false;
    display.pages_differ.count = 0;
    display.pages_differ.rects[display.pages_differ.count++] = whole_screen;
}

bool same_text(const frame_queue& a, const queued_draw& da, const frame_queue& b,
               const queued_draw& db) {
    return da.colour == db.colour && text_of(a, da) == text_of(b, db);
}

bool same_call(const frame_queue& a, const queued_draw& da, const frame_queue& b,
               const queued_draw& db) {
    return da.what == db.what && da.x == db.x && da.y == db.y && da.slot == db.slot &&
           (da.what != queued_draw::kind::text || same_text(a, da, b, db));
}

// What remains of a rectangle once other rectangles are taken out of it, as a few disjoint
// pieces. When the pieces would not fit, a cover is left in: more is kept than needed, never
// less. One is made per pass and started afresh for each rectangle.
class rect_pieces {
  public:
    void start(const pixel_rect& whole) {
        count_ = 0;
        if (!is_empty(whole)) {
            buffers_[current_][count_++] = whole;
        }
    }

    bool empty() const { return count_ == 0; }
    std::span<const pixel_rect> view() const { return {buffers_[current_].data(), count_}; }

    void take_out(const pixel_rect& cover) {
        const auto& pieces = buffers_[current_];
        bool touches = false;
        for (std::size_t i = 0; i < count_ && !touches; ++i) {
            touches = overlaps(pieces[i], cover);
        }
        if (!touches) {
            return;
        }
        auto& next = buffers_[1 - current_];
        std::size_t next_count = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            const pixel_rect& piece = pieces[i];
            if (!overlaps(piece, cover)) {
                if (next_count == capacity) {
                    return;
                }
                next[next_count++] = piece;
                continue;
            }
            const pixel_rect inside = common_part(piece, cover);
            const pixel_rect parts[4] = {
                {piece.left, piece.top, piece.right, inside.top},
                {piece.left, inside.bottom, piece.right, piece.bottom},
                {piece.left, inside.top, inside.left, inside.bottom},
                {inside.right, inside.top, piece.right, inside.bottom},
            };
            for (const pixel_rect& part : parts) {
                if (is_empty(part)) {
                    continue;
                }
                if (next_count == capacity) {
                    return;
                }
                next[next_count++] = part;
            }
        }
        current_ = 1 - current_;
        count_ = next_count;
        join_neighbours();
    }

  private:
    static constexpr std::size_t capacity = 32;

    // Pieces that together make one rectangle become that rectangle, so a row of covers taken
    // out one by one leaves few pieces.
    void join_neighbours() {
        auto& pieces = buffers_[current_];
        for (std::size_t i = 0; i < count_; ++i) {
            for (std::size_t j = i + 1; j < count_; ++j) {
                pixel_rect& a = pieces[i];
                const pixel_rect& b = pieces[j];
                const bool stacked = a.left == b.left && a.right == b.right &&
                                     (a.bottom == b.top || b.bottom == a.top);
                const bool side_by_side = a.top == b.top && a.bottom == b.bottom &&
                                          (a.right == b.left || b.right == a.left);
                if (stacked || side_by_side) {
                    a = bounding_box(a, b);
                    pieces[j] = pieces[--count_];
                    j = i; // a grew: look at every other piece again
                }
            }
        }
    }

    std::array<std::array<pixel_rect, capacity>, 2> buffers_{};
    int current_ = 0;
    std::size_t count_ = 0;
};

// Drawing a rectangle costs about this many pixels more than its pixels alone (one pass over
// the frame's calls), so two rectangles become one when that wastes no more than this.
constexpr std::int64_t pixels_per_rectangle = 2048;

std::int64_t merge_waste(const pixel_rect& a, const pixel_rect& b) {
    const std::int64_t joined = area_of(bounding_box(a, b));
    return joined - area_of(a) - area_of(b) + area_of(common_part(a, b));
}

// Adds a rectangle to the list, keeping the list's rectangles disjoint: a rectangle drawn twice
// would blend its unstable text twice.
bool already_damaged(const damage_list& list, const pixel_rect& r) {
    for (const pixel_rect& damaged : list.view()) {
        if (contains(damaged, r)) {
            return true;
        }
    }
    return false;
}

void add_damage(damage_list& list, pixel_rect r) {
    if (is_empty(r) || already_damaged(list, r)) {
        return;
    }
    for (;;) {
        std::size_t join = list.count;
        for (std::size_t i = 0; i < list.count && join == list.count; ++i) {
            const pixel_rect& other = list.rects[i];
            if (!is_empty(common_part(other, r)) || merge_waste(other, r) <= pixels_per_rectangle) {
                join = i;
            }
        }
        if (join == list.count && list.count == damage_list::max_rects) {
            // Full: joined with the rectangle that wastes least.
            join = 0;
            for (std::size_t i = 1; i < list.count; ++i) {
                if (merge_waste(list.rects[i], r) < merge_waste(list.rects[join], r)) {
                    join = i;
                }
            }
        }
        if (join == list.count) {
            list.rects[list.count++] = r;
            return;
        }
        r = bounding_box(r, list.rects[join]);
        list.rects[join] = list.rects[--list.count];
    }
}

// Gathers neighbouring rectangles (a column of tiles) into one before they go to the list, so
// that a field of tiles costs a few merges rather than one per tile.
class damage_gatherer {
  public:
    explicit damage_gatherer(damage_list& list) : list_(list) {}

    void add(const pixel_rect& r) {
        if (is_empty(pending_)) {
            pending_ = r;
        } else if (merge_waste(pending_, r) <= pixels_per_rectangle) {
            pending_ = bounding_box(pending_, r);
        } else {
            add_damage(list_, pending_);
            pending_ = r;
        }
    }

    void add(const rect_pieces& pieces) {
        for (const pixel_rect& piece : pieces.view()) {
            add(piece);
        }
    }

    void flush() {
        add_damage(list_, pending_);
        pending_ = {};
    }

    bool holds(const pixel_rect& r) const {
        return contains(pending_, r) || already_damaged(list_, r);
    }

  private:
    damage_list& list_;
    pixel_rect pending_{};
};

// Adds where a page drawn by `before` and one drawn by `now` may differ, apart from the pixels
// that neither frame sets. A pixel is the same on both when the calls that touch it are the
// same, in the same order, in both frames; or when the last opaque picture over it, and every
// call after that one, are. So the calls are paired in order (a common start, a common end, and
// in between call by call when both frames have as many), and each call left unpaired damages
// its area less what later paired opaque pictures cover.
void add_changes(const frame_queue& before, const frame_queue& now, damage_list& damage) {
    const std::size_t count_before = before.draw_count;
    const std::size_t count_now = now.draw_count;
    const auto same = [&](std::size_t i, std::size_t j) {
        return before.extents[i].stable && now.extents[j].stable &&
               same_call(before, before.draws[i], now, now.draws[j]);
    };
    std::size_t head = 0;
    while (head < count_before && head < count_now && same(head, head)) {
        ++head;
    }
    // Only what follows the common start is looked at again.
    std::array<bool, frame_queue::max_draws> paired_before;
    std::array<bool, frame_queue::max_draws> paired_now;
    std::fill(paired_before.begin() + std::ptrdiff_t(head),
              paired_before.begin() + std::ptrdiff_t(count_before), false);
    std::fill(paired_now.begin() + std::ptrdiff_t(head),
              paired_now.begin() + std::ptrdiff_t(count_now), false);
    const auto pair = [&](std::size_t i, std::size_t j) {
        const bool paired = same(i, j);
        paired_before[i] = paired;
        paired_now[j] = paired;
        return paired;
    };
    std::size_t tail = 0;
    while (tail < count_before - head && tail < count_now - head &&
           pair(count_before - 1 - tail, count_now - 1 - tail)) {
        ++tail;
    }
    if (count_before == count_now) {
        for (std::size_t i = head; i < count_now - tail; ++i) {
            pair(i, i);
        }
    }
    const auto add_unpaired = [&](const frame_queue& frame,
                                  const std::array<bool, frame_queue::max_draws>& paired,
                                  std::size_t first_unpaired) {
        // The paired opaque pictures after the first unpaired call: the only ones that may hide
        // an unpaired call.
        std::array<std::uint16_t, frame_queue::max_draws> covers;
        std::size_t cover_count = 0;
        for (std::size_t i = first_unpaired; i < frame.draw_count; ++i) {
            if (paired[i] && frame.extents[i].opaque && !is_empty(frame.extents[i].area)) {
                covers[cover_count++] = static_cast<std::uint16_t>(i);
            }
        }
        rect_pieces pieces;
        damage_gatherer gathered(damage);
        std::size_t first_later = 0;
        for (std::size_t i = first_unpaired; i < frame.draw_count; ++i) {
            if (paired[i]) {
                continue;
            }
            while (first_later < cover_count && covers[first_later] <= i) {
                ++first_later;
            }
            if (gathered.holds(frame.extents[i].area)) {
                continue;
            }
            const pixel_rect& area = frame.extents[i].area;
            pieces.start(area);
            for (std::size_t c = first_later; c < cover_count && !pieces.empty(); ++c) {
                const pixel_rect& cover = frame.extents[covers[c]].area;
                if (overlaps(cover, area)) {
                    pieces.take_out(cover);
                }
            }
            gathered.add(pieces);
        }
        gathered.flush();
    };
    add_unpaired(before, paired_before, head);
    add_unpaired(now, paired_now, head);
}

// Adds the parts of a rectangle that no opaque picture of the frame covers.
void add_uncovered(const frame_queue& frame, const pixel_rect& r, damage_list& damage) {
    rect_pieces pieces;
    pieces.start(r);
    for (std::size_t i = 0; i < frame.draw_count && !pieces.empty(); ++i) {
        const draw_extent& extent = frame.extents[i];
        if (extent.opaque && overlaps(extent.area, r)) {
            pieces.take_out(extent.area);
        }
    }
    damage_gatherer gathered(damage);
    gathered.add(pieces);
    gathered.flush();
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
    // Both pages black, as an empty frame leaves them.
    for (frame_queue& frame : display.frames) {
        empty_queue(frame);
    }
    display.queue_spilled = false;
    display.page_known = {true, true};
    display.pages_differ.count = 0;
    display.active = true;
}

void put_picture(software_display& display, sprite_id slot, decoded_picture picture) {
    if (!valid_slot(slot)) {
        return;
    }
    sprite_picture& target = display.slots[static_cast<std::size_t>(slot)];
    target = sprite_picture{};
    // The same drawing calls no longer make the same picture, nor cover the same place.
    display.page_known = {};
    display.extents_stale = true;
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
    display.page_known = {};
}

void draw_opaque(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y) {
    if (const sprite_picture* picture = drawable(display, slot)) {
        forget_back_page(display);
        draw_picture(back_page(display), *picture, false, x, y, whole_screen);
    }
}

void draw_keyed(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y) {
    if (const sprite_picture* picture = drawable(display, slot)) {
        forget_back_page(display);
        draw_picture(back_page(display), *picture, true, x, y, whole_screen);
    }
}

void queue_sprite(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y,
                  bool keyed) {
    const sprite_picture* picture = drawable(display, slot);
    if (picture == nullptr) {
        return;
    }
    frame_queue& queue = queue_of(display);
    if (queue.draw_count == frame_queue::max_draws) {
        draw_queue(display);
    }
    const std::size_t at = queue.draw_count++;
    queue.draws[at] = {
        keyed ? queued_draw::kind::keyed : queued_draw::kind::opaque, slot, x, y, 0, 0, 0};
    measure_picture(*picture, queue.draws[at], queue.extents[at]);
    queue.opaque_count += keyed ? 0 : 1;
}

void queue_text(software_display& display, std::int32_t x, std::int32_t y, std::string_view text,
                rgb colour) {
    if (!display.active) {
        return;
    }
    frame_queue& queue = queue_of(display);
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
    queue.draws[queue.draw_count] = {queued_draw::kind::text,
                                     0,
                                     x,
                                     y,
                                     to_pixel(colour),
                                     static_cast<std::uint32_t>(queue.text_used),
                                     static_cast<std::uint32_t>(text.size())};
    queue.text_used += text.size();
    measure_call(display, queue, queue.draw_count++);
}

picture_size size_of(const software_display& display, sprite_id slot) {
    if (!valid_slot(slot)) {
        return {};
    }
    const sprite_picture& picture = display.slots[static_cast<std::size_t>(slot)];
    return {picture.width, picture.height};
}

std::span<const pixel_rect> exchange_pages(software_display& display) {
    const auto back = static_cast<std::size_t>(display.back);
    const auto shown = 1 - back;
    frame_queue& now = queue_of(display);
    std::uint32_t* page = back_page(display);
    damage_list& redrawn = display.redrawn;
    damage_list& changed = display.changed;
    redrawn.count = 0;
    changed.count = 0;
    measure_frame(display, now);
    if (display.queue_spilled) {
        // What is already on the page came from calls that are gone: the rest is drawn whole.
        draw_frame(display, page, now, whole_screen);
        add_damage(redrawn, whole_screen);
        add_damage(changed, whole_screen);
        display.page_known[back] = false;
    } else {
        // The back page holds the frame before last: only where this frame differs from that
        // one is it drawn again.
        if (display.page_known[back]) {
            add_changes(display.frames[static_cast<std::size_t>(display.page_frame[back])], now,
                        redrawn);
        } else {
            add_damage(redrawn, whole_screen);
        }
        for (const pixel_rect& r : redrawn.view()) {
            draw_frame(display, page, now, r);
        }
        // Against the page shown until now: where the frames differ, and where the pages
        // already differed and this frame leaves the old pixels.
        if (display.page_known[shown]) {
            add_changes(display.frames[static_cast<std::size_t>(display.page_frame[shown])], now,
                        changed);
            for (const pixel_rect& r : display.pages_differ.view()) {
                add_uncovered(now, r, changed);
            }
        } else {
            add_damage(changed, whole_screen);
        }
        display.page_known[back] = true;
    }
    display.pages_differ = changed;
    std::swap(display.queued_frame, display.page_frame[back]);
    empty_queue(queue_of(display));
    display.queue_spilled = false;
    display.back = 1 - display.back;
    return changed.view();
}

void drop_frame(software_display& display) {
    if (display.queue_spilled) {
        forget_back_page(display);
    }
    empty_queue(queue_of(display));
    display.queue_spilled = false;
    // The next frame is drawn and shown whole.
    display.page_known = {};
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
        // Said with forward slashes and in UTF-8 on every system.
        const std::u8string name = atlas_file.generic_u8string();
        std::fprintf(stderr, "kelmo: no text: cannot read %.*s\n", static_cast<int>(name.size()),
                     reinterpret_cast<const char*>(name.data()));
    }
    // The same texts no longer make the same pixels.
    display.page_known = {};
    display.extents_stale = true;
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
