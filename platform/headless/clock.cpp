#include "platform/clock.h"

#include "platform/headless/control.h"

namespace kelmo {

// The script's clock, so that replays give the same pictures at any hour.
local_time local_time_now() {
    return headless::the_machine().clock;
}

} // namespace kelmo
