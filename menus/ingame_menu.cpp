/*
 * Runs the menu over the farm: each call rebuilds the buttons from the stored layout, draws, tests
 * the clicks and updates the flags. menu_open keeps the buttons drawn and working, menu_bg_shown
 * and menu_hover_enabled control background and highlights, and each page has a flag of its own.
 * The flags last from frame to frame, and a change made by one click is already seen by the tests
 * below it.
 */
#include "menus/ingame_menu.h"

#include "core/catalogue.h"
#include "core/ui.h"
#include "platform/input.h"

namespace kelmo {

namespace {

// A page lies over the menu and its buttons, with its own back button, and stops the highlights.
void show_page(records::ingame_menu_state& menu, sprite_id page, const button& page_back) {
    draw_sprite_at(page, menu.panel);
    draw_button_face(page_back);
    // Set again in each frame that shows a page, so the covered menu buttons do not light up
    // through it.
    menu.menu_hover_enabled = 0;
}

// The page's flag comes in by reference, so both pages share this way back.
void back_to_button_page(records::ingame_menu_state& menu, std::int32_t& page_shown) {
    page_shown = 0;
    menu.menu_open = 1;
    menu.menu_bg_shown = 1;
    menu.menu_hover_enabled = 1;
}

} // namespace

void ingame_menu_step(game_state& state) {
    auto& menu = state.ingame_menu_state;
    const button keys{sprite::button_tasten, sprite::button_tasten_over, menu.keys_button};
    const button intro{sprite::button_intro, sprite::button_intro_over, menu.intro_button};
    const button back_to_main{sprite::button_back, sprite::button_back_over,
                              menu.back_to_main_button};
    const button close{sprite::button_clsprg, sprite::button_clsprg_over, menu.close_button};
    const button page_back{sprite::button_back, sprite::button_back_over, menu.page_back_button};
    const button* const column[] = {&keys, &intro, &back_to_main, &close};

    // Esc only opens the menu; it does not close it. The latch holds until the key is up, so one
    // long press counts once.
    if (key_down(key_esc) && menu.menu_open == 0 && state.input_latches.menu_latch == 0) {
        menu.menu_open = 1;
        menu.menu_bg_shown = 1;
        state.input_latches.menu_latch = 1;
        menu.menu_hover_enabled = 1;
    }
    // Separate from menu_open, because a page takes away the background while the menu itself
    // stays open.
    if (menu.menu_bg_shown == 1) {
        draw_sprite_at(sprite::menuebg, menu.panel);
    }
    if (menu.menu_open == 1) {
        for (const button* b : column) {
            draw_button_face(*b);
        }
    }

    // A page covers the buttons but does not switch them off.
    if (menu.menu_open == 1 && button_clicked(keys)) {
        menu.keys_page_shown = 1;
        menu.menu_bg_shown = 0;
    }
    if (menu.keys_page_shown == 1) {
        show_page(menu, sprite::tasteninfo, page_back);
    }
    // The page has been drawn by now, so it stays visible for this frame and the menu background
    // returns in the next.
    if (menu.keys_page_shown == 1 && button_clicked(page_back)) {
        back_to_button_page(menu, menu.keys_page_shown);
    }
    if (menu.menu_open == 1 && button_clicked(intro)) {
        menu.intro_page_shown = 1;
        menu.menu_bg_shown = 0;
    }
    if (menu.intro_page_shown == 1) {
        show_page(menu, sprite::introduction, page_back);
    }
    if (menu.intro_page_shown == 1 && button_clicked(page_back)) {
        back_to_button_page(menu, menu.intro_page_shown);
    }
    // Clears all five menu flags, so the next start finds the menu closed. Gold, stock and plots
    // are left alone, and the farm goes on where it was. The title screen appears in the next
    // frame, as run_frame has already passed its test for it.
    if (menu.menu_open == 1 && button_clicked(back_to_main)) {
        menu.menu_open = 0;
        menu.menu_bg_shown = 0;
        menu.menu_hover_enabled = 0;
        menu.intro_page_shown = 0;
        menu.keys_page_shown = 0;
        state.main_menu_active = 1;
        state.game_running = 0;
    }
    // menu_open is tested again, so a frame that has just gone back to the main menu does not also
    // quit.
    if (menu.menu_open == 1 && button_clicked(close)) {
        // run_frame still completes this frame and then returns false.
        state.quit_requested = 1;
    }

    // Highlights come last to lie over the faces and the page. While a page is open, show_page has
    // switched these off and only the page's back button is lit.
    if (menu.menu_hover_enabled == 1) {
        for (const button* b : column) {
            draw_button_highlight(*b);
        }
    }
    if (menu.intro_page_shown == 1) {
        draw_button_highlight(page_back);
    }
    if (menu.keys_page_shown == 1) {
        draw_button_highlight(page_back);
    }
}

} // namespace kelmo
