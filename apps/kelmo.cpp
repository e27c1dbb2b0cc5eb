// Der Kelmo: a small farming game.
#include "apps/kelmo_main.h"
#include "game/command_line.h"

#include <cstdio>

int main(int argc, char** argv) {
    const kelmo::command_line request = kelmo::parse_command_line(argc, argv);
    // Any request other than play, a usage error included, ends here with its own exit code and
    // starts no game.
    if (request.what != kelmo::command_line::action::play) {
        return kelmo::answer_command_line(request, stdout, stderr);
    }
    return kelmo::run_game(request, stdout, stderr);
}
