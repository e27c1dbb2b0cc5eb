// The glyph atlas: the committed file, the cell layout the reader expects, the files it refuses,
// and a game that has none.
#include "platform/software/glyph_atlas.h"

#include "core/game_state.h"
#include "farm/hud.h"
#include "platform/common/control.h"
#include "platform/display.h"
#include "platform/headless/control.h"
#include "platform/text.h"
#include "tests/fuzz/bmp_builder.h"
#include "tests/unit/captured_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelmo {
namespace {

namespace fs = std::filesystem;

const fs::path committed_atlas = fs::path(KELMO_SOURCE_DIR) / "font" / "glyphs.bmp";

// A file that cannot be opened gives an empty vector, so callers that need the content have to
// check for that.
std::vector<std::uint8_t> read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An atlas of 16 x 16 cells built pixel by pixel, starting with a one-pixel '?'.
struct atlas_builder {
    int cell_width = 4;
    int cell_height = 5;
    // One byte a pixel, row by row from the top, 0 for no ink. The size is worked out from
    // cell_width and cell_height, which must therefore be declared before it.
    std::vector<std::uint8_t> levels =
        std::vector<std::uint8_t>(std::size_t(16 * cell_width) * std::size_t(16 * cell_height), 0);

    // The question mark is needed in any atlas that is to be accepted, so a builder left as it is
    // gives a valid file, and tests change only what they are about.
    atlas_builder() {
        set('?', 0, 0, 255);
        ruler('?', 1);
    }
    // Places a pixel by its column and row within the cell of the given code. For '?', code 63,
    // the cell is in column 15 and row 3, so with cells of 4 x 5 its corner is at x = 60, y = 15,
    // which is index 15 * 64 + 60 = 1020.
    void set(int code, int col, int row, std::uint8_t level) {
        const int x = code % 16 * cell_width + col;
        const int y = code / 16 * cell_height + row;
        levels[std::size_t(y) * std::size_t(16 * cell_width) + std::size_t(x)] = level;
    }
    // The bottom row of a cell is its ruler: as many full pixels from the left as the pen
    // advances. The rest of the row is cleared, so a second call can also shorten an earlier
    // ruler.
    void ruler(int code, int advance) {
        for (int col = 0; col < cell_width; ++col) {
            set(code, col, cell_height - 1, col < advance ? 255 : 0);
        }
    }
    std::vector<std::uint8_t> bytes() const {
        return bmp_files::grey_bmp(16 * cell_width, 16 * cell_height, levels);
    }
};

TEST(glyph_atlas, committed_file_holds_the_glyphs_of_counters_and_clock) {
    const std::optional<glyph_atlas> atlas = read_glyph_atlas(committed_atlas);
    ASSERT_TRUE(atlas) << committed_atlas;
    EXPECT_TRUE(atlas->loaded);
    // These are the characters that counters and clock are made of; a missing one would have been
    // replaced by the question mark without an error.
    for (const char code : std::string_view("0123456789-U")) {
        SCOPED_TRACE(code);
        const glyph& each = atlas->glyphs[static_cast<unsigned char>(code)];
        EXPECT_GT(each.width, 0);
        EXPECT_GT(each.height, 0);
        EXPECT_GT(each.advance, 0);
        // Within one line of 14-point text.
        EXPECT_LE(each.left + each.width, 20);
        EXPECT_LE(each.top + each.height, 20);
    }
}

TEST(glyph_atlas, what_the_atlas_lacks_is_drawn_as_a_question_mark) {
    const std::optional<glyph_atlas> atlas = read_glyph_atlas(committed_atlas);
    ASSERT_TRUE(atlas);
    // Draws black text on a fresh white page of 40 x 30 and hands back the pen's end position
    // through the second argument, so that two texts can be compared by picture and by advance.
    const auto drawn = [&](std::string_view text, std::int32_t& end) {
        std::vector<std::uint32_t> pixels(40 * 30, 0xFFFFFF);
        end = draw_text_on(*atlas, {pixels.data(), 40, 30}, 3, 4, text, rgb{0, 0, 0});
        return pixels;
    };
    std::int32_t question_end = 0;
    const std::vector<std::uint32_t> question = drawn("?", question_end);
    struct text_case {
        const char* what;
        std::string_view text;
        bool as_question_mark;
    };
    // The lead byte and the A are written as two literals because a hex escape takes in every hex
    // digit that follows, and A is one. That case expects a difference: the A must not be
    // swallowed together with the broken sequence into a single question mark.
    for (const text_case& each : {
             text_case{"e acute, in Latin-1 but not in the atlas", "\xC3\xA9", true},
             text_case{"the euro sign, beyond Latin-1", "\xE2\x82\xAC", true},
             text_case{"a stray continuation byte", "\x80", true},
             text_case{"a sequence cut short", "\xC3", true},
             text_case{"a lead byte followed by ASCII",
                       "\xC3"
                       "A",
                       false},
             text_case{"a umlaut", "\xC3\xA4", false},
             text_case{"sharp s", "\xC3\x9F", false},
         }) {
        SCOPED_TRACE(each.what);
        std::int32_t end = 0;
        const std::vector<std::uint32_t> pixels = drawn(each.text, end);
        // Both must agree, since a glyph with the same picture but another advance would shift the
        // text after it.
        EXPECT_EQ(pixels == question && end == question_end, each.as_question_mark);
    }
}

TEST(glyph_atlas, a_cell_gives_the_ink_box_its_coverage_and_the_ruler_advance) {
    atlas_builder cells;
    // With the builder's pixel at column 0, row 0, this one at column 2, row 3 spans an ink box of
    // 3 x 4. The ruler in row 4 is not part of the box.
    cells.set('?', 2, 3, 90);
    cells.ruler('?', 3);
    cells.ruler(' ', 4); // a blank: no ink, but it moves the pen
    const std::optional<glyph_atlas> atlas = decode_glyph_atlas(cells.bytes());
    ASSERT_TRUE(atlas);

    const glyph& question = atlas->glyphs['?'];
    EXPECT_EQ(question.left, 0);
    EXPECT_EQ(question.top, 0);
    EXPECT_EQ(question.width, 3);
    EXPECT_EQ(question.height, 4);
    EXPECT_EQ(question.advance, 3);
    // The glyph's coverage is a stretch of the atlas's shared array: 3 * 4 = 12 bytes from
    // coverage_at, row by row. The pixel of level 90 is the last, at 3 * 3 + 2 = 11.
    const std::vector<std::uint8_t> coverage(
        atlas->coverage.begin() + static_cast<std::ptrdiff_t>(question.coverage_at),
        atlas->coverage.begin() + static_cast<std::ptrdiff_t>(question.coverage_at + 12));
    EXPECT_EQ(coverage, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90}));

    EXPECT_EQ(atlas->glyphs[' '].width, 0);
    EXPECT_EQ(atlas->glyphs[' '].advance, 4);
    // An empty cell is a glyph the atlas lacks.
    EXPECT_EQ(atlas->glyphs['A'].advance, 3);
    EXPECT_EQ(atlas->glyphs['A'].width, 3);
    EXPECT_EQ(atlas->glyphs['A'].coverage_at, question.coverage_at);

    // The ink box lies where the cell puts it, relative to the pen and the line top.
    std::vector<std::uint32_t> page(20 * 10, 0);
    // The pen starts at 5, the blank moves it by 4 to 9 and the question mark by 3 to 12, which is
    // the value returned.
    EXPECT_EQ(draw_text_on(*atlas, {page.data(), 20, 10}, 5, 2, " ?", rgb{255, 255, 255}), 12);
    EXPECT_EQ(page[2 * 20 + 9], 0xFFFFFFu);
    // Row 2 + 3 and column 9 + 2 hold the pixel of level 90. White at 90 of 255 over black gives
    // 90, or 0x5A, in each channel.
    EXPECT_EQ(page[5 * 20 + 11], 0x5A5A5Au);
}

TEST(glyph_atlas, files_that_are_no_atlas_are_refused) {
    const std::vector<std::uint8_t> committed = read_all(committed_atlas);
    ASSERT_FALSE(committed.empty());
    // Both sources must be accepted unchanged; otherwise the refusals below could come from
    // something other than the damage done in each case.
    ASSERT_TRUE(decode_glyph_atlas(committed));
    ASSERT_TRUE(decode_glyph_atlas(atlas_builder{}.bytes()));

    struct broken {
        const char* what;
        std::function<std::vector<std::uint8_t>()> bytes;
    };
    const std::vector<broken> cases = {
        {"nothing", [] { return std::vector<std::uint8_t>{}; }},
        {"the committed file cut in half",
         [&] {
             return std::vector<std::uint8_t>(
                 committed.begin(),
                 committed.begin() + static_cast<std::ptrdiff_t>(committed.size() / 2));
         }},
        {"the committed file with a colour that is not grey",
         [&] {
             std::vector<std::uint8_t> bytes = committed;
             // The blue of the colour table's second entry: the table holds only used greys.
             bytes[14 + 40 + 4] ^= 0x40;
             return bytes;
         }},
        {"a width that is not 16 cells",
         [] {
             atlas_builder cells;
             // One pixel short of 64 gives 63, which does not divide into 16 equal cells.
             return bmp_files::grey_bmp(16 * cells.cell_width - 1, 16 * cells.cell_height,
                                        cells.levels);
         }},
        {"cells one row high: nothing but rulers",
         [] {
             std::vector<std::uint8_t> levels(std::size_t(16 * 4) * 16, 0);
             levels[std::size_t('?' / 16) * 64 + '?' % 16 * 4] = 255; // the ruler of '?'
             return bmp_files::grey_bmp(64, 16, levels);
         }},
        {"a ruler with a gap",
         [] {
             atlas_builder cells;
             // Columns 0 and 1 of this ruler stay empty, so the full pixel does not belong to a
             // run that starts at the left edge.
             cells.set('A', 2, cells.cell_height - 1, 255);
             return cells.bytes();
         }},
        {"a ruler pixel half set",
         [] {
             atlas_builder cells;
             // The ruler is now full, then half set. Its pixels must be either on or off, unlike
             // the ink, where levels between are coverage.
             cells.set('?', 1, cells.cell_height - 1, 128);
             return cells.bytes();
         }},
        {"no question mark to stand in for what is missing",
         [] {
             atlas_builder cells;
             // Takes back both things the constructor drew, leaving the cell empty, which is how
             // an atlas says that it lacks a glyph.
             cells.set('?', 0, 0, 0);
             cells.ruler('?', 0);
             return cells.bytes();
         }},
    };
    for (const broken& each : cases) {
        EXPECT_FALSE(decode_glyph_atlas(each.bytes())) << each.what;
    }
}

// The headless face opens the screen with the given atlas file and runs the status bar once.
struct bar_run {
    bool text_pass = false;
    std::string trace;
    std::string errors;
};

// The folder, the atlas and the trace are set after the reset and before the screen is opened.
// Capturing starts before the opening too, so that a complaint made there is caught.
bar_run status_bar_with(const fs::path& atlas_file) {
    headless::reset_machine();
    platform_control::use_skins_folder(fs::path(KELMO_SOURCE_DIR) / "skins");
    platform_control::use_glyph_atlas(atlas_file);
    std::FILE* const trace = std::tmpfile();
    platform_control::trace_calls(trace);
    bar_run run;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(init_display());
    EXPECT_TRUE(open_screen(screen_width, screen_height, 32, "Der Kelmo"));
    run.text_pass = begin_text();
    // end_text is called only for a pass that begin_text really opened.
    if (run.text_pass) {
        end_text();
    }
    const game_state state;
    // Several frames, so that a message repeated with each frame would show up in the captured
    // errors.
    for (int frame = 0; frame < 3; ++frame) {
        hud_step(state);
        flip_screen();
    }
    release_display();
    run.errors = testing::internal::GetCapturedStderr();
    // Has to come before fclose, since a file from tmpfile is deleted when it is closed.
    run.trace = written_to(trace);
    std::fclose(trace);
    headless::reset_machine();
    return run;
}

TEST(glyph_atlas, without_an_atlas_the_texts_are_left_out_and_the_game_says_so_once) {
    const fs::path folder = fs::temp_directory_path() / ("kelmo-atlas-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path cut = folder / "cut.bmp";
    {
        const std::vector<std::uint8_t> bytes = read_all(committed_atlas);
        // Only the last 100 bytes are missing: the headers are whole, but the pixel data ends too
        // early.
        std::ofstream(cut, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size() - 100));
    }
    // Three ways to fail: no such file, a damaged file, and a folder in place of a file. All must
    // give the same message.
    for (const fs::path& missing : {folder / "none.bmp", cut, folder}) {
        SCOPED_TRACE(missing);
        const bar_run run = status_bar_with(missing);
        EXPECT_FALSE(run.text_pass);
        // With forward slashes and in UTF-8 on every system.
        const std::u8string name = missing.generic_u8string();
        EXPECT_EQ(run.errors,
                  "kelmo: no text: cannot read " + std::string(name.begin(), name.end()) + "\n");
        // The bars and icons are drawn as ever; only the texts are left out.
        EXPECT_NE(run.trace.find("draw_sprite "), std::string::npos);
        EXPECT_EQ(run.trace.find("draw_text"), std::string::npos) << run.trace;
    }
    fs::remove_all(folder);

    // The counterpart with a good atlas shows that the trace does name draw_text when texts are
    // drawn, so its absence above means something.
    const bar_run with_atlas = status_bar_with(committed_atlas);
    EXPECT_TRUE(with_atlas.text_pass);
    EXPECT_EQ(with_atlas.errors, "");
    EXPECT_NE(with_atlas.trace.find("draw_text"), std::string::npos);
}

} // namespace
} // namespace kelmo
