// A game recorded as a replay script (kelmo --record), a recording played in the real window
// (kelmo --play), and the final state a recording ends with (kelmo-replay --check).
#pragma once

#include "core/game_state.h"
#include "game/state_members.h"
#include "replay/player.h"
#include "replay/script.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::replay {

// Writes what the game reads of the machine, frame by frame, as a script that kelmo-replay
// plays the same way. Held back in memory and written at least once a second, so a recording
// cut short by a crash plays up to its last second. A fault (a file that cannot be made, a
// full disk) is told once on err and ends the recording, never the game.
class recorder {
  public:
    // Makes the file (emptied if it was there), writes the header and starts taking frames.
    recorder(const std::filesystem::path& file, std::FILE* err);
    ~recorder();
    recorder(const recorder&) = delete;
    recorder& operator=(const recorder&) = delete;

    // Takes frames again after the platform was reset.
    void attach();
    // The game's final state as comment lines in the dump format; then everything held back
    // is written and the file closed.
    void finish(const game_state& state, run_end how);

  private:
    struct writer;
    std::unique_ptr<writer> writer_;
};

// A checked recording played as kelmo --play plays it, a frame at a time: the live keyboard and
// mouse ignored but for the key 0, which ends it, as does the desktop asking the game to end.
class recording_player {
  public:
    // Says on err once that shot and skins lines are passed over, when the recording has any.
    recording_player(script commands, std::string name, std::FILE* out, std::FILE* err);
    recording_player(const recording_player&) = delete;
    recording_player& operator=(const recording_player&) = delete;

    // One frame; false once the playback is over, with no frame run.
    bool frame();
    // Shutdown and the final state; the exit status of kelmo --play.
    int finish();
    const script_player& played() const { return player_; }

  private:
    script commands_;
    std::string name_;
    play_settings settings_;
    std::string final_state_;
    script_player player_;
};

// kelmo --play FILE: the recording in the real window, the live keyboard and mouse ignored
// but for the key 0, which ends it. Prints what kelmo-replay prints; a file the runner would
// refuse is reported as "FILE:LINE: what is wrong" before anything starts. Returns the exit
// status: 2 for a bad file, else that of the game.
int play_recording(const char* file, std::FILE* out, std::FILE* err);

// The lines of the final dump and its end lines that a recording ends with, without their
// comment marks; nullopt for a recording that has none (cut short).
std::optional<std::vector<std::string>> recorded_final_state(std::string_view text);

// kelmo-replay --check: where a replay's final state (its last dump and end lines) first
// differs from the recorded one, as "NAME differs: the replay has NAME=A, the recording
// NAME=B"; nullopt when they agree.
std::optional<std::string> final_state_difference(const std::vector<std::string>& recorded,
                                                  std::string_view replayed);

} // namespace kelmo::replay
