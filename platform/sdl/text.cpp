#include "platform/text.h"

#include "platform/sdl/face.h"
#include "platform/software/font.h"

namespace kelmo {

bool begin_text() {
    return text_font_ready();
}

// Our glyphs are always blended over what lies beneath, never on a filled box.
void set_text_background_transparent() {}

std::int32_t draw_text(std::int32_t x, std::int32_t y, std::string_view text, rgb colour) {
    software_display& display = sdl_face::pages();
    // An empty page still measures the text, so the caller's next x stays right while away.
    page_view page;
    if (display.active) {
        page = {back_page(display), screen_width, screen_height};
    }
    return draw_text_on(page, x, y, text, colour);
}

void end_text() {}

} // namespace kelmo
