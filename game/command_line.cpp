/*
 * Turns argv into a request and answers the requests that do not start a game. Parsing goes from
 * left to right: each argument is looked up in the options table, and the function in its row
 * changes the request. The first error ends parsing and replaces everything gathered so far.
 * answer_command_line then prints the text for the request's action and returns the exit code.
 */
#include "game/command_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#ifndef KELMO_VERSION
#error "KELMO_VERSION must give the project version"
#endif

namespace kelmo {

namespace {

// Every option kelmo knows; the parser and the usage text read only this table. An option with
// a value_name takes the next argument as its value. apply returns what was wrong, or nothing.
struct option {
    // Compared with the whole argument, dashes included, so a joined form such as --record=DATEI
    // is unknown.
    std::string_view name;
    std::string_view value_name;
    std::string_view help;
    // A plain function pointer, so a row can hold only a lambda without captures. An empty string
    // means success.
    std::string (*apply)(command_line& request, std::string_view value);
};

// Only the default, play, is replaced, so the first of two actions wins: --version --help stays
// version. It has no way to fail and returns the empty string for the table's sake.
std::string set_action(command_line& request, command_line::action what) {
    if (request.what == command_line::action::play) {
        request.what = what;
    }
    return {};
}

// Records into a file, or plays one back: one file, and not both.
std::string set_file(command_line& request, std::optional<std::string> command_line::*file,
                     std::string_view name, std::string_view value) {
    // Tests whether a value was set and not what it holds, so even an empty file name counts as
    // given. The member pointer lets both options share this check.
    if (request.*file) {
        return std::string(name) + " zweimal angegeben";
    }
    request.*file = std::string(value);
    // Checked after storing, so the conflict is found whichever of the two options comes first.
    if (request.record_file && request.play_file) {
        return "--record und --play schließen einander aus";
    }
    return {};
}

// The usage text lists the options in this order. A new row is enough to have an option both
// parsed and listed.
constexpr option options[] = {
    {"--help", "", "diese Hilfe zeigen",
     [](command_line& request, std::string_view) {
         return set_action(request, command_line::action::help);
     }},
    {"--version", "", "Name und Version zeigen",
     [](command_line& request, std::string_view) {
         return set_action(request, command_line::action::version);
     }},
    {"--record", "DATEI", "das Spiel in DATEI aufzeichnen",
     [](command_line& request, std::string_view file) {
         return set_file(request, &command_line::record_file, "--record", file);
     }},
    {"--play", "DATEI", "die Aufzeichnung in DATEI abspielen (0 beendet sie)",
     [](command_line& request, std::string_view file) {
         return set_file(request, &command_line::play_file, "--play", file);
     }},
};

// The result points into the static table, so it stays valid and nobody frees it; null means an
// unknown name.
const option* find_option(std::string_view name) {
    for (const option& candidate : options) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

// Starts from a fresh request, so a file name read before the error is not carried along.
command_line usage_error(std::string error) {
    command_line request;
    request.what = command_line::action::usage_error;
    request.error = std::move(error);
    return request;
}

void print_usage(std::FILE* to) {
    std::fputs("Aufruf: kelmo [OPTION]...\n\nOptionen:\n", to);
    for (const option& each : options) {
        // Copied into a string because %s needs a terminating null, which a string_view does not
        // promise. The help text is printed by its length instead.
        std::string left(each.name);
        if (!each.value_name.empty()) {
            left += ' ';
            left += each.value_name;
        }
        // The left column is padded to 18 chars: "--record DATEI" has 14 and gets 4 spaces. A
        // longer entry would push its help text out of line.
        std::fprintf(to, "  %-18s %.*s\n", left.c_str(), static_cast<int>(each.help.size()),
                     each.help.data());
    }
}

// The prices, the harvest of 9 and the limit of two plots are written out here by hand. They
// repeat the constants in farm/shop.cpp and the code in farm/plots.cpp and must be changed
// together with them.
constexpr std::string_view controls =
    "\nOhne Option beginnt das Spiel.\n"
    "\nTasten:\n"
    "  Pfeiltasten        gehen; am rechten, unteren oder oberen Rand wächst das Feld mit\n"
    "  A                  einen Acker anlegen, wo der Bauer steht (bis zu zwei)\n"
    "  S                  den Acker besäen, auf dem er steht (ein Samen)\n"
    "  W                  es gießen (ein Wasser): die Frucht ist sofort reif\n"
    "  E                  einen reifen Acker abernten: 9 Güter\n"
    "  Maus am Haus       Wasser kaufen (5 Gold), Samen kaufen (2 Gold),\n"
    "                     Güter verkaufen (je 2 Gold, solange die Taste gedrückt ist)\n"
    "  Esc                das Menü über dem Hof öffnen\n"
    "  0                  das Spiel beenden\n"
    "\nGamepad:\n"
    "  Steuerkreuz, linker Stick   wie die Pfeiltasten\n"
    "  unten (A), links (X)        A, S\n"
    "  oben (Y), rechts (B)        W, E\n"
    "  Start                       Esc\n"
    "  rechter Stick               den Zeiger bewegen\n"
    "  rechter Trigger, rechte Schultertaste\n"
    "                              die linke Maustaste\n";

} // namespace

command_line parse_command_line(int argc, const char* const* argv) {
    command_line request;
    // Starts behind the program name; without arguments the loop does not run and the request
    // stays play.
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        const option* known = find_option(argument);
        if (known == nullptr) {
            return usage_error(argument.starts_with("-")
                                   ? "unbekannte Option: " + std::string(argument)
                                   : "unerwartetes Argument: " + std::string(argument));
        }
        std::string_view value;
        if (!known->value_name.empty()) {
            if (at + 1 == argc) {
                return usage_error(std::string(known->name) + " braucht " +
                                   std::string(known->value_name));
            }
            // Steps over the value, so the loop does not read it as an option. It is taken as it
            // stands: --record --play records into a file named "--play".
            value = argv[++at];
        }
        // Parsing goes on after --help or --version, so a mistake further along still turns the
        // request into a usage error.
        if (std::string error = known->apply(request, value); !error.empty()) {
            return usage_error(std::move(error));
        }
    }
    return request;
}

int answer_command_line(const command_line& request, std::FILE* out, std::FILE* err) {
    switch (request.what) {
    case command_line::action::help:
        std::fputs("Der Kelmo, ein kleines Bauernhofspiel.\n\n", out);
        print_usage(out);
        // Written by its size, as fputs would need a terminating null.
        std::fwrite(controls.data(), 1, controls.size(), out);
        return 0;
    case command_line::action::version:
        // The version is joined at compile time, so KELMO_VERSION must be a string literal.
        std::fputs("Der Kelmo " KELMO_VERSION "\n", out);
        return 0;
    case command_line::action::usage_error:
        std::fprintf(err, "kelmo: %s\n", request.error.c_str());
        print_usage(err);
        return 2;
    // Nothing to print for a game; the result is 0.
    case command_line::action::play:
        break;
    }
    return 0;
}

} // namespace kelmo
