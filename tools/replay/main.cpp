// kelmo-replay: runs the game headless on a script of input, for tests and bug reports.
#include "tools/replay/player.h"
#include "tools/replay/recording.h"
#include "tools/replay/runner.h"
#include "tools/replay/script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// --check: the replay's final state against the one the recording ends with. Names the first
// member (or frame, end, exit_code) that differs and returns 1; 0 when all agree.
int compare_final_states(const char* script_path, const std::vector<std::string>& recorded,
                         std::string_view replayed) {
    const auto lines = lines_of(replayed);
    for (std::size_t i = 0; i < std::max(lines.size(), recorded.size()); ++i) {
        const std::string_view here = i < lines.size() ? lines[i] : "(nothing)";
        const std::string_view there =
            i < recorded.size() ? std::string_view(recorded[i]) : "(nothing)";
        if (here != there) {
            const std::string_view line = i < recorded.size() ? there : here;
            const std::string_view name = line.substr(0, line.find('='));
            std::fprintf(stderr, "%s: %.*s differs: the replay has %.*s, the recording %.*s\n",
                         script_path, static_cast<int>(name.size()), name.data(),
                         static_cast<int>(here.size()), here.data(), static_cast<int>(there.size()),
                         there.data());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool trace = false;
    bool check = false;
    const char* script_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (script_path == nullptr) {
            script_path = argv[i];
        } else {
            script_path = nullptr;
            break;
        }
    }
    if (script_path == nullptr) {
        std::fprintf(stderr, "usage: kelmo-replay [--trace] [--check] SCRIPT   (SCRIPT may be - "
                             "for standard input)\n");
        return 2;
    }

    std::string text;
    auto commands = kelmo::replay::load_script(script_path, stderr, &text);
    if (!commands) {
        return 2;
    }
    if (trace) {
        commands->lines.insert(commands->lines.begin(), {0, kelmo::replay::set_trace{true}});
    }
    if (!check) {
        return kelmo::replay::run_script(*commands, script_path, stdout, stderr);
    }
    const auto recorded = kelmo::replay::recorded_final_state(text);
    if (!recorded) {
        std::fprintf(stderr, "%s: no final state to check against: not a whole recording\n",
                     script_path);
        return 2;
    }
    std::string final_state;
    kelmo::replay::play_settings settings;
    settings.final_state = &final_state;
    const int status = kelmo::replay::run_script(*commands, script_path, stdout, stderr, settings);
    return status != 0 ? status : compare_final_states(script_path, *recorded, final_state);
}
