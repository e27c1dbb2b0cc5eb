#include "platform/text.h"

#include "platform/sdl/face.h"

namespace kelmo {

bool begin_text() {
    return sdl_face::pages().glyphs.loaded;
}

// Our glyphs are always blended over what lies beneath, never on a filled box.
void set_text_background_transparent() {}

std::int32_t draw_text(std::int32_t x, std::int32_t y, std::string_view text, rgb colour) {
    queue_text(sdl_face::pages(), x, y, text, colour);
    // Drawn when the frame is shown; an empty page only measures.
    return draw_text_on(sdl_face::pages().glyphs, {}, x, y, text, colour);
}

void end_text() {}

} // namespace kelmo
