/*
 * Builds small bitmap files in memory, passes them to decode_bmp and compares what comes back with
 * pictures written out by hand. One table of layouts must decode to exact pixels, and another of
 * finished byte strings must give nothing. Both tables are run as parameterised tests, so a
 * failure names its case. The last test also measures memory: the operator new defined here notes
 * the largest request while a flag is set, and the test sets that flag just around the call to the
 * decoder.
 */
#include "platform/software/bmp.h"
#include "tests/fuzz/bmp_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// Records the largest single allocation while a test watches, so that refusing a huge
// declared picture can be shown to happen before its pixels are allocated.
namespace {
// Off except around the measured call, so allocations by GoogleTest and the other tests leave the
// record alone.
std::atomic<bool> watching_allocations{false};
// Holds a maximum, not a total. It never falls by itself, so a test must set it to zero before
// watching.
std::atomic<std::size_t> largest_allocation{0};
} // namespace

// Replaces the global form for the whole test program, so allocations made inside the decoder pass
// through here too. It must not allocate with new itself, or it would call itself without end.
void* operator new(std::size_t size) {
    if (watching_allocations.load(std::memory_order_relaxed)) {
        std::size_t seen = largest_allocation.load(std::memory_order_relaxed);
        // A failed exchange loads the current record into seen, and the size is compared again.
        // With size 500 and seen 100, if another thread stores 800 first, the exchange fails, seen
        // becomes 800 and the loop ends without lowering the record.
        while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc may answer a request for zero bytes with null, which would look like exhausted memory
    // here. Asking for one byte avoids that.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    // This form may not return null: callers use the result without testing it.
    throw std::bad_alloc();
}
// Kept out of line: inlined into callers, GCC would see a pointer from new reach free.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form needs its own replacement so that it also ends in free, matching the malloc
// above. The size is not needed for that.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// std::stable_sort's temporary buffer (GoogleTest sorts each suite's cases with it) takes the
// nothrow forms: left to the sanitizer's own, they would hand out memory that the delete above
// gives to free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Going through the throwing form keeps these requests in the record as well. The exception
    // has to be caught here, since leaving a noexcept function would end the program.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// Called when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace kelmo {
namespace {

using bmp_files::bmp_bytes;
using bmp_files::bmp_layout;
using bmp_files::padded_rows;
using bytes = std::vector<std::uint8_t>;

// Values for the compression field of the picture header, shared by both tables.
constexpr std::uint32_t rle8 = 1;
constexpr std::uint32_t rle4 = 2;
constexpr std::uint32_t bitfields = 3;

// Colours are 0xRRGGBB. The three bytes of a, and those of b, all differ, so swapped channels
// would show in the comparison.
constexpr std::uint32_t a = 0x112233;
constexpr std::uint32_t b = 0xaabbcc;
constexpr std::uint32_t c = 0xff0000;
constexpr std::uint32_t d = 0x00ff00;

std::optional<decoded_picture> decode(const bytes& file) {
    return decode_bmp(file);
}

// The layout describes the file to build; width, height and pixels are what the decoder must make
// of it.
struct accepted_case {
    std::string name;
    // Rows in the layout stand in file order, bottom row first, the reverse of the expected
    // pixels. In one_bit the first row 0x80 has the bits 1, 0 and gives b, a at the bottom; 0x40
    // gives a, b at the top, so a, b, b, a is expected.
    bmp_layout layout;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // top row first
};

// Just the last entry differs, so the pixel byte 0xf0, whose high half is index 15, gives d only
// if the palette is read to its sixteenth entry.
std::vector<std::uint32_t> sixteen_colours() {
    std::vector<std::uint32_t> palette(16, a);
    palette[15] = d;
    return palette;
}

std::vector<accepted_case> accepted_cases() {
    // Two of the cases traced: the run-length stream 3 1 fills the bottom row with b, 0 0 ends it,
    // and 0 3 2 0 1 0 copies c, a, b into the top row, its last 0 being padding to an even length.
    // In the delta case 0 2 1 1 moves one right and one up, so 1 2 puts c in the middle and
    // skipped pixels stay at colour zero. Narrow channels must widen to the full range: the 5-bit
    // value 16 becomes 0x84 and the 6-bit value 32 becomes 0x82, not 0x80.
    return {
        {"one_bit",
         {.width = 2,
          .height = 2,
          .bits = 1,
          .palette = {a, b},
          .pixels = padded_rows({{0x80}, {0x40}})},
         2,
         2,
         {a, b, b, a}},
        {"one_bit_core_header",
         {.header_size = 12,
          .width = 3,
          .height = 1,
          .bits = 1,
          .palette = {a, b},
          .pixels = padded_rows({{0xa0}})},
         3,
         1,
         {b, a, b}},
        {"four_bits",
         {.width = 3,
          .height = 2,
          .bits = 4,
          .colours_used = 3,
          .palette = {a, b, c},
          .pixels = padded_rows({{0x21, 0x00}, {0x01, 0x20}})},
         3,
         2,
         {a, b, c, c, b, a}},
        {"four_bits_colour_count_over_sixteen_is_capped",
         {.width = 1,
          .height = 1,
          .bits = 4,
          .colours_used = 300,
          .palette = sixteen_colours(),
          .pixels = padded_rows({{0xf0}})},
         1,
         1,
         {d}},
        {"eight_bits",
         {.width = 2,
          .height = 2,
          .bits = 8,
          .colours_used = 4,
          .palette = {a, b, c, d},
          .pixels = padded_rows({{3, 2}, {0, 1}})},
         2,
         2,
         {a, b, d, c}},
        {"eight_bits_rle_runs_and_literals",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .compression = rle8,
          .colours_used = 3,
          .palette = {a, b, c},
          .pixels = {3, 1, 0, 0, 0, 3, 2, 0, 1, 0, 0, 1}},
         3,
         2,
         {c, a, b, b, b, b}},
        {"eight_bits_rle_delta_leaves_colour_zero",
         {.width = 3,
          .height = 3,
          .bits = 8,
          .compression = rle8,
          .colours_used = 3,
          .palette = {a, b, c},
          .pixels = {0, 2, 1, 1, 1, 2, 0, 1}},
         3,
         3,
         {a, a, a, a, c, a, a, a, a}},
        {"eight_bits_rle_closing_every_row",
         {.width = 1,
          .height = 2,
          .bits = 8,
          .compression = rle8,
          .colours_used = 2,
          .palette = {a, b},
          .pixels = {1, 1, 0, 0, 1, 0, 0, 0, 0, 1}},
         1,
         2,
         {a, b}},
        {"sixteen_bits_555",
         {.width = 4,
          .height = 1,
          .bits = 16,
          .pixels = padded_rows({{0x00, 0x7c, 0xe0, 0x03, 0x1f, 0x00, 0x10, 0x42}})},
         4,
         1,
         {0xff0000, 0x00ff00, 0x0000ff, 0x848484}},
        {"sixteen_bits_565_masks",
         {.width = 3,
          .height = 1,
          .bits = 16,
          .compression = bitfields,
          .masks = {0xf800, 0x07e0, 0x001f},
          .pixels = padded_rows({{0x00, 0xf8, 0xe0, 0x07, 0x00, 0x04}})},
         3,
         1,
         {0xff0000, 0x00ff00, 0x008200}},
        {"twenty_four_bits",
         {.width = 2,
          .height = 2,
          .bits = 24,
          .pixels = padded_rows({{1, 2, 3, 4, 5, 6}, {10, 11, 12, 13, 14, 15}})},
         2,
         2,
         {0x0c0b0a, 0x0f0e0d, 0x030201, 0x060504}},
        {"thirty_two_bits_ignores_alpha",
         {.width = 2, .height = 1, .bits = 32, .pixels = {1, 2, 3, 0xff, 4, 5, 6, 0}},
         2,
         1,
         {0x030201, 0x060504}},
        {"thirty_two_bits_masks_in_rgba_order",
         {.width = 1,
          .height = 1,
          .bits = 32,
          .compression = bitfields,
          .masks = {0x000000ff, 0x0000ff00, 0x00ff0000},
          .pixels = {0x11, 0x22, 0x33, 0x44}},
         1,
         1,
         {0x112233}},
        {"thirty_two_bits_masks_inside_v5_header",
         {.header_size = 124,
          .width = 1,
          .height = 1,
          .bits = 32,
          .compression = bitfields,
          .masks = {0xff000000, 0x00ff0000, 0x0000ff00},
          .pixels = {0, 0x33, 0x22, 0x11}},
         1,
         1,
         {0x112233}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the raw bytes of the structure.
void PrintTo(const accepted_case& test, std::ostream* out) {
    *out << test.name;
}

class accepted : public ::testing::TestWithParam<accepted_case> {};

TEST_P(accepted, decodes_to_expected_pixels) {
    const accepted_case& test = GetParam();
    const auto picture = decode(bmp_bytes(test.layout));
    // Stops the test here when nothing was decoded, since the lines below look inside the
    // optional.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, test.width);
    EXPECT_EQ(picture->height, test.height);
    EXPECT_EQ(picture->pixels, test.pixels);
}

// The case name becomes part of the test name, so it must be unique within its table and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(bmp, accepted, ::testing::ValuesIn(accepted_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// A valid picture that many refused cases start from, changing what they are about. Its two-byte
// rows are padded to four, so the file takes 14 + 40 bytes of headers, 8 of palette and 8 of
// pixels.
bmp_layout eight_bit_two_by_two() {
    return {.width = 2,
            .height = 2,
            .bits = 8,
            .colours_used = 2,
            .palette = {a, b},
            .pixels = padded_rows({{0, 1}, {1, 0}})};
}

// Takes the raw run-length stream, so that a case can break off or overrun at an exact byte. Valid
// indices are 0 and 1, and rows are three pixels wide.
bmp_layout rle_three_by_two(std::vector<std::uint8_t> data) {
    return {.width = 3,
            .height = 2,
            .bits = 8,
            .compression = rle8,
            .colours_used = 2,
            .palette = {a, b},
            .pixels = std::move(data)};
}

// Takes the file by value, so the caller's copy stays whole and can serve the next case. Offsets
// count from the start of the file: 10 holds the pixel offset, 14 the header size.
bytes with_u32(bytes file, std::size_t at, std::uint32_t value) {
    bmp_files::put_u32(file, at, value);
    return file;
}

// The position must lie inside the file, as the index is not checked.
bytes with_byte(bytes file, std::size_t at, std::uint8_t value) {
    file[at] = value;
    return file;
}

// Also lengthens: a size above the present one appends zero bytes, which the palette overlap case
// uses.
bytes cut(bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// The single pixel is zero and fully present, which leaves the masks as the reason for a refusal.
bmp_layout thirty_two_with_masks(std::uint32_t r, std::uint32_t g, std::uint32_t bl) {
    return {.width = 1,
            .height = 1,
            .bits = 32,
            .compression = bitfields,
            .masks = {r, g, bl},
            .pixels = {0, 0, 0, 0}};
}

// A picture header claiming width x height, followed by as many bytes as the file should have.
bytes declared_size_in_small_file(std::int32_t width, std::int32_t height, std::size_t file_size) {
    // Starts from a sound 24-bit picture, whose pixels begin at 54 as it has no palette, then
    // overwrites width at 18 and height at 22. Negative values keep their bit pattern through the
    // cast.
    bytes file = bmp_bytes({.width = 1, .height = 1, .bits = 24, .pixels = {0, 0, 0, 0}});
    bmp_files::put_u32(file, 18, static_cast<std::uint32_t>(width));
    bmp_files::put_u32(file, 22, static_cast<std::uint32_t>(height));
    // Shortens the file or fills it up with zeros, after the header has been changed.
    file.resize(file_size);
    return file;
}

// Holds finished bytes where accepted_case holds a layout, because cuts and overwritten fields are
// applied after the file is built.
struct refused_case {
    std::string name;
    bytes file;
};

std::vector<refused_case> refused_cases() {
    const bytes good = bmp_bytes(eight_bit_two_by_two());
    // Its headers take 14 + 12 = 26 bytes, so the cut to 20 below falls inside the second one.
    const bytes core = bmp_bytes({.header_size = 12,
                                  .width = 2,
                                  .height = 1,
                                  .bits = 1,
                                  .palette = {a, b},
                                  .pixels = {0x40, 0, 0, 0}});
    // The colours 0 and 1 are picked for their bytes: stored as 1, 0, 0, 0, the second entry also
    // reads as valid palette indices.
    const bytes small_palette = bmp_bytes({.width = 2,
                                           .height = 2,
                                           .bits = 8,
                                           .colours_used = 2,
                                           .palette = {0, 1},
                                           .pixels = bytes(8, 0)});
    bmp_layout top_down = eight_bit_two_by_two();
    // A negative height means the rows are stored from the top down, an order this decoder
    // refuses.
    top_down.height = -2;
    bmp_layout no_size = eight_bit_two_by_two();
    no_size.width = 0;
    no_size.height = 0;
    // With no pixels left, the data agrees with the declared size of zero, and the size itself is
    // what must be refused.
    no_size.pixels.clear();
    bmp_layout no_width = eight_bit_two_by_two();
    no_width.width = 0;
    bmp_layout index_past_palette = eight_bit_two_by_two();
    // The palette has two entries, so 2 is the first index beyond it.
    index_past_palette.pixels = padded_rows({{0, 2}, {1, 0}});
    // The stream is well formed for this compression: a run of two pixels with indices 0 and 1,
    // then the end mark. The refusal is thus about the kind of compression, not damaged data.
    bmp_layout rle4_picture = {.width = 2,
                               .height = 1,
                               .bits = 4,
                               .compression = rle4,
                               .colours_used = 2,
                               .palette = {a, b},
                               .pixels = {2, 0x01, 0, 1}};
    bmp_layout two_planes = eight_bit_two_by_two();
    two_planes.planes = 2;
    bmp_layout two_bits = {.width = 2,
                           .height = 1,
                           .bits = 2,
                           .colours_used = 2,
                           .palette = {a, b},
                           .pixels = {0, 0, 0, 0}};
    bmp_layout rle_on_24 = {
        .width = 1, .height = 1, .bits = 24, .compression = rle8, .pixels = {0, 1}};
    // These masks would suit three separate channels, so the pixel depth is what rules them out.
    bmp_layout masks_on_24 = {.width = 1,
                              .height = 1,
                              .bits = 24,
                              .compression = bitfields,
                              .masks = {0xff0000, 0xff00, 0xff},
                              .pixels = {0, 0, 0, 0}};
    bmp_layout masks_on_8 = eight_bit_two_by_two();
    masks_on_8.compression = bitfields;
    // The red mask starts at bit 16, just above the highest bit of a 16-bit pixel.
    bmp_layout wide_16_mask = {.width = 1,
                               .height = 1,
                               .bits = 16,
                               .compression = bitfields,
                               .masks = {0x1f0000, 0x07e0, 0x001f},
                               .pixels = {0, 0, 0, 0}};
    bmp_layout core_16 = {
        .header_size = 12, .width = 1, .height = 1, .bits = 16, .pixels = {0, 0, 0, 0}};

    // Several cases sit one step past a limit. In a picture three wide and two high, the run 4 1
    // is one pixel too long, and 0 2 0 2 moves from row 0 to row 2, which does not exist. The cut
    // to 54 + 7 loses just the last padding byte of two four-byte rows. The overlapping masks
    // share bit 16. Cutting the masks off at 60 leaves 6 of their 12 bytes. The picture over the
    // side limit carries enough pixel bytes that its width alone is at fault.
    return {
        {"empty_file", {}},
        {"bad_magic", with_byte(good, 1, 'N')},
        {"truncated_file_header", cut(good, 12)},
        {"truncated_info_header", cut(good, 30)},
        {"truncated_core_header", cut(core, 20)},
        {"unknown_header_size", with_u32(good, 14, 64)},
        {"top_down", bmp_bytes(top_down)},
        {"zero_by_zero", bmp_bytes(no_size)},
        {"zero_width", bmp_bytes(no_width)},
        {"side_over_the_limit", bmp_bytes({.width = max_picture_side + 1,
                                           .height = 1,
                                           .bits = 8,
                                           .colours_used = 1,
                                           .palette = {a},
                                           .pixels = bytes(max_picture_side + 4, 0)})},
        {"two_planes", bmp_bytes(two_planes)},
        {"two_bits_per_pixel", bmp_bytes(two_bits)},
        {"truncated_palette_in_file", cut(good, 14 + 40 + 6)},
        // Read from the given offset, the last palette entry would make valid pixels; only
        // the overlap tells that the file is wrong.
        {"palette_overlaps_pixel_data",
         with_u32(cut(small_palette, small_palette.size() + 4), 10, 14 + 40 + 4)},
        {"pixel_offset_inside_header", with_u32(good, 10, 20)},
        {"pixel_offset_past_end", with_u32(good, 10, static_cast<std::uint32_t>(good.size() + 1))},
        {"truncated_pixels", cut(good, good.size() - 1)},
        {"truncated_row_padding_of_24_bits",
         cut(bmp_bytes({.width = 1,
                        .height = 2,
                        .bits = 24,
                        .pixels = padded_rows({{1, 2, 3}, {4, 5, 6}})}),
             54 + 7)},
        {"palette_index_past_palette", bmp_bytes(index_past_palette)},
        {"rle4", bmp_bytes(rle4_picture)},
        {"rle_on_24_bits", bmp_bytes(rle_on_24)},
        {"rle_run_past_row_end", bmp_bytes(rle_three_by_two({4, 1, 0, 1}))},
        {"rle_literal_past_row_end", bmp_bytes(rle_three_by_two({0, 4, 1, 1, 1, 1, 0, 1}))},
        {"rle_delta_past_top", bmp_bytes(rle_three_by_two({0, 2, 0, 2, 0, 1}))},
        {"rle_delta_past_right_edge", bmp_bytes(rle_three_by_two({0, 2, 4, 0, 0, 1}))},
        {"rle_run_after_last_row", bmp_bytes(rle_three_by_two({0, 0, 0, 0, 1, 1, 0, 1}))},
        {"rle_without_end_mark", bmp_bytes(rle_three_by_two({3, 1, 0, 0, 3, 0}))},
        {"rle_literal_cut_short", bmp_bytes(rle_three_by_two({0, 3, 1, 1}))},
        {"rle_delta_cut_short", bmp_bytes(rle_three_by_two({0, 2, 1}))},
        {"rle_index_past_palette", bmp_bytes(rle_three_by_two({1, 5, 0, 1}))},
        {"masks_on_24_bits", bmp_bytes(masks_on_24)},
        {"masks_on_8_bits", bmp_bytes(masks_on_8)},
        {"zero_mask", bmp_bytes(thirty_two_with_masks(0xff0000, 0, 0xff))},
        {"overlapping_masks", bmp_bytes(thirty_two_with_masks(0xff0000, 0x01ff00, 0xff))},
        {"non_contiguous_mask", bmp_bytes(thirty_two_with_masks(0xf0f000, 0xf00, 0xff))},
        {"sixteen_bit_mask_past_pixel", bmp_bytes(wide_16_mask)},
        {"masks_cut_off", cut(bmp_bytes(thirty_two_with_masks(0xff0000, 0xff00, 0xff)), 60)},
        {"core_header_16_bits", bmp_bytes(core_16)},
        {"huge_declared_in_60_bytes", declared_size_in_small_file(100000, 100000, 60)},
        {"large_declared_in_100_bytes", declared_size_in_small_file(30000, 30000, 100)},
        {"largest_side_declared_in_100_bytes",
         declared_size_in_small_file(max_picture_side, max_picture_side, 100)},
        {"negative_width", declared_size_in_small_file(-1, 1, 58)},
    };
}

void PrintTo(const refused_case& test, std::ostream* out) {
    *out << test.name;
}

class refused : public ::testing::TestWithParam<refused_case> {};

TEST_P(refused, gives_nothing) {
    // Refusal means an empty optional; an exception would fail the test as well.
    EXPECT_FALSE(decode(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(bmp, refused, ::testing::ValuesIn(refused_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Counterpart of side_over_the_limit: together they pin the limit from both sides. The row is
// given without padding, which needs max_picture_side to be a multiple of four.
TEST(bmp, largest_side_is_accepted) {
    const auto picture = decode(bmp_bytes({.width = max_picture_side,
                                           .height = 1,
                                           .bits = 8,
                                           .colours_used = 1,
                                           .palette = {b},
                                           .pixels = bytes(max_picture_side, 0)}));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, max_picture_side);
    // The last pixel shows that the row was filled to its end.
    EXPECT_EQ(picture->pixels.back(), b);
}

TEST(bmp, refuses_huge_declared_pictures_before_allocating_them) {
    // Built before watching starts, because the last file alone takes about 3 MB and would spoil
    // the record. Its rows are 1000 * 3 = 3000 bytes, and 999 of the 1000 declared rows are
    // present.
    const bytes files[] = {
        declared_size_in_small_file(100000, 100000, 60),
        declared_size_in_small_file(30000, 30000, 100),
        declared_size_in_small_file(max_picture_side, max_picture_side, 100),
        // Enough rows for all but the last: the shortfall is found before the pixels exist.
        declared_size_in_small_file(1000, 1000, 54 + 3000 * 999),
    };
    for (const bytes& file : files) {
        // Reset first, then watch, so that nothing from the previous file counts.
        largest_allocation = 0;
        watching_allocations = true;
        // Reduced to a bool so that the watched stretch holds the decoder's work and little else;
        // the checks, which may allocate for their messages, come after it ends.
        const bool decoded = decode(file).has_value();
        watching_allocations = false;
        EXPECT_FALSE(decoded);
        // Leaves room for small working memory, yet lies far below the smallest declared picture,
        // which has a million pixels.
        EXPECT_LT(largest_allocation.load(), 4096u) << "file of " << file.size() << " bytes";
    }
}

} // namespace
} // namespace kelmo
