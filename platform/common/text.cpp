// Text on the back page, queued with the frame's pictures so it is drawn in its place.
#include "platform/text.h"

#include "platform/common/platform_state.h"

namespace kelmo {

bool begin_text() {
    platform_state& p = the_platform();
    p.text_pass_open = p.screen_open && p.display.glyphs.loaded;
    return p.text_pass_open;
}

// Glyphs are always blended over what lies beneath, never on a filled box.
void set_text_background_transparent() {}

std::int32_t draw_text(std::int32_t x, std::int32_t y, std::string_view text, rgb colour) {
    platform_state& p = the_platform();
    if (p.trace != nullptr) {
        std::fprintf(p.trace, "draw_text %d %d %.*s\n", x, y, static_cast<int>(text.size()),
                     text.data());
    }
    if (!p.text_pass_open || !p.display.active) {
        return x;
    }
    queue_text(p.display, x, y, text, colour);
    // Drawn when the frame is shown; an empty page only measures.
    return draw_text_on(p.display.glyphs, {}, x, y, text, colour);
}

void end_text() {
    the_platform().text_pass_open = false;
}

} // namespace kelmo
