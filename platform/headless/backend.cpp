// The headless face: no window and no devices. Every facility starts, message boxes are printed
// and answered at once, the clock stands still, and frames run as fast as they are asked for.
#include "platform/backend.h"

#include "platform/common/control.h"
#include "platform/headless/control.h"

#include <memory>

namespace kelmo {

namespace headless {

namespace {
std::unique_ptr<machine> current = std::make_unique<machine>();
}

machine& the_machine() {
    return *current;
}

void reset_machine() {
    current = std::make_unique<machine>();
    platform_control::reset();
}

} // namespace headless

namespace backend {

using headless::the_machine;

bool start_facility(facility) {
    return true;
}

void stop_facility(facility) {}

bool open_window(std::string_view) {
    // Room for every list of rectangles an exchange makes, so no frame allocates.
    the_machine().damage.reserve(64);
    return true;
}

void close_window() {
    the_machine().shown = nullptr;
}

void take_window_back() {}

void present(const std::uint32_t* page, std::span<const pixel_rect> damage) {
    auto& m = the_machine();
    m.shown = page;
    m.damage.assign(damage.begin(), damage.end());
}

// The script is the only source of events, and it writes them straight into the input state.
void pump_events(input_events&) {}

void wait_for_next_frame() {}

void show_message(std::string_view title, std::string_view text) {
    std::fprintf(the_machine().messages, "message: %.*s | %.*s\n", static_cast<int>(title.size()),
                 title.data(), static_cast<int>(text.size()), text.data());
}

// Noon of one fixed day, so that replays give the same pictures at any hour; a script sets
// another time of day through the platform's controls.
local_time local_time_now() {
    return {2026, 1, 1, 12, 0, 0};
}

// Every replay draws the same crops.
std::uint32_t random_seed() {
    return 1;
}

} // namespace backend

} // namespace kelmo
