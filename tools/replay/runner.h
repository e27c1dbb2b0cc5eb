// Runs the game headless on a parsed script.
#pragma once

#include "tools/replay/script.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kelmo::replay {

// The runner's exit statuses besides 0.
constexpr int status_not_written = 1; // a shot could not be written
constexpr int status_bad_script = 2;
constexpr int status_interrupted = 130; // as a shell reports a program ended by Ctrl+C

struct run_settings {
    // The folder `shot` writes into. Playing a file writes nothing unless the user asked for
    // it, so without a folder a script with a shot is refused.
    std::optional<std::filesystem::path> shots_folder;
    // Set by a signal handler: the run stops before the next frame and prints its final state.
    const volatile std::sig_atomic_t* interrupted = nullptr;
};

// Start-up, the scripted frames and shutdown, printing messages, traces and dumps to out and
// faults to err (as "SCRIPT:LINE: what"). Returns the runner's exit status.
int run_script(const script& commands, std::string_view script_name, std::FILE* out, std::FILE* err,
               const run_settings& settings = {});

} // namespace kelmo::replay
