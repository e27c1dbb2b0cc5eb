// The headless display: the shared software pages, with every call printed when tracing.
#include "platform/display.h"

#include "platform/headless/control.h"
#include "platform/software/files.h"

namespace kelmo {

using headless::the_machine;

namespace {

void trace_draw(const char* name, sprite_id slot, std::int32_t x, std::int32_t y) {
    const auto& m = the_machine();
    if (m.trace) {
        std::fprintf(m.out, "%s %d %d %d\n", name, slot, x, y);
    }
}

} // namespace

namespace headless {

void take_window_events() {
    auto& m = the_machine();
    if (!m.pending_focus) {
        return;
    }
    const bool foreground = *m.pending_focus;
    m.pending_focus.reset();
    // A loss and a return noted between two flips leave only the return, which changes nothing.
    if (foreground == m.in_foreground) {
        return;
    }
    m.in_foreground = foreground;
    // Without a screen only in_foreground is kept; open_screen copies it into display.active
    // later.
    if (!m.screen_open) {
        return;
    }
    // Returning, the display is found lost at the next exchange and taken back then.
    m.display.active = foreground;
    // Lost at flip 1 and regained at flip 2: flip 1 finds the display inactive, flip 2 only clears
    // this flag, and flip 3 is the first to exchange pages again.
    m.display_lost = foreground;
}

} // namespace headless

bool init_display() {
    auto& m = the_machine();
    m.display_ready = !headless::facility_fails(headless::facility::display);
    return m.display_ready;
}

bool open_screen(int width, int height, int, std::string_view) {
    auto& m = the_machine();
    // Needs a successful init_display first. It is checked before anything is opened, so a refusal
    // leaves the machine as it was.
    if (!m.display_ready || width != screen_width || height != screen_height) {
        return false;
    }
    open_pages(m.display);
    load_glyphs_from(m.display, m.glyph_atlas_file ? *m.glyph_atlas_file : find_glyph_atlas());
    m.screen_open = true;
    m.display.active = m.in_foreground;
    return true;
}

void load_sprite(sprite_id slot, std::string_view file) {
    auto& m = the_machine();
    // Unless the script set a folder, it is looked up again at each load.
    load_sprite_from(m.display, slot, m.skins_folder ? *m.skins_folder : find_skins_folder(), file);
}

void set_key_colour(sprite_id slot, rgb colour) {
    set_sprite_key(the_machine().display, slot, colour);
}

void draw_sprite(sprite_id slot, std::int32_t x, std::int32_t y) {
    // Traced before queueing, so the line is written even while the display is inactive.
    trace_draw("draw_sprite", slot, x, y);
    queue_sprite(the_machine().display, slot, x, y, false);
}

void draw_sprite_keyed(sprite_id slot, std::int32_t x, std::int32_t y) {
    trace_draw("draw_sprite_keyed", slot, x, y);
    queue_sprite(the_machine().display, slot, x, y, true);
}

bool sprites_overlap(sprite_id s1, std::int32_t x1, std::int32_t y1, sprite_id s2, std::int32_t x2,
                     std::int32_t y2) {
    return overlap(the_machine().display, s1, x1, y1, s2, x2, y2);
}

picture_size sprite_size(sprite_id slot) {
    return size_of(the_machine().display, slot);
}

void flip_screen() {
    auto& m = the_machine();
    if (m.trace) {
        std::fprintf(m.out, "flip_screen\n");
    }
    // Taken before the checks below, so a loss noted since the last flip already keeps this frame
    // from being exchanged.
    headless::take_window_events();
    if (!m.display.active) {
        return;
    }
    if (m.display_lost) {
        // Taken back: the pictures are kept in memory, and this frame is not shown.
        m.display_lost = false;
        return;
    }
    exchange_pages(m.display);
    // write_shot reads the visible page only once this is set.
    m.presented_once = true;
}

// Showing anything again takes init_display and then open_screen. in_foreground is left alone, so
// a screen opened later starts active or not as the last focus change says.
void release_display() {
    auto& m = the_machine();
    free_sprites(m.display);
    m.display.glyphs = {};
    m.display.active = false;
    m.screen_open = false;
    m.display_ready = false;
}

} // namespace kelmo
