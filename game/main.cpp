// Der Kelmo: a small farming game.
#include "core/startup.h"
#include "game/frame_loop.h"
#include "tools/replay/recording.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Plain play, or one of --record FILE and --play FILE.
struct options {
    // When this is false, both file names are null.
    bool valid = true;
    // The names point into argv and are not copied.
    const char* record = nullptr;
    const char* play = nullptr;
};

options read_options(int argc, char** argv) {
    options chosen;
    if (argc == 1) {
        return chosen;
    }
    chosen.valid = argc == 3;
    // valid is tested first, so argv[1] and argv[2] are read only when both exist.
    if (chosen.valid && std::strcmp(argv[1], "--record") == 0) {
        chosen.record = argv[2];
    } else if (chosen.valid && std::strcmp(argv[1], "--play") == 0) {
        chosen.play = argv[2];
    } else {
        chosen.valid = false;
    }
    return chosen;
}

} // namespace

int main(int argc, char** argv) {
    const options chosen = read_options(argc, argv);
    if (!chosen.valid) {
        std::fprintf(stderr, "usage: kelmo [--record FILE | --play FILE]\n");
        return 2;
    }
    // A playback returns here, before this function creates a state or calls startup.
    if (chosen.play != nullptr) {
        return kelmo::replay::play_recording(chosen.play, stdout, stderr);
    }
    std::optional<kelmo::replay::recorder> recording;
    if (chosen.record != nullptr) {
        // Set up before startup, so a failed start still reaches finish below.
        recording.emplace(chosen.record, stderr);
    }
    kelmo::game_state state;
    const bool started = kelmo::startup(state);
    if (started) {
        kelmo::frame_loop(state);
    }
    // Called after a failed start as well.
    kelmo::shutdown();
    if (recording) {
        // Takes the state as the last frame left it. The exit code below agrees with the one
        // end_text names: 0 for program, 1 for failed.
        recording->finish(state, started ? kelmo::run_end::program : kelmo::run_end::failed);
    }
    return started ? 0 : 1;
}
