// Der Kelmo: a small farming game.
#include "core/startup.h"
#include "game/command_line.h"
#include "game/frame_loop.h"

#include <cstdio>

int main(int argc, char** argv) {
    const kelmo::command_line request = kelmo::parse_command_line(argc, argv);
    if (request.what != kelmo::command_line::action::play) {
        return kelmo::answer_command_line(request, stdout, stderr);
    }
    kelmo::game_state state;
    const bool started = kelmo::startup(state);
    if (started) {
        kelmo::frame_loop(state);
    }
    kelmo::shutdown();
    return started ? 0 : 1;
}
