// kelmo-replay: runs the game headless on a script of input, for tests and bug reports.
#include "tools/replay/runner.h"
#include "tools/replay/script.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    bool trace = false;
    const char* script_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (script_path == nullptr) {
            script_path = argv[i];
        } else {
            script_path = nullptr;
            break;
        }
    }
    if (script_path == nullptr) {
        std::fprintf(
            stderr,
            "usage: kelmo-replay [--trace] SCRIPT   (SCRIPT may be - for standard input)\n");
        return 2;
    }

    std::string text;
    if (std::strcmp(script_path, "-") == 0) {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream file(script_path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot read the script\n", script_path);
            return 2;
        }
        text.assign(std::istreambuf_iterator<char>(file), {});
    }

    auto parsed = kelmo::replay::parse_script(text);
    if (const auto* error = std::get_if<kelmo::replay::parse_error>(&parsed)) {
        std::fprintf(stderr, "%s:%d: %s\n", script_path, error->line, error->message.c_str());
        return 2;
    }
    auto& commands = std::get<kelmo::replay::script>(parsed);
    if (trace) {
        commands.lines.insert(commands.lines.begin(), {0, kelmo::replay::set_trace{true}});
    }
    return kelmo::replay::run_script(commands, script_path, stdout, stderr);
}
