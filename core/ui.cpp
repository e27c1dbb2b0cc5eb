/*
 * Builds hit tests and buttons from the platform's sprite and mouse calls. Nothing is remembered
 * between calls: each test reads the cursor afresh.
 */
#include "core/ui.h"

#include "core/catalogue.h"
#include "core/overlap.h"
#include "platform/display.h"
#include "platform/input.h"

namespace kelmo {

bool pointer_over(sprite_id slot, position at) {
    const point p = cursor_position();
    return sprites_overlap(sprite::pointer, p.x, p.y, slot, at.x, at.y);
}

void draw_button_face(const button& b) {
    draw_sprite_at(b.normal, b.at);
}

void draw_button_highlight(const button& b) {
    if (pointer_over(b.normal, b.at)) {
        draw_sprite_at(b.over, b.at);
    }
}

// Reports a held button, not a press, so it stays true call after call; one action per click needs
// a latch.
bool button_clicked(const button& b) {
    return mouse_button_down(left_mouse_button) && pointer_over(b.over, b.at);
}

void draw_sprite_at(sprite_id slot, position at) {
    draw_sprite(slot, at.x, at.y);
}

void draw_sprite_keyed_at(sprite_id slot, position at) {
    draw_sprite_keyed(slot, at.x, at.y);
}

} // namespace kelmo
