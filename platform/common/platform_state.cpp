#include "platform/common/platform_state.h"
#include "platform/backend.h"
#include "platform/common/control.h"

#include <memory>

namespace kelmo {

namespace {
// On the heap: the display's pages and frame lists are too large for a static's zero page.
std::unique_ptr<platform_state> current = std::make_unique<platform_state>();
} // namespace

platform_state& the_platform() {
    return *current;
}

bool facility_started(facility which) {
    return current->started.test(static_cast<std::size_t>(which));
}

bool start_facility_once(facility which) {
    if (!facility_started(which)) {
        current->started.set(static_cast<std::size_t>(which), backend::start_facility(which));
    }
    return facility_started(which);
}

void stop_facility_if_started(facility which) {
    if (facility_started(which)) {
        backend::stop_facility(which);
        current->started.reset(static_cast<std::size_t>(which));
    }
}

namespace platform_control {

void reset() {
    current = std::make_unique<platform_state>();
}

void use_skins_folder(const std::filesystem::path& folder) {
    current->skins_folder = folder;
}

void use_glyph_atlas(const std::filesystem::path& file) {
    current->glyph_atlas_file = file;
}

void trace_calls(std::FILE* stream) {
    current->trace = stream;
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
    if (foreground == p.in_foreground) {
        return;
    }
    p.in_foreground = foreground;
    if (!foreground) {
        // The mouse goes back to the system with the foreground.
        p.left_button_down = false;
        p.events.left_button.reset();
    }
    if (!p.screen_open) {
        return;
    }
    p.display.active = foreground;
    p.take_back_due = foreground;
}

void queue_random(std::span<const int> values) {
    current->random_queue.insert(current->random_queue.end(), values.begin(), values.end());
}

const std::optional<std::string>& random_fault() {
    return current->random_fault;
}

} // namespace platform_control

} // namespace kelmo
