// The clock's text on the top bar.
#pragma once

#include "platform/clock.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace kelmo {

// Copies the pattern into out, replacing "%hh", "%ii" and "%ss" by the two-digit hour, minute
// and second. Stops when out is full; returns the number of characters written.
std::size_t format_time(std::string_view pattern, const local_time& time, std::span<char> out);

} // namespace kelmo
