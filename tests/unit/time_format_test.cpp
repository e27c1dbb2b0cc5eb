/*
 * Formats a fixed date with a chosen time of day and compares the result with literal text. A
 * shared helper owns the buffer and turns the returned length into a string, so a test gives just
 * a pattern, a time and, for the cut-off case, a smaller room.
 */
#include "core/time_format.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace kelmo {
namespace {

// room may be at most 64, the size of the array that first(room) cuts from.
std::string formatted(std::string_view pattern, int hour, int minute, int second,
                      std::size_t room = 64) {
    std::array<char, 64> out{};
    const local_time time{2026, 12, 15, hour, minute, second};
    return std::string(out.data(), format_time(pattern, time, std::span(out).first(room)));
}

TEST(format_time, replaces_the_three_tokens_with_two_digits) {
    struct {
        int hour, minute, second;
        const char* expected;
    } const cases[] = {
        {0, 0, 0, "00:00:00"},
        {9, 5, 3, "09:05:03"},
        {23, 59, 59, "23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatted("%hh:%ii:%ss", c.hour, c.minute, c.second), c.expected);
    }
}

TEST(format_time, copies_every_other_character) {
    // A token needs both letters: in "%i%ii%s" the lone %i and %s are copied and the middle %ii
    // becomes 08.
    EXPECT_EQ(formatted("Uhr %hh Uhr, %% %h %i%ii%s %x 100%", 7, 8, 9),
              "Uhr 07 Uhr, %% %h %i08%s %x 100%");
    EXPECT_EQ(formatted("%ss%ss", 1, 2, 3), "0303");
    EXPECT_EQ(formatted("", 1, 2, 3), "");
}

TEST(format_time, stops_when_the_room_is_full) {
    // The fourth character falls inside the minutes, so 34 is cut to its first digit.
    EXPECT_EQ(formatted("%hh:%ii:%ss", 12, 34, 56, 4), "12:3");
}

} // namespace
} // namespace kelmo
