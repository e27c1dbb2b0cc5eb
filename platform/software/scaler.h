// The page scaled into a window of any size, for faces without a GPU: letterboxed, sharp at
// whole factors (every page pixel becomes k x k window pixels) and area-weighted in between
// (each window pixel is the average of the page pixels under it, weighted by how much of it each
// covers), so pixel art keeps hard edges with at most one blended pixel across each. Only the
// window pixels that a changed page rectangle reaches are worked out again.
#pragma once

#include "platform/software/letterbox.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelmo {

// One axis: for each window pixel of the box, the page pixels under it and their shares in
// 256ths, which add up to 256.
struct scale_axis {
    int page_length = 0;
    int window_length = 0;
    std::vector<std::int32_t> first;      // first page pixel under the window pixel
    std::vector<std::uint16_t> count;     // how many page pixels lie under it
    std::vector<std::uint32_t> weight_at; // where its shares begin in weights
    std::vector<std::uint16_t> weights;
    std::size_t most_taps = 1; // the largest count
    // When no window pixel lies over more than two page pixels (the window is at least as large
    // as the page): the second page pixel and its share, 0 when the first covers it all (a share
    // of 256 never happens, as a sliver that rounds to nothing is left out).
    std::vector<std::int32_t> second;
    std::vector<std::uint8_t> second_share;
};

// Everything that depends only on the window's size, worked out once per size.
struct prepared_scale {
    int window_width = 0;
    int window_height = 0;
    letterbox box;
    int whole_factor = 0; // k when each page pixel becomes k x k window pixels, else 0
    scale_axis columns;
    scale_axis rows;
    // Page rows scaled across, kept while the window rows that need them are made.
    std::vector<std::uint32_t> across;
    std::vector<std::int32_t> across_row;    // which page row each of them holds, -1 none
    std::vector<const std::uint32_t*> under; // the rows one window row weighs
    // For two page pixels per window pixel: each column's share repeated for its four bytes, and
    // room for the two page pixels of every column of a row.
    std::vector<std::uint8_t> column_byte_shares;
    std::vector<std::uint32_t> first_pixels;
    std::vector<std::uint32_t> second_pixels;
    std::vector<pixel_rect> written; // window rectangles of the last scale_rects
};

prepared_scale prepare_scale(int window_width, int window_height);

// The window pixels whose colour depends on any page pixel of r.
pixel_rect window_area(const prepared_scale& scale, const pixel_rect& r);

// Writes the window pixels (0x00RRGGBB, pitch counted in pixels) that the damaged page
// rectangles reach, and returns them as window rectangles (valid until the next call). The same
// window pixel comes out the same whichever rectangles it is made for.
std::span<const pixel_rect> scale_rects(prepared_scale& scale, const std::uint32_t* page,
                                        std::span<const pixel_rect> damage, std::uint32_t* target,
                                        std::ptrdiff_t pitch);

// Paints black the window pixels outside the box.
void paint_bars(const prepared_scale& scale, std::uint32_t* target, std::ptrdiff_t pitch);

// What a present sends: the whole page when the window lost what it showed (first frame, new
// size, focus back), else the rectangles that changed; none when the window still shows it.
std::span<const pixel_rect> damage_to_send(std::span<const pixel_rect> damage, bool whole);

// One present into the window's pixels: when `whole`, the black bars and the whole picture,
// else what changed. Returns the window rectangles written, as scale_rects does.
std::span<const pixel_rect> scale_page(prepared_scale& scale, const std::uint32_t* page,
                                       std::span<const pixel_rect> damage, bool whole,
                                       std::uint32_t* target, std::ptrdiff_t pitch);

} // namespace kelmo
