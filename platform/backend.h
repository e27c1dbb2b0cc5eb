// What a face of the platform supplies: the few things that differ between a desktop window, a
// browser canvas and the scripted machine of the tests. Every call the game makes is built once
// on these (platform/common/), over the shared software display.
#pragma once

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/types.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kelmo::backend {

// Starts one facility; false when this machine lacks it (the face may say why on stderr).
// Each is started at most once and stopped once at shutdown.
bool start_facility(facility which);
void stop_facility(facility which);

// Shows the game's window (or canvas) with the system pointer hidden, ready to present
// screen_width x screen_height pages; false when it cannot be shown.
bool open_window(std::string_view title);
void close_window();
// The player came back after switching away: full-screen (or whatever mode was chosen) again,
// pointer hidden.
void take_window_back();

// Shows a finished page (0x00RRGGBB, screen_width x screen_height, top row first). `damage`
// lists the rectangles, inside the page, where it differs from the page presented before: the
// whole page as one rectangle when all of it may differ, none when nothing does (the face then
// shows nothing new). A face may always present more than it is told, and presents the whole
// page by itself when its window lost what it showed (first frame, new size, focus back).
void present(const std::uint32_t* page, std::span<const pixel_rect> damage);

// Hands the events that arrived since the last pump to the input state.
void pump_events(input_events& events);

// Returns when the next frame is due: 60 game frames a second on every face that shows a
// window; at once on the scripted machine.
void wait_for_next_frame();

// A modal box with one OK button; returns when the player has closed it.
void show_message(std::string_view title, std::string_view text);

// Local date and time (time zone and daylight saving included), whole seconds.
local_time local_time_now();

// A seed for the random source, different in every game on a real machine.
std::uint32_t random_seed();

} // namespace kelmo::backend
