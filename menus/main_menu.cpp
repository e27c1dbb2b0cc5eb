/*
 * Draws the title screen and turns clicks on its four buttons into flags. The two panel flags stay
 * in the layout from frame to frame, while game_running and quit_requested are read by run_frame
 * after this returns. No latch is needed: each click sets fixed values, so repeating it in the
 * next frame changes nothing.
 */
#include "menus/main_menu.h"

#include "core/catalogue.h"
#include "core/ui.h"

namespace kelmo {

void main_menu_frame(game_state& state) {
    auto& menu = state.main_menu_layout;
    const button start{sprite::button_start, sprite::button_start_over, menu.start_button};
    const button keys{sprite::button_tasten, sprite::button_tasten_over, menu.keys_button};
    const button intro{sprite::button_intro, sprite::button_intro_over, menu.intro_button};
    const button close{sprite::button_clsprg, sprite::button_clsprg_over, menu.close_button};
    const button* const column[] = {&start, &keys, &intro, &close};

    draw_sprite_at(sprite::haubtmenue_bg, menu.background);
    draw_sprite_keyed_at(sprite::haubtmenue_banner, menu.banner);
    for (const button* b : column) {
        draw_button_face(*b);
    }
    for (const button* b : column) {
        draw_button_highlight(*b);
    }

    // Each click is tested after the ones before it have acted; none ends the frame.
    if (button_clicked(start)) {
        // Closes both panels, so a later return to this screen starts without one. The farm's own
        // state is not reset.
        menu.keys_panel_shown = 0;
        menu.intro_panel_shown = 0;
        state.main_menu_active = 0;
        state.game_running = 1;
    }
    // Opening one panel closes the other, so at most one is shown. A second click on the same
    // button does not hide it.
    if (button_clicked(keys)) {
        menu.keys_panel_shown = 1;
        menu.intro_panel_shown = 0;
    }
    if (button_clicked(intro)) {
        menu.intro_panel_shown = 1;
        menu.keys_panel_shown = 0;
    }
    if (button_clicked(close)) {
        state.quit_requested = 1;
    }

    // Drawn after the clicks, so a panel appears in the frame of its click and lies over the
    // buttons.
    if (menu.keys_panel_shown == 1) {
        draw_sprite_keyed_at(sprite::haubtmenue_tasten, menu.panel);
    }
    if (menu.intro_panel_shown == 1) {
        draw_sprite_keyed_at(sprite::haubtmenue_intro, menu.panel);
    }
}

} // namespace kelmo
