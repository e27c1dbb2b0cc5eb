/*
 * Turns the shown page into an RGB PNG, built whole in memory before the file is opened, so a
 * failed encoding leaves an existing file as it was. Either stage reports failure by returning
 * false with a reason.
 */
#include "platform/headless/control.h"

#include "platform/types.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kelmo::headless {

namespace {

// Writes all the bytes to the file, replacing what it held. On failure the reason is given and
// the partial file removed; a device such as /dev/full is left in place.
bool write_whole_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                      std::string& reason) {
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Asked of the open descriptor, not the path; if fstat fails, the file counts as not regular
    // and is not removed.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    int error = 0;
    // A write may take only part of the bytes, so done moves on by what was taken; an interrupted
    // one is repeated from the same place.
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote == 0 || errno != EINTR) {
            // A write of zero bytes sets no errno and would loop forever if repeated, so it counts
            // as a full disk.
            error = wrote == 0 ? ENOSPC : errno;
        }
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0) {
        return true;
    }
    reason = std::strerror(error);
    if (regular) {
        ::unlink(file.c_str());
    }
    return false;
}

} // namespace

bool writes_shots() {
    return true;
}

bool write_shot(const std::filesystem::path& file, std::string& reason) {
    // With no page shown the zeros stay, and the picture is black.
    std::vector<std::uint8_t> rgb_rows(std::size_t(screen_width) * screen_height * 3, 0);
    if (const std::uint32_t* page = the_machine().shown) {
        for (std::size_t i = 0; i < std::size_t(screen_width) * screen_height; ++i) {
            // The top byte is dropped: 0x00FF8040 becomes 255, 128, 64.
            rgb_rows[i * 3 + 0] = static_cast<std::uint8_t>(page[i] >> 16);
            rgb_rows[i * 3 + 1] = static_cast<std::uint8_t>(page[i] >> 8);
            rgb_rows[i * 3 + 2] = static_cast<std::uint8_t>(page[i]);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = screen_width;
    image.height = screen_height;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> png(PNG_IMAGE_PNG_SIZE_MAX(image));
    // Goes in as the buffer's capacity, an upper bound, and comes back as the PNG's real length.
    png_alloc_size_t size = png.size();
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb_rows.data(), screen_width * 3,
                                  nullptr) == 0) {
        reason = image.message;
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    return write_whole_file(file, png, reason);
}

} // namespace kelmo::headless
