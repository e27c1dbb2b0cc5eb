#include "platform/dialog.h"

#include <SDL.h>

#include <cstdio>
#include <string>

namespace kelmo {

void show_message(std::string_view title, std::string_view text) {
    const std::string title_z(title);
    const std::string text_z(text);
    // No icon flag: the box carries only the words and its OK button.
    if (SDL_ShowSimpleMessageBox(0, title_z.c_str(), text_z.c_str(), nullptr) != 0) {
        // No display to show a box on; a player who started us from a terminal still learns why.
        std::fprintf(stderr, "%s: %s\n", title_z.c_str(), text_z.c_str());
        std::fflush(stderr);
    }
}

} // namespace kelmo
