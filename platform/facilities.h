// Sound and movie facilities: opened at start-up, released at the end, never played.
#pragma once

namespace kelmo {

// Opens the default audio output and holds it; false when no output device can be opened.
bool init_sound();
bool init_movie();
void release_sound();
void release_movie();

} // namespace kelmo
