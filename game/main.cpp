// Der Kelmo: a small farming game.
#include "game/frame_loop.h"
#include "core/startup.h"

int main() {
    kelmo::game_state state;
    const bool started = kelmo::startup(state);
    if (started) {
        kelmo::frame_loop(state);
    }
    kelmo::shutdown();
    return started ? 0 : 1;
}
