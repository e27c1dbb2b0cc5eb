// Reading data files and finding their folder the POSIX way: a file descriptor that never blocks,
// names as bytes, the installed data folder for a game started from a desktop menu.
#include "platform/software/files.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifndef KELMO_DATA_DIR
#error "KELMO_DATA_DIR must name the installed data folder"
#endif

namespace kelmo {

namespace {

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

std::vector<std::filesystem::path> data_folder_candidates(std::string_view name) {
    std::vector<std::filesystem::path> places{name};
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        places.push_back(executable.parent_path() / name);
    }
    places.push_back(std::filesystem::path(KELMO_DATA_DIR) / name);
    return places;
}

std::filesystem::path name_as_written(const std::string& name) {
    return name;
}

} // namespace kelmo
