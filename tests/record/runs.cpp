/*
 * Turns random play into comparable text: player_session writes a script, parsed reads it into
 * commands, frame_by_frame can split those into single frames, and run executes them with the
 * output captured for lines_of to cut up. Nothing is shared between the steps but their return
 * values. A script that fails to parse marks the test as failed, yet the caller continues with an
 * empty one.
 */
#include "tests/record/runs.h"

#include "replay/runner.h"
#include "tests/hardening/random_play.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kelmo::record_tests {

std::string player_session(std::uint32_t seed, std::int64_t frames, std::int64_t dump_every) {
    // With no dumps wanted the interval is one past the last frame, so 1000 frames get 1001 and it
    // is never reached.
    return hardening::random_play_script(seed, frames, dump_every > 0 ? dump_every : frames + 1,
                                         KELMO_SOURCE_DIR "/skins",
                                         hardening::session_kind::player_only);
}

replay::script parsed(std::string_view text) {
    auto result = replay::parse_script(text);
    if (const auto* error = std::get_if<replay::parse_error>(&result)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
        return {};
    }
    return std::get<replay::script>(std::move(result));
}

replay::script frame_by_frame(const replay::script& commands) {
    replay::script result;
    result.lines.push_back({0, replay::set_trace{true}});
    for (const replay::script_line& line : commands.lines) {
        const auto* frames = std::get_if<replay::run_frames>(&line.what);
        if (frames == nullptr) {
            result.lines.push_back(line);
            continue;
        }
        // The copy keeps the command's other settings, so a count of 3 becomes three run-and-dump
        // pairs under the original line number; a count of 0 adds nothing.
        replay::run_frames one = *frames;
        one.count = 1;
        for (std::int64_t i = 0; i < frames->count; ++i) {
            result.lines.push_back({line.line, one});
            result.lines.push_back({line.line, replay::dump_state{}});
        }
    }
    return result;
}

run_result run(const replay::script& commands, const replay::run_settings& settings) {
    return capture_output([&](std::FILE* out, std::FILE* err) {
        return replay::run_script(commands, "test", out, err, settings);
    });
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The views point into the caller's text, which must outlive them. "a\n\nb\n" gives "a",
        // "" and "b", with no empty line after the final line end.
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

scratch_folder::scratch_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmo-record-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a modifiable string.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch folder";
    }
    path_ = pattern;
}

scratch_folder::~scratch_folder() {
    // With an error code remove_all reports failure without throwing, which in a destructor would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace kelmo::record_tests
