// Scripted keyboard and mouse: each frame's snapshot holds exactly what the script lists.
#include "platform/input.h"

#include "platform/headless/control.h"

namespace kelmo {

using headless::the_machine;

bool init_keyboard() {
    return !headless::facility_fails(headless::facility::keyboard);
}

void poll_keyboard() {
    auto& m = the_machine();
    // In the background the game sees no key held.
    m.key_snapshot = m.in_foreground ? m.keys_held : std::bitset<256>{};
}

bool key_down(int code) {
    return code >= 0 && code < scancode_count &&
           the_machine().key_snapshot.test(static_cast<std::size_t>(code));
}

void release_keyboard() {
    the_machine().key_snapshot.reset();
}

bool init_mouse() {
    return !headless::facility_fails(headless::facility::mouse);
}

void poll_mouse() {
    auto& m = the_machine();
    m.button_snapshot = m.in_foreground && m.button_held;
}

bool mouse_button_down(int button) {
    return button == left_mouse_button && the_machine().button_snapshot;
}

point cursor_position() {
    return the_machine().pointer;
}

void release_mouse() {
    the_machine().button_snapshot = false;
}

} // namespace kelmo
