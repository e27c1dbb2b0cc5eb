/*
 * Readies the shared headless machine and hands over to play_script. The message stream is set
 * after the reset, and a write_shot from the caller is replaced.
 */
#include "tools/replay/runner.h"

#include "platform/headless/control.h"

namespace kelmo::replay {

int run_script(const script& commands, std::string_view script_name, std::FILE* out, std::FILE* err,
               play_settings settings) {
    headless::reset_machine();
    headless::the_machine().messages = out;
    settings.write_shot = [](const std::string& file) { return headless::write_shot(file); };
    return play_script(commands, script_name, out, err, settings);
}

} // namespace kelmo::replay
