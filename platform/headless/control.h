// The scripted machine behind the headless face: what a replay sets and reads besides the
// shared platform's own controls (platform/common/control.h).
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kelmo::headless {

struct machine {
    std::FILE* messages = stdout;
    // The page the last flip showed; nullptr before the first.
    const std::uint32_t* shown = nullptr;
    // The rectangles that flip was told differ from the page shown before it.
    std::vector<pixel_rect> damage;
};

machine& the_machine();
// A fresh machine and a fresh platform, as at process start.
void reset_machine();
// Whether this build writes shots at all: the Windows build has no PNG encoder.
bool writes_shots();
// Writes the page the last flip showed (black before any) as a PNG, all of it or nothing; false,
// with the reason, when the file cannot be written.
bool write_shot(const std::filesystem::path& file, std::string& reason);

} // namespace kelmo::headless
