// The display calls of the game, over the shared software pages; the face only shows a page.
#include "platform/display.h"

#include "platform/backend.h"
#include "platform/common/control.h"
#include "platform/common/platform_state.h"
#include "platform/software/files.h"

namespace kelmo {

namespace {

void trace_draw(const char* name, sprite_id slot, std::int32_t x, std::int32_t y) {
    if (std::FILE* trace = the_platform().trace) {
        std::fprintf(trace, "%s %d %d %d\n", name, slot, x, y);
    }
}

} // namespace

bool init_display() {
    return start_facility_once(facility::display);
}

bool open_screen(int width, int height, int, std::string_view title) {
    platform_state& p = the_platform();
    // The pages are 32-bit whatever depth is asked for.
    if (!facility_started(facility::display) || p.screen_open || width != screen_width ||
        height != screen_height || !backend::open_window(title)) {
        return false;
    }
    open_pages(p.display);
    load_glyphs_from(p.display, p.glyph_atlas_file ? *p.glyph_atlas_file : find_glyph_atlas());
    p.screen_open = true;
    p.display.active = p.in_foreground;
    return true;
}

void load_sprite(sprite_id slot, std::string_view file) {
    platform_state& p = the_platform();
    if (!p.skins_folder) {
        p.skins_folder = find_skins_folder();
    }
    load_sprite_from(p.display, slot, *p.skins_folder, file);
}

void set_key_colour(sprite_id slot, rgb colour) {
    set_sprite_key(the_platform().display, slot, colour);
}

void draw_sprite(sprite_id slot, std::int32_t x, std::int32_t y) {
    trace_draw("draw_sprite", slot, x, y);
    queue_sprite(the_platform().display, slot, x, y, false);
}

void draw_sprite_keyed(sprite_id slot, std::int32_t x, std::int32_t y) {
    trace_draw("draw_sprite_keyed", slot, x, y);
    queue_sprite(the_platform().display, slot, x, y, true);
}

picture_size sprite_size(sprite_id slot) {
    return size_of(the_platform().display, slot);
}

void flip_screen() {
    platform_state& p = the_platform();
    if (p.trace != nullptr) {
        std::fprintf(p.trace, "flip_screen\n");
    }
    backend::pump_events(p.ignoring_live_input ? p.live_events : p.events);
    platform_control::take_window_events();
    // Once the desktop has asked to end, nothing more is shown: the window is about to go.
    if (p.screen_open && p.display.active && !p.events.end_requested) {
        if (p.take_back_due) {
            // Drawn while the window was not ours yet: the next frame is drawn and shown whole.
            p.take_back_due = false;
            drop_frame(p.display);
            backend::take_window_back();
        } else {
            const std::span<const pixel_rect> damage = exchange_pages(p.display);
            backend::present(visible_page(p.display), damage);
        }
    }
    backend::wait_for_next_frame();
}

bool end_requested() {
    platform_state& p = the_platform();
    if (p.observer != nullptr && p.events.end_requested) {
        p.reading.end_requested = true;
    }
    return p.events.end_requested;
}

void release_display() {
    platform_state& p = the_platform();
    if (p.screen_open) {
        backend::close_window();
    }
    stop_facility_if_started(facility::display);
    // The last facility given back: nothing of this run may reach the next.
    platform_control::reset();
}

} // namespace kelmo
