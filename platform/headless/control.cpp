/*
 * Keeps the one scripted machine behind the headless calls and writes its visible page as a PNG.
 * Resetting replaces the machine whole, so references from the_machine() end there.
 */
#include "platform/headless/control.h"

#include <png.h>

#include <memory>
#include <vector>

namespace kelmo::headless {

namespace {
std::unique_ptr<machine> current = std::make_unique<machine>();
}

machine& the_machine() {
    return *current;
}

void reset_machine() {
    current = std::make_unique<machine>();
}

bool facility_fails(facility f) {
    return current->failing.test(static_cast<std::size_t>(f));
}

bool write_shot(const std::filesystem::path& file) {
    const machine& m = *current;
    std::vector<std::uint8_t> rgb_rows(std::size_t(screen_width) * screen_height * 3, 0);
    // Before the first exchange the zeros stand, which gives a black picture.
    if (m.presented_once) {
        const std::uint32_t* page = visible_page(m.display);
        for (std::size_t i = 0; i < std::size_t(screen_width) * screen_height; ++i) {
            // Red sits in bits 16 to 23, blue lowest: 0x102030 becomes the bytes 0x10, 0x20, 0x30.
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
    // The stride counts components, three a pixel, with no padding between rows.
    const bool written = png_image_write_to_file(&image, file.c_str(), 0, rgb_rows.data(),
                                                 screen_width * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

} // namespace kelmo::headless
