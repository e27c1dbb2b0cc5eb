// The rest of what the game asks of the machine: sound and movie facilities, the message box,
// the local time and random numbers.
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/common/platform_state.h"
#include "platform/dialog.h"
#include "platform/facilities.h"
#include "platform/random.h"

#include <string>

namespace kelmo {

bool init_sound() {
    return start_facility_once(facility::sound);
}
bool init_movie() {
    return start_facility_once(facility::movie);
}
void release_sound() {
    stop_facility_if_started(facility::sound);
}
void release_movie() {
    stop_facility_if_started(facility::movie);
}

void show_message(std::string_view title, std::string_view text) {
    backend::show_message(title, text);
}

local_time local_time_now() {
    platform_state& p = the_platform();
    // One reading a frame while recorded: a replay sets the clock between frames.
    if (p.observer != nullptr && p.reading.clock) {
        return *p.reading.clock;
    }
    local_time now = backend::local_time_now();
    if (p.clock_set) {
        now.hour = p.clock_set->hour;
        now.minute = p.clock_set->minute;
        now.second = p.clock_set->second;
    }
    if (p.observer != nullptr) {
        p.reading.clock = now;
    }
    return now;
}

namespace {

int next_random(platform_state& p, int n) {
    if (!p.random_queue.empty()) {
        const int value = p.random_queue.front();
        p.random_queue.pop_front();
        if (value >= 0 && value <= n) {
            return value;
        }
        if (!p.random_fault) {
            p.random_fault =
                "random value " + std::to_string(value) + " is not in 0.." + std::to_string(n);
        }
        return 0;
    }
    if (!p.random_seeded) {
        p.random.seed(backend::random_seed());
        p.random_seeded = true;
    }
    return p.random.upto(n);
}

} // namespace

int random_upto(int n) {
    platform_state& p = the_platform();
    const int value = next_random(p, n);
    if (p.observer != nullptr) {
        p.reading.random.push_back(value);
    }
    return value;
}

} // namespace kelmo
