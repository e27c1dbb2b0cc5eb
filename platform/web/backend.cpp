// The browser face: a canvas over the picture's place in the window, the page's key and pointer
// listeners, window.alert. The game's frames are driven by the page (frame_driver.cpp).
#include "platform/backend.h"

#include "platform/input.h"
#include "platform/key_positions.h"
#include "platform/software/gamepad.h"
#include "platform/software/scaler.h"
#include "platform/web/face.h"
#include "platform/web/page.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelmo::backend {

namespace {

// A pad as the page's Gamepad API reads it, in the standard mapping.
struct web_pad {
    std::uint32_t held;    // bit i: standard button i held now
    std::uint32_t pressed; // bit i: standard button i went down since the last take
    float axes[4];         // left x, left y, right x, right y
    float right_trigger;   // standard button 7's value
};

constexpr int most_pads = 4;

// What the page's listeners saw since the last take (page.js fills it).
struct web_input {
    std::uint8_t keys_held[256]; // keyboard and on-screen controls together
    std::uint8_t keys_pressed[256];
    // Where the pointer is over the canvas, in canvas pixels with their fractions.
    double pointer_x;
    double pointer_y;
    std::int32_t pointer_moved; // the mouse or a finger moved it, or the canvas moved under it
    std::int32_t left_button;   // -1 no change, 0 released, 1 pressed
    std::int32_t left_pressed;  // the button went down since the last take
    std::int32_t foreground;    // -1 no change, 0 switched away, 1 back, 2 away and back again
    std::int32_t pad_count;     // the first drives the game
    web_pad pads[most_pads];
};
// page.js writes by these offsets.
static_assert(offsetof(web_input, keys_pressed) == 256 && offsetof(web_input, pointer_x) == 512 &&
              offsetof(web_input, pointer_moved) == 528 && offsetof(web_input, pad_count) == 544 &&
              offsetof(web_input, pads) == 548 && sizeof(web_pad) == 28);

// The standard mapping's buttons by position, as the shared pad mapping names them.
constexpr std::pair<int, gamepad_reading::button> standard_buttons[] = {
    {0, gamepad_reading::south},          {1, gamepad_reading::east},
    {2, gamepad_reading::west},           {3, gamepad_reading::north},
    {5, gamepad_reading::right_shoulder}, {9, gamepad_reading::start},
    {12, gamepad_reading::dpad_up},       {13, gamepad_reading::dpad_down},
    {14, gamepad_reading::dpad_left},     {15, gamepad_reading::dpad_right},
};

gamepad_reading reading_of(const web_pad& pad, std::uint32_t buttons) {
    gamepad_reading reading;
    for (const auto& [bit, button] : standard_buttons) {
        reading.press(button, (buttons >> bit & 1U) != 0);
    }
    reading.left_x = pad.axes[0];
    reading.left_y = pad.axes[1];
    reading.right_x = pad.axes[2];
    reading.right_y = pad.axes[3];
    reading.right_trigger = pad.right_trigger;
    return reading;
}

gamepads pads;
// The keys the page said were held at the last take. The page tells what is held, the input
// state wants the changes: a key whose release went to another tab stays up until pressed anew.
std::bitset<256> page_held;

// The on-screen controls are laid out as a pad's buttons, and hold the keys the pad's do.
constexpr std::pair<const char*, gamepad_reading::button> control_places[] = {
    {"up", gamepad_reading::dpad_up},     {"down", gamepad_reading::dpad_down},
    {"left", gamepad_reading::dpad_left}, {"right", gamepad_reading::dpad_right},
    {"north", gamepad_reading::north},    {"west", gamepad_reading::west},
    {"east", gamepad_reading::east},      {"south", gamepad_reading::south},
    {"menu", gamepad_reading::start},
};

// The keys whose browser defaults (scrolling, find as you type) the game keeps to itself.
bool is_game_key(int set1) {
    for (const int key : game_keys) {
        if (key == set1) {
            return true;
        }
    }
    return false;
}

// The canvas covers the picture's place in the window, in device pixels. At a whole factor it
// holds the page's own pixels and the browser enlarges them (nearest pixel, exact at a whole
// factor, and the fewest pixels to send); otherwise it holds the picture scaled by the shared
// scaler as the desktop scales it, and the browser shows it pixel for pixel.
struct canvas_layout {
    int area_width = -1; // device pixels; -1 before the first present
    int area_height = -1;
    prepared_scale scale; // for the whole area
    bool holds_page = true;
    int canvas_width = screen_width;
    int canvas_height = screen_height;
};

canvas_layout layout;
// The canvas's pixels as ImageData wants them: R, G, B, A bytes. The canvas keeps its own copy.
std::vector<std::uint32_t> rgba;
// The scaler's output for the whole area, 0x00RRGGBB, when the canvas does not hold the page;
// only the picture's box of it is ever written or read.
std::vector<std::uint32_t> scaled;
// The canvas shows nothing of the game yet: the next present puts the whole page.
bool whole_page_due = true;
bool canvas_changed = false;

// 0x00RRGGBB words to the bytes R, G, B, 255 of ImageData; simple enough for the compiler to
// do four pixels at a time with SIMD.
void to_rgba(const std::uint32_t* from, std::uint32_t* to, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t xrgb = from[i];
        to[i] = 0xFF000000u | (xrgb & 0xFFu) << 16 | (xrgb & 0xFF00u) | (xrgb >> 16 & 0xFFu);
    }
}

// Converts the rectangle `rect` of `from` (`from_width` pixels a row, 0x00RRGGBB) and puts it on
// the canvas, whose top-left pixel is (left, top) of `from`.
void put(const std::uint32_t* from, int from_width, pixel_rect rect, int left, int top) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        to_rgba(from + std::size_t(y) * std::size_t(from_width) + std::size_t(rect.left),
                rgba.data() + std::size_t(y - top) * std::size_t(layout.canvas_width) +
                    std::size_t(rect.left - left),
                rect.right - rect.left);
    }
    kelmo_page_put(rect.left - left, rect.top - top, rect.right - rect.left,
                   rect.bottom - rect.top);
    canvas_changed = true;
}

// The picture pixel under a point of the canvas, on one axis; the canvas begins where the
// picture does, and a point beside it lies outside the picture and is passed on so.
std::int32_t picture_coordinate(double canvas_at) {
    const letterbox& box = layout.scale.box;
    const double at = layout.holds_page
                          ? std::floor(canvas_at)
                          : std::floor(canvas_at * double(box.scale_den) / double(box.scale_num));
    return std::isfinite(at) ? static_cast<std::int32_t>(std::clamp(at, -1e9, 1e9)) : 0;
}

// Lays the canvas out anew when the size of the picture's area in the window (all of it, unless
// on-screen controls take a part), in device pixels, has changed.
void follow_area() {
    int area_width = 0;
    int area_height = 0;
    kelmo_page_picture_area(&area_width, &area_height);
    if (area_width == layout.area_width && area_height == layout.area_height) {
        return;
    }
    layout.area_width = area_width;
    layout.area_height = area_height;
    layout.scale = prepare_scale(area_width, area_height);
    const letterbox& box = layout.scale.box;
    layout.holds_page = layout.scale.whole_factor != 0 || box.width <= 0 || box.height <= 0;
    layout.canvas_width = layout.holds_page ? screen_width : box.width;
    layout.canvas_height = layout.holds_page ? screen_height : box.height;
    if (layout.holds_page) {
        scaled = {};
    } else {
        scaled.assign(std::size_t(area_width) * std::size_t(area_height), 0);
    }
    rgba.assign(std::size_t(layout.canvas_width) * std::size_t(layout.canvas_height), 0xFF000000u);
    kelmo_page_place_canvas(rgba.data(), layout.canvas_width, layout.canvas_height, box.x, box.y,
                            box.width, box.height);
    whole_page_due = true;
}

} // namespace

bool start_facility(facility which) {
    switch (which) {
    case facility::display:
        return kelmo_page_start_display() != 0;
    case facility::keyboard:
        page_held.reset();
        for (const key_position& key : key_positions) {
            if (!key.code.empty()) {
                kelmo_page_add_key(std::string(key.code).c_str(), key.set1, is_game_key(key.set1));
            }
        }
        for (const auto& [place, button] : control_places) {
            for (const key_position& key : key_positions) {
                if (key.set1 == gamepad_key(button)) {
                    kelmo_page_set_control(place, std::string(key.code).c_str());
                }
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
    layout = {};
    whole_page_due = true;
    return kelmo_page_open(std::string(title).c_str()) != 0;
}

void close_window() {
    kelmo_page_close();
    layout = {};
    rgba = {};
    scaled = {};
}

// The canvas stayed in its place while the page was away; the first frame back is put whole all
// the same, whatever it is said to have changed.
void take_window_back() {
    whole_page_due = true;
}

void present(const std::uint32_t* page, std::span<const pixel_rect> damage) {
    follow_area();
    damage = damage_to_send(damage, std::exchange(whole_page_due, false));
    // An empty list is a frame with nothing new to show.
    if (layout.holds_page) {
        for (pixel_rect rect : damage) {
            rect.left = std::max(rect.left, 0);
            rect.top = std::max(rect.top, 0);
            rect.right = std::min(rect.right, screen_width);
            rect.bottom = std::min(rect.bottom, screen_height);
            if (rect.left < rect.right && rect.top < rect.bottom) {
                put(page, screen_width, rect, 0, 0);
            }
        }
        return;
    }
    const int width = layout.area_width;
    const letterbox& box = layout.scale.box;
    for (const pixel_rect& rect : scale_rects(layout.scale, page, damage, scaled.data(), width)) {
        put(scaled.data(), width, rect, box.x, box.y);
    }
}

void pump_events(input_events& events) {
    web_input seen{};
    kelmo_page_take_input(&seen);
    // A press let go again before this take is seen first, then what is held now.
    for (int code = 0; code < 256; ++code) {
        const bool pressed = seen.keys_pressed[code] != 0;
        const bool held = seen.keys_held[code] != 0;
        if (pressed) {
            events.key(code, true);
        }
        if (pressed || held != page_held.test(std::size_t(code))) {
            events.key(code, held);
        }
        page_held.set(std::size_t(code), held);
    }
    if (seen.pointer_moved != 0) {
        events.pointer = {picture_coordinate(seen.pointer_x), picture_coordinate(seen.pointer_y)};
    }
    if (seen.left_pressed != 0) {
        events.button(true);
    }
    if (seen.left_button >= 0) {
        events.button(seen.left_button == 1);
    }
    // A hidden page runs no frames, so the time away often begins and ends between two takes:
    // the input state and the pads see it all the same.
    if (seen.foreground == 0 || seen.foreground == 2) {
        events.switch_foreground(false);
        pads.read({}, events);
    }
    if (seen.foreground >= 1) {
        // A key held through the time away stays unseen until let go: the page's report of it
        // has not changed, and its repeats are no presses.
        events.switch_foreground(true);
    }

    const int count = std::clamp(seen.pad_count, 0, most_pads);
    gamepad_reading now[most_pads];
    bool let_go = false;
    for (int at = 0; at < count; ++at) {
        const web_pad& pad = seen.pads[at];
        now[at] = reading_of(pad, pad.held | pad.pressed);
        let_go = let_go || (pad.pressed & ~pad.held) != 0;
    }
    if (let_go) {
        pads.read(std::span(now, std::size_t(count)), events);
        for (int at = 0; at < count; ++at) {
            now[at] = reading_of(seen.pads[at], seen.pads[at].held);
        }
    }
    pads.read(std::span(now, std::size_t(count)), events);
    pads.move_pointer(events);
}

// The page's animation frames pace the game (frame_driver.cpp); a browser page may never block.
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

namespace kelmo::web {

bool take_canvas_changed() {
    return std::exchange(backend::canvas_changed, false);
}

} // namespace kelmo::web
