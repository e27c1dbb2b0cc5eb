// What one frame's snapshot shows of the game's keys and the left button, for the tests of
// input that reaches the game from a pad, a finger or a quick click.
#pragma once

#include "platform/input.h"

#include <ostream>
#include <set>

namespace kelmo {

struct seen {
    std::set<int> keys;
    bool button = false;
    bool operator==(const seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const seen& frame) {
    out << "keys";
    for (const int key : frame.keys) {
        out << ' ' << key;
    }
    return out << (frame.button ? ", button held" : "");
}

// Takes the frame's snapshots, as the frame loop does, and reads every key the game knows.
inline seen take_snapshot() {
    poll_keyboard();
    poll_mouse();
    seen frame;
    for (const int key : game_keys) {
        if (key_down(key)) {
            frame.keys.insert(key);
        }
    }
    frame.button = mouse_button_down(left_mouse_button) == 1;
    return frame;
}

} // namespace kelmo
