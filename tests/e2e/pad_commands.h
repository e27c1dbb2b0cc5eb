// The lines by which an end-to-end test works its gamepad, appended to the file named by
// KELMO_VIRTUAL_PAD. One format for every face: virtual_pad.cpp plays them on SDL's virtual game
// controller (the desktop face), virtual_xinput.cpp answers XInput with them (the Windows face).
//
//   plug                 a pad with 15 buttons and 6 axes, numbered as SDL's game controller
//                        names them; its triggers at rest
//   unplug               the last pad plugged in goes
//   button N 0|1         button N of the last pad let go or held
//   axis N VALUE         axis N of the last pad, -32768..32767 (a trigger rests at -32768)
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kelmo::pad_commands {

struct command {
    enum verb { plug, unplug, button, axis };
    verb what = plug;
    int which = 0;
    int value = 0;
};

inline std::optional<command> parse(const std::string& line) {
    command read;
    if (line == "plug") {
        read.what = command::plug;
    } else if (line == "unplug") {
        read.what = command::unplug;
    } else if (std::sscanf(line.c_str(), "button %d %d", &read.which, &read.value) == 2) {
        read.what = command::button;
    } else if (std::sscanf(line.c_str(), "axis %d %d", &read.which, &read.value) == 2) {
        read.what = command::axis;
    } else {
        return std::nullopt;
    }
    return read;
}

// The file as the test appends to it: each call gives the whole lines written since the last.
class command_file {
  public:
    std::vector<std::string> new_lines(const char* path) {
        std::vector<std::string> lines;
        std::FILE* file = std::fopen(path, "rb");
        if (file == nullptr) {
            return lines;
        }
        std::fseek(file, read_so_far_, SEEK_SET);
        char chunk[512];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            read_so_far_ += static_cast<long>(got);
            partial_.append(chunk, got);
        }
        std::fclose(file);
        for (std::size_t end = partial_.find('\n'); end != std::string::npos;
             end = partial_.find('\n')) {
            lines.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
        return lines;
    }

  private:
    long read_so_far_ = 0;
    std::string partial_;
};

} // namespace kelmo::pad_commands
