/*
 * Text is accepted only within a pass, which begin_text opens when the screen is open and the
 * glyphs are loaded, and end_text closes.
 */
#include "platform/text.h"

#include "platform/headless/control.h"

namespace kelmo {

using headless::the_machine;

bool begin_text() {
    auto& m = the_machine();
    m.text_pass_open = m.screen_open && m.display.glyphs.loaded;
    return m.text_pass_open;
}

void set_text_background_transparent() {}

std::int32_t draw_text(std::int32_t x, std::int32_t y, std::string_view text, rgb colour) {
    auto& m = the_machine();
    // Traced ahead of the checks, so refused calls are listed too.
    if (m.trace) {
        std::fprintf(m.out, "draw_text %d %d %.*s\n", x, y, static_cast<int>(text.size()),
                     text.data());
    }
    // The display's active flag is tested at each call, not by begin_text; a refused call returns
    // x unmoved.
    if (!m.text_pass_open || !m.display.active) {
        return x;
    }
    queue_text(m.display, x, y, text, colour);
    // Drawn when the frame is shown; an empty page only measures.
    return draw_text_on(m.display.glyphs, {}, x, y, text, colour);
}

void end_text() {
    the_machine().text_pass_open = false;
}

} // namespace kelmo
