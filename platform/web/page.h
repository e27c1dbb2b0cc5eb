// The calls into the page (page.js). Each returns at once, except the alert.
#pragma once

#include <cstdint>

extern "C" {

int kelmo_page_start_display();
void kelmo_page_stop_display();
void kelmo_page_add_key(const char* code, int set1, int game_key);
int kelmo_page_start_keyboard();
int kelmo_page_start_mouse();
void kelmo_page_stop_keyboard();
void kelmo_page_stop_mouse();
int kelmo_page_start_sound();
void kelmo_page_stop_sound();
// Shows the page's picture from `rgba`, screen_width x screen_height pixels of 4 bytes.
int kelmo_page_open(const char* title, const std::uint32_t* rgba);
void kelmo_page_close();
// Puts the rectangle of the RGBA picture onto the canvas.
void kelmo_page_put(int x, int y, int width, int height);
// Fills a web_input (backend.cpp) with what the listeners saw since the last call.
void kelmo_page_take_input(void* input);
// The local date and time by the browser's clock and time zone, whole seconds.
void kelmo_page_local_time(int* year, int* month, int* day, int* hour, int* minute, int* second);
void kelmo_page_alert(const char* title, const char* text);
void kelmo_page_show_end();
}
