#include "platform/software/scaler.h"

#include <algorithm>
#include <cstring>

namespace kelmo {

namespace {

// The shares of the page pixels under each window pixel. Window pixel i spans page positions
// i * S / D to (i + 1) * S / D; every position is counted in D-ths of a page pixel so that the
// sums stay whole, and each boundary is rounded once, so the shares of a window pixel always add
// up to 256.
scale_axis prepare_axis(int page_length, int window_length) {
    scale_axis axis;
    axis.page_length = page_length;
    axis.window_length = window_length;
    const std::int64_t S = page_length;
    const std::int64_t D = window_length;
    axis.first.reserve(std::size_t(window_length));
    axis.count.reserve(std::size_t(window_length));
    axis.weight_at.reserve(std::size_t(window_length));
    for (std::int64_t i = 0; i < D; ++i) {
        const std::int64_t start = i * S;
        const std::int64_t end = start + S;
        const auto share_until = [&](std::int64_t at) { return ((at - start) * 256 + S / 2) / S; };
        std::int64_t first = start / D;
        std::int64_t last = (end - 1) / D;
        // A sliver of a page pixel that rounds to nothing is left out.
        while (first < last && share_until(std::min(end, (first + 1) * D)) == 0) {
            ++first;
        }
        while (last > first && share_until(std::max(start, last * D)) == 256) {
            --last;
        }
        axis.first.push_back(static_cast<std::int32_t>(first));
        axis.count.push_back(static_cast<std::uint16_t>(last - first + 1));
        axis.weight_at.push_back(static_cast<std::uint32_t>(axis.weights.size()));
        for (std::int64_t j = first; j <= last; ++j) {
            const std::int64_t from = j == first ? 0 : share_until(j * D);
            const std::int64_t to = j == last ? 256 : share_until((j + 1) * D);
            axis.weights.push_back(static_cast<std::uint16_t>(to - from));
        }
        axis.most_taps = std::max(axis.most_taps, std::size_t(last - first + 1));
    }
    if (axis.most_taps <= 2) {
        for (std::size_t i = 0; i < axis.first.size(); ++i) {
            const bool two = axis.count[i] == 2;
            axis.second.push_back(axis.first[i] + (two ? 1 : 0));
            axis.second_share.push_back(
                two ? static_cast<std::uint8_t>(axis.weights[axis.weight_at[i] + 1]) : 0);
        }
    }
    return axis;
}

// Mixing is done byte by byte, (a * (256 - share) + b * share + 128) / 256, in blocks of a fixed
// size with nothing aliased, so that the compiler makes vector code of it; a channel's byte
// never carries into the next, and the unused top byte stays 0.
constexpr std::size_t mix_block = 32;

std::uint8_t mix_byte(std::uint8_t a, std::uint8_t b, std::uint8_t share) {
    return static_cast<std::uint8_t>(
        static_cast<std::uint16_t>(a * (256 - share) + b * share + 128) >> 8);
}

void mix_rows(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
              std::uint8_t share, std::uint8_t* __restrict out, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + mix_block <= bytes; i += mix_block) {
        for (std::size_t j = 0; j < mix_block; ++j) {
            out[i + j] = mix_byte(a[i + j], b[i + j], share);
        }
    }
    for (; i < bytes; ++i) {
        out[i] = mix_byte(a[i], b[i], share);
    }
}

void mix_each(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
              const std::uint8_t* __restrict shares, std::uint8_t* __restrict out,
              std::size_t bytes) {
    std::size_t i = 0;
    for (; i + mix_block <= bytes; i += mix_block) {
        for (std::size_t j = 0; j < mix_block; ++j) {
            out[i + j] = mix_byte(a[i + j], b[i + j], shares[i + j]);
        }
    }
    for (; i < bytes; ++i) {
        out[i] = mix_byte(a[i], b[i], shares[i]);
    }
}

std::uint8_t* bytes_of(std::uint32_t* pixels) {
    return reinterpret_cast<std::uint8_t*>(pixels);
}

const std::uint8_t* bytes_of(const std::uint32_t* pixels) {
    return reinterpret_cast<const std::uint8_t*>(pixels);
}

// The three channels of a pixel in 16-bit lanes, so one multiplication weighs all three: a lane
// never exceeds 255 * 256 + 128, so none carries into the next.
constexpr std::uint64_t spread(std::uint32_t pixel) {
    return (std::uint64_t{pixel} & 0xFF) | ((std::uint64_t{pixel} & 0xFF00) << 8) |
           ((std::uint64_t{pixel} & 0xFF0000) << 16);
}

// Rounds the weighted lanes (shares of 256) back to a pixel.
constexpr std::uint32_t gather_shares(std::uint64_t lanes) {
    constexpr std::uint64_t half = 0x0080'0080'0080ull;
    constexpr std::uint64_t low_bytes = 0x00FF'00FF'00FFull;
    const std::uint64_t v = ((lanes + half) >> 8) & low_bytes;
    return static_cast<std::uint32_t>((v & 0xFF) | ((v >> 8) & 0xFF00) | ((v >> 16) & 0xFF0000));
}

std::uint32_t weigh(const std::uint32_t* pixels, std::ptrdiff_t step, const std::uint16_t* shares,
                    std::size_t count) {
    std::uint64_t lanes = 0;
    for (std::size_t k = 0; k < count; ++k) {
        lanes += spread(pixels[std::ptrdiff_t(k) * step]) * shares[k];
    }
    return gather_shares(lanes);
}

// Window pixels [from, to) of an axis that depend on page pixels [begin, end): pixel i spans
// page positions i * S / D up to (i + 1) * S / D.
void window_span(const scale_axis& axis, std::int32_t begin, std::int32_t end, int& from, int& to) {
    begin = std::max(begin, 0);
    end = std::min(end, axis.page_length);
    if (begin >= end || axis.window_length == 0) {
        from = to = 0;
        return;
    }
    const std::int64_t S = axis.page_length;
    const std::int64_t D = axis.window_length;
    from = static_cast<int>(std::int64_t{begin} * D / S);
    to = static_cast<int>(std::min<std::int64_t>(D, (std::int64_t{end} * D + S - 1) / S));
}

// A box-relative window rectangle at a whole factor: each page pixel repeated k times across,
// each row repeated k times down.
void scale_whole(const prepared_scale& scale, const std::uint32_t* page, const pixel_rect& area,
                 std::uint32_t* target, std::ptrdiff_t pitch) {
    const int k = scale.whole_factor;
    const std::size_t width = std::size_t(area.right - area.left);
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint32_t* out = target + std::ptrdiff_t(y) * pitch + area.left;
        if (y > area.top && y / k == (y - 1) / k) {
            std::memcpy(out, out - pitch, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* row = page + std::ptrdiff_t(y / k) * screen_width;
        if (k == 1) {
            std::memcpy(out, row + area.left, width * sizeof(std::uint32_t));
            continue;
        }
        for (int x = area.left; x < area.right; ++x) {
            *out++ = row[x / k];
        }
    }
}

// One page row scaled across, for the window columns of the area.
void scale_across(const prepared_scale& scale, const std::uint32_t* page_row,
                  const pixel_rect& area, std::uint32_t* out) {
    const scale_axis& columns = scale.columns;
    for (int x = area.left; x < area.right; ++x) {
        const auto at = std::size_t(x);
        const std::uint32_t* under = page_row + columns.first[at];
        out[x] = columns.count[at] == 1
                     ? *under
                     : weigh(under, 1, columns.weights.data() + columns.weight_at[at],
                             columns.count[at]);
    }
}

bool two_by_two(const prepared_scale& scale) {
    return scale.columns.most_taps <= 2 && scale.rows.most_taps <= 2;
}

// One page row scaled across when each window column lies over at most two page columns.
void mix_across(prepared_scale& scale, const std::uint32_t* page_row, const pixel_rect& area,
                std::uint32_t* out) {
    const scale_axis& columns = scale.columns;
    std::uint32_t* first = scale.first_pixels.data();
    std::uint32_t* second = scale.second_pixels.data();
    for (int x = area.left; x < area.right; ++x) {
        first[x] = page_row[columns.first[std::size_t(x)]];
        second[x] = page_row[columns.second[std::size_t(x)]];
    }
    const std::size_t bytes = std::size_t(area.right - area.left) * sizeof(std::uint32_t);
    mix_each(bytes_of(first + area.left), bytes_of(second + area.left),
             scale.column_byte_shares.data() + std::size_t(area.left) * 4,
             bytes_of(out + area.left), bytes);
}

// A box-relative window rectangle when no window pixel lies over more than two page pixels
// either way: each page row it needs is scaled across once, the two last ones kept, and each
// window row is the mix of two of them.
void scale_two_by_two(prepared_scale& scale, const std::uint32_t* page, const pixel_rect& area,
                      std::uint32_t* target, std::ptrdiff_t pitch) {
    const scale_axis& rows = scale.rows;
    const std::size_t stride = std::size_t(scale.box.width);
    std::fill(scale.across_row.begin(), scale.across_row.end(), -1);
    const auto across = [&](std::int32_t page_row) {
        const std::size_t slot = std::size_t(page_row) % 2;
        std::uint32_t* row = scale.across.data() + slot * stride;
        if (scale.across_row[slot] != page_row) {
            mix_across(scale, page + std::ptrdiff_t(page_row) * screen_width, area, row);
            scale.across_row[slot] = page_row;
        }
        return row;
    };
    const std::size_t bytes = std::size_t(area.right - area.left) * sizeof(std::uint32_t);
    for (int y = area.top; y < area.bottom; ++y) {
        const auto at = std::size_t(y);
        std::uint32_t* out = target + std::ptrdiff_t(y) * pitch + area.left;
        const std::uint32_t* first = across(rows.first[at]) + area.left;
        const std::uint8_t share = rows.second_share[at];
        if (share == 0) {
            std::memcpy(out, first, bytes);
            continue;
        }
        const std::uint32_t* second = across(rows.second[at]) + area.left;
        mix_rows(bytes_of(first), bytes_of(second), share, bytes_of(out), bytes);
    }
}

// A box-relative window rectangle between whole factors: the page rows it needs are scaled
// across once each and kept in a small ring while the window rows that weigh them are made.
void scale_weighted(prepared_scale& scale, const std::uint32_t* page, const pixel_rect& area,
                    std::uint32_t* target, std::ptrdiff_t pitch) {
    const scale_axis& rows = scale.rows;
    const std::size_t ring = rows.most_taps;
    const std::size_t stride = std::size_t(scale.box.width);
    std::fill(scale.across_row.begin(), scale.across_row.end(), -1);
    std::vector<const std::uint32_t*>& under = scale.under;
    for (int y = area.top; y < area.bottom; ++y) {
        const auto at = std::size_t(y);
        const std::size_t count = rows.count[at];
        for (std::size_t k = 0; k < count; ++k) {
            const std::int32_t page_row = rows.first[at] + static_cast<std::int32_t>(k);
            const std::size_t slot = std::size_t(page_row) % ring;
            std::uint32_t* across = scale.across.data() + slot * stride;
            if (scale.across_row[slot] != page_row) {
                scale_across(scale, page + std::ptrdiff_t(page_row) * screen_width, area, across);
                scale.across_row[slot] = page_row;
            }
            under[k] = across;
        }
        std::uint32_t* out = target + std::ptrdiff_t(y) * pitch;
        if (count == 1) {
            std::memcpy(out + area.left, under[0] + area.left,
                        std::size_t(area.right - area.left) * sizeof(std::uint32_t));
            continue;
        }
        const std::uint16_t* shares = rows.weights.data() + rows.weight_at[at];
        for (int x = area.left; x < area.right; ++x) {
            std::uint64_t lanes = 0;
            for (std::size_t k = 0; k < count; ++k) {
                lanes += spread(under[k][x]) * shares[k];
            }
            out[x] = gather_shares(lanes);
        }
    }
}

pixel_rect box_relative_area(const prepared_scale& scale, const pixel_rect& r) {
    pixel_rect area;
    window_span(scale.columns, r.left, r.right, area.left, area.right);
    window_span(scale.rows, r.top, r.bottom, area.top, area.bottom);
    return area;
}

void fill(std::uint32_t* target, std::ptrdiff_t pitch, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = target + std::ptrdiff_t(y) * pitch;
        std::fill(row + left, row + right, 0u);
    }
}

} // namespace

prepared_scale prepare_scale(int window_width, int window_height) {
    prepared_scale scale;
    if (window_width <= 0 || window_height <= 0) {
        scale.box = {0, 0, 0, 0, 1, 1};
        return scale;
    }
    scale.window_width = window_width;
    scale.window_height = window_height;
    scale.box = fit_picture(window_width, window_height);
    const int k = scale.box.width / screen_width;
    if (k >= 1 && scale.box.width == k * screen_width && scale.box.height == k * screen_height) {
        scale.whole_factor = k;
    }
    scale.columns = prepare_axis(screen_width, scale.box.width);
    scale.rows = prepare_axis(screen_height, scale.box.height);
    if (scale.whole_factor == 0) {
        const std::size_t ring = std::max<std::size_t>(scale.rows.most_taps, 2);
        scale.across.assign(ring * std::size_t(scale.box.width), 0);
        scale.across_row.assign(ring, -1);
        scale.under.assign(ring, nullptr);
    }
    if (scale.whole_factor == 0 && two_by_two(scale)) {
        for (const std::uint8_t share : scale.columns.second_share) {
            scale.column_byte_shares.insert(scale.column_byte_shares.end(), 4, share);
        }
        scale.first_pixels.assign(std::size_t(scale.box.width), 0);
        scale.second_pixels.assign(std::size_t(scale.box.width), 0);
    }
    scale.written.reserve(64);
    return scale;
}

pixel_rect window_area(const prepared_scale& scale, const pixel_rect& r) {
    const pixel_rect area = box_relative_area(scale, r);
    if (area.left >= area.right || area.top >= area.bottom) {
        return {};
    }
    return {area.left + scale.box.x, area.top + scale.box.y, area.right + scale.box.x,
            area.bottom + scale.box.y};
}

std::span<const pixel_rect> scale_rects(prepared_scale& scale, const std::uint32_t* page,
                                        std::span<const pixel_rect> damage, std::uint32_t* target,
                                        std::ptrdiff_t pitch) {
    scale.written.clear();
    std::uint32_t* box_origin = target + std::ptrdiff_t(scale.box.y) * pitch + scale.box.x;
    for (const pixel_rect& r : damage) {
        const pixel_rect area = box_relative_area(scale, r);
        if (area.left >= area.right || area.top >= area.bottom) {
            continue;
        }
        if (scale.whole_factor != 0) {
            scale_whole(scale, page, area, box_origin, pitch);
        } else if (two_by_two(scale)) {
            scale_two_by_two(scale, page, area, box_origin, pitch);
        } else {
            scale_weighted(scale, page, area, box_origin, pitch);
        }
        scale.written.push_back({area.left + scale.box.x, area.top + scale.box.y,
                                 area.right + scale.box.x, area.bottom + scale.box.y});
    }
    return scale.written;
}

void paint_bars(const prepared_scale& scale, std::uint32_t* target, std::ptrdiff_t pitch) {
    const letterbox& box = scale.box;
    const int box_right = box.x + box.width;
    const int box_bottom = box.y + box.height;
    fill(target, pitch, 0, 0, scale.window_width, box.y);
    fill(target, pitch, 0, box_bottom, scale.window_width, scale.window_height);
    fill(target, pitch, 0, box.y, box.x, box_bottom);
    fill(target, pitch, box_right, box.y, scale.window_width, box_bottom);
}

std::span<const pixel_rect> damage_to_send(std::span<const pixel_rect> damage, bool whole) {
    static constexpr pixel_rect whole_page[] = {{0, 0, screen_width, screen_height}};
    return whole ? std::span<const pixel_rect>(whole_page) : damage;
}

std::span<const pixel_rect> scale_page(prepared_scale& scale, const std::uint32_t* page,
                                       std::span<const pixel_rect> damage, bool whole,
                                       std::uint32_t* target, std::ptrdiff_t pitch) {
    if (whole) {
        paint_bars(scale, target, pitch);
    }
    return scale_rects(scale, page, damage_to_send(damage, whole), target, pitch);
}

} // namespace kelmo
