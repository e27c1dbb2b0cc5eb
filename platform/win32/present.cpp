// Showing a finished page in the window: the shared sharp scaler writes the window's pixels into
// a DIB section, and only the rectangles it wrote are put on the screen with BitBlt.
#include "platform/backend.h"
#include "platform/win32/face.h"

namespace kelmo {

namespace win32_face {

namespace {

// A top-down 32-bit DIB section of the window's inside, whose pixels are 0x00RRGGBB as the
// scaler writes them.
bool make_picture(int width, int height) {
    face_state& face = the_face();
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    face.picture = CreateDIBSection(face.window_dc, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (face.picture == nullptr) {
        return false;
    }
    face.picture_dc = CreateCompatibleDC(face.window_dc);
    face.picture_dc_was = SelectObject(face.picture_dc, face.picture);
    face.picture_pixels = static_cast<std::uint32_t*>(pixels);
    face.scale = prepare_scale(width, height);
    return true;
}

// The picture buffer fits the window's inside now; false when there is none to draw into.
bool fit_picture_to_window() {
    face_state& face = the_face();
    RECT inside{};
    GetClientRect(face.window, &inside);
    if (inside.right <= 0 || inside.bottom <= 0) {
        return false;
    }
    if (face.picture != nullptr && inside.right == face.scale.window_width &&
        inside.bottom == face.scale.window_height) {
        return true;
    }
    drop_picture();
    face.present_whole = true;
    return make_picture(inside.right, inside.bottom);
}

} // namespace

void drop_picture() {
    face_state& face = the_face();
    if (face.picture_dc != nullptr) {
        SelectObject(face.picture_dc, face.picture_dc_was);
        DeleteDC(face.picture_dc);
        face.picture_dc = nullptr;
    }
    if (face.picture != nullptr) {
        DeleteObject(face.picture);
        face.picture = nullptr;
    }
    face.picture_pixels = nullptr;
    face.scale = {};
    face.present_whole = true;
}

void window_resized() {
    the_face().present_whole = true;
}

void put_picture(const RECT& part) {
    face_state& face = the_face();
    if (face.picture_dc == nullptr) {
        // Nothing drawn yet: black until the first present.
        FillRect(face.window_dc, &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    BitBlt(face.window_dc, part.left, part.top, part.right - part.left, part.bottom - part.top,
           face.picture_dc, part.left, part.top, SRCCOPY);
}

} // namespace win32_face

namespace backend {

void present(const std::uint32_t* page, std::span<const pixel_rect> damage) {
    win32_face::face_state& face = win32_face::the_face();
    if (!face.window_shown || !win32_face::fit_picture_to_window()) {
        return;
    }
    const bool whole = face.present_whole;
    if (!whole && damage.empty()) {
        return; // the window still shows this page
    }
    const std::ptrdiff_t pitch = face.scale.window_width;
    // GDI may still be reading the pixels for the last BitBlt.
    GdiFlush();
    const std::span<const pixel_rect> written =
        scale_page(face.scale, page, damage, whole, face.picture_pixels, pitch);
    if (whole) {
        win32_face::put_picture(RECT{0, 0, face.scale.window_width, face.scale.window_height});
    } else {
        for (const pixel_rect& r : written) {
            win32_face::put_picture(RECT{r.left, r.top, r.right, r.bottom});
        }
    }
    face.present_whole = false;
}

} // namespace backend

} // namespace kelmo
