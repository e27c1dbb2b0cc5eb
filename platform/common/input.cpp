// Keyboard and mouse snapshots, taken from what the face's events reported.
#include "platform/input.h"

#include "platform/backend.h"
#include "platform/common/platform_state.h"

namespace kelmo {

bool init_keyboard() {
    return start_facility_once(facility::keyboard);
}

void poll_keyboard() {
    platform_state& p = the_platform();
    // The game's frames start here.
    end_frame_reading(p);
    p.frame_running = true;
    // Away from the foreground the keyboard belongs to another program: no key is held.
    if (p.in_foreground && facility_started(facility::keyboard)) {
        p.key_snapshot = p.events.keys_held | p.events.keys_held_by_pads | p.events.keys_pressed;
    } else {
        p.key_snapshot.reset();
    }
    p.events.keys_pressed.reset();
}

bool key_down(int code) {
    platform_state& p = the_platform();
    if (code < 0 || code >= scancode_count) {
        return false;
    }
    if (p.observer != nullptr) {
        p.keys_read.set(static_cast<std::size_t>(code));
    }
    return p.key_snapshot.test(static_cast<std::size_t>(code));
}

void release_keyboard() {
    stop_facility_if_started(facility::keyboard);
    the_platform().key_snapshot.reset();
}

bool init_mouse() {
    return start_facility_once(facility::mouse);
}

void poll_mouse() {
    platform_state& p = the_platform();
    // The button reads as the last press or release says, and held once after a press that was
    // already let go again.
    if (p.events.left_button) {
        p.left_button_down = *p.events.left_button;
        p.events.left_button.reset();
    }
    const bool seen_down =
        p.left_button_down || p.events.left_button_held_by_pads || p.events.left_button_pressed;
    p.events.left_button_pressed = false;
    p.left_button_snapshot = seen_down && p.in_foreground && facility_started(facility::mouse);
}

bool mouse_button_down(int button) {
    platform_state& p = the_platform();
    if (button != left_mouse_button) {
        return false;
    }
    if (p.observer != nullptr) {
        p.button_read = true;
    }
    return p.left_button_snapshot;
}

point cursor_position() {
    platform_state& p = the_platform();
    const point at = facility_started(facility::mouse) ? p.events.pointer : point{};
    if (p.observer != nullptr && !p.reading.pointer) {
        p.reading.pointer = at;
    }
    return at;
}

void release_mouse() {
    stop_facility_if_started(facility::mouse);
    the_platform().left_button_snapshot = false;
}

} // namespace kelmo
