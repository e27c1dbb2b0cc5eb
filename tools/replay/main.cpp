// kelmo-replay: runs the game headless on a script of input, for tests and bug reports.
#include "tools/replay/player.h"
#include "tools/replay/recording.h"
#include "tools/replay/runner.h"
#include "tools/replay/script.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    bool trace = false;
    bool check = false;
    const char* script_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (script_path == nullptr) {
            script_path = argv[i];
        } else {
            // A second path clears the first, so the check after the loop prints the usage for too
            // many paths as well as for none.
            script_path = nullptr;
            break;
        }
    }
    if (script_path == nullptr) {
        std::fprintf(stderr, "usage: kelmo-replay [--trace] [--check] SCRIPT   (SCRIPT may be - "
                             "for standard input)\n");
        return 2;
    }

    // The text is kept because the check needs it again, and standard input cannot be read twice.
    std::string text;
    auto commands = kelmo::replay::load_script(script_path, stderr, &text);
    if (!commands) {
        return 2;
    }
    if (trace) {
        // Put in front of the script's own lines, so tracing is on before the first of them is
        // played; 0 is no real line number.
        commands->lines.insert(commands->lines.begin(), {0, kelmo::replay::set_trace{true}});
    }
    if (!check) {
        return kelmo::replay::run_script(*commands, script_path, stdout, stderr);
    }
    // Looked up before the run, so a script without a recorded end fails with 2 before the game
    // starts.
    const auto recorded = kelmo::replay::recorded_final_state(text);
    if (!recorded) {
        std::fprintf(stderr, "%s: no final state to check against: not a whole recording\n",
                     script_path);
        return 2;
    }
    std::string final_state;
    kelmo::replay::play_settings settings;
    // Only a pointer is handed over, so final_state has to outlive the run.
    settings.final_state = &final_state;
    const int status = kelmo::replay::run_script(*commands, script_path, stdout, stderr, settings);
    // A failed run returns its own status and its state is not compared; a differing state gives
    // 1.
    if (status != 0) {
        return status;
    }
    if (const auto difference = kelmo::replay::final_state_difference(*recorded, final_state)) {
        std::fprintf(stderr, "%s: %s\n", script_path, difference->c_str());
        return 1;
    }
    return 0;
}
