/*
 * Encodes packed pixels into a PNG held wholly in memory, converting one row at a time while
 * libpng passes its output to a callback that grows a byte vector.
 */
#include "tools/skingen/png.h"

#include <png.h>

namespace kelmo::skingen {

namespace {

void append(png_structp writer, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
    bytes->insert(bytes->end(), data, data + length);
}

// Memory needs no flushing, but with a null callback libpng would fall back to its own flush,
// which treats the io pointer as a FILE.
void no_flush(png_structp) {}

} // namespace

std::vector<std::uint8_t> encode_png(int width, int height,
                                     const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> bytes;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    // libpng reports an error by jumping back here, so a failure in a later libpng call drops the
    // partial bytes and gives an empty result.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return {};
    }
    png_set_write_fn(writer, &bytes, append, no_flush);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
            const auto at = static_cast<std::size_t>(x) * 3;
            // The casts keep the low eight bits: 0x00FF8040 becomes FF, 80, 40.
            row[at] = static_cast<png_byte>(colour >> 16);
            row[at + 1] = static_cast<png_byte>(colour >> 8);
            row[at + 2] = static_cast<png_byte>(colour);
        }
        png_write_row(writer, row.data());
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return bytes;
}

} // namespace kelmo::skingen
