#include "tools/replay/runner.h"

#include "core/startup.h"
#include "game/frame_loop.h"
#include "platform/common/control.h"
#include "platform/headless/control.h"
#include "tools/replay/state_members.h"

#include <filesystem>

namespace kelmo::replay {

namespace {

enum class phase { before_start, running, ended_by_game, failed };

struct run {
    std::FILE* out;
    std::FILE* err;
    std::string_view script_name;
    game_state state;
    phase where = phase::before_start;
    std::int64_t frames_run = 0;
    std::vector<std::pair<const state_member*, std::int32_t>> pending_sets;
};

void dump(run& r) {
    std::fprintf(r.out, "frame=%lld\n", static_cast<long long>(r.frames_run));
    for (const state_member& member : state_members()) {
        std::fprintf(r.out, "%.*s=%d\n", static_cast<int>(member.name.size()), member.name.data(),
                     member.in(r.state));
    }
    std::fprintf(r.out, "\n");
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

// False when the script must stop: the game ended, or a queued random value did not fit.
bool run_frames_of(run& r, const run_frames& frames, int line) {
    input_events& input = platform_control::pending_input();
    input.keys_held.reset();
    for (const int code : frames.keys) {
        input.keys_held.set(static_cast<std::size_t>(code));
    }
    for (std::int64_t i = 0; i < frames.count; ++i) {
        apply_pending_sets(r);
        // Held exactly in the frames that list it, whatever happened to the mouse in between.
        input.left_button = frames.button;
        const bool goes_on = run_frame(r.state);
        ++r.frames_run;
        if (const auto& fault = platform_control::random_fault()) {
            std::fprintf(r.err, "%.*s:%d: %s\n", static_cast<int>(r.script_name.size()),
                         r.script_name.data(), line, fault->c_str());
            return false;
        }
        if (!goes_on) {
            r.where = phase::ended_by_game;
            return false;
        }
    }
    return true;
}

} // namespace

int run_script(const script& commands, std::string_view script_name, std::FILE* out,
               std::FILE* err) {
    headless::reset_machine();
    auto& m = headless::the_machine();
    m.messages = out;
    run r{out, err, script_name, {}, phase::before_start, 0, {}};

    for (const script_line& line : commands.lines) {
        if (r.where == phase::failed || r.where == phase::ended_by_game) {
            break;
        }
        const command& what = line.what;
        if (const auto* skins = std::get_if<use_skins>(&what)) {
            platform_control::use_skins_folder(skins->folder);
        } else if (const auto* fail = std::get_if<fail_facility>(&what)) {
            m.failing.set(static_cast<std::size_t>(fail->which));
        } else if (const auto* queue = std::get_if<queue_random>(&what)) {
            platform_control::queue_random(queue->values);
        } else if (const auto* clock = std::get_if<set_clock>(&what)) {
            m.clock.hour = clock->time.hour;
            m.clock.minute = clock->time.minute;
            m.clock.second = clock->time.second;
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
                    return 2;
                }
            }
        } else if (std::holds_alternative<dump_state>(what)) {
            dump(r);
        } else if (const auto* shot = std::get_if<take_shot>(&what)) {
            if (!headless::write_shot(shot->file)) {
                std::fprintf(err, "%.*s:%d: cannot write %s\n",
                             static_cast<int>(script_name.size()), script_name.data(), line.line,
                             shot->file.c_str());
            }
        }
    }

    start(r);
    shutdown();
    dump(r);
    const char* end = r.where == phase::failed          ? "failed"
                      : r.where == phase::ended_by_game ? "program"
                                                        : "script";
    const int exit_code = r.where == phase::failed ? 1 : 0;
    std::fprintf(out, "end=%s\nexit_code=%d\n", end, exit_code);
    return 0;
}

} // namespace kelmo::replay
