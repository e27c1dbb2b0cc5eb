// What the web face tells the page's frame driver (frame_driver.cpp). The game never includes this.
#pragma once

namespace kelmo::web {

// Whether anything was put on the canvas since the last call.
bool take_canvas_changed();

} // namespace kelmo::web
