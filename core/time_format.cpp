/*
 * Walks the pattern once, writing through a helper that drops whatever no longer fits, so a
 * two-digit field can be cut in half. No terminator is added; callers must use the returned
 * length.
 */
#include "core/time_format.h"

namespace kelmo {

std::size_t format_time(std::string_view pattern, const local_time& time, std::span<char> out) {
    std::size_t written = 0;
    const auto put = [&](char c) {
        if (written < out.size()) {
            out[written++] = c;
        }
    };
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        int field = -1;
        if (pattern[at] == '%' && at + 2 < pattern.size() && pattern[at + 1] == pattern[at + 2]) {
            switch (pattern[at + 1]) {
            case 'h':
                field = time.hour;
                break;
            case 'i':
                field = time.minute;
                break;
            case 's':
                field = time.second;
                break;
            default:
                break;
            }
        }
        // Unknown or incomplete fields, such as "%xx" or a final "%h", are copied literally, one
        // character at a time.
        if (field < 0) {
            put(pattern[at]);
            continue;
        }
        put(static_cast<char>('0' + field / 10 % 10));
        put(static_cast<char>('0' + field % 10));
        at += 2;
    }
    return written;
}

} // namespace kelmo
