// kelmo-skingen: paints the game's pictures, its glyph atlas and its icons from the sources in
// this folder.
//   kelmo-skingen --out ROOT     write ROOT/skins (the 46 files), ROOT/font/glyphs.bmp, the web
//                                page's ROOT/platform/web/icons/kelmo-180.png (Apple's home
//                                screens), kelmo-192.png and kelmo-512.png and the Windows icon
//                                ROOT/platform/win32/kelmo.ico
//   kelmo-skingen --check ROOT   compare with the files under ROOT, byte for byte
//   kelmo-skingen --sheet FILE   write a contact sheet PNG of all pictures
#include "tools/skingen/bmp8.h"
#include "tools/skingen/glyphs.h"
#include "tools/skingen/ico.h"
#include "tools/skingen/icon.h"
#include "tools/skingen/pictures.h"
#include "tools/skingen/review.h"

#include "platform/software/glyph_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kelmo::skingen;

// One output file held in memory. The list is complete before a task runs, so --out and --check
// work from the same bytes.
struct encoded {
    std::string path; // under the repository root, UTF-8
    std::vector<std::uint8_t> bytes;
};

// The rules every file must keep before it may be written or trusted.
bool sound(const skin& each, const std::vector<std::uint8_t>& bytes) {
    // Both tests run even when the first fails, so a single run reports both problems of a
    // picture.
    bool ok = true;
    bool has_key = false;
    for (const std::uint8_t index : each.picture.pixels) {
        has_key = has_key || index == key_index;
    }
    // An opaque picture would show the key's purple, palette index 0, so one such pixel is enough
    // to reject it. The reverse is allowed: a keyed picture without a key pixel passes.
    if (has_key && !each.keyed) {
        std::fprintf(stderr, "%s: the key colour in a picture drawn opaque\n", each.file.c_str());
        ok = false;
    }
    const std::string problem = check_decodes_to(bytes, each.picture);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", each.file.c_str(), problem.c_str());
        ok = false;
    }
    return ok;
}

// Binary mode keeps newlines as they are and istreambuf_iterator does not skip white space, so the
// bytes arrive unchanged. A file that cannot be opened yields an empty vector instead of an error,
// which is how --check comes to report a missing file as different.
std::vector<std::uint8_t> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Status 2 marks a wrong command line, apart from status 1 for work that failed.
int usage() {
    std::fprintf(stderr,
                 "usage: kelmo-skingen (--out ROOT | --check ROOT | --sheet FILE.png)...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string_view, std::string>> tasks;
    // Arguments are read in pairs. With `--out ROOT --check`, argc is 4: the pair at 1 is taken,
    // and at 3 the loop stops because the option has no value. The leftover makes argc even, which
    // the test after the loop catches.
    for (int at = 1; at + 1 < argc; at += 2) {
        const std::string_view option = argv[at];
        if (option != "--out" && option != "--check" && option != "--sheet") {
            return usage();
        }
        tasks.emplace_back(option, argv[at + 1]);
    }
    if (tasks.empty() || argc % 2 == 0) {
        return usage();
    }
    // SDL_Init(0) starts no subsystem: nothing here opens a window or plays a sound.
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "SDL or SDL_ttf cannot start: %s\n", SDL_GetError());
        return 1;
    }
    int result = 0;
    {
        // The inner scope ends the typesetter's life before TTF_Quit below, since fonts must be
        // closed while SDL_ttf is still running.
        typesetter type;
        if (!type.ready()) {
            std::fprintf(stderr, "DejaVu Sans Bold and Book are needed (fonts-dejavu-core)\n");
            return 1;
        }
        const std::vector<skin> skins = paint_all(type);
        std::vector<encoded> files;
        // A bad picture only sets result, so the loop goes on and one run names each bad skin.
        for (const skin& each : skins) {
            files.push_back({"skins/" + each.file, encode_bmp(each.picture)});
            if (!sound(each, files.back().bytes)) {
                result = 1;
            }
        }
        files.push_back({std::string(glyph_atlas_path), paint_glyph_atlas(type)});
        // A copy: more files follow, and the list may move its elements.
        const std::vector<std::uint8_t> atlas_bytes = files.back().bytes;
        if (const std::string problem = check_glyph_atlas(type, atlas_bytes); !problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", files.back().path.c_str(), problem.c_str());
            result = 1;
        }
        for (const int size : {180, 192, 512}) {
            files.push_back(
                {"platform/web/icons/kelmo-" + std::to_string(size) + ".png", icon_png(size)});
            // An empty vector is how icon_png reports that encoding failed.
            if (files.back().bytes.empty()) {
                std::fprintf(stderr, "%s: libpng failed\n", files.back().path.c_str());
                result = 1;
            }
        }
        files.push_back({"platform/win32/kelmo.ico", icon_ico()});
        // Tasks run in the order given, so `--out ROOT --check ROOT` compares what it has just
        // written. The first failure, including one from the painting above, stops the tasks that
        // follow, so bad pictures are not written out.
        for (const auto& [option, target] : tasks) {
            if (result != 0) {
                break;
            }
            const std::filesystem::path root = target;
            if (option == "--out") {
                for (const encoded& file : files) {
                    std::filesystem::create_directories((root / file.path).parent_path());
                    std::ofstream out(root / file.path, std::ios::binary);
                    out.write(reinterpret_cast<const char*>(file.bytes.data()),
                              static_cast<std::streamsize>(file.bytes.size()));
                    // A stream that did not open fails here as well, since writing to it sets its
                    // error state. The loop still tries the other files.
                    if (!out) {
                        std::fprintf(stderr, "cannot write %s\n", file.path.c_str());
                        result = 1;
                    }
                }
            } else if (option == "--check") {
                for (const encoded& file : files) {
                    if (read_file(root / file.path) != file.bytes) {
                        std::fprintf(stderr, "differs from the generator: %s\n", file.path.c_str());
                        result = 1;
                    }
                }
                if (result == 0) {
                    std::printf("all %zu skins, the glyph atlas and the icons match\n",
                                skins.size());
                }
            } else {
                // value() relies on the atlas having passed check_glyph_atlas: had that failed,
                // result would be 1 and the task loop would have stopped before this point.
                const std::string problem = write_contact_sheet(
                    skins, kelmo::decode_glyph_atlas(atlas_bytes).value(), target);
                if (!problem.empty()) {
                    std::fprintf(stderr, "%s\n", problem.c_str());
                    result = 1;
                }
            }
        }
    }
    TTF_Quit();
    SDL_Quit();
    return result;
}
