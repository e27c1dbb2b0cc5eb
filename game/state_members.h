// The game state's members by the names that replay scripts use, and the dump that lists them.
#pragma once

#include "core/game_state.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelmo {

struct state_member {
    std::string_view name;
    std::int32_t& (*in)(game_state&);
};

// In dump order.
std::span<const state_member> state_members();
const state_member* find_state_member(std::string_view name);

// "frame=N", then "NAME=VALUE" for each member in dump order, each on its line, then an empty
// line.
std::string dump_text(game_state state, std::int64_t frames);

// How a run ended: the game ended itself, the script ran out, start-up failed, or the runner
// was interrupted (Ctrl+C).
enum class run_end { program, script, failed, interrupted };
// The lines after the last dump: "end=HOW" and "exit_code=N", the code kelmo ends with; only
// "end=interrupted" for an interrupted run, as a game killed by the signal has no exit code.
std::string end_text(run_end how);

} // namespace kelmo
