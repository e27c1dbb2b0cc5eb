// The calls into the page (page.js). Each returns at once, except the alert.
#pragma once

#include <cstdint>

extern "C" {

int kelmo_page_start_display();
void kelmo_page_stop_display();
void kelmo_page_add_key(const char* code, int set1, int game_key);
// The on-screen control at a pad's `place` holds the key `code` (KeyboardEvent.code).
void kelmo_page_set_control(const char* place, const char* code);
int kelmo_page_start_keyboard();
int kelmo_page_start_mouse();
void kelmo_page_stop_keyboard();
void kelmo_page_stop_mouse();
int kelmo_page_start_sound();
void kelmo_page_stop_sound();
int kelmo_page_open(const char* title);
void kelmo_page_close();
// The size in device pixels of the part of the window where the picture may lie: all of it,
// or what the on-screen controls of a touch screen leave free.
void kelmo_page_picture_area(int* width, int* height);
// Gives the canvas `width` x `height` pixels, shown from `rgba` (4 bytes each), and lays it over
// the picture area's device pixels from (left, top), `shown_width` x `shown_height` of them.
void kelmo_page_place_canvas(const std::uint32_t* rgba, int width, int height, int left, int top,
                             int shown_width, int shown_height);
// Puts the rectangle of the RGBA pixels onto the canvas.
void kelmo_page_put(int x, int y, int width, int height);
// The page is hidden behind another tab or minimised: it gets no animation frames.
int kelmo_page_hidden();
// Fills a web_input (backend.cpp) with what the listeners saw since the last call.
void kelmo_page_take_input(void* input);
// The local date and time by the browser's clock and time zone, whole seconds.
void kelmo_page_local_time(int* year, int* month, int* day, int* hour, int* minute, int* second);
void kelmo_page_alert(const char* title, const char* text);
void kelmo_page_show_end();
}
