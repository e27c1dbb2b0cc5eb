// Mouse hit tests and buttons, the same for both menus and the shop.
#pragma once

#include "core/game_state.h"

namespace kelmo {

// The pointer's shape (the small "pointer" picture at the pointer's place) overlaps the sprite.
bool pointer_over(sprite_id slot, position at);

// A face and its highlight at one place.
struct button {
    sprite_id normal;
    sprite_id over;
    position at;
};

void draw_button_face(const button& b);
// The highlight shows while the pointer is over the face.
void draw_button_highlight(const button& b);
// A click: the left button held while the pointer is over the highlight picture.
bool button_clicked(const button& b);

void draw_sprite_at(sprite_id slot, position at);
void draw_sprite_keyed_at(sprite_id slot, position at);

} // namespace kelmo
