// Replay scripts: one command a line, checked whole before anything runs.
#pragma once

#include "platform/clock.h"
#include "platform/events.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelmo::replay {

struct use_skins {
    std::string folder;
};
struct fail_facility {
    facility which;
};
struct queue_random {
    std::vector<int> values;
};
struct set_clock {
    local_time time;
};
struct set_pointer {
    point at;
};
struct set_member {
    std::string name;
    std::int32_t value;
};
struct set_focus {
    bool foreground;
};
struct set_trace {
    bool on;
};
// The desktop asks the game to end, as SIGTERM does.
struct request_end {};
struct run_frames {
    std::int64_t count;
    std::vector<int> keys; // scancodes held
    bool button = false;
};
struct dump_state {};
struct take_shot {
    std::string name; // a plain file name inside the shots folder
};

using command =
    std::variant<use_skins, fail_facility, queue_random, set_clock, set_pointer, set_member,
                 set_focus, set_trace, request_end, run_frames, dump_state, take_shot>;

struct script_line {
    int line = 0;
    command what;
};

struct script {
    std::vector<script_line> lines;
};

struct parse_error {
    int line = 0;
    std::string message;
};

// A script may come from a stranger: these bounds keep it from taking the machine's memory.
constexpr std::size_t max_line_bytes = 64 * 1024;
constexpr std::size_t max_keys_per_line = 4096;
constexpr std::size_t max_random_values = 1'000'000; // queued by the whole script

// The whole script, or the first fault found in it.
std::variant<script, parse_error> parse_script(std::string_view text);

// The name that frames lines give this key ("esc", "up", ...); empty for a key written as its
// number.
std::string_view key_name(int scancode);
// The name that fail lines give this facility.
std::string_view facility_name(facility which);

} // namespace kelmo::replay
