// Running scripts in this process for the recording tests, with or without a recorder.
#pragma once

#include "replay/runner.h"
#include "replay/script.h"
#include "tests/unit/captured_output.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::record_tests {

// A script run: its exit status and what it printed.
using run_result = captured_output;

// frames frames of random play that a player could have made (no set lines), with the
// repository's pictures and a dump every dump_every frames (none when 0).
std::string player_session(std::uint32_t seed, std::int64_t frames, std::int64_t dump_every = 0);

// The script parsed, or a test failure and an empty script.
replay::script parsed(std::string_view text);

// The same frames one at a time with a dump after each, and the trace on from the start, so
// that two runs can be compared frame by frame.
replay::script frame_by_frame(const replay::script& commands);

// kelmo-replay's run of the script, in this process.
run_result run(const replay::script& commands, const replay::run_settings& settings = {});

// The text's lines, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text);

// The file's whole content; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// A fresh folder for one test's files, removed with the object.
class scratch_folder {
  public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

} // namespace kelmo::record_tests
