/*
 * Holds the one platform_state and the rules that several calls share: starting and stopping
 * facilities, closing a frame's reading and applying a change of foreground. Drivers write
 * settings and input into it through platform_control, and the game-facing calls find it through
 * the_platform(). A reset replaces the whole object, so settings, queued values and the observer
 * must be given again afterwards.
 */
#include "platform/common/platform_state.h"
#include "platform/backend.h"
#include "platform/common/control.h"

#include <memory>

namespace kelmo {

namespace {
// On the heap: the display's pages and frame lists are too large for a static's zero page.
std::unique_ptr<platform_state> current = std::make_unique<platform_state>();
} // namespace

// The reference ends with the next reset(), so fetch it afresh in each call instead of keeping it.
platform_state& the_platform() {
    return *current;
}

bool facility_started(facility which) {
    return current->started.test(static_cast<std::size_t>(which));
}

bool start_facility_once(facility which) {
    if (facility_started(which)) {
        return true;
    }
    // The failing bit is tested first, so the face is not asked. A failure leaves the started bit
    // clear, and a later call tries, and reports, again.
    const bool started =
        !current->failing.test(static_cast<std::size_t>(which)) && backend::start_facility(which);
    current->started.set(static_cast<std::size_t>(which), started);
    if (!started && current->observer != nullptr) {
        current->observer->facility_failed(which);
    }
    return started;
}

void stop_facility_if_started(facility which) {
    // Shutdown has begun: the last frame is over, and what it read is still there to tell.
    end_frame_reading(*current);
    if (facility_started(which)) {
        backend::stop_facility(which);
        current->started.reset(static_cast<std::size_t>(which));
    }
}

void end_frame_reading(platform_state& p) {
    if (p.observer == nullptr) {
        return;
    }
    platform_control::frame_reading& frame = p.reading;
    // What was read before the first poll_keyboard stays in the reading and is told with the first
    // frame. At shutdown the first stop clears frame_running, so further stops tell nothing.
    if (p.frame_running) {
        // These are still the finished frame's snapshots, because poll_keyboard calls this before
        // taking its new one.
        frame.keys = p.key_snapshot & p.keys_read;
        frame.left_button = p.left_button_snapshot && p.button_read;
        p.observer->frame_read(frame);
        // Cleared, not replaced: the vectors keep their room, so a frame allocates nothing.
        frame.focus_changes.clear();
        frame.pointer.reset();
        frame.clock.reset();
        frame.random.clear();
        frame.end_requested = false;
        // focus_changes was just emptied, so the swap opens the next reading with the changes seen
        // during this frame and leaves focus_after_frame empty.
        frame.focus_changes.swap(p.focus_after_frame);
    }
    p.keys_read.reset();
    p.button_read = false;
    p.frame_running = false;
}

namespace platform_control {

void reset() {
    current = std::make_unique<platform_state>();
}

void use_skins_folder(const std::filesystem::path& folder) {
    current->skins_folder = folder;
    current->skins_folder_chosen = true;
}

std::optional<std::filesystem::path> chosen_skins_folder() {
    // load_sprite stores the folder it finds in the same field; the flag tells a chosen one apart.
    return current->skins_folder_chosen ? current->skins_folder : std::nullopt;
}

void use_glyph_atlas(const std::filesystem::path& file) {
    current->glyph_atlas_file = file;
}

void trace_calls(std::FILE* stream) {
    current->trace = stream;
}

void fail_facility(facility which) {
    current->failing.set(static_cast<std::size_t>(which));
}

void set_clock(const local_time& time) {
    current->clock_set = time;
}

input_events& pending_input() {
    return current->events;
}

void take_window_events() {
    platform_state& p = *current;
    if (!p.events.foreground) {
        return;
    }
    const bool foreground = *p.events.foreground;
    p.events.foreground.reset();
    // Only the last change noted counts: lost and regained between two flips ends here.
    if (foreground == p.in_foreground) {
        return;
    }
    p.in_foreground = foreground;
    if (p.observer != nullptr) {
        (p.frame_running ? p.focus_after_frame : p.reading.focus_changes).push_back(foreground);
    }
    if (!foreground) {
        // Also for a driver that set the foreground without the rule.
        p.events.switch_foreground(false);
        // switch_foreground noted the loss again, and it is already applied.
        p.events.foreground.reset();
        p.left_button_down = false;
    }
    if (!p.screen_open) {
        return;
    }
    p.display.active = foreground;
    p.take_back_due = foreground;
}

void ignore_live_input(bool on) {
    current->ignoring_live_input = on;
}

const input_events& live_input() {
    return current->live_events;
}

void queue_random(std::span<const int> values) {
    current->random_queue.insert(current->random_queue.end(), values.begin(), values.end());
}

const std::optional<std::string>& random_fault() {
    return current->random_fault;
}

void observe(observer* watcher) {
    current->observer = watcher;
}

} // namespace platform_control

} // namespace kelmo
