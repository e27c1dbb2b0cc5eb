// What kelmo is asked to do by its command line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace kelmo {

struct command_line {
    enum class action { play, help, version, usage_error };
    action what = action::play;
    // For usage_error: what was wrong, in the player's words.
    std::string error;
    // For play: --record FILE, the game recorded into that file as a replay script; or --play
    // FILE, that recording played back instead of a game. At most one of them.
    std::optional<std::string> record_file;
    std::optional<std::string> play_file;
};

// Reads argv[1..argc). Any argument that is not an option, an option given without its value,
// an option given twice with a value, or --record with --play makes a usage_error; otherwise the
// first of --help and --version decides, else play.
command_line parse_command_line(int argc, const char* const* argv);

// Prints what a non-play action asks for (help and version on out, a usage error and the usage
// on err) and returns the exit code: 0, or 2 for a usage error.
int answer_command_line(const command_line& request, std::FILE* out, std::FILE* err);

} // namespace kelmo
