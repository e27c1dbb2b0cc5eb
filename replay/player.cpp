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

enum class phase { before_start, running, ended_by_game, failed, stopped, interrupted };

struct run {
    std::FILE* out;
    std::FILE* err;
    std::string_view script_name;
    const play_settings& settings;
    game_state state;
    phase where = phase::before_start;
    std::int64_t frames_run = 0;
    std::vector<std::pair<const state_member*, std::int32_t>> pending_sets;
};

void report(const run& r, int line, const std::string& what) {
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

void start(run& r) {
    if (r.where != phase::before_start) {
        return;
    }
    r.where = startup(r.state) ? phase::running : phase::failed;
}

// False when the script must stop: the game ended, the driver stopped it, the run was
// interrupted, or a queued random value did not fit.
bool run_frames_of(run& r, const run_frames& frames, int line) {
    input_events& input = platform_control::pending_input();
    input.keys_held.reset();
    for (const int code : frames.keys) {
        input.keys_held.set(static_cast<std::size_t>(code));
    }
    for (std::int64_t i = 0; i < frames.count; ++i) {
        if (interrupted(r)) {
            r.where = phase::interrupted;
            return false;
        }
        apply_pending_sets(r);
        // Held exactly in the frames that list it, whatever happened to the mouse in between.
        input.left_button = frames.button;
        const bool goes_on = run_frame(r.state);
        ++r.frames_run;
        if (const auto& fault = platform_control::random_fault()) {
            report(r, line, *fault);
            return false;
        }
        if (!goes_on) {
            r.where = phase::ended_by_game;
            return false;
        }
        if (r.settings.stop && r.settings.stop()) {
            r.where = phase::stopped;
            return false;
        }
    }
    return true;
}

} // namespace

int play_script(const script& commands, std::string_view script_name, std::FILE* out,
                std::FILE* err, const play_settings& settings) {
    run r{out, err, script_name, settings, {}, phase::before_start, 0, {}};
    if (settings.record != nullptr) {
        settings.record->attach();
    }

    int status = 0;

    for (const script_line& line : commands.lines) {
        if (r.where != phase::before_start && r.where != phase::running) {
            break;
        }
        if (interrupted(r)) {
            r.where = phase::interrupted;
            break;
        }
        const command& what = line.what;
        if (const auto* skins = std::get_if<use_skins>(&what)) {
            if (settings.use_skins) {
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
            platform_control::pending_input().foreground = focus->foreground;
            platform_control::take_window_events();
        } else if (std::holds_alternative<request_end>(what)) {
            platform_control::pending_input().end_requested = true;
        } else if (const auto* trace = std::get_if<set_trace>(&what)) {
            platform_control::trace_calls(trace->on ? out : nullptr);
        } else if (const auto* frames = std::get_if<run_frames>(&what)) {
            start(r);
            if (r.where == phase::running && !run_frames_of(r, *frames, line.line)) {
                if (platform_control::random_fault()) {
                    return status_bad_script;
                }
            }
        } else if (std::holds_alternative<dump_state>(what)) {
            dump(r);
        } else if (const auto* shot = std::get_if<take_shot>(&what)) {
            std::string reason;
            if (settings.write_shot && !settings.write_shot(shot->name, reason)) {
                report(r, line.line, "cannot write " + shot->name + ": " + reason);
                status = status_not_written;
            }
        }
    }

    if (r.where != phase::interrupted) {
        start(r);
    }
    shutdown();
    const run_end how = r.where == phase::failed          ? run_end::failed
                        : r.where == phase::ended_by_game ? run_end::program
                        : r.where == phase::interrupted   ? run_end::interrupted
                                                          : run_end::script;
    const std::string final_state = dump_text(r.state, r.frames_run) + end_text(how);
    std::fwrite(final_state.data(), 1, final_state.size(), out);
    if (settings.final_state != nullptr) {
        *settings.final_state = final_state;
    }
    if (settings.record != nullptr) {
        settings.record->finish(r.state, how);
    }
    return how == run_end::interrupted ? status_interrupted : status;
}

std::optional<script> load_script(const char* path, std::FILE* err, std::string* kept) {
    std::string text;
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
    if (kept != nullptr) {
        *kept = std::move(text);
    }
    return std::get<script>(std::move(parsed));
}

} // namespace kelmo::replay
