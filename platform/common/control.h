// What a program that drives the game may set on the platform besides the game's own calls:
// the replay runner scripts the machine through it, and a recording is played back through it.
#pragma once

#include "platform/clock.h"
#include "platform/events.h"

#include <bitset>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelmo::platform_control {

// A fresh platform, as at process start.
void reset();

// Pictures from this folder instead of the game's usual place.
void use_skins_folder(const std::filesystem::path& folder);
// The folder given to use_skins_folder, if any.
std::optional<std::filesystem::path> chosen_skins_folder();
// The texts' glyphs from this file instead of the game's usual place.
void use_glyph_atlas(const std::filesystem::path& file);

// One line per drawing call and per flip on this stream; nullptr stops it.
void trace_calls(std::FILE* stream);

// That facility fails at start-up instead of asking the face.
void fail_facility(facility which);

// local_time_now gives this time of day from now on (the date stays the face's).
void set_clock(const local_time& time);

// The input the faces' events fill in; what is set here reaches the game at its next poll.
input_events& pending_input();
// Takes a change of foreground noted in pending_input() at once, as the window events of the
// last flip would have.
void take_window_events();

// While on, the face's own events go to live_input() instead of pending_input(): the game sees
// only what the driver sets, and the driver can still watch the real keyboard.
void ignore_live_input(bool on);
const input_events& live_input();

// Values random_upto returns next, before its own generator takes over again.
void queue_random(std::span<const int> values);
// The first queued value that did not fit the call that took it.
const std::optional<std::string>& random_fault();

// What the game read of the machine for one frame: enough to make it read the same again.
struct frame_reading {
    // Changes of the foreground since the frame before (true: regained), in order.
    std::vector<bool> focus_changes;
    // Held keys that the game asked key_down about in this frame.
    std::bitset<256> keys;
    // Held, and asked about.
    bool left_button = false;
    // What cursor_position gave; it only moves at a flip, so once a frame says it all.
    std::optional<point> pointer;
    // What local_time_now gave; while observed it gives the same for the rest of the frame.
    std::optional<local_time> clock;
    // What random_upto returned, in order.
    std::vector<int> random;
    // end_requested said the desktop asked the game to end.
    bool end_requested = false;
};

// Told what the game reads of the machine: for a recording.
class observer {
  public:
    // A facility did not start (the face refused it, or a driver made it fail).
    virtual void facility_failed(facility which) = 0;
    // Called when the next frame starts (its snapshot is taken), and once more at shutdown for
    // the last frame; what came before the first frame is told with it.
    virtual void frame_read(const frame_reading& frame) = 0;

  protected:
    ~observer() = default;
};

// nullptr stops it. A reset of the platform (shutdown included) forgets the observer.
void observe(observer* watcher);

} // namespace kelmo::platform_control
