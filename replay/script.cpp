/*
 * Turns script text into a list of typed commands, each kept with its line number, and stops at
 * the first fault. parse_script cuts the text into lines, split_tokens cuts a line into words, and
 * parse_command turns the words into one command or a message. A parse_context passes from line to
 * line, because some rules depend on what came earlier. The key and facility tables serve both
 * ways: parsing looks up names in them, and the two functions at the end turn values back into
 * names.
 */
#include "replay/script.h"

#include "game/state_members.h"
#include "platform/input.h"

#include <array>
#include <charconv>
#include <climits>
#include <string>
#include <utility>

namespace kelmo::replay {

namespace {

// The tokens are views into the line, so they last only as long as the script text. A '#' cuts the
// line even in the middle of a word: "shot a#b" gives "shot" and "a". A blank or comment-only line
// gives no tokens.
std::vector<std::string_view> split_tokens(std::string_view line) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
            ++at;
        }
        // Blanks at the end of a line leave start at the line's end, which must not become an
        // empty token.
        if (at > start) {
            tokens.push_back(line.substr(start, at - start));
        }
    }
    return tokens;
}

// The whole token must be the number: "12x", "+5" and a value too large for the type all give
// nullopt, as does one outside low..high, whose ends are both allowed.
template <typename Number>
std::optional<Number> parse_number(std::string_view token, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> parse_int32(std::string_view token) {
    return parse_number<std::int32_t>(token, INT32_MIN, INT32_MAX);
}

constexpr std::array<std::pair<std::string_view, int>, 10> key_names{{
    {"esc", key_esc},
    {"0", key_0},
    {"w", key_w},
    {"e", key_e},
    {"a", key_a},
    {"s", key_s},
    {"up", key_arrow_up},
    {"down", key_arrow_down},
    {"left", key_arrow_left},
    {"right", key_arrow_right},
}};

constexpr std::array<std::pair<std::string_view, facility>, 5> facility_names{{
    {"display", facility::display},
    {"keyboard", facility::keyboard},
    {"mouse", facility::mouse},
    {"movie", facility::movie},
    {"sound", facility::sound},
}};

// The fixed length makes two digits necessary in each part: "09:05:00" is read, "9:05:00" is
// refused. Fields of local_time other than these three keep their defaults.
std::optional<local_time> parse_clock(std::string_view token) {
    if (token.size() != 8 || token[2] != ':' || token[5] != ':') {
        return std::nullopt;
    }
    const auto hour = parse_number<int>(token.substr(0, 2), 0, 23);
    const auto minute = parse_number<int>(token.substr(3, 2), 0, 59);
    const auto second = parse_number<int>(token.substr(6, 2), 0, 59);
    if (!hour || !minute || !second) {
        return std::nullopt;
    }
    local_time time;
    time.hour = *hour;
    time.minute = *minute;
    time.second = *second;
    return time;
}

// A shot may only name a file inside the folder given on the command line.
bool plain_file_name(std::string_view name) {
    // Two dots are refused anywhere in the name, so "a..b.png" fails as well. A zero byte is
    // refused because a C file call would end the name there. An empty name cannot arrive, since
    // tokens are never empty.
    return name != "." && name.find('/') == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// What earlier lines decide about later ones.
struct parse_context {
    // Set by the first valid frames line, even one with a count of 0; from then on skins and fail
    // are refused.
    bool frames_seen = false;
    // Total over all random lines so far, never above max_random_values.
    std::size_t random_values = 0;
};

using parsed = std::variant<command, std::string>;

// Needs at least one token, since t[0] is read and the argument count is size minus one. A
// returned string is the fault's message; parse_script adds the line number.
parsed parse_command(const std::vector<std::string_view>& t, parse_context& context) {
    const std::string_view name = t[0];
    const std::size_t args = t.size() - 1;
    const auto wrong_count = [&] {
        return std::string("wrong number of arguments to ") + std::string(name);
    };
    const auto bad = [](std::string_view what, std::string_view token) {
        return std::string(what) + " '" + std::string(token) + "'";
    };

    if (name == "skins" || name == "fail") {
        if (context.frames_seen) {
            return std::string(name) + " must come before the first frames";
        }
        if (args != 1) {
            return wrong_count();
        }
        if (name == "skins") {
            return command{use_skins{std::string(t[1])}};
        }
        for (const auto& [facility_name, which] : facility_names) {
            if (t[1] == facility_name) {
                return command{fail_facility{which}};
            }
        }
        return bad("unknown facility", t[1]);
    }
    if (name == "random") {
        if (args == 0) {
            return wrong_count();
        }
        // Compared by subtraction, which cannot wrap because the running total never passes the
        // limit. With 999,998 values queued, a line with two more is accepted and one with three
        // is refused.
        if (args > max_random_values - context.random_values) {
            return "more than " + std::to_string(max_random_values) + " random values queued";
        }
        context.random_values += args;
        queue_random queue;
        for (std::size_t i = 1; i < t.size(); ++i) {
            const auto value = parse_number<int>(t[i], 0, INT32_MAX);
            if (!value) {
                return bad("bad random value", t[i]);
            }
            queue.values.push_back(*value);
        }
        return command{queue};
    }
    if (name == "clock") {
        if (args != 1) {
            return wrong_count();
        }
        const auto time = parse_clock(t[1]);
        // Both branches are wrapped in parsed because a command and a string have no common type
        // for the conditional to take.
        return time ? parsed{command{set_clock{*time}}} : parsed{bad("bad time", t[1])};
    }
    if (name == "pointer") {
        if (args != 2) {
            return wrong_count();
        }
        const auto x = parse_int32(t[1]);
        const auto y = parse_int32(t[2]);
        if (!x || !y) {
            return bad("bad position", !x ? t[1] : t[2]);
        }
        return command{set_pointer{{*x, *y}}};
    }
    if (name == "set") {
        if (args != 2) {
            return wrong_count();
        }
        // Looked up here only to refuse an unknown name before anything runs; the command carries
        // the name, not the member found.
        if (find_state_member(t[1]) == nullptr) {
            return bad("unknown member", t[1]);
        }
        const auto value = parse_int32(t[2]);
        if (!value) {
            return bad("bad value", t[2]);
        }
        return command{set_member{std::string(t[1]), *value}};
    }
    if (name == "focus" || name == "trace") {
        if (args != 1) {
            return wrong_count();
        }
        const bool focus = name == "focus";
        const std::string_view yes = focus ? "in" : "on";
        const std::string_view no = focus ? "out" : "off";
        if (t[1] != yes && t[1] != no) {
            return bad(focus ? "focus is in or out, not" : "trace is on or off, not", t[1]);
        }
        return focus ? command{set_focus{t[1] == yes}} : command{set_trace{t[1] == yes}};
    }
    if (name == "frames") {
        if (args == 0) {
            return wrong_count();
        }
        const auto count = parse_number<std::int64_t>(t[1], 0, INT64_MAX);
        if (!count) {
            return bad("bad frame count", t[1]);
        }
        // Counts every word after the frame count, so lmb and repeated keys use up the limit too.
        if (args - 1 > max_keys_per_line) {
            return "more than " + std::to_string(max_keys_per_line) + " keys";
        }
        run_frames frames{*count, {}, false};
        for (std::size_t i = 2; i < t.size(); ++i) {
            // The mouse button is a flag of its own and never enters the list of scancodes.
            if (t[i] == "lmb") {
                frames.button = true;
                continue;
            }
            std::optional<int> code;
            for (const auto& [key_name, scancode] : key_names) {
                if (t[i] == key_name) {
                    code = scancode;
                }
            }
            // Names are tried before numbers, so "0" means key_0; scancode 0 itself can be written
            // "00", which matches no name and is read as a number.
            if (!code) {
                code = parse_number<int>(t[i], 0, scancode_count - 1);
            }
            if (!code) {
                return bad("unknown key", t[i]);
            }
            frames.keys.push_back(*code);
        }
        context.frames_seen = true;
        return command{frames};
    }
    if (name == "end") {
        return args == 0 ? parsed{command{request_end{}}} : parsed{wrong_count()};
    }
    if (name == "dump") {
        return args == 0 ? parsed{command{dump_state{}}} : parsed{wrong_count()};
    }
    if (name == "shot") {
        if (args != 1) {
            return wrong_count();
        }
        if (!plain_file_name(t[1])) {
            return bad("a shot is a plain file name, not", t[1]);
        }
        return command{take_shot{std::string(t[1])}};
    }
    return bad("unknown command", name);
}

} // namespace

// The loop runs while at <= size, so a last line without a newline is still read. For "end\n", of
// size 4, the first pass ends at 3 and sets at to 4; the second finds an empty line and sets at to
// 5, which stops the loop. Empty text gives a script with no lines.
std::variant<script, parse_error> parse_script(std::string_view text) {
    script result;
    parse_context context;
    int line_number = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Tested before the increment, since overflowing a signed int is undefined.
        if (line_number == INT_MAX) {
            return parse_error{line_number, "too many lines"};
        }
        ++line_number;
        // Measured on the raw line, comment and carriage return included, before any tokens are
        // built from it.
        if (line.size() > max_line_bytes) {
            return parse_error{line_number,
                               "line longer than " + std::to_string(max_line_bytes) + " bytes"};
        }
        const auto tokens = split_tokens(line);
        if (tokens.empty()) {
            continue;
        }
        parsed outcome = parse_command(tokens, context);
        if (auto* message = std::get_if<std::string>(&outcome)) {
            return parse_error{line_number, std::move(*message)};
        }
        result.lines.push_back({line_number, std::move(std::get<command>(outcome))});
    }
    return result;
}

// The view returned points at a string literal and stays valid for the whole run; a value not in
// the table gives an empty view.
std::string_view facility_name(facility which) {
    for (const auto& [name, named] : facility_names) {
        if (named == which) {
            return name;
        }
    }
    return {};
}

std::string_view key_name(int scancode) {
    for (const auto& [name, code] : key_names) {
        if (code == scancode) {
            return name;
        }
    }
    return {};
}

} // namespace kelmo::replay
