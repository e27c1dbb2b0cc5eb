// What the page runs: its own game, recorded in memory from the start so that the end page can
// offer the recording for download, or a recording the player opened, played back as
// kelmo --play plays it. The page's frame callbacks drive both, a frame at a time.
#pragma once

#include <string>

namespace kelmo::web_session {

// Starts the page's game, recorded. `run_frames_again` is called when a recording is opened
// after the end, for the frame callbacks to start once more. False after a failed start.
bool start_game(void (*run_frames_again)());
// One frame of what runs; false once it has ended, before end().
bool frame();
// Shutdown, and the recording of a game finished. True when a recording opened meanwhile is
// played next: the frames go on.
bool end();
// The state of what runs, or ran last, and its frames, as kelmo-replay's dump prints them.
std::string dump();

} // namespace kelmo::web_session
