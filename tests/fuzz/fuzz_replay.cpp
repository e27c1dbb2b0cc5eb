// Feeds arbitrary text to the replay script parser and runs every script it accepts on the
// headless face, so that a hostile recording shows up under ASan and UBSan. The work per input
// is bounded here, not in the runner: frames are capped, traces stay off, and the pictures are
// always the game's own, with the large ones cut down so that start-up stays quick.
#include "platform/software/bmp.h"
#include "platform/software/files.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "tests/fuzz/bmp_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t frames_per_input = 40;
// Buttons, tiles, the farmer and the icons keep their sizes, and so every hit test its place;
// the backgrounds, bars and panels are cut to their top-left corner.
constexpr int largest_side = 150;

std::FILE* nowhere() {
    static std::FILE* null_file = std::fopen("/dev/null", "w");
    return null_file;
}

// A 24-bit copy of the picture's top-left corner.
std::vector<std::uint8_t> cut_down(const kelmo::decoded_picture& picture) {
    const int width = std::min(picture.width, largest_side);
    const int height = std::min(picture.height, largest_side);
    kelmo::bmp_files::bmp_layout layout;
    layout.width = width;
    layout.height = height;
    const std::size_t row_bytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    layout.pixels.resize(row_bytes * std::size_t(height));
    for (int row = 0; row < height; ++row) {
        std::uint8_t* stored = layout.pixels.data() + std::size_t(height - 1 - row) * row_bytes;
        for (int col = 0; col < width; ++col) {
            const std::uint32_t pixel =
                picture.pixels[std::size_t(row) * std::size_t(picture.width) + std::size_t(col)];
            stored[col * 3] = static_cast<std::uint8_t>(pixel);
            stored[col * 3 + 1] = static_cast<std::uint8_t>(pixel >> 8);
            stored[col * 3 + 2] = static_cast<std::uint8_t>(pixel >> 16);
        }
    }
    return kelmo::bmp_files::bmp_bytes(layout);
}

fs::path small_skins;

void remove_small_skins() {
    std::error_code ignored;
    fs::remove_all(small_skins, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string folder = (fs::temp_directory_path() / "kelmo-fuzz-skins-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("kelmo_fuzz_replay: mkdtemp");
        std::exit(1);
    }
    small_skins = folder;
    std::atexit(remove_small_skins);
    for (const auto& entry : fs::directory_iterator(fs::path(KELMO_SOURCE_DIR) / "skins")) {
        const auto bytes = kelmo::read_regular_file(entry.path(), 1 << 24);
        const auto picture = bytes ? kelmo::decode_bmp(*bytes) : std::nullopt;
        if (picture) {
            const auto small = cut_down(*picture);
            std::ofstream(small_skins / entry.path().filename(), std::ios::binary)
                .write(reinterpret_cast<const char*>(small.data()),
                       static_cast<std::streamsize>(small.size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace replay = kelmo::replay;
    auto parsed = replay::parse_script(std::string_view(reinterpret_cast<const char*>(data), size));
    auto* commands = std::get_if<replay::script>(&parsed);
    if (commands == nullptr) {
        return 0;
    }
    std::int64_t frames_left = frames_per_input;
    for (replay::script_line& line : commands->lines) {
        if (auto* frames = std::get_if<replay::run_frames>(&line.what)) {
            frames->count = std::min(frames->count, frames_left);
            frames_left -= frames->count;
        } else if (auto* trace = std::get_if<replay::set_trace>(&line.what)) {
            trace->on = false;
        } else if (auto* skins = std::get_if<replay::use_skins>(&line.what)) {
            skins->folder = small_skins.string();
        }
    }
    commands->lines.insert(commands->lines.begin(), {0, replay::use_skins{small_skins.string()}});
    replay::run_script(*commands, "fuzz", nowhere(), nowhere());
    return 0;
}
