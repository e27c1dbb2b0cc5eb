// kelmo-replay: runs the game headless on a script of input, for tests and bug reports.
#include "platform/headless/control.h"
#include "replay/player.h"
#include "replay/recording.h"
#include "replay/runner.h"
#include "replay/script.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The handler only sets this flag, and the run sees it through settings.interrupted. A volatile
// sig_atomic_t is a type that a signal handler may write.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int) {
    interrupted = 1;
    // A second one ends the run at once.
    std::signal(SIGINT, SIG_DFL);
}

int usage() {
    std::fprintf(stderr,
                 "usage: kelmo-replay [--trace] [--shots DIR] [--check] SCRIPT   (SCRIPT may be - "
                 "for standard input)\n");
    // Wrong usage and a script that does not load share this exit code.
    return kelmo::replay::status_bad_script;
}

} // namespace

int main(int argc, char** argv) {
    // Ctrl+C ends a run of any length with its final state printed.
    std::signal(SIGINT, on_interrupt);
#ifdef _WIN32
    // The output is the same bytes on every system: lines end in LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif

    bool trace = false;
    bool check = false;
    kelmo::replay::run_settings settings;
    settings.interrupted = &interrupted;
    const char* script_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
            // Steps past the folder's name so that the loop does not take it for the script: with
            // --shots out a.replay, the script is a.replay.
            settings.shots_folder = argv[++i];
        } else if (script_path == nullptr) {
            script_path = argv[i];
        } else {
            return usage();
        }
    }
    if (script_path == nullptr) {
        return usage();
    }
    // Both checks on --shots come before the script is loaded, so a bad option is reported before
    // anything runs.
    if (settings.shots_folder && !kelmo::headless::writes_shots()) {
        std::fprintf(stderr, "kelmo-replay: --shots: this build writes no pictures; take them "
                             "with the Linux build of kelmo-replay\n");
        return kelmo::replay::status_bad_script;
    }
    // With an error_code, is_directory returns false instead of throwing, so a path that cannot be
    // examined is also reported as not a folder.
    std::error_code error;
    if (settings.shots_folder && !std::filesystem::is_directory(*settings.shots_folder, error)) {
        std::fprintf(stderr, "kelmo-replay: --shots %s: not a folder\n",
                     settings.shots_folder->string().c_str());
        return kelmo::replay::status_bad_script;
    }

    std::string text;
    // The text is kept beside the parsed commands because --check looks for the recorded final
    // state in it.
    auto commands = kelmo::replay::load_script(script_path, stderr, &text);
    if (!commands) {
        return kelmo::replay::status_bad_script;
    }
    if (trace) {
        // As the first command, it turns tracing on before any line of the script itself runs.
        commands->lines.insert(commands->lines.begin(), {0, kelmo::replay::set_trace{true}});
    }
    if (!check) {
        return kelmo::replay::run_script(*commands, script_path, stdout, stderr, settings);
    }
    // Looked up before the run, so a file without a final state is refused without being played.
    const auto recorded = kelmo::replay::recorded_final_state(text);
    if (!recorded) {
        std::fprintf(stderr, "%s: no final state to check against: not a whole recording\n",
                     script_path);
        return kelmo::replay::status_bad_script;
    }
    std::string final_state;
    // Set before run_script so that the run can hand back its final state for the comparison.
    settings.final_state = &final_state;
    const int status = kelmo::replay::run_script(*commands, script_path, stdout, stderr, settings);
    // A run that fails keeps its own code, and its state is not compared.
    if (status != 0) {
        return status;
    }
    // A value here is the message describing the mismatch, and the exit code is 1; without one the
    // states agree and it is 0.
    if (const auto difference = kelmo::replay::final_state_difference(*recorded, final_state)) {
        std::fprintf(stderr, "%s: %s\n", script_path, difference->c_str());
        return 1;
    }
    return 0;
}
