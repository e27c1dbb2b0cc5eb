/*
 * Checks the command line in two stages: parse_command_line turns arguments into a request, and
 * answer_command_line writes the reply to it and gives the exit status. The first tests look at
 * the request alone, its action, error text and file names. The last one passes requests on to the
 * second stage with both streams captured, so that text on the wrong stream is noticed.
 */
#include "game/command_line.h"
#include "tests/unit/captured_output.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {
namespace {

// Puts the program name first, as main receives it, so an empty list still gives a count of 1. The
// array has no closing null pointer, unlike that of main, so the count is what marks its end.
command_line parsed(std::initializer_list<const char*> arguments) {
    std::vector<const char*> argv{"kelmo"};
    argv.insert(argv.end(), arguments);
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(command_line, picks_the_action) {
    using action = command_line::action;
    // The table also fixes the precedence: of --help and --version the first one given wins, and
    // repeating --version is harmless, while repeating --record or --play is an error even with
    // the same file. A lone dash counts as an option, an empty string as an argument.
    struct {
        std::initializer_list<const char*> arguments;
        action what;
        const char* error;
    } const cases[] = {
        {{}, action::play, ""},
        {{"--help"}, action::help, ""},
        {{"--version"}, action::version, ""},
        {{"--help", "--version"}, action::help, ""},
        {{"--version", "--help"}, action::version, ""},
        {{"--version", "--version"}, action::version, ""},
        // A mistake anywhere is reported, even after an option that would have answered.
        {{"--help", "--bogus"}, action::usage_error, "unbekannte Option: --bogus"},
        {{"--bogus", "--help"}, action::usage_error, "unbekannte Option: --bogus"},
        {{"-h"}, action::usage_error, "unbekannte Option: -h"},
        {{"--help=yes"}, action::usage_error, "unbekannte Option: --help=yes"},
        {{"--HELP"}, action::usage_error, "unbekannte Option: --HELP"},
        {{"-"}, action::usage_error, "unbekannte Option: -"},
        {{"skins"}, action::usage_error, "unerwartetes Argument: skins"},
        {{""}, action::usage_error, "unerwartetes Argument: "},
        {{"--record", "game.replay"}, action::play, ""},
        {{"--play", "game.replay"}, action::play, ""},
        {{"--record"}, action::usage_error, "--record braucht DATEI"},
        {{"--play"}, action::usage_error, "--play braucht DATEI"},
        {{"--record", "a.replay", "--play", "b.replay"},
         action::usage_error,
         "--record und --play schließen einander aus"},
        {{"--play", "a.replay", "--record", "b.replay"},
         action::usage_error,
         "--record und --play schließen einander aus"},
        {{"--record", "a.replay", "--record", "b.replay"},
         action::usage_error,
         "--record zweimal angegeben"},
        {{"--play", "a.replay", "--play", "a.replay"},
         action::usage_error,
         "--play zweimal angegeben"},
        {{"--record", "a.replay", "extra"}, action::usage_error, "unerwartetes Argument: extra"},
        {{"--record=a.replay"}, action::usage_error, "unbekannte Option: --record=a.replay"},
        // The file is the next argument, whatever it looks like.
        {{"--record", "--help"}, action::play, ""},
        {{"--help", "--record", "a.replay"}, action::help, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) {
            // Quotes make an empty argument visible: the case with one empty string is traced as
            // kelmo ''.
            shown += std::string(" '") + argument + "'";
        }
        SCOPED_TRACE("kelmo" + shown);
        const command_line request = parsed(c.arguments);
        EXPECT_EQ(request.what, c.what);
        EXPECT_EQ(request.error, c.error);
    }
}

TEST(command_line, takes_the_file_to_record_into_or_to_play) {
    // Absence is std::nullopt, not an empty name, so the option that was not given can be told
    // apart.
    const command_line recording = parsed({"--record", "game.replay"});
    EXPECT_EQ(recording.record_file, "game.replay");
    EXPECT_EQ(recording.play_file, std::nullopt);

    // The space belongs to the name: an argument is taken whole, not split.
    const command_line playing = parsed({"--play", "other game.replay"});
    EXPECT_EQ(playing.play_file, "other game.replay");
    EXPECT_EQ(playing.record_file, std::nullopt);

    // The table above shows that this is accepted as play; here the name must also arrive
    // unchanged.
    const command_line odd_name = parsed({"--record", "--help"});
    EXPECT_EQ(odd_name.record_file, "--help");

    const command_line plain = parsed({});
    EXPECT_EQ(plain.record_file, std::nullopt);
    EXPECT_EQ(plain.play_file, std::nullopt);
}

// The value returned by the lambda becomes the status of the captured output.
captured_output answer(const command_line& request) {
    return capture_output(
        [&](std::FILE* out, std::FILE* err) { return answer_command_line(request, out, err); });
}

TEST(command_line, answers_on_the_right_stream_with_the_right_status) {
    const captured_output version = answer(parsed({"--version"}));
    EXPECT_EQ(version.status, 0);
    // The literals are joined at compile time, so KELMO_VERSION must be defined as a string
    // literal.
    EXPECT_EQ(version.out, "Der Kelmo " KELMO_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const captured_output help = answer(parsed({"--help"}));
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Looks for fragments, so the help text can be reworded or rearranged as long as these stay in
    // it.
    for (const char* part : {"Aufruf: kelmo", "--help", "--version", "--record DATEI",
                             "--play DATEI", "Pfeiltasten", "Esc", "Gamepad", "rechter Stick"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << " missing from\n" << help.out;
    }

    const captured_output wrong = answer(parsed({"--bogus"}));
    // Status 2 marks wrong usage, against 0 for a request that was answered.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text: first the error, then the usage line.
    EXPECT_EQ(wrong.err.rfind("kelmo: unbekannte Option: --bogus\nAufruf: kelmo", 0), 0u)
        << wrong.err;
    EXPECT_EQ(wrong.err.find("Pfeiltasten"), std::string::npos) << "controls belong to --help";
}

} // namespace
} // namespace kelmo
