// Message boxes, the local time and the random seed on a desktop.
#include "platform/backend.h"
#include "platform/sdl/face.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace kelmo::backend {

void show_message(std::string_view title, std::string_view text) {
    // Asked to end already: there is nobody to wait for.
    if (sdl_face::end_signalled()) {
        return;
    }
    const std::string title_z(title);
    const std::string text_z(text);
    sdl_face::message_box_up(true);
    // No icon flag: the box carries only the words and its OK button.
    const bool shown = SDL_ShowSimpleMessageBox(0, title_z.c_str(), text_z.c_str(), nullptr) == 0;
    sdl_face::message_box_up(false);
    if (!shown && !sdl_face::end_signalled()) {
        // No display to show a box on; a player who started us from a terminal still learns why.
        std::fprintf(stderr, "%s: %s\n", title_z.c_str(), text_z.c_str());
        std::fflush(stderr);
    }
}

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

// The clock at the first planting: different in every game.
std::uint32_t random_seed() {
    const auto since_boot = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(since_boot.count());
}

} // namespace kelmo::backend
