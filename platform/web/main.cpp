// Der Kelmo in a browser. Start-up is the desktop's (the welcome box is a blocking alert); then
// the page's animation frames drive the frame loop, since a page may never block, and the end
// leaves the last picture with a line to start again.
#include "core/startup.h"
#include "game/frame_loop.h"
#include "platform/web/frame_pacer.h"
#include "platform/web/page.h"
#include "tools/replay/state_members.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <string>

namespace {

kelmo::game_state state;
kelmo::web::frame_pacer pacer;
long long frames_run = 0;

void end_game() {
    kelmo::shutdown();
    kelmo_page_show_end();
}

EM_BOOL animation_frame(double now_ms, void*) {
    for (int due = pacer.frames_due(now_ms); due > 0; --due) {
        ++frames_run;
        if (!kelmo::run_frame(state)) {
            end_game();
            return EM_FALSE;
        }
    }
    return EM_TRUE;
}

} // namespace

// For the browser tests: the frames run so far and the game state, as kelmo-replay's dump
// prints them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kelmo_web_state() {
    static std::string dump;
    dump = "frame=" + std::to_string(frames_run) + "\n";
    for (const kelmo::state_member& member : kelmo::state_members()) {
        dump += std::string(member.name) + "=" + std::to_string(member.in(state)) + "\n";
    }
    return dump.c_str();
}

int main() {
    if (!kelmo::startup(state)) {
        end_game();
        return 1;
    }
    emscripten_request_animation_frame_loop(animation_frame, nullptr);
    return 0;
}
