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

// The game's data folder of that name ("skins", "font"): the first of data_folder_candidates
// that exists. When none does the working directory's is kept, so every load fails as it would
// on a bare disk.
std::filesystem::path find_data_folder(std::string_view name);

// Where this system's convention looks for a data folder, in order. Linux: the working
// directory, beside the executable, the installed one. Windows: beside the executable, then the
// working directory.
std::vector<std::filesystem::path> data_folder_candidates(std::string_view name);

// A file name given in UTF-8, as the system spells it (UTF-16 on Windows).
std::filesystem::path path_from_utf8(std::string_view name);

// A catalogue file name as written, its 0xE4 bytes the Windows-1252 "ä".
std::filesystem::path name_as_written(const std::string& name);

// The folder that stands for "skins/" in the catalogue's paths.
std::filesystem::path find_skins_folder();

// Reads a catalogue path such as "skins/haus.bmp" from skins_folder. A name written with the
// byte 0xE4 for "ä" is tried as written, then with the UTF-8 "ä" that Linux file names use.
std::optional<std::vector<std::uint8_t>> read_skin_file(const std::filesystem::path& skins_folder,
                                                        std::string_view catalogue_path);

} // namespace kelmo
