// What a program that drives the game may set on the platform besides the game's own calls:
// the replay runner scripts the machine through it, and a recording is played back through it.
#pragma once

#include "platform/events.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kelmo::platform_control {

// A fresh platform, as at process start.
void reset();

// Pictures from this folder instead of the game's usual place.
void use_skins_folder(const std::filesystem::path& folder);
// The texts' glyphs from this file instead of the game's usual place.
void use_glyph_atlas(const std::filesystem::path& file);

// One line per drawing call and per flip on this stream; nullptr stops it.
void trace_calls(std::FILE* stream);

// The input the faces' events fill in; what is set here reaches the game at its next poll.
input_events& pending_input();
// Takes a change of foreground noted in pending_input() at once, as the window events of the
// last flip would have.
void take_window_events();

// Values random_upto returns next, before its own generator takes over again.
void queue_random(std::span<const int> values);
// The first queued value that did not fit the call that took it.
const std::optional<std::string>& random_fault();

} // namespace kelmo::platform_control
