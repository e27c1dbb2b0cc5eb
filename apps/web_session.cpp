#include "apps/web_session.h"

#include "core/startup.h"
#include "game/frame_loop.h"
#include "game/state_members.h"
#include "platform/common/control.h"
#include "replay/recording.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

// The page's side of recordings (recording.js).
extern "C" {
void kelmo_recording_start_page(const char* file);
void kelmo_recording_playback_started();
}

namespace kelmo::web_session {

namespace {

// In the module's memory file system; the end page downloads it from there.
constexpr const char* recording_file = "/kelmo.replay";
// What the messages of a playback on the browser's console call the opened file.
constexpr const char* opened_name = "Aufnahme";

game_state game;
long long game_frames = 0;
std::optional<replay::recorder> recording;
// What runs now: the page's game while there is no playback.
std::unique_ptr<replay::recording_player> playback;
// Checked, and waiting for what runs to end.
std::optional<replay::script> opened;
// Frames are being driven: the game or a playback has not ended yet.
bool running = false;
void (*wake)() = nullptr;

// The bytes of a file being opened, put here by the page.
std::string opened_bytes;
std::string refusal;

// The parser's reason, fit for the console: printable ASCII, and short, as a refused line can be a
// binary file's first 64 KiB.
std::string readable(std::string_view reason) {
    constexpr std::size_t longest = 120;
    std::string text;
    for (const char c : reason.substr(0, longest)) {
        text += c >= ' ' && c <= '~' ? c : '?';
    }
    if (reason.size() > longest) {
        text += "...";
    }
    return text;
}

void start_playback() {
    platform_control::reset();
    playback =
        std::make_unique<replay::recording_player>(std::move(*opened), opened_name, stdout, stderr);
    opened.reset();
    running = true;
    kelmo_recording_playback_started();
}

} // namespace

bool start_game(void (*run_frames_again)()) {
    wake = run_frames_again;
    kelmo_recording_start_page(recording_file);
    recording.emplace(recording_file, stderr);
    running = startup(game);
    return running;
}

bool frame() {
    if (playback) {
        // A recording opened meanwhile replaces the one playing, as a new kelmo --play would.
        return !opened && playback->frame();
    }
    if (opened) {
        // Ends the game as the desktop asking it to end does: its recording ends in order and
        // replays to the same end.
        platform_control::pending_input().end_requested = true;
    }
    ++game_frames;
    return run_frame(game);
}

bool end() {
    running = false;
    if (playback) {
        playback->finish();
    } else {
        shutdown();
        recording->finish(game, game.startup_failed != 0 ? run_end::failed : run_end::program);
    }
    if (opened) {
        start_playback();
        return true;
    }
    return false;
}

std::string dump() {
    return playback ? dump_text(playback->played().state(), playback->played().frames_run())
                    : dump_text(game, game_frames);
}

} // namespace kelmo::web_session

using namespace kelmo;

// Room for the bytes of a file the player opened, which the page copies there.
extern "C" EMSCRIPTEN_KEEPALIVE char* kelmo_web_recording_bytes(int size) {
    web_session::opened_bytes.assign(static_cast<std::size_t>(size), '\0');
    return web_session::opened_bytes.data();
}

// Checks the file the page copied, as kelmo --play does, and plays it once what runs has ended.
// Empty, or the reason it cannot be played, in German, for the page to show.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kelmo_web_open_recording() {
    std::string& refusal = web_session::refusal;
    auto parsed = replay::parse_script(web_session::opened_bytes);
    web_session::opened_bytes = std::string();
    if (const auto* fault = std::get_if<replay::parse_error>(&parsed)) {
        // The parser's own words, in English as kelmo --play prints them, go to the console for a
        // bug report; the player reads German.
        std::fprintf(stderr, "%s:%d: %s\n", web_session::opened_name, fault->line,
                     web_session::readable(fault->message).c_str());
        refusal = "Diese Aufnahme kann nicht abgespielt werden: Zeile " +
                  std::to_string(fault->line) + " ist keine Zeile einer Aufnahme.";
        return refusal.c_str();
    }
    web_session::opened = std::get<replay::script>(std::move(parsed));
    if (!web_session::running) {
        web_session::start_playback();
        web_session::wake();
    }
    refusal.clear();
    return refusal.c_str();
}
