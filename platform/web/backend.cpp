// The browser face: a canvas filling the window, the page's key and pointer listeners,
// window.alert. The game's frames are driven by the page's animation frames (main.cpp).
#include "platform/backend.h"

#include "platform/input.h"
#include "platform/key_positions.h"
#include "platform/web/page.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kelmo::backend {

namespace {

// What the page's listeners saw since the last take (page.js fills it).
struct web_input {
    std::uint8_t keys_held[256];
    std::int32_t pointer_x;
    std::int32_t pointer_y;
    std::int32_t left_button; // -1 no change, 0 released, 1 pressed
    std::int32_t foreground;  // -1 no change, 0 switched away, 1 back
};
static_assert(sizeof(web_input) == 256 + 4 * 4);

// The keys whose browser defaults (scrolling, find as you type) the game keeps to itself.
constexpr int game_keys[] = {key_esc,         key_0,         key_w,        key_e,
                             key_a,           key_s,         key_arrow_up, key_arrow_left,
                             key_arrow_right, key_arrow_down};

bool is_game_key(int set1) {
    for (const int key : game_keys) {
        if (key == set1) {
            return true;
        }
    }
    return false;
}

// The page as ImageData wants it: R, G, B, A bytes. The canvas keeps its own copy.
std::vector<std::uint32_t> rgba;
// The canvas shows nothing of the game yet: the next present puts the whole page.
bool whole_page_due = true;

// 0x00RRGGBB words to the bytes R, G, B, 255 of ImageData; simple enough for the compiler to
// do four pixels at a time with SIMD.
void to_rgba(const std::uint32_t* from, std::uint32_t* to, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t xrgb = from[i];
        to[i] = 0xFF000000u | (xrgb & 0xFFu) << 16 | (xrgb & 0xFF00u) | (xrgb >> 16 & 0xFFu);
    }
}

void put(const std::uint32_t* page, pixel_rect rect) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, screen_width);
    rect.bottom = std::min(rect.bottom, screen_height);
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        return;
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::size_t row = std::size_t(y) * screen_width + std::size_t(rect.left);
        to_rgba(page + row, rgba.data() + row, rect.right - rect.left);
    }
    kelmo_page_put(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

} // namespace

bool start_facility(facility which) {
    switch (which) {
    case facility::display:
        return kelmo_page_start_display() != 0;
    case facility::keyboard:
        for (const key_position& key : key_positions) {
            if (!key.code.empty()) {
                kelmo_page_add_key(std::string(key.code).c_str(), key.set1, is_game_key(key.set1));
            }
        }
        return kelmo_page_start_keyboard() != 0;
    case facility::mouse:
        return kelmo_page_start_mouse() != 0;
    case facility::movie:
        return true;
    case facility::sound:
        return kelmo_page_start_sound() != 0;
    }
    return false;
}

void stop_facility(facility which) {
    switch (which) {
    case facility::display:
        kelmo_page_stop_display();
        break;
    case facility::keyboard:
        kelmo_page_stop_keyboard();
        break;
    case facility::mouse:
        kelmo_page_stop_mouse();
        break;
    case facility::movie:
        break;
    case facility::sound:
        kelmo_page_stop_sound();
        break;
    }
}

bool open_window(std::string_view title) {
    rgba.assign(std::size_t(screen_width) * screen_height, 0xFF000000u);
    whole_page_due = true;
    return kelmo_page_open(std::string(title).c_str(), rgba.data()) != 0;
}

void close_window() {
    kelmo_page_close();
    rgba = {};
}

// The canvas stayed in its place while the page was away; the first frame back is put whole all
// the same, whatever it is said to have changed.
void take_window_back() {
    whole_page_due = true;
}

void present(const std::uint32_t* page, std::span<const pixel_rect> damage) {
    if (rgba.empty()) {
        return;
    }
    // An empty list is a frame with nothing new to show.
    if (whole_page_due) {
        whole_page_due = false;
        put(page, {0, 0, screen_width, screen_height});
        return;
    }
    for (const pixel_rect& rect : damage) {
        put(page, rect);
    }
}

void pump_events(input_events& events) {
    web_input seen{};
    kelmo_page_take_input(&seen);
    for (int code = 0; code < 256; ++code) {
        events.key(code, seen.keys_held[code] != 0);
    }
    events.pointer = {seen.pointer_x, seen.pointer_y};
    if (seen.left_button >= 0) {
        events.left_button = seen.left_button == 1;
    }
    if (seen.foreground >= 0) {
        events.foreground = seen.foreground == 1;
    }
}

// The page's animation frames pace the game (main.cpp); a browser page may never block.
void wait_for_next_frame() {}

void show_message(std::string_view title, std::string_view text) {
    kelmo_page_alert(std::string(title).c_str(), std::string(text).c_str());
}

local_time local_time_now() {
    local_time now;
    kelmo_page_local_time(&now.year, &now.month, &now.day, &now.hour, &now.minute, &now.second);
    return now;
}

// From the page's crypto.getRandomValues.
std::uint32_t random_seed() {
    return std::random_device{}();
}

} // namespace kelmo::backend
