#include "platform/headless/control.h"

#include "platform/types.h"

#include <png.h>

#include <vector>

namespace kelmo::headless {

bool write_shot(const std::filesystem::path& file) {
    std::vector<std::uint8_t> rgb_rows(std::size_t(screen_width) * screen_height * 3, 0);
    if (const std::uint32_t* page = the_machine().shown) {
        for (std::size_t i = 0; i < std::size_t(screen_width) * screen_height; ++i) {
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
    const bool written = png_image_write_to_file(&image, file.c_str(), 0, rgb_rows.data(),
                                                 screen_width * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

} // namespace kelmo::headless
