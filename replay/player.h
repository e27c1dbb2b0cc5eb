// Plays a parsed script on whichever face is linked, through the platform's controls: the
// replay runner on the headless face, and kelmo --play in the real window.
#pragma once

#include "core/game_state.h"
#include "replay/script.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo::replay {

class recorder;

// The exit statuses of a run besides 0.
constexpr int status_not_written = 1; // a shot could not be written
constexpr int status_bad_script = 2;
constexpr int status_interrupted = 130; // as a shell reports a program ended by Ctrl+C

struct play_settings {
    // Writes the picture the last flip showed as the shot line's plain file name; false, with
    // the reason, when it cannot. Without it shot lines are passed over.
    std::function<bool(const std::string& name, std::string& reason)> write_shot;
    // False: skins lines are passed over and the game finds its usual pictures.
    bool use_skins = true;
    // Asked after every frame; true ends the run there, as if the script had ended.
    std::function<bool()> stop;
    // Set by a signal handler: the run stops before the next line or frame and prints its
    // final state with end=interrupted.
    const volatile std::sig_atomic_t* interrupted = nullptr;
    // Records the run: what the game read, and at the end its final state.
    recorder* record = nullptr;
    // Receives the final dump and the end lines after it.
    std::string* final_state = nullptr;
};

// A script played a frame at a time, for a driver that may not block (a page's frame callbacks):
// start-up comes with the first frame, shutdown with finish.
class script_player {
  public:
    // The script and the settings must outlive the player.
    script_player(const script& commands, std::string_view script_name, std::FILE* out,
                  std::FILE* err, const play_settings& settings);
    ~script_player();
    script_player(const script_player&) = delete;
    script_player& operator=(const script_player&) = delete;

    // Takes the script's lines up to and including its next frame. False once the run is over
    // (the script ended, the game ended, the driver stopped or interrupted it), with no frame.
    bool step();
    // Shutdown and the final state; the exit status, as play_script returns it.
    int finish();

    const game_state& state() const;
    std::int64_t frames_run() const;

    struct run;

  private:
    std::unique_ptr<run> run_;
};

// Start-up, the scripted frames and shutdown, printing messages, traces and dumps to out and
// faults to err (as "SCRIPT:LINE: what"). Returns the exit status: 0, status_not_written when a
// shot was not written, status_bad_script when a queued random value did not fit, or
// status_interrupted.
int play_script(const script& commands, std::string_view script_name, std::FILE* out,
                std::FILE* err, const play_settings& settings);

// Reads and checks a script file ("-" reads standard input), keeping its text in text when
// given. A fault is reported on err as "FILE:LINE: what is wrong", or "FILE: cannot read the
// script".
std::optional<script> load_script(const char* path, std::FILE* err, std::string* text = nullptr);

} // namespace kelmo::replay
