#include "platform/clock.h"

#include <ctime>

namespace kelmo {

local_time local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    local_time result;
    if (localtime_r(&now, &parts) == nullptr) {
        return result;
    }
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    // A leap second reads as the last ordinary one.
    result.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    return result;
}

} // namespace kelmo
