// Inputs that once crashed or misled the picture decoder under the fuzzer. Each must decode
// without fault, and any picture it gives must be whole.
#include "platform/software/bmp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelmo {
namespace {

TEST(bmp_regressions, every_stored_input_decodes_safely) {
    const std::filesystem::path folder =
        std::filesystem::path(KELMO_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
        const auto picture = decode_bmp(file);
        if (picture) {
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_GE(picture->width, 1);
            EXPECT_LE(picture->width, max_picture_side);
            EXPECT_GE(picture->height, 1);
            EXPECT_LE(picture->height, max_picture_side);
            EXPECT_EQ(picture->pixels.size(),
                      static_cast<std::size_t>(picture->width) * picture->height);
        }
    }
}

} // namespace
} // namespace kelmo
