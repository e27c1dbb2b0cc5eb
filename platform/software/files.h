// Reading the game's data files: the pictures in the skins folder, the glyph atlas.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kelmo {

// The whole content of a regular file of at most max_bytes. Directories, FIFOs, devices,
// dangling links and unreadable files give nullopt without blocking.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                           std::uintmax_t max_bytes);

// The game's data folder of that name ("skins", "font"): the working directory's, else the one
// beside the executable, else the installed one. When none exists the working directory's is
// kept, so every load fails as it would on a bare disk.
std::filesystem::path find_data_folder(std::string_view name);

// The folder that stands for "skins/" in the catalogue's paths.
std::filesystem::path find_skins_folder();

// Reads a catalogue path such as "skins/haus.bmp" from skins_folder. A name written with the
// byte 0xE4 for "ä" is tried as written, then with the UTF-8 "ä" that Linux file names use.
std::optional<std::vector<std::uint8_t>> read_skin_file(const std::filesystem::path& skins_folder,
                                                        std::string_view catalogue_path);

} // namespace kelmo
