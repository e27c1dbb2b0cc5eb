/*
 * Refuses a script that takes shots when no shots folder is given, then resets the headless
 * machine and plays the script on it. The refusal scans the whole script first, so a shot on the
 * last line stops the run before the machine is touched.
 */
#include "replay/runner.h"

#include "platform/headless/control.h"

#include <string>
#include <variant>

namespace kelmo::replay {

int run_script(const script& commands, std::string_view script_name, std::FILE* out, std::FILE* err,
               const run_settings& settings) {
    if (!settings.shots_folder) {
        for (const script_line& line : commands.lines) {
            if (std::holds_alternative<take_shot>(line.what)) {
                std::fprintf(err, "%.*s:%d: shot needs a folder: --shots DIR\n",
                             static_cast<int>(script_name.size()), script_name.data(), line.line);
                return status_bad_script;
            }
        }
    }
    headless::reset_machine();
    headless::the_machine().messages = out;
    // Copies only the play_settings part; the folder reaches the player solely through the
    // write_shot function set below.
    play_settings play = settings;
    play.write_shot = nullptr;
    if (settings.shots_folder) {
        play.write_shot = [folder = *settings.shots_folder](const std::string& name,
                                                            std::string& reason) {
            return headless::write_shot(folder / name, reason);
        };
    }
    return play_script(commands, script_name, out, err, play);
}

} // namespace kelmo::replay
