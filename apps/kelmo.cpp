// Der Kelmo: a small farming game.
#include "core/startup.h"
#include "game/command_line.h"
#include "game/frame_loop.h"
#include "tools/replay/recording.h"

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    const kelmo::command_line request = kelmo::parse_command_line(argc, argv);
    if (request.what != kelmo::command_line::action::play) {
        return kelmo::answer_command_line(request, stdout, stderr);
    }
    if (request.play_file) {
        return kelmo::replay::play_recording(request.play_file->c_str(), stdout, stderr);
    }
    std::optional<kelmo::replay::recorder> recording;
    if (request.record_file) {
        recording.emplace(*request.record_file, stderr);
    }
    kelmo::game_state state;
    const bool started = kelmo::startup(state);
    if (started) {
        kelmo::frame_loop(state);
    }
    kelmo::shutdown();
    if (recording) {
        recording->finish(state, started ? kelmo::run_end::program : kelmo::run_end::failed);
    }
    return started ? 0 : 1;
}
