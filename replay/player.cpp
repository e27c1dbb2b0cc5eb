/*
 * Steps through a parsed script, turning its lines into platform controls and game frames until
 * the script, the game, the driver or an interrupt ends the run. step hands lines to run_line
 * until a frames line leaves frames to play, and then run_one_frame plays one frame per call. The
 * first frames line starts the game up. Progress is kept in script_player::run, which the helpers
 * here share. finish belongs after the last step: it shuts the game down, prints the final state
 * and picks the exit status.
 */
#include "replay/player.h"

#include "core/startup.h"
#include "game/frame_loop.h"
#include "game/state_members.h"
#include "platform/common/control.h"
#include "replay/recording.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace kelmo::replay {

namespace {

// Only before_start and running let step take another line. A script that simply comes to its end
// stays in running, so `over`, not the phase, tells that the run is finished.
enum class phase { before_start, running, ended_by_game, failed, stopped, interrupted };

} // namespace

struct script_player::run {
    run(const script& lines, std::FILE* out_stream, std::FILE* err_stream, std::string_view name,
        const play_settings& chosen)
        : commands(lines), out(out_stream), err(err_stream), script_name(name), settings(chosen) {}

    // A reference, like the settings, while script_name is only a view: the caller keeps all three
    // alive until finish has returned.
    const script& commands;
    std::FILE* out;
    std::FILE* err;
    std::string_view script_name;
    const play_settings& settings;
    game_state state{};
    phase where = phase::before_start;
    std::int64_t frames_run = 0;
    // Set lines wait here for the next frame in script order, so the later of two sets of one
    // member wins. A dump placed between a set line and that frame still shows the old value.
    std::vector<std::pair<const state_member*, std::int32_t>> pending_sets;
    // Moved on before its line is run, so during a frames line it already points past it. That is
    // why faults take their number from frames_line.
    std::size_t next_line = 0;
    // The frames line being run: how many of its frames are still to come, and its line.
    std::int64_t frames_left = 0;
    bool button = false;
    int frames_line = 0;
    bool over = false;
    bool random_misfit = false;
    int status = 0;
};

namespace {

using run = script_player::run;

void report(const run& r, int line, const std::string& what) {
    // A view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(r.err, "%.*s:%d: %s\n", static_cast<int>(r.script_name.size()),
                 r.script_name.data(), line, what.c_str());
}

bool interrupted(const run& r) {
    return r.settings.interrupted != nullptr && *r.settings.interrupted != 0;
}

void dump(run& r) {
    const std::string text = dump_text(r.state, r.frames_run);
    std::fwrite(text.data(), 1, text.size(), r.out);
}

void apply_pending_sets(run& r) {
    for (const auto& [member, value] : r.pending_sets) {
        member->in(r.state) = value;
    }
    r.pending_sets.clear();
}

// Acts only in before_start, so start-up runs at most once although each frames line and finish
// call this.
void start(run& r) {
    if (r.where != phase::before_start) {
        return;
    }
    r.where = startup(r.state) ? phase::running : phase::failed;
}

// The next frame of the current frames line. False when the script must stop: the game ended,
// the driver stopped it, the run was interrupted, or a queued random value did not fit.
bool run_one_frame(run& r) {
    --r.frames_left;
    if (interrupted(r)) {
        r.where = phase::interrupted;
        return false;
    }
    apply_pending_sets(r);
    // Held exactly in the frames that list it, whatever happened to the mouse in between.
    platform_control::pending_input().left_button = r.button;
    // The answer is held back until the frame is counted and its random draws are checked: the
    // frame that ends the game is part of frames_run, and a misfit takes precedence over the
    // game's own end.
    const bool goes_on = run_frame(r.state);
    ++r.frames_run;
    if (const auto& fault = platform_control::random_fault()) {
        report(r, r.frames_line, *fault);
        r.random_misfit = true;
        return false;
    }
    if (!goes_on) {
        r.where = phase::ended_by_game;
        return false;
    }
    // Asked last, so a frame in which the game ended is reported as ended by the game even if the
    // driver wanted to stop there too.
    if (r.settings.stop && r.settings.stop()) {
        r.where = phase::stopped;
        return false;
    }
    return true;
}

void run_line(run& r, const script_line& line) {
    const command& what = line.what;
    if (const auto* skins = std::get_if<use_skins>(&what)) {
        if (r.settings.use_skins) {
            platform_control::use_skins_folder(skins->folder);
        }
    } else if (const auto* fail = std::get_if<fail_facility>(&what)) {
        platform_control::fail_facility(fail->which);
    } else if (const auto* queue = std::get_if<queue_random>(&what)) {
        platform_control::queue_random(queue->values);
    } else if (const auto* clock = std::get_if<set_clock>(&what)) {
        platform_control::set_clock(clock->time);
    } else if (const auto* pointer = std::get_if<set_pointer>(&what)) {
        platform_control::pending_input().pointer = pointer->at;
    } else if (const auto* set = std::get_if<set_member>(&what)) {
        r.pending_sets.emplace_back(find_state_member(set->name), set->value);
    } else if (const auto* focus = std::get_if<set_focus>(&what)) {
        // The events are taken for each focus line rather than at the next frame, since a second
        // focus line would have overwritten the flag by then.
        platform_control::pending_input().foreground = focus->foreground;
        platform_control::take_window_events();
    } else if (std::holds_alternative<request_end>(what)) {
        platform_control::pending_input().end_requested = true;
    } else if (const auto* trace = std::get_if<set_trace>(&what)) {
        platform_control::trace_calls(trace->on ? r.out : nullptr);
    } else if (const auto* frames = std::get_if<run_frames>(&what)) {
        start(r);
        if (r.where == phase::running) {
            input_events& input = platform_control::pending_input();
            // Held keys last for the whole frames line, so those of the line before must be
            // released first. A line without keys leaves none held.
            input.keys_held.reset();
            for (const int code : frames->keys) {
                input.keys_held.set(static_cast<std::size_t>(code));
            }
            r.frames_left = frames->count;
            r.button = frames->button;
            r.frames_line = line.line;
        }
    } else if (std::holds_alternative<dump_state>(what)) {
        dump(r);
    } else if (const auto* shot = std::get_if<take_shot>(&what)) {
        std::string reason;
        // A failed shot does not stop the script. Its status is remembered, and finish returns it
        // unless a random misfit or an interrupt takes precedence.
        if (r.settings.write_shot && !r.settings.write_shot(shot->name, reason)) {
            report(r, line.line, "cannot write " + shot->name + ": " + reason);
            r.status = status_not_written;
        }
    }
}

} // namespace

script_player::script_player(const script& commands, std::string_view script_name, std::FILE* out,
                             std::FILE* err, const play_settings& settings)
    : run_(std::make_unique<run>(commands, out, err, script_name, settings)) {
    // Done before any line is run, so the recorder is already in place when start-up and the first
    // frame reach the platform.
    if (settings.record != nullptr) {
        settings.record->attach();
    }
}

// Defined here because unique_ptr needs the complete run to delete it, and the header only
// declares that type.
script_player::~script_player() = default;

bool script_player::step() {
    run& r = *run_;
    while (!r.over) {
        // With "frames 3", one call takes the line and plays its first frame, leaving 2. Two more
        // calls bring frames_left to 0, and the fourth goes on to the next line. A frame in which
        // the game ends returns false although it was played.
        if (r.frames_left > 0) {
            r.over = !run_one_frame(r);
            return !r.over;
        }
        if (r.next_line == r.commands.lines.size() ||
            (r.where != phase::before_start && r.where != phase::running)) {
            r.over = true;
        } else if (interrupted(r)) {
            r.where = phase::interrupted;
            r.over = true;
        } else {
            run_line(r, r.commands.lines[r.next_line++]);
        }
    }
    return false;
}

const game_state& script_player::state() const {
    return run_->state;
}

std::int64_t script_player::frames_run() const {
    return run_->frames_run;
}

int script_player::finish() {
    run& r = *run_;
    // A misfit leaves before shutdown, and neither the final state nor the record's ending is
    // written.
    if (r.random_misfit) {
        return status_bad_script;
    }
    // A script without a frames line is started here, so its final state is that of a started
    // game. An interrupted run that never started stays that way.
    if (r.where != phase::interrupted) {
        start(r);
    }
    shutdown();
    // Both a script that ran out and a driver's stop count as run_end::script.
    const run_end how = r.where == phase::failed          ? run_end::failed
                        : r.where == phase::ended_by_game ? run_end::program
                        : r.where == phase::interrupted   ? run_end::interrupted
                                                          : run_end::script;
    const std::string final_state = dump_text(r.state, r.frames_run) + end_text(how);
    std::fwrite(final_state.data(), 1, final_state.size(), r.out);
    if (r.settings.final_state != nullptr) {
        *r.settings.final_state = final_state;
    }
    if (r.settings.record != nullptr) {
        r.settings.record->finish(r.state, how);
    }
    return how == run_end::interrupted ? status_interrupted : r.status;
}

int play_script(const script& commands, std::string_view script_name, std::FILE* out,
                std::FILE* err, const play_settings& settings) {
    script_player player(commands, script_name, out, err, settings);
    while (player.step()) {
    }
    return player.finish();
}

std::optional<script> load_script(const char* path, std::FILE* err, std::string* kept) {
    std::string text;
    // The name "-" also stands as the file name in parse errors from standard input.
    if (std::strcmp(path, "-") == 0) {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(err, "%s: cannot read the script\n", path);
            return std::nullopt;
        }
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    auto parsed = parse_script(text);
    if (const auto* error = std::get_if<parse_error>(&parsed)) {
        std::fprintf(err, "%s:%d: %s\n", path, error->line, error->message.c_str());
        return std::nullopt;
    }
    // Filled only once the text has parsed; after a fault the caller's string is unchanged.
    if (kept != nullptr) {
        *kept = std::move(text);
    }
    return std::get<script>(std::move(parsed));
}

} // namespace kelmo::replay
