/*
 * Writes palette-indexed pictures as 8-bit BMP files and tests with SDL that they decode back.
 * Encoding renumbers the used colours into a compact table, then builds the pixel data both plain
 * and run-length encoded in one pass over the rows, and puts the shorter of the two behind a
 * 54-byte header and the table. The canvas overload supplies the shared palette and delegates. The
 * check compares colours rather than indices, because the renumbering changes the indices.
 */
#include "tools/skingen/bmp8.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace kelmo::skingen {

namespace {

constexpr std::uint32_t no_compression = 0;
constexpr std::uint32_t rle8 = 1;
constexpr std::uint32_t header_size = 14 + 40;

// Low byte first, as BMP wants: 0x1234 is written as 34 12. put32 builds on this, so it is
// little-endian too.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFU));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFFU));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFFU);
    put16(out, value >> 16);
}

// One row in RLE8: runs of two or more as encoded runs, longer stretches of differing
// bytes in absolute mode, and an end-of-line code. Delta codes are never used.
void encode_row(std::vector<std::uint8_t>& out, const std::uint8_t* row, int width) {
    int at = 0;
    while (at < width) {
        int run = 1;
        // The count has to fit one byte, so a run of 300 equal pixels becomes one of 255 and one
        // of 45.
        while (at + run < width && run < 255 && row[at + run] == row[at]) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(row[at]);
            at += run;
            continue;
        }
        int literal = 1;
        // Stops in front of the next equal pair, so that the pair starts an encoded run. The row 5
        // 5 5 7 8 9 9 gives 3 5, then 1 7 and 1 8 for the stretch of two, then 2 9.
        while (at + literal < width && literal < 255 &&
               !(at + literal + 1 < width && row[at + literal] == row[at + literal + 1])) {
            ++literal;
        }
        if (literal < 3) {
            // Absolute mode needs at least three bytes; shorter stretches go as runs of one.
            for (int each = 0; each < literal; ++each) {
                out.push_back(1);
                out.push_back(row[at + each]);
            }
        } else {
            // After a zero, the values 0, 1 and 2 mean end of line, end of bitmap and delta, so
            // only counts from 3 up announce raw bytes.
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(literal));
            out.insert(out.end(), row + at, row + at + literal);
            // Raw stretches are padded to an even length: five bytes get one zero, which the count
            // leaves out.
            if (literal % 2 == 1) {
                out.push_back(0);
            }
        }
        at += literal;
    }
    out.push_back(0);
    out.push_back(0);
}

} // namespace

std::vector<std::uint8_t> encode_bmp(int width, int height, std::span<const std::uint8_t> pixels,
                                     std::span<const rgb> colours) {
    std::array<bool, 256> used{};
    for (const std::uint8_t index : pixels) {
        used[index] = true;
    }
    std::array<std::uint8_t, 256> file_index{};
    std::vector<std::uint8_t> colour_table;
    std::uint32_t colours_used = 0;
    for (std::size_t index = 0; index < std::min(colours.size(), used.size()); ++index) {
        if (used[index]) {
            // Used colours are numbered in palette order: if only 0, 3 and 7 occur, they become 0,
            // 1 and 2 in the file.
            file_index[index] = static_cast<std::uint8_t>(colours_used++);
            const rgb colour = colours[index];
            // BMP table entries are blue, green, red and a reserved zero.
            colour_table.insert(colour_table.end(), {colour.b, colour.g, colour.r, 0});
        }
    }

    const auto row_bytes = static_cast<std::size_t>(width);
    // Plain rows are padded to a multiple of four bytes, so a width of 5 takes 8.
    const std::size_t stride = (row_bytes + 3) / 4 * 4;
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> row(row_bytes);
    // A positive height in the header means bottom row first, so the rows are walked upwards.
    for (int y = height - 1; y >= 0; --y) {
        for (std::size_t x = 0; x < row_bytes; ++x) {
            row[x] = file_index[pixels[static_cast<std::size_t>(y) * row_bytes + x]];
        }
        plain.insert(plain.end(), row.begin(), row.end());
        plain.resize(plain.size() + stride - row_bytes, 0);
        encode_row(packed, row.data(), width);
    }
    // Zero and one end the bitmap, after the last row's own end-of-line code.
    packed.push_back(0);
    packed.push_back(1);

    // On a tie the plain form wins. The comparison counts the row padding, which RLE rows do not
    // have.
    const bool use_rle = packed.size() < plain.size();
    const std::vector<std::uint8_t>& image = use_rle ? packed : plain;
    // The pixel data starts behind the header and four bytes per colour: 54 + 3 * 4 = 66 for three
    // colours.
    const auto offset = static_cast<std::uint32_t>(header_size + colour_table.size());

    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + static_cast<std::uint32_t>(image.size()));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 8);
    put32(out, use_rle ? rle8 : no_compression);
    put32(out, static_cast<std::uint32_t>(image.size()));
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, colours_used);
    put32(out, colours_used);
    out.insert(out.end(), colour_table.begin(), colour_table.end());
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::vector<std::uint8_t> encode_bmp(const canvas& picture) {
    std::array<rgb, palette.size()> colours{};
    for (std::size_t index = 0; index < palette.size(); ++index) {
        colours[index] = palette[index].colour;
    }
    return encode_bmp(picture.width, picture.height, picture.pixels, colours);
}

std::string check_decodes_to(const std::vector<std::uint8_t>& file, const canvas& picture) {
    // The stream reads straight from the vector's memory, so file must stay unchanged until
    // loading is done. The 1 in the next call makes SDL close the stream, even on failure.
    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
    if (loaded == nullptr) {
        return std::string("SDL cannot load it: ") + SDL_GetError();
    }
    // This format gives one 32-bit value per pixel, whatever the loaded surface's own layout and
    // palette are.
    SDL_Surface* direct = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (direct == nullptr) {
        return "SDL cannot convert it";
    }
    std::string problem;
    if (direct->w != picture.width || direct->h != picture.height) {
        problem = "wrong size";
    }
    // The problem text also ends the loop: a wrong size skips it entirely, which keeps reads
    // inside the surface, and the first differing pixel stops it after the inner break.
    for (int y = 0; problem.empty() && y < picture.height; ++y) {
        // The pitch counts bytes and may include padding, so the row offset is added before the
        // cast.
        const auto* line = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(direct->pixels) + y * direct->pitch);
        for (int x = 0; x < picture.width; ++x) {
            const rgb want = palette[picture.at(x, y)].colour;
            // The top byte of this format carries no colour and is masked off.
            const std::uint32_t got = line[x] & 0xFFFFFFU;
            const std::uint32_t expected = (static_cast<std::uint32_t>(want.r) << 16) |
                                           (static_cast<std::uint32_t>(want.g) << 8) | want.b;
            if (got != expected) {
                problem = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
                break;
            }
        }
    }
    SDL_FreeSurface(direct);
    return problem;
}

} // namespace kelmo::skingen
