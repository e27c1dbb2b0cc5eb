/*
 * Plays a recording back, or takes one game from startup through the frame loop to shutdown, with
 * an optional recorder that is in place before startup.
 */
#include "apps/kelmo_main.h"

#include "core/startup.h"
#include "game/frame_loop.h"
#include "replay/recording.h"

#include <optional>
#include <string>

namespace kelmo {

int run_game(const command_line& request, std::FILE* out, std::FILE* err) {
    if (request.play_file) {
        return replay::play_recording(request.play_file->c_str(), out, err);
    }
    std::optional<replay::recorder> recording;
    if (request.record_file) {
        // The command line's words are UTF-8 on every system.
        const std::string& file = *request.record_file;
        recording.emplace(std::u8string(file.begin(), file.end()), err);
    }
    game_state state;
    const bool started = startup(state);
    if (started) {
        frame_loop(state);
    }
    // Runs after a failed startup too; the recorder is finished only afterwards, with an end that
    // tells the two cases apart.
    shutdown();
    if (recording) {
        recording->finish(state, started ? run_end::program : run_end::failed);
    }
    return started ? 0 : 1;
}

} // namespace kelmo
