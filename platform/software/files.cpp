#include "platform/software/files.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifndef KELMO_DATA_DIR
#error "KELMO_DATA_DIR must name the installed data folder"
#endif

namespace kelmo {

namespace {

// A skin larger than this is refused unread. 64 MiB holds a 4096 x 4096 picture at 32 bits,
// far beyond the 1400 x 1050 screen, while 46 skins at the cap still fit in memory.
constexpr std::uintmax_t max_skin_file_bytes = std::uintmax_t{64} << 20;

constexpr std::string_view catalogue_folder = "skins/";

class file_descriptor {
  public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

bool directory_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::optional<std::vector<std::uint8_t>> read_open_file(int fd, std::uintmax_t max_bytes) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    // Read to the end rather than trusting st_size: the file may change under us, and some
    // file systems report 0 for files that have content. A file growing past the cap is refused.
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        if (static_cast<std::uintmax_t>(got) > max_bytes - bytes.size()) {
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

} // namespace

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                           std::uintmax_t max_bytes) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; fstat then refuses it.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::nullopt;
    }
    const file_descriptor owner(fd);
    try {
        return read_open_file(fd, max_bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::filesystem::path find_data_folder(std::string_view name) {
    const std::filesystem::path here = name;
    if (directory_exists(here)) {
        return here;
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = executable.parent_path() / name;
        if (directory_exists(beside)) {
            return beside;
        }
    }
    const std::filesystem::path installed = std::filesystem::path(KELMO_DATA_DIR) / name;
    if (directory_exists(installed)) {
        return installed;
    }
    return here;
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
    if (auto bytes = read_regular_file(skins_folder / name, max_skin_file_bytes)) {
        return bytes;
    }
    if (name.find('\xE4') == std::string::npos) {
        return std::nullopt;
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
    return read_regular_file(skins_folder / utf8, max_skin_file_bytes);
}

} // namespace kelmo
