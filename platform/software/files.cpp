#include "platform/software/files.h"

#include <string>
#include <system_error>

namespace kelmo {

namespace {

// A skin larger than this is refused unread. 64 MiB holds a 4096 x 4096 picture at 32 bits,
// far beyond the 1400 x 1050 screen, while 46 skins at the cap still fit in memory.
constexpr std::uintmax_t max_skin_file_bytes = std::uintmax_t{64} << 20;

constexpr std::string_view catalogue_folder = "skins/";

bool directory_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

std::filesystem::path find_data_folder(std::string_view name) {
    const std::vector<std::filesystem::path> places = data_folder_candidates(name);
    for (const std::filesystem::path& place : places) {
        if (directory_exists(place)) {
            return place;
        }
    }
    return name;
}

std::filesystem::path path_from_utf8(std::string_view name) {
    return std::u8string(name.begin(), name.end());
}

std::filesystem::path find_skins_folder() {
    return find_data_folder("skins");
}

std::optional<std::vector<std::uint8_t>> read_skin_file(const std::filesystem::path& skins_folder,
                                                        std::string_view catalogue_path) {
    if (!catalogue_path.starts_with(catalogue_folder)) {
        return std::nullopt;
    }
    const std::string name(catalogue_path.substr(catalogue_folder.size()));
    if (name.find('\xE4') == std::string::npos) {
        return read_regular_file(skins_folder / path_from_utf8(name), max_skin_file_bytes);
    }
    if (auto bytes = read_regular_file(skins_folder / name_as_written(name), max_skin_file_bytes)) {
        return bytes;
    }
    // The catalogue spells "ä" in Windows-1252; files copied to Linux usually carry UTF-8 names.
    std::string utf8;
    for (const char c : name) {
        if (c == '\xE4') {
            utf8 += "\xC3\xA4";
        } else {
            utf8 += c;
        }
    }
    return read_regular_file(skins_folder / path_from_utf8(utf8), max_skin_file_bytes);
}

} // namespace kelmo
