// What the SDL face's files share among themselves; the game never includes this.
#pragma once

#include "platform/software/software_display.h"

namespace kelmo::sdl_face {

// Every SDL start-up goes through here, so SDL never installs its own SIGINT/SIGTERM
// handlers: a game that ignores close requests must still die by signal.
bool start_subsystem(unsigned flags);
void stop_subsystem(unsigned flags);

software_display& pages();

// A window pixel in picture pixels, by the letterbox the picture is shown in. Points on the
// black bars come out beyond the picture's edges, as they are.
point window_to_picture(int x, int y);

// Mouse button events arrive while flip_screen handles the window's events.
void note_left_button(bool down);

} // namespace kelmo::sdl_face
