// Decisions beyond "BM, bottom-up, 1/4/8 (8 also RLE), 16, 24 or 32 bits":
// - Info headers: the old 12-byte core header (1, 4, 8, 24 bits, 3-byte palette entries) and the
//   40-byte header with its longer successors (52, 56, 108, 124). Planes must be 1.
// - 4-bit run-length encoding is refused; only 8-bit pictures may be run-length encoded.
// - Palette: the declared colour count (0 meaning all 2^bits) is capped at 2^bits and must lie
//   wholly in the file before the pixel data. A pixel naming a colour past the palette's end
//   refuses the file rather than guessing a colour for it.
// - 16 bits without masks is 5-5-5. Masks (16 and 32 bits only) must each be non-zero,
//   contiguous, inside the pixel and apart from each other; an alpha mask is ignored.
// - Run-length data runs from the pixel offset to the end of the file and must end with the
//   end-of-picture mark. Runs past a row's end, moves past the picture or data ending early
//   refuse the file. Pixels the data skips take palette colour 0. Skips cost a few bytes for
//   any number of pixels, so a run-length picture of more than 2^24 pixels (64 MiB decoded,
//   as much as the largest file read) is refused before it is allocated.
// - The size field of the file header and the image size field are not trusted and not used.
#include "platform/software/bmp.h"

#include <bit>
#include <new>

namespace kelmo {

namespace {

constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
constexpr std::uint32_t bi_bitfields = 3;

constexpr std::uint64_t file_header_size = 14;
constexpr std::uint32_t core_header_size = 12;
constexpr std::uint32_t info_header_size = 40;

constexpr std::uint64_t max_run_length_pixels = std::uint64_t{1} << 24;

// Offsets are worked out in 64 bits, so no sum wraps; one that passed the size checks is an index
// into the file, which fits a size_t on 32-bit machines too (a browser's).
std::uint32_t byte_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return bytes[static_cast<std::size_t>(at)];
}

std::uint32_t read_u16(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8;
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16 |
           byte_at(bytes, at + 3) << 24;
}

std::uint32_t make_pixel(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r << 16 | g << 8 | b;
}

// One colour channel of a masked pixel, widened or narrowed to 8 bits.
struct channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0; // largest value the channel can hold

    std::uint32_t to_8bit(std::uint32_t pixel) const {
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((value * 255 + max / 2) / max);
    }
};

bool contiguous(std::uint32_t mask) {
    const std::uint32_t low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

std::optional<channel> make_channel(std::uint32_t mask) {
    if (mask == 0 || !contiguous(mask)) {
        return std::nullopt;
    }
    const int width = std::popcount(mask);
    return channel{mask, std::countr_zero(mask), (std::uint64_t{1} << width) - 1};
}

struct header {
    std::uint64_t pixel_offset = 0;
    std::uint32_t header_size = 0;
    int width = 0;
    int height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = bi_rgb;
    std::uint32_t colours_used = 0;
    std::uint32_t masks[3] = {0x00ff0000, 0x0000ff00, 0x000000ff};
    std::uint64_t after_header = 0; // first byte after the header and any separate masks
};

std::optional<header> read_header(std::span<const std::uint8_t> file) {
    if (file.size() < file_header_size + 4 || file[0] != 'B' || file[1] != 'M') {
        return std::nullopt;
    }
    header h;
    h.pixel_offset = read_u32(file, 10);
    h.header_size = read_u32(file, 14);
    const std::uint32_t size = h.header_size;
    const bool known_size = size == core_header_size || size == info_header_size || size == 52 ||
                            size == 56 || size == 108 || size == 124;
    if (!known_size || file.size() < file_header_size + size) {
        return std::nullopt;
    }
    h.after_header = file_header_size + size;

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    if (size == core_header_size) {
        width = read_u16(file, 18);
        height = read_u16(file, 20);
        planes = read_u16(file, 22);
        h.bits = read_u16(file, 24);
        if (h.bits == 16 || h.bits == 32) {
            return std::nullopt;
        }
    } else {
        width = static_cast<std::int32_t>(read_u32(file, 18));
        height = static_cast<std::int32_t>(read_u32(file, 22));
        planes = read_u16(file, 26);
        h.bits = read_u16(file, 28);
        h.compression = read_u32(file, 30);
        h.colours_used = read_u32(file, 46);
    }
    // Negative heights are top-down pictures, which the game does not take.
    if (planes != 1 || width < 1 || width > max_picture_side || height < 1 ||
        height > max_picture_side) {
        return std::nullopt;
    }
    h.width = static_cast<int>(width);
    h.height = static_cast<int>(height);

    switch (h.bits) {
    case 1:
    case 4:
    case 24:
        if (h.compression != bi_rgb) {
            return std::nullopt;
        }
        break;
    case 8:
        if (h.compression != bi_rgb && h.compression != bi_rle8) {
            return std::nullopt;
        }
        break;
    case 16:
        if (h.compression == bi_rgb) {
            h.masks[0] = 0x7c00;
            h.masks[1] = 0x03e0;
            h.masks[2] = 0x001f;
        } else if (h.compression != bi_bitfields) {
            return std::nullopt;
        }
        break;
    case 32:
        if (h.compression != bi_rgb && h.compression != bi_bitfields) {
            return std::nullopt;
        }
        break;
    default:
        return std::nullopt;
    }

    if (h.compression == bi_bitfields) {
        // The 40-byte header keeps its masks after itself; longer headers hold them inside.
        const std::uint64_t masks_at = file_header_size + info_header_size;
        if (size == info_header_size) {
            h.after_header += 12;
        }
        if (file.size() < masks_at + 12) {
            return std::nullopt;
        }
        std::uint32_t seen = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t mask = read_u32(file, masks_at + 4 * static_cast<unsigned>(i));
            if ((seen & mask) != 0) {
                return std::nullopt;
            }
            seen |= mask;
            h.masks[i] = mask;
        }
        if (h.bits == 16 && (seen & 0xffff0000u) != 0) {
            return std::nullopt;
        }
    }
    for (const std::uint32_t mask : h.masks) {
        if (!make_channel(mask)) {
            return std::nullopt;
        }
    }
    if (h.pixel_offset < h.after_header || h.pixel_offset > file.size()) {
        return std::nullopt;
    }
    return h;
}

std::optional<std::vector<std::uint32_t>> read_palette(std::span<const std::uint8_t> file,
                                                       const header& h) {
    const std::uint64_t full = std::uint64_t{1} << h.bits;
    std::uint64_t count = h.colours_used == 0 ? full : h.colours_used;
    if (count > full) {
        count = full;
    }
    const std::uint64_t entry = h.header_size == core_header_size ? 3 : 4;
    if (h.after_header + count * entry > h.pixel_offset) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> palette(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint64_t at = h.after_header + i * entry;
        palette[i] = make_pixel(byte_at(file, at + 2), byte_at(file, at + 1), byte_at(file, at));
    }
    return palette;
}

std::uint64_t row_stride(const header& h) {
    return (static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32 * 4;
}

// The file stores the bottom row first, the picture the top row first.
std::uint32_t* output_row(decoded_picture& picture, std::uint64_t file_row) {
    const std::uint64_t top_row = static_cast<std::uint64_t>(picture.height) - 1 - file_row;
    return picture.pixels.data() + top_row * static_cast<std::uint64_t>(picture.width);
}

bool decode_indexed(std::span<const std::uint8_t> file, const header& h,
                    const std::vector<std::uint32_t>& palette, decoded_picture& picture) {
    const std::uint64_t stride = row_stride(h);
    const std::uint32_t per_byte = 8 / h.bits;
    const std::uint32_t index_mask = (1u << h.bits) - 1;
    for (std::uint64_t y = 0; y < static_cast<std::uint64_t>(h.height); ++y) {
        const std::uint8_t* row = file.data() + h.pixel_offset + y * stride;
        std::uint32_t* out = output_row(picture, y);
        for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(h.width); ++x) {
            const std::uint32_t byte = row[x / per_byte];
            const std::uint32_t slot = per_byte - 1 - static_cast<std::uint32_t>(x % per_byte);
            const std::uint32_t index = (byte >> (slot * h.bits)) & index_mask;
            if (index >= palette.size()) {
                return false;
            }
            out[x] = palette[index];
        }
    }
    return true;
}

void decode_direct(std::span<const std::uint8_t> file, const header& h, decoded_picture& picture) {
    const std::uint64_t stride = row_stride(h);
    // The header check has already refused masks that make no channel.
    const channel red = *make_channel(h.masks[0]);
    const channel green = *make_channel(h.masks[1]);
    const channel blue = *make_channel(h.masks[2]);
    const std::uint64_t bytes_per_pixel = h.bits / 8;
    for (std::uint64_t y = 0; y < static_cast<std::uint64_t>(h.height); ++y) {
        const std::uint8_t* row = file.data() + h.pixel_offset + y * stride;
        std::uint32_t* out = output_row(picture, y);
        for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(h.width); ++x) {
            const std::uint8_t* p = row + x * bytes_per_pixel;
            if (h.bits == 24) {
                out[x] = make_pixel(p[2], p[1], p[0]);
                continue;
            }
            std::uint32_t value = p[0] | static_cast<std::uint32_t>(p[1]) << 8;
            if (h.bits == 32) {
                value |= static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3])
                                                                      << 24;
            }
            out[x] = make_pixel(red.to_8bit(value), green.to_8bit(value), blue.to_8bit(value));
        }
    }
}

bool decode_rle8(std::span<const std::uint8_t> file, const header& h,
                 const std::vector<std::uint32_t>& palette, decoded_picture& picture) {
    const std::uint64_t width = static_cast<std::uint64_t>(h.width);
    const std::uint64_t height = static_cast<std::uint64_t>(h.height);
    std::uint64_t x = 0;
    std::uint64_t y = 0; // counted from the bottom row, as the data is
    std::uint64_t at = h.pixel_offset;
    const std::uint64_t end = file.size();

    auto put = [&](std::uint32_t index) {
        if (index >= palette.size()) {
            return false;
        }
        output_row(picture, y)[x++] = palette[index];
        return true;
    };

    while (end - at >= 2) {
        const std::uint32_t first = byte_at(file, at);
        const std::uint32_t second = byte_at(file, at + 1);
        at += 2;
        if (first > 0) {
            if (y >= height || x + first > width) {
                return false;
            }
            for (std::uint32_t i = 0; i < first; ++i) {
                if (!put(second)) {
                    return false;
                }
            }
        } else if (second == 0) {
            // End of line; one past the top row is allowed so an encoder may close every row.
            if (y >= height) {
                return false;
            }
            x = 0;
            ++y;
        } else if (second == 1) {
            return true;
        } else if (second == 2) {
            if (end - at < 2) {
                return false;
            }
            x += byte_at(file, at);
            y += byte_at(file, at + 1);
            at += 2;
            if (x > width || y >= height) {
                return false;
            }
        } else {
            const std::uint64_t count = second;
            const std::uint64_t padded = count + (count & 1);
            if (y >= height || x + count > width || end - at < padded) {
                return false;
            }
            for (std::uint64_t i = 0; i < count; ++i) {
                if (!put(byte_at(file, at + i))) {
                    return false;
                }
            }
            at += padded;
        }
    }
    return false;
}

std::optional<decoded_picture> decode(std::span<const std::uint8_t> file) {
    const std::optional<header> h = read_header(file);
    if (!h) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> palette;
    if (h->bits <= 8) {
        auto read = read_palette(file, *h);
        if (!read) {
            return std::nullopt;
        }
        palette = std::move(*read);
    }
    if (h->compression != bi_rle8) {
        const std::uint64_t needed = row_stride(*h) * static_cast<std::uint64_t>(h->height);
        if (needed > file.size() - h->pixel_offset) {
            return std::nullopt;
        }
    }

    decoded_picture picture;
    picture.width = h->width;
    picture.height = h->height;
    const std::uint64_t count =
        static_cast<std::uint64_t>(h->width) * static_cast<std::uint64_t>(h->height);
    if (h->compression == bi_rle8) {
        if (count > max_run_length_pixels) {
            return std::nullopt;
        }
        // Every pixel the data leaves out shows colour 0, as if the picture were cleared first.
        picture.pixels.assign(static_cast<std::size_t>(count), palette.empty() ? 0 : palette[0]);
        if (!decode_rle8(file, *h, palette, picture)) {
            return std::nullopt;
        }
        return picture;
    }
    picture.pixels.resize(static_cast<std::size_t>(count));
    if (h->bits > 8) {
        decode_direct(file, *h, picture);
    } else if (!decode_indexed(file, *h, palette, picture)) {
        return std::nullopt;
    }
    return picture;
}

} // namespace

std::optional<decoded_picture> decode_bmp(std::span<const std::uint8_t> file) {
    try {
        return decode(file);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace kelmo
