// The game in a browser. Start-up is the desktop's (the welcome box is a blocking alert); then
// the page's callbacks drive the frames, since a page may never block, and the end leaves the
// last picture with a line to start again, or plays a recording the player opened.
#include "apps/kelmo_main.h"
#include "apps/web_session.h"
#include "platform/web/face.h"
#include "platform/web/frame_pacer.h"
#include "platform/web/page.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <string>

namespace {

kelmo::web::frame_pacer pacer;

EM_BOOL animation_frame(double now_ms, void*);
void timer_fired(void*);

void run_frames_again() {
    pacer = {};
    emscripten_request_animation_frame(animation_frame, nullptr);
}

// The end line; false instead when a recording opened meanwhile plays next, and frames go on.
bool end_game() {
    if (kelmo::web_session::end()) {
        return false;
    }
    kelmo_page_show_end();
    return true;
}

// While the picture changes, frames run in animation frames, so that each change reaches the
// screen with the next refresh. While it stands still they run from timers: an animation frame
// costs the browser a pass of its compositor even when nothing is drawn. A hidden page waits for
// an animation frame, which comes only once it is shown again, so it runs no frames meanwhile.
bool picture_moving = true;

void run_due_frames(double now_ms) {
    const int due = pacer.frames_due(now_ms);
    // A callback that is too early for a frame leaves the picture as moving as it was.
    if (due > 0) {
        picture_moving = false;
    }
    for (int frame = 0; frame < due; ++frame) {
        if (!kelmo::web_session::frame() && end_game()) {
            return;
        }
        picture_moving = kelmo::web::take_canvas_changed() || picture_moving;
    }
    if (picture_moving || kelmo_page_hidden() != 0) {
        emscripten_request_animation_frame(animation_frame, nullptr);
    } else {
        emscripten_set_timeout(timer_fired, pacer.ms_until_due(), nullptr);
    }
}

EM_BOOL animation_frame(double now_ms, void*) {
    run_due_frames(now_ms);
    return EM_FALSE;
}

void timer_fired(void*) {
    // The clock of the animation frames' stamps.
    run_due_frames(emscripten_get_now());
}

} // namespace

// For the browser tests: the frames run so far and the game state, as kelmo-replay's dump
// prints them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kelmo_web_state() {
    static std::string dump;
    dump = kelmo::web_session::dump();
    return dump.c_str();
}

namespace kelmo {

int run_game_in_page() {
    if (!web_session::start_game(run_frames_again)) {
        end_game();
        return 1;
    }
    emscripten_request_animation_frame(animation_frame, nullptr);
    return 0;
}

} // namespace kelmo
