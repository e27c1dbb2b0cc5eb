// The machine's local time of day.
#pragma once

namespace kelmo {

struct local_time {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Local date and time (time zone and daylight saving included), whole seconds.
local_time local_time_now();

} // namespace kelmo
