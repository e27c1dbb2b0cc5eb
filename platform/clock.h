// The machine's local time of day.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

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

// Copies the pattern into out, replacing "%hh", "%ii" and "%ss" by the two-digit hour, minute
// and second. Stops when out is full; returns the number of characters written.
std::size_t format_time(std::string_view pattern, const local_time& time, std::span<char> out);

} // namespace kelmo
